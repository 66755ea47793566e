#pragma once
#include "shell/screens.hpp"

namespace zolan {

struct Session;

Next utilityMenu(Session& s);
Next dataSetNamePrompt(Session& s);
Next printing(Session& s);
Next viewer(Session& s);
Next copyName(Session& s);
Next deleteConfirm(Session& s);

}  // namespace zolan
