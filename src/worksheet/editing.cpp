#include "worksheet/worksheet.hpp"
// Placeholder until this subsystem lands.
namespace zolan {
Next worksheetLeave(Session&) { return {Screen::MainMenu}; }
Next worksheetRun(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
namespace zolan { void leaveField(Session&) {} }
