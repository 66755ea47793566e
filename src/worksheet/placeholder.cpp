/*
 * Each function here returns the main menu as the next screen and does nothing else: the session
 * parameter is unnamed, so no state is read or changed.
 */
#include "worksheet/worksheet.hpp"
namespace zolan {
Next worksheetClear(Session&) { return {Screen::MainMenu}; }
Next worksheetLoad(Session&) { return {Screen::MainMenu}; }
Next pageDisplay(Session&) { return {Screen::MainMenu}; }
Next pageDisplayRestart(Session&) { return {Screen::MainMenu}; }
Next worksheetHelp(Session&) { return {Screen::MainMenu}; }
Next worksheetLeave(Session&) { return {Screen::MainMenu}; }
Next worksheetRun(Session&) { return {Screen::MainMenu}; }
Next mainHelp(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
