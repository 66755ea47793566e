#include "utilities/utilities.hpp"
// Placeholder until this subsystem lands.
namespace zolan {
Next viewer(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
