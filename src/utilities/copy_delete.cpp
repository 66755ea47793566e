#include "utilities/utilities.hpp"
// Placeholder until this subsystem lands.
namespace zolan {
Next copyName(Session&) { return {Screen::MainMenu}; }
Next deleteConfirm(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
