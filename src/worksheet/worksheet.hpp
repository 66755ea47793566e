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
Next interrupted(Session& s);
Next recoveryOffer(Session& s, const RecoveryRequest& request);

// Writes the worksheet's unsaved work beside its data set, for the next opening to offer;
// called when a signal or a closed terminal ends the program.
void keepRecoveryCopy(Session& s);

// Right-justifies the current field when it is numeric (before the cursor leaves it).
void leaveField(Session& s);

}  // namespace zolan
