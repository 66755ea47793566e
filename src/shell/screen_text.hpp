#pragma once
#include <string>
#include <string_view>

#include "platform/screen.hpp"

namespace zolan {

class Console;
struct Session;

// What every screen writes the same way.

// The program's name, as screens, messages and its own files spell it.
inline constexpr std::string_view product = "ZOLAN";

// Rows 1 and 3: the title banner; leaves the cursor at row 5, column 1.
void titleBanner(Console& console);
// Waits t seconds by the clock, across midnight too.
void timedPause(Session& s, double seconds);
// A number as the system prints it: a blank (or the sign) in front, a blank after.
std::string numberText(double value);
// What of a line of text fits on a row of the screen (help texts are shown cut there).
inline std::string_view onScreen(std::string_view line) {
    return line.substr(0, ScreenBuffer::cols);
}
// Writes count blanks from a column of a row.
void blankRow(Console& console, int row, int col = 1, int count = 80);
// Overwrites rows 18 to 21 with blanks.
void rowClearing(Console& console);

}  // namespace zolan
