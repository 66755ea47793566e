#include "datasets/datasets.hpp"
// Placeholder until this subsystem lands.
namespace zolan {
Next copyFrom(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
