#include "run/run.hpp"
// Placeholder until this subsystem lands.
namespace zolan {
Next run(Session&) { return {Screen::MainMenu}; }
Next runPrompt(Session&) { return {Screen::MainMenu}; }
Next outputMenu(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
