#include "shell/names.hpp"

#include <string>
#include <string_view>

#include "shell/conventions.hpp"
#include "shell/messages.hpp"
#include "shell/session.hpp"

namespace zolan {

namespace {

constexpr int messageNoName = 10;
constexpr int messageReserved = 9;
constexpr int messageSystemFile = 11;
constexpr int messageOpenElsewhere = 12;
constexpr int codeNoSuchFile = 1;

}  // namespace

void nameMessage(Session& s, int messageRow, int message) {
    Console& c = s.console;
    c.beep();
    c.printAt(messageRow, 1, messageTable[static_cast<std::size_t>(message)]);
}

bool nameTextAccepted(Session& s, std::string& answer, int messageRow, bool offersDefault) {
    s.console.locate(messageRow, 1);
    if (answer.empty() && offersDefault) answer = s.currentName;
    if (answer.empty()) {
        nameMessage(s, messageRow, messageNoName);
        return false;
    }
    if (reservedExtension(answer)) {
        nameMessage(s, messageRow, messageReserved);
        return false;
    }
    return true;
}

bool systemFile(const Session& s, std::string_view drive, std::string_view name) {
    if (uppercase(drive) != uppercase(s.programDrive)) return false;
    const std::string upper = uppercase(name);
    return upper == estimatorName || upper == "MORTRUN.BAT" || reservedExtension(upper);
}

bool notSystemFile(Session& s, std::string_view drive, std::string_view name, int messageRow) {
    if (!systemFile(s, drive, name)) return true;
    nameMessage(s, messageRow, messageSystemFile);
    return false;
}

bool lockedHere(Session& s, std::string_view drive, std::string_view name, NameLock& lock,
                int messageRow) {
    std::string path(drive);
    path += ':';
    path += name;
    if (s.files.lockName(path, lock) != LockResult::HeldElsewhere) return true;
    nameMessage(s, messageRow, messageOpenElsewhere);
    return false;
}

int probeName(Session& s, std::string_view drive, std::string_view name, Location location) {
    std::string path(drive);
    path += ':';
    path += name;
    return s.disk.probe(path, location);
}

int checkName(Session& s, std::string& answer, std::string_view drive, const NameRules& rules) {
    if (!nameTextAccepted(s, answer, rules.messageRow, rules.offersDefault)) return -1;
    int code = probeName(s, drive, answer, rules.location);
    if (code == 0 || (code == codeNoSuchFile && rules.acceptsMissing)) return code;
    nameMessage(s, rules.messageRow, code);
    return -1;
}

}  // namespace zolan
