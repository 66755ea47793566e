#pragma once
#include <string>
#include <string_view>

#include "shell/screens.hpp"

namespace zolan {

struct Session;

// What the utilities' actions and those of the output destination menu share.

// The action word that the utilities' prompts are built with.
std::string_view actionWord(Action action);
// The screen that carries out an action.
Screen actionScreen(Action action);
// Where F3 and the end of an action lead: the output destination menu after a run
// (activity code 3), the UTILITY MENU otherwise.
Screen backMenu(const Session& s);
// The legend label of F3 when it leads back to that menu: the prefix ("F3 - " or
// "F3 <ENT> - ") and the menu's name, blank-padded to the width of the label for the
// UTILITY MENU, so the legend line keeps its length.
std::string backMenuLabel(Screen back, std::string_view prefix, std::size_t width);
// The file an action works on: the program drive's output.res, or the named data set on
// the request's drive.
std::string sourcePath(const Session& s, const ActionRequest& request);

}  // namespace zolan
