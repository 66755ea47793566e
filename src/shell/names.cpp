/*
 * Checks a typed data set name and shows the reason for a refusal on the screen's message row.
 * checkName runs the text checks first and probes the disk only for a name that passes them. It
 * does not apply notSystemFile or lockedHere: a caller that needs those calls them itself.
 * Refusals go through nameMessage, and the caller asks again.
 */
#include "shell/names.hpp"

#include <string>
#include <string_view>

#include "shell/messages.hpp"
#include "shell/screen_text.hpp"
#include "shell/session.hpp"

namespace zolan {

bool reservedExtension(std::string_view name) {
    // The size test keeps size() - 4 from wrapping round on a short name; "data.res" has 8
    // characters, so the last four start at 4.
    std::string_view last = name.size() > 4 ? name.substr(name.size() - 4) : name;
    return sameIgnoringCase(last, ".RES");
}

void nameMessage(Session& s, int messageRow, Message message) {
    Console& c = s.console;
    c.beep();
    c.printAt(messageRow, 1, messageText(message));
}

void nameMessage(Session& s, int messageRow, FailureCode failure) {
    nameMessage(s, messageRow, messageFor(failure));
}

bool nameTextAccepted(Session& s, std::string& answer, int messageRow, bool offersDefault) {
    s.console.locate(messageRow, 1);
    // The default is written into the caller's string, so the caller goes on with the name that
    // was checked.
    if (answer.empty() && offersDefault) answer = s.currentName;
    // Still empty when no default is offered or there is no current data set.
    if (answer.empty()) {
        nameMessage(s, messageRow, Message::NoName);
        return false;
    }
    if (reservedExtension(answer)) {
        nameMessage(s, messageRow, Message::ReservedExtension);
        return false;
    }
    return true;
}

bool systemFile(const Session& s, std::string_view drive, std::string_view name) {
    // The same name on another drive is an ordinary data set.
    if (!sameIgnoringCase(drive, s.programDrive)) return false;
    const std::string upper = uppercase(name);
    return upper == estimatorName || upper == "MORTRUN.BAT" || reservedExtension(upper);
}

bool notSystemFile(Session& s, std::string_view drive, std::string_view name, int messageRow) {
    if (!systemFile(s, drive, name)) return true;
    nameMessage(s, messageRow, Message::SystemFile);
    return false;
}

bool lockedHere(Session& s, std::string_view drive, std::string_view name, NameLock& lock,
                int messageRow) {
    // Only HeldElsewhere refuses; any other result lets the operation go on.
    if (s.disk.lock(DrivePath::join(drive, name), lock) != LockResult::HeldElsewhere) return true;
    nameMessage(s, messageRow, Message::OpenElsewhere);
    return false;
}

FailureCode probeName(Session& s, std::string_view drive, std::string_view name,
                      Location location) {
    return s.disk.probe(DrivePath::join(drive, name), location);
}

NameCheck checkName(Session& s, std::string& answer, std::string_view drive,
                    const NameRules& rules) {
    if (!nameTextAccepted(s, answer, rules.messageRow, rules.offersDefault))
        return NameCheck::Refused;
    const FailureCode code = probeName(s, drive, answer, rules.location);
    if (code == FailureCode::None) return NameCheck::Exists;
    // Without acceptsMissing, NoSuchFile is refused below like the other failures.
    if (code == FailureCode::NoSuchFile && rules.acceptsMissing) return NameCheck::Missing;
    nameMessage(s, rules.messageRow, code);
    return NameCheck::Refused;
}

}  // namespace zolan
