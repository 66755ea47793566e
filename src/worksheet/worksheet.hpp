#pragma once
#include <string>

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
// After F9 the saved data set is run.
Next save(Session& s, const RunRequest* run = nullptr);
Next interrupted(Session& s);
Next recoveryOffer(Session& s, const RecoveryRequest& request);

// What became of the worksheet's unsaved work when it had to be kept.
struct KeptWork {
    enum class Outcome { NothingUnsaved, Kept, NotKept, EditedElsewhere } outcome;
    std::string keptIn;  // the recovery copy's whole path, when kept
};

// Writes the worksheet's unsaved work beside its data set (or in the tree's root when the
// drive cannot take it), for the next opening to offer; called where the worksheet is left
// without the user's word: a signal or a closed terminal, a fatal error, a refused copy.
KeptWork keepRecoveryCopy(Session& s);
// What a screen says of it (one line); empty when nothing was unsaved.
std::string keptWorkNote(const Session& s, KeptWork::Outcome outcome);
// What the terminal says of it as the program ends; empty when nothing was unsaved.
std::string keptWorkReport(const Session& s, const KeptWork& kept);

// Right-justifies the current field when it is numeric (before the cursor leaves it).
void leaveField(Session& s);

}  // namespace zolan
