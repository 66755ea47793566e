/*
 * Shows the text file belonging to a run-time error number, then any note on kept work, and waits
 * for a key before going to the main menu. While inErrorScreen is set, any failing step here is
 * fatal, even under a probe.
 */
#include <string>

#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "shell/shell_screens.hpp"

namespace zolan {

Next errorScreen(Session& s, const ErrorNumber& error) {
    const int number = error.number;
    // Five steps own 1501 to 1505: closing a leftover file, open, end test, read and close.
    constexpr Location locErrorText{1501, 5};
    Console& c = s.console;
    s.errors.inErrorScreen = true;
    // Any key leads to the MAIN MENU from here, a key armed by the failed screen included.
    c.disarmAll();
    c.clear();
    titleBanner(c);
    c.printAt(9, 31, "*****  ERROR  *****");
    c.locate(12, 1);
    // The failed screen may have left this slot in use, and the text needs it.
    if (s.disk.isOpen(Slot::Three)) s.disk.close(Slot::Three, locErrorText);
    const SlotGuard text(s.disk, Slot::Three);
    s.disk.open(Slot::Three,
                DrivePath::join(s.programDrive, "er" + std::to_string(number) + ".res"),
                locErrorText + 1);
    while (!s.disk.eof(Slot::Three, locErrorText + 2))
        c.print(s.disk.readLine(Slot::Three, locErrorText + 3), true);
    s.disk.close(Slot::Three, locErrorText + 4);
    if (!error.keptWork.empty()) {
        c.newLine();
        c.column(10);
        c.print(error.keptWork, true);
    }
    c.newLine();
    c.newLine();
    c.column(21);
    c.print("Press any key to activate the Main Menu.");
    c.waitAnyKey();
    s.errors.inErrorScreen = false;
    return {Screen::MainMenu};
}

}  // namespace zolan
