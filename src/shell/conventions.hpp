#pragma once
#include <string>
#include <string_view>

#include "platform/console.hpp"
#include "shell/screens.hpp"

namespace zolan {

struct Session;

// Rows 1 and 3: the title banner; leaves the cursor at row 5, column 1.
void titleBanner(Console& console);
// Waits t seconds by the clock, across midnight too.
void timedPause(Session& s, double seconds);
// Letters a to z become capitals; everything else stays.
std::string uppercase(std::string_view text);
// A number as the system prints it: a blank (or the sign) in front, a blank after.
std::string numberText(double value);
// Writes count blanks from a column of a row.
void blankRow(Console& console, int row, int col = 1, int count = 80);
// Overwrites rows 18 to 21 with blanks.
void rowClearing(Console& console);
// Line width 80 and code 18: ends condensed print, and the print job.
void printerReset(Session& s);
// The last four characters (the whole text when shorter), in capitals, are ".RES".
bool reservedExtension(std::string_view name);
// The actions of the utilities and of the output destination menu: 1 print, 2 view on the
// screen, 3 copy, 4 delete. Sets the action number and word.
void chooseAction(Session& s, int number);
// The screen that carries out the chosen action.
Screen actionScreen(int number);
// A function-key target: a screen of the program, with the printer reset first or not.
Target to(Screen screen, bool printerResetFirst = false);

}  // namespace zolan
