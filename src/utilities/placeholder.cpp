/*
 * Gives each of these screen functions a body that leads straight back to the main menu and leaves
 * the session untouched.
 */
#include "utilities/utilities.hpp"
namespace zolan {
Next utilityMenu(Session&) { return {Screen::MainMenu}; }
Next dataSetNamePrompt(Session&) { return {Screen::MainMenu}; }
Next printing(Session&) { return {Screen::MainMenu}; }
Next viewer(Session&) { return {Screen::MainMenu}; }
Next copyName(Session&) { return {Screen::MainMenu}; }
Next deleteConfirm(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
