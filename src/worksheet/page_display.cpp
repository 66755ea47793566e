#include "worksheet/worksheet.hpp"
// Placeholder until this subsystem lands.
namespace zolan {
Next pageDisplay(Session&) { return {Screen::MainMenu}; }
Next pageDisplayRestart(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
