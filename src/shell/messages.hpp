#pragma once
#include <string_view>

#include "shell/error_handler.hpp"

namespace zolan {

// The messages that name screens and retry prompts show about a name or a disk.
enum class Message {
    NoSuchDataSet,
    BadName,
    DiskFull,
    WriteProtected,
    NotReady,
    NoDrive,
    Unformatted,
    SameName,
    ReservedExtension,
    NoName,
    SystemFile,
    OpenElsewhere,
};

// The message that tells the user of a failure code (not None).
Message messageFor(FailureCode code);

// The message's text, padded so that a shorter message covers a longer one on the same
// screen row.
std::string_view messageText(Message message);

enum class RetryKind { Copy, Save };

struct Session;
// After a probe of a copy or a save failed with this failure code: true when the user pressed
// c (the caller repeats the operation), false for q (the caller goes to the quit target: the
// UTILITY MENU for a copy, the MAIN MENU for a save).
bool retryPrompt(Session& s, RetryKind kind, FailureCode failure);

}  // namespace zolan
