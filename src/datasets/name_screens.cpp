#include "datasets/datasets.hpp"
// Placeholder until this subsystem lands.
namespace zolan {
Next editName(Session&) { return {Screen::MainMenu}; }
Next editNameRedraw(Session&) { return {Screen::MainMenu}; }
Next fileList(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
