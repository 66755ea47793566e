#pragma once
#include <string>
#include <string_view>

#include "platform/console.hpp"
#include "shell/screens.hpp"
#include "zolan/ascii_case.hpp"

namespace zolan {

struct Session;
enum class Action;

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
// Line width 80 and code 18: ends condensed print, and the print job.
void printerReset(Session& s);
// The user stopped the printing (F2, F3, Ctrl+C, or it was abandoned): a job going to files
// ends with the printer reset, the pages printed so far making the job; one going to a
// printer command is cancelled, since a spooler would print the part as if it were whole.
void stopPrinting(Session& s);
// The last four characters (the whole text when shorter), in capitals, are ".RES".
bool reservedExtension(std::string_view name);
// The action word that the utilities' prompts are built with.
std::string_view actionWord(Action action);
// The screen that carries out an action.
Screen actionScreen(Action action);
// Where F3 and the end of an action lead: the output destination menu after a run
// (activity code 3), the UTILITY MENU otherwise.
Screen backMenu(const Session& s);
// The estimator's program file on the program drive (names are matched in any case).
inline constexpr std::string_view estimatorName = "Y4";
// The legend label of F3 when it leads back to that menu: the prefix ("F3 - " or
// "F3 <ENT> - ") and the menu's name, blank-padded to the width of the label for the
// UTILITY MENU, so the legend line keeps its length.
std::string backMenuLabel(Screen back, std::string_view prefix, std::size_t width);
// Says on a free row of a menu where the print job that just ended went (once).
void showPrintNote(Session& s, int row, int col);
// The file an action works on, by the source selector: the program drive's output.res, or
// the data set name on the selected drive.
std::string sourcePath(const Session& s);

}  // namespace zolan
