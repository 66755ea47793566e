/*
 * Answers each of these screens by going straight to the main menu, leaving the session it is
 * given untouched.
 */
#include "datasets/datasets.hpp"
namespace zolan {
Next editName(Session&) { return {Screen::MainMenu}; }
Next editNameRedraw(Session&) { return {Screen::MainMenu}; }
Next fileList(Session&) { return {Screen::MainMenu}; }
Next saveOrCancel(Session&) { return {Screen::MainMenu}; }
Next save(Session&) { return {Screen::MainMenu}; }
Next copyFrom(Session&) { return {Screen::MainMenu}; }
}  // namespace zolan
