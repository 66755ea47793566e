#pragma once
#include <array>
#include <string_view>

namespace zolan {

// Rows 1 to 7 belong to the failure codes; 8 to 12 are written by the name checks. Each row
// is padded so that a shorter message covers a longer one on the same screen row.
inline constexpr std::array<std::string_view, 13> messageTable{
    "",
    "This data set does not exist. Choose another name.         ",
    "This file has not been named correctly.                    ",
    "The selected disk is full.                                 ",
    "The selected disk is write protected.                      ",
    "Make sure disk is inserted properly & drive door is closed.",
    "The selected disk drive is not available for the system.   ",
    "The diskette you have inserted has not been formatted.     ",
    "Both data set names are identical. Choose another name.    ",
    "The extension '.RES' is reserved. Choose another extension.",
    "You have not chosen a name for your data.                 ",
    "This file belongs to the system. Choose another name.      ",
    "This data set is open in another ZOLAN program.            ",
};

enum class RetryKind { Copy, Save };

struct Session;
// After a probe of a copy or a save failed with this failure code: true when the user pressed
// c (the caller repeats the operation), false for q (the caller goes to the quit target: the
// UTILITY MENU for a copy, the MAIN MENU for a save).
bool retryPrompt(Session& s, RetryKind kind, int failureCode);

}  // namespace zolan
