#pragma once
#include "shell/screens.hpp"

namespace zolan {

struct Session;

Next worksheetClear(Session& s);
Next worksheetLoad(Session& s, const LoadRequest& request);
Next pageDisplay(Session& s);
Next pageDisplayRestart(Session& s);
Next worksheetHelp(Session& s);
Next worksheetLeave(Session& s);
Next worksheetRun(Session& s);
Next saveOrCancel(Session& s);
Next save(Session& s);

// Right-justifies the current field when it is numeric (before the cursor leaves it).
void leaveField(Session& s);

}  // namespace zolan
