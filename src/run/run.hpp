#pragma once
#include "shell/screens.hpp"

namespace zolan {

struct Session;

Next run(Session& s);
Next runPrompt(Session& s);
Next outputMenu(Session& s);

}  // namespace zolan
