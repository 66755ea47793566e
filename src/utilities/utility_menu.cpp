#include "utilities/utilities.hpp"
// Placeholder until this subsystem lands.
namespace zolan {
Next utilityMenu(Session&) { return {Screen::MainMenu}; }
Next dataSetNamePrompt(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
