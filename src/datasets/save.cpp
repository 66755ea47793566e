#include "datasets/datasets.hpp"
// Placeholder until this subsystem lands.
namespace zolan {
Next saveOrCancel(Session&) { return {Screen::MainMenu}; }
Next save(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
