#pragma once
#include <array>
#include <string>

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/interpreter.hpp"
#include "platform/printer.hpp"
#include "shell/disk.hpp"
#include "shell/error_handler.hpp"
#include "shell/screens.hpp"

namespace zolan {

struct Worksheet;  // worksheet/sheet.hpp

// The activity code: which MAIN MENU activity is in progress. It outlives its activity; F3
// and the ends of the utilities' actions go back by it.
enum class Activity { Startup = 0, Editing = 2, Run = 3, Utilities = 4, DriveChange = 5, Help = 6 };

// The program-wide values, the worksheet, and the platform the screens work on.
struct Session {
    Session(Console& c, FileSystem& f, Clock& k, CommandInterpreter& i, Printer& p, Worksheet& w)
        : console(c), files(f), clock(k), interpreter(i), printer(p), ws(w), disk(f, errors, p) {}

    Console& console;
    FileSystem& files;
    Clock& clock;
    CommandInterpreter& interpreter;
    Printer& printer;
    Worksheet& ws;
    ErrorHandler errors;
    Disk disk;

    // drive configuration: one letter each, or empty after a short parm.res
    std::string programDrive = "C";
    std::string inputDrive = "C";
    std::string outputDrive = "C";

    std::string currentName;
    Activity activity = Activity::Startup;
    // The worksheet holds changes not yet saved: Ctrl+C leads to SAVE or CANCEL, and a
    // signal that ends the program keeps a recovery copy first.
    bool unsavedWork = false;
    // Where the print job that just ended went, for the menu that follows to say.
    std::string printNote;
    bool defaultDriveNotice = false;

    // What F4 on a name screen lists: the drive the screen asks about, and the screen (with
    // its arguments) that the file list draws again.
    std::string selectedDrive = "C";
    Next listReturn{Screen::MainMenu};

    // How the program ends when a screen ends it with Screen::Quit: the exit status, and a
    // text shown once the terminal is given back (the screen is lost then).
    int exitStatus = 0;
    std::string endReport;
    // Advisory locks, so that two programs on one drive tree keep out of each other's way:
    // the data set open in the worksheet, and the exchange files of a run. Both end at the
    // MAIN MENU.
    NameLock dataSetLock;
    NameLock runLock;
    // The data set as it was when opened: where no lock could be taken, a save checks that
    // no other program has saved it meanwhile.
    FileStamp dataSetAsOpened;
};

}  // namespace zolan
