#pragma once
#include "shell/screens.hpp"

namespace zolan {

struct Session;

// After F9 the run takes the data set just saved, without asking for it.
Next run(Session& s, const RunRequest* request = nullptr);
Next runPrompt(Session& s, const RunRequest* request = nullptr);
Next outputMenu(Session& s);

}  // namespace zolan
