/*
 * Shows the help text page by page, waiting for a key after each, and returns to the main menu at
 * the end of the file or on F2. In the file, a line starting with P ends a page and is not shown.
 */
#include <string>
#include <string_view>

#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "shell/shell_screens.hpp"

namespace zolan {

namespace {

constexpr Location locMainHelpOpen{3201};
constexpr Location locMainHelpEof{3202};
constexpr Location locMainHelpRead{3203};
constexpr Location locMainHelpClose{3204};

constexpr Slot helpSlot = Slot::One;
constexpr int firstTextRow = 3;
constexpr int lastTextRow = 24;

const KeyTable helpKeys{{{FKey::F2, to(Screen::MainMenu), "F2 - Main Menu"}}};

void mainHelpPage(Console& c) {
    c.clear();
    c.showLegend(helpKeys);
    c.printAt(25, 27, "Press any key to continue");
    c.printAt(1, 32, "HOW TO USE ZOLAN");
}

}  // namespace

Next mainHelp(Session& s) {
    Console& c = s.console;
    s.activity = Activity::Help;
    c.armKeys(helpKeys);
    const SlotGuard help(s.disk, helpSlot);  // F2 leaves the help at any page
    s.disk.open(helpSlot, DrivePath::join(s.programDrive, "mini-hlp.res"), locMainHelpOpen);
    while (!s.disk.eof(helpSlot, locMainHelpEof)) {
        mainHelpPage(c);
        int row = firstTextRow;
        for (;;) {
            std::string line = s.disk.readLine(helpSlot, locMainHelpRead);
            // Tested before the row, so a page of exactly 22 lines (rows 3 to 24) gets no empty
            // extra screen. A 23rd line finds row at 25 and is printed on row 3 of a fresh one.
            if (!line.empty() && line[0] == 'P') break;
            if (row > lastTextRow) {  // a page longer than the screen goes on on the next
                c.waitAnyKey();
                mainHelpPage(c);
                row = firstTextRow;
            }
            c.printAt(row++, 1, onScreen(line));
        }
        c.waitAnyKey();
    }
    s.disk.close(helpSlot, locMainHelpClose);
    return {Screen::MainMenu};
}

}  // namespace zolan
