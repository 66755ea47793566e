/*
 * Declares the screens that take a data set's name, for editing or copying.
 */
#pragma once
#include "shell/screens.hpp"

namespace zolan {

struct Session;

Next editName(Session& s);
Next editNameRedraw(Session& s);
Next copyFrom(Session& s);

}  // namespace zolan
