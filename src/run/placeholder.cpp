/*
 * Each function ignores its session and leads straight to the main menu.
 */
#include "run/run.hpp"
namespace zolan {
Next run(Session&) { return {Screen::MainMenu}; }
Next runPrompt(Session&) { return {Screen::MainMenu}; }
Next outputMenu(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
