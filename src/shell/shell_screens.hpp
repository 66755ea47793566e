#pragma once
#include "shell/screens.hpp"

namespace zolan {

struct Session;

Next startup(Session& s);
// After F9 and its save, the menu goes on to the run at once.
Next mainMenu(Session& s, const RunRequest* run = nullptr);
Next mainHelp(Session& s);
Next credits(Session& s);
Next exitScreen(Session& s);
Next errorScreen(Session& s, const ErrorNumber& error);
// The target of F4 on every name screen: lists the selected drive, then draws the list
// return point's screen again.
Next fileList(Session& s);

// drive configuration
Next configSearch(Session& s);
Next installCheck(Session& s);
// At start-up (activity code 0) it takes the program drive from where the configuration
// was found.
Next driveDialog(Session& s, const FoundDrive& found = {});

}  // namespace zolan
