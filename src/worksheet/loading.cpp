#include "worksheet/worksheet.hpp"
// Placeholder until this subsystem lands.
namespace zolan {
Next worksheetClear(Session&) { return {Screen::MainMenu}; }
Next worksheetLoad(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
