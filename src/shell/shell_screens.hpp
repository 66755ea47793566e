#pragma once
#include "shell/screens.hpp"

namespace zolan {

struct Session;

Next startup(Session& s);
Next mainMenu(Session& s);
Next credits(Session& s);
Next exitScreen(Session& s);
Next errorScreen(Session& s, int number);

// drive configuration
Next configSearch(Session& s);
Next installCheck(Session& s);
Next driveDialog(Session& s);

}  // namespace zolan
