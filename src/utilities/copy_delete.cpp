#include <algorithm>
#include <string>

#include "shell/conventions.hpp"
#include "shell/messages.hpp"
#include "shell/names.hpp"
#include "shell/numbered_menu.hpp"
#include "shell/session.hpp"
#include "utilities/utilities.hpp"

namespace zolan {

namespace {

constexpr Location locCopyProbe{5400, 2};  // and its close
constexpr Location locCopySourceOpen{5402};
constexpr Location locCopyCreate{5403};
constexpr Location locCopySourceEof{5404};
constexpr Location locCopyRead{5405};
constexpr Location locCopyWrite{5406};
constexpr Location locCopySourceClose{5407};
constexpr Location locCopyClose{5408};
constexpr Location locDelete{5450};

constexpr int messageRow = 13;

KeyTable copyNameKeys(const Session& s) {
    return {{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu  "},
             {FKey::F3, to(backMenu(s)), backMenuLabel(backMenu(s), "F3 <ENT> - ", 26)},
             {FKey::F4, to(Screen::FileList), "F4 <ENT> - List Files on Drive "}},
            s.selectedDrive};
}

// The retry prompt switched every key off; a copy made again has the keys it had at first,
// but for the file list.
KeyTable copyAgainKeys(const Session& s) {
    return {{{FKey::F2, to(Screen::MainMenu)}, {FKey::F3, to(backMenu(s))}}};
}

const KeyTable deleteKeys{{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu    "},
                           {FKey::F3, to(Screen::UtilityMenu), "F3 <ENT> - Utility Menu    "}}};

// Half of n, a half going to the even neighbour.
int halfToEven(int n) {
    int lo = n >= 0 ? n / 2 : -((1 - n) / 2);  // floor(n / 2)
    if (n % 2 != 0 && lo % 2 != 0) ++lo;
    return lo;
}

// Writes the copy line for line. The file layer puts the copy in place only once it is
// closed whole, so quitting after a failure leaves an older file of that name as it was.
Next copying(Session& s, const std::string& copy) {
    Console& c = s.console;
    const std::string source = sourcePath(s);
    const std::string target = DrivePath::join(s.selectedDrive, copy);
    for (;;) {
        c.printAt(21, 25, "----   Copy in progress   ----");
        c.locate(21, 9);
        // Reading the source is not probed; every step that writes the copy is.
        s.disk.open(Slot::One, source, locCopySourceOpen);
        FailureCode code =
            probed(s.errors, [&] { s.disk.create(Slot::Two, target, locCopyCreate); });
        while (code == FailureCode::None && !s.disk.eof(Slot::One, locCopySourceEof)) {
            std::string line = s.disk.readLine(Slot::One, locCopyRead);
            // A line longer than the file layer hands out at once comes in pieces: it is
            // copied whole, its line end after its last piece.
            const bool continues = s.disk.lineContinues(Slot::One);
            code = probed(s.errors, [&] {
                if (continues)
                    s.disk.write(Slot::Two, line, locCopyWrite);
                else
                    s.disk.writeLine(Slot::Two, line, locCopyWrite);
            });
        }
        if (code == FailureCode::None)
            code = probed(s.errors, [&] {
                if (s.disk.close(Slot::One, locCopySourceClose))
                    s.disk.close(Slot::Two, locCopyClose);
            });
        if (code == FailureCode::None) {
            c.disarm(FKey::F4);
            return {backMenu(s)};
        }
        if (!retryPrompt(s, RetryKind::Copy, code)) return {Screen::UtilityMenu};
        c.useKeys(copyAgainKeys(s));
    }
}

}  // namespace

Next copyName(Session& s) {
    Console& c = s.console;
    NameLock lock;  // the copy's name, held until the copy is written
    for (;;) {
        c.clear();
        c.useKeys(copyNameKeys(s));
        s.listReturn = Screen::CopyName;
        titleBanner(c);

        std::string copy;
        bool exists = false;
        for (;;) {
            if (s.activity == Activity::Run)
                c.printAt(8, 10, "Where would you like to save your output?");
            else
                c.printAt(
                    8, 10,
                    "In what data set would you like to save the copy of " +
                        (s.actName == "output.res" ? std::string("your last output") : s.actName) +
                        "?");
            blankRow(c, 9);
            c.locate(9, 10);
            copy = c.readLine(s.activity == Activity::Run ? "For example: CHILD.OUT   ===> "
                                                          : "For example: CHILD.DAT   ===> ");
            if (!nameTextAccepted(s, copy, messageRow, false)) continue;
            if (!notSystemFile(s, s.selectedDrive, copy, messageRow)) continue;
            if (sameIgnoringCase(s.actName, copy)) {
                nameMessage(s, messageRow, Message::SameName);
                continue;
            }
            if (!lockedHere(s, s.selectedDrive, copy, lock, messageRow)) continue;
            const FailureCode code = probeName(s, s.selectedDrive, copy, locCopyProbe);
            if (code == FailureCode::None) {
                exists = true;
                break;
            }
            if (code == FailureCode::NoSuchFile) break;
            nameMessage(s, messageRow, code);
        }
        if (!exists) return copying(s, copy);

        blankRow(c, messageRow, 1, 79);
        c.printAt(messageRow, 10, copy + " already exists on drive " + s.selectedDrive);
        showChoices(c, {15, 10, {"Choose a new name", "Replace existing data set"}});
        int answer = 0;
        while (answer == 0) {
            blankRow(c, 18);
            c.locate(18, 10);
            answer = readChoice(c, "Please select choice number and press ENTER: ", 2);
        }
        if (answer == 2) return copying(s, copy);
    }
}

Next deleteConfirm(Session& s) {
    Console& c = s.console;
    for (;;) {
        c.clear();
        c.useKeys(deleteKeys);
        titleBanner(c);
        int column = std::max(halfToEven(35 - static_cast<int>(s.actName.size())), 1);
        c.printAt(
            8, column,
            "Are you sure you want to delete " + s.actName + " from drive " + s.selectedDrive);
        c.locate(11, 34);
        std::string answer = c.readLine("Yes or No? ");
        const char first = answer.empty() ? '\0' : upperAscii(answer[0]);
        if (first == 'Y') {
            NameLock lock;
            if (!lockedHere(s, s.selectedDrive, s.actName, lock, messageRow)) {
                c.printAt(15, 28, "Press any key to continue");
                c.waitAnyKey();
                return {Screen::UtilityMenu};
            }
            s.disk.remove(DrivePath::join(s.selectedDrive, s.actName), locDelete);
            return {Screen::UtilityMenu};
        }
        if (first == 'N') return {Screen::UtilityMenu};
        c.beep();
    }
}

}  // namespace zolan
