#include "worksheet/worksheet.hpp"
// Placeholder until this subsystem lands.
namespace zolan {
Next worksheetHelp(Session&) { return {Screen::MainMenu}; }
Next mainHelp(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
