#include <string>

#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "shell/shell_screens.hpp"

namespace zolan {

namespace {
// Choice 1 leaves F2 live for the edit name screen and the worksheet behind it.
const KeyTable editingKeys{{{FKey::F2, to(Screen::MainMenu)}}};
}  // namespace

Next mainMenu(Session& s, const RunRequest* run) {
    Console& c = s.console;
    c.useKeys(noKeys);  // row 25 holds the drive legend here
    s.errors.inErrorScreen = false;
    // Whatever the worksheet held is saved or given up by now.
    s.unsavedWork = false;
    s.dataSetLock.release();
    s.runLock.release();
    c.holdEndSignals(false);
    c.shieldInterrupt(false);
    c.clear();
    // The menu is where every way back leads: whatever the screens left open is closed.
    s.disk.closeAll();
    s.printNote.clear();  // the MAIN MENU has no row for it
    if (run) return {Screen::Run, *run};
    c.printAt(25, 9,
              "Drive specifications        ZOLAN : " + s.programDrive +
                  "    INPUT : " + s.inputDrive + "    OUTPUT : " + s.outputDrive);
    if (s.defaultDriveNotice) {
        c.printAt(21, 1, "The default disk drive has been changed to " + s.programDrive);
        s.defaultDriveNotice = false;
    }
    titleBanner(c);
    c.printAt(6, 37, "MAIN MENU");
    c.printAt(9, 24, "(1) Enter or modify input data");
    c.printAt(10, 24, "(2) Run ZOLAN");
    c.printAt(11, 24, "(3) Print, view, copy or delete a data set");
    c.printAt(12, 24, "(D) Change drive specifications");
    c.printAt(13, 24, "(H) Help");
    c.printAt(14, 24, "(X) Exit ZOLAN");
    c.locate(18, 22);
    const std::string answer = c.readLine("Please select option and press ENTER: ");
    const std::string letter = uppercase(answer);
    if (answer == "1") {
        s.activity = Activity::Editing;
        c.useKeys(editingKeys);
        return {Screen::EditName};
    }
    if (answer == "2") return {Screen::Run};
    if (answer == "3") return {Screen::UtilityMenu};
    if (letter == "D") {
        s.activity = Activity::DriveChange;
        return {Screen::DriveDialog};
    }
    if (letter == "H") return {Screen::MainHelp};
    if (letter == "X") return {Screen::Exit};
    if (answer == "VKD") return {Screen::Credits};
    c.beep();
    return {Screen::MainMenu};
}

Next credits(Session& s) {
    Console& c = s.console;
    c.newLine();
    c.print(" ZOLAN was written by V. K. Dravid and the Population Studies Unit team.", true);
    c.print(" Press any key to continue", true);
    c.waitAnyKey();
    return {Screen::MainMenu};
}

Next exitScreen(Session& s) {
    Console& c = s.console;
    c.clear();
    c.printAt(12, 24, "Thank you for using ZOLAN");
    timedPause(s, 1);
    c.clear();
    c.flush();
    return {Screen::Quit};
}

}  // namespace zolan
