/*
 * Declares the utility screens, which take the session, mostly with the request being built up,
 * and return the next screen.
 */
#pragma once
#include "shell/screens.hpp"

namespace zolan {

struct Session;

Next utilityMenu(Session& s);
Next dataSetNamePrompt(Session& s, ActionRequest request);
Next printing(Session& s, const ActionRequest& request);
Next viewer(Session& s, const ActionRequest& request);
Next copyName(Session& s, const ActionRequest& request);
Next deleteConfirm(Session& s, const ActionRequest& request);

}  // namespace zolan
