#include "utilities/utilities.hpp"
// Placeholder until this subsystem lands.
namespace zolan {
Next printing(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
