#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "shell/shell_screens.hpp"

namespace zolan {

namespace {

// The drives on which start-up looks for parm.res when the current directory has none.
constexpr std::array<std::string_view, 4> searchList{"C", "D", "A", "B"};

constexpr Location locParmHere{1101};
constexpr Location locParmOnDrive{1102};
constexpr Location locParmRead{1103};
constexpr Location locParmClose{1104};
constexpr Location locInstallProbe{1105};
constexpr Location locDialogProbe{1106};
constexpr Location locParmCreate{1107};
constexpr Location locParmWrite{1108};
constexpr Location locParmPutInPlace{1109};
constexpr Location locParmEnd{1110};

// The configuration file and the installation marker are opened in slot 1; a successful
// installation probe leaves the marker open there, so parm.res is written through slot 2.
constexpr Slot readSlot = Slot::One;
constexpr Slot writeSlot = Slot::Two;

constexpr std::string_view installTitle = "DISK DRIVE INSTALLATION PROCEDURE";
constexpr std::string_view notFound1 = "The ZOLAN data files were not found ";
constexpr std::string_view notFound2 = "on the specified program disk drive.";
constexpr std::string_view unreadableConfiguration =
    "parm.res does not name three disk drives: please choose them again.";

std::string letterAt(const std::string& line, std::size_t i) {
    return i < line.size() ? line.substr(i, 1) : std::string();
}

// A configuration line whose first three characters are drive letters. An empty or cut
// parm.res would otherwise end every start, or leave drives no name can reach.
bool namesThreeDrives(const std::string& line) {
    if (line.size() < 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        const char d = upperAscii(line[i]);
        if (d < 'A' || d > 'D') return false;
    }
    return true;
}

// Opens parm.res in slot 1: in the current directory, else on the first drive of the search
// list that holds it (which then becomes the current drive and is set in `away`).
bool findConfiguration(Session& s, std::optional<std::string>& away) {
    away.reset();
    {
        Probe probe(s.errors);
        if (s.disk.open(readSlot, "parm.res", locParmHere)) return true;
    }
    s.defaultDriveNotice = true;
    for (std::string_view drive : searchList) {
        Probe probe(s.errors);
        if (s.disk.open(readSlot, DrivePath::join(drive, "parm.res"), locParmOnDrive)) {
            s.interpreter.run(std::string(drive) + ":");
            away = drive;
            return true;
        }
    }
    return false;
}

// Open of the installation marker, under the caller's probe; found, it stays open in slot 1.
bool installedOn(Session& s, const std::string& drive, Location location) {
    return s.disk.open(readSlot, DrivePath::join(drive, "e1-y4.res"), location);
}

// Runs under the probe of the installation marker just opened: a failure leaves only a
// failure code, and the configuration in memory stays in force. A step that failed is not
// followed by the next one, which would then fail outside the probe.
void writeConfiguration(Session& s) {
    if (s.disk.create(writeSlot, DrivePath::join(s.programDrive, "parm.res"), locParmCreate) &&
        s.disk.writeLine(writeSlot, s.programDrive + s.inputDrive + s.outputDrive, locParmWrite))
        s.disk.close(writeSlot, locParmPutInPlace);
}

// One drive answer at column 20 of the cursor's row: the letter A to D chosen, or empty for
// an invalid answer. A blank answer keeps the current letter, which must itself name a drive
// (after a short or hand-edited parm.res it may be empty or something else).
std::string driveAnswer(Console& c, const std::string& current) {
    c.column(20);
    std::string answer = c.readLine("Select a,b,c,d or blank and press ENTER: ");
    const std::string& chosen = answer.empty() ? current : answer;
    if (chosen.empty()) return {};
    const char letter = upperAscii(chosen[0]);
    if (letter < 'A' || letter > 'D') return {};
    return std::string(1, letter);
}

void askAtColumn20(Console& c, std::string_view question, const std::string& current) {
    c.column(20);
    c.print(question, true);
    c.column(20);
    c.print("Drive " + current + " is the current selection.", true);
}

// Asks for the input or output drive until a valid answer; wrong answers stay on the screen.
void askDrive(Console& c, std::string_view question, std::string& drive) {
    for (;;) {
        askAtColumn20(c, question, drive);
        std::string chosen = driveAnswer(c, drive);
        if (chosen.empty()) c.beep();
        c.newLine();
        c.newLine();
        if (!chosen.empty()) {
            drive = chosen;
            return;
        }
    }
}

void installHeading(Console& c, bool unreadable = false) {
    c.clear();
    titleBanner(c);
    if (unreadable) c.printAt(4, 7, unreadableConfiguration);
    c.printAt(6, 23, installTitle, true);
}

// True for YES, false for NO.
bool summaryConfirmed(Session& s) {
    Console& c = s.console;
    for (;;) {
        c.clear();
        titleBanner(c);
        c.printAt(6, 32, std::string(16, '-'));
        c.printAt(7, 36, "SUMMARY");
        c.printAt(8, 32, std::string(16, '-'));
        c.printAt(10, 35, "ZOLAN  : " + s.programDrive);
        c.printAt(11, 35, "INPUT  : " + s.inputDrive);
        c.printAt(12, 35, "OUTPUT : " + s.outputDrive);
        c.locate(15, 17);
        std::string answer =
            uppercase(c.readLine("Are these the correct disk drives (yes or no)? "));
        if (answer == "YES" || answer == "Y") return true;
        if (answer == "NO" || answer == "N") return false;
        c.beep();
    }
}

}  // namespace

Next configSearch(Session& s) {
    Console& c = s.console;
    std::optional<std::string> away;
    for (;;) {
        s.activity = Activity::Startup;
        s.defaultDriveNotice = false;
        if (findConfiguration(s, away)) break;
        c.clear();
        titleBanner(c);
        c.printAt(7, 1, "Your ZOLAN disk is not installed.");
        c.printAt(8, 1, "Press c to continue or x to quit.");
        bool again = false;
        while (!again) {
            Key key = c.waitKey();
            if (key.extended) continue;
            const char typed = upperAscii(static_cast<char>(key.code));
            if (typed == 'C') again = true;
            if (typed == 'X') return {Screen::Exit};
        }
    }
    std::string line;
    {
        Probe probe(s.errors);
        if (!s.disk.eof(readSlot, locParmEnd)) line = s.disk.readLine(readSlot, locParmRead);
    }
    if (!namesThreeDrives(line)) {
        s.disk.close(readSlot, locParmClose);
        // As for a drive dialogue at start-up: the program drive is where parm.res lies, and
        // the drives the user gives are written back.
        s.programDrive = away ? *away : std::string(1, s.files.currentDrive());
        s.inputDrive = s.programDrive;
        s.outputDrive = s.programDrive;
        return {Screen::DriveDialog, FoundDrive{s.programDrive, true}};
    }
    s.programDrive = letterAt(line, 0);
    s.inputDrive = letterAt(line, 1);
    s.outputDrive = letterAt(line, 2);
    s.disk.close(readSlot, locParmClose);
    // Letters are kept as read, but "d" names the same drive as "D".
    if (away && !sameIgnoringCase(*away, s.programDrive))
        return {Screen::DriveDialog, FoundDrive{*away}};
    return {Screen::InstallCheck};
}

Next installCheck(Session& s) {
    Console& c = s.console;
    bool rewrite = false;
    for (;;) {
        {
            Probe probe(s.errors);
            if (installedOn(s, s.programDrive, locInstallProbe)) {
                if (rewrite) writeConfiguration(s);
                return {Screen::MainMenu};
            }
        }
        rewrite = true;
        c.beep();
        for (;;) {
            installHeading(c);
            c.printAt(9, 20, notFound1);
            c.printAt(10, 20, notFound2);
            c.printAt(13, 20, "On what disk drive is ZOLAN?");
            c.printAt(14, 20, "Drive " + s.programDrive + " is the current selection.");
            c.locate(15, 20);
            std::string chosen = driveAnswer(c, s.programDrive);
            if (!chosen.empty()) {
                s.programDrive = chosen;
                break;
            }
            c.beep();
        }
    }
}

Next driveDialog(Session& s, const FoundDrive& found) {
    Console& c = s.console;
    bool headingShown = false;  // the not-found screen stands, the questions go below it
    for (;;) {
        if (!headingShown) {
            installHeading(c, found.unreadable);
            c.newLine();
            c.newLine();
        }
        headingShown = false;
        if (s.activity == Activity::Startup) {
            s.programDrive = found.drive;
        } else {
            askAtColumn20(c, "On what disk drive is ZOLAN?", s.programDrive);
            std::string chosen = driveAnswer(c, s.programDrive);
            if (chosen.empty()) {
                c.beep();
                s.activity = Activity::DriveChange;
                continue;
            }
            s.programDrive = chosen;
            c.newLine();
            c.newLine();
        }
        askDrive(c, "On what disk drive would you like your input data?", s.inputDrive);
        askDrive(c, "On what disk drive would you like your output?", s.outputDrive);
        if (!summaryConfirmed(s)) continue;
        {
            Probe probe(s.errors);
            if (installedOn(s, s.programDrive, locDialogProbe)) {
                writeConfiguration(s);
                return {Screen::MainMenu};
            }
        }
        installHeading(c);
        c.printAt(9, 20, notFound1);
        c.printAt(10, 20, notFound2);
        c.printAt(12, 20, "Please verify program disk and try again", true);
        c.newLine();
        c.newLine();
        headingShown = true;
    }
}

}  // namespace zolan
