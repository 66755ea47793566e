#include "shell/session.hpp"
#include "shell/shell_screens.hpp"
namespace zolan {
Next configSearch(Session&) { return {Screen::MainMenu}; }
Next installCheck(Session&) { return {Screen::MainMenu}; }
Next driveDialog(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
