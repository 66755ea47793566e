#pragma once
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "shell/error_handler.hpp"
#include "shell/messages.hpp"

namespace zolan {

struct Session;

// The estimator's program file on the program drive (names are matched in any case).
inline constexpr std::string_view estimatorName = "Y4";
// The last four characters (the whole text when shorter), in capitals, are ".RES".
bool reservedExtension(std::string_view name);

// The name checks that every data-set name prompt applies to the answer it has read. Each
// refusal beeps and writes its message at column 1 of the screen's message row; the screen
// then asks again (the message stays).

// Beep and the message at (messageRow, 1).
void nameMessage(Session& s, int messageRow, Message message);
// The same for the failure code of a probe.
void nameMessage(Session& s, int messageRow, FailureCode failure);

// The checks on the text alone, before any disk access: with offersDefault an empty answer
// becomes the current data set name; a still empty answer is refused (NoName), a name ending
// in ".RES" in any case too (ReservedExtension). False after a refusal.
bool nameTextAccepted(Session& s, std::string& answer, int messageRow, bool offersDefault);

// The probe of drive + ":" + name: the failure code it leaves (None when the file can be
// opened). The close is step location + 1.
FailureCode probeName(Session& s, std::string_view drive, std::string_view name, Location location);

// A file of the system itself on the program drive (the estimator, parm.res, mortrun.bat
// and the .res texts): never deleted, never written over by a copy.
bool systemFile(const Session& s, std::string_view drive, std::string_view name);
// systemFile refused (SystemFile); false after the refusal.
bool notSystemFile(Session& s, std::string_view drive, std::string_view name, int messageRow);
// Takes the lock of the name for a copy or a delete, so that no editor opens it meanwhile.
// False, with a message on the row, when a worksheet of another program has it open.
bool lockedHere(Session& s, std::string_view drive, std::string_view name, NameLock& lock,
                int messageRow);

struct NameRules {
    int messageRow = 1;
    bool offersDefault = false;   // an empty answer takes the current data set name
    bool acceptsMissing = false;  // a name of no file is accepted, not refused
    Location location;            // of the probe's open (its close is location + 1)
};

// What the checks made of a name.
enum class NameCheck {
    Refused,  // the message is shown: ask again
    Exists,   // the file can be opened
    Missing,  // no such file, accepted by acceptsMissing
};

// All the checks in order: the text checks, then the probe on `drive`, whose refused codes
// show their message. The answer may have been replaced by the default.
NameCheck checkName(Session& s, std::string& answer, std::string_view drive,
                    const NameRules& rules);

}  // namespace zolan
