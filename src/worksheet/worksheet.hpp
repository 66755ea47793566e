#pragma once
#include "shell/screens.hpp"

namespace zolan {

struct Session;

Next worksheetClear(Session& s);
Next worksheetLoad(Session& s);
Next pageDisplay(Session& s);
Next pageDisplayRestart(Session& s);
Next worksheetHelp(Session& s);
Next worksheetLeave(Session& s);
Next worksheetRun(Session& s);
Next mainHelp(Session& s);

}  // namespace zolan
