#pragma once
#include <string>

#include "shell/screens.hpp"

namespace zolan {

struct Session;

struct ProgramEnd {
    int exitStatus = 0;
    std::string fatalReport;  // the fatal error report's lines, when there was one
};

// Runs one screen and returns the next (the tests step through screens with it).
Next runScreen(Session& s, Next next);

// The screen loop: runs screens one after another from the first until the program ends.
ProgramEnd runScreens(Session& s, Next first = {Screen::Startup});

}  // namespace zolan
