/*
 * Ties an action to its wording and its screen through one constant table, and works out where an
 * action leads back to and which file it works on. Nothing is stored: the menu follows the
 * session's activity, the path the request's source.
 */
#include "shell/actions.hpp"

#include "platform/files.hpp"
#include "shell/session.hpp"

namespace zolan {

namespace {
struct ActionEntry {
    Action action;
    std::string_view word;
    Screen screen;
};
constexpr ActionEntry actions[] = {
    {Action::Print, "print", Screen::Printing},
    {Action::View, "view on the screen", Screen::Viewer},
    {Action::Copy, "copy", Screen::CopyName},
    {Action::Delete, "delete", Screen::DeleteConfirm},
};
const ActionEntry& entryFor(Action action) {
    for (const ActionEntry& e : actions)
        if (e.action == action) return e;
    // An action outside the table is treated as the first entry, Print.
    return actions[0];
}
}  // namespace

std::string_view actionWord(Action action) {
    return entryFor(action).word;
}

Screen actionScreen(Action action) {
    return entryFor(action).screen;
}

Screen backMenu(const Session& s) {
    return s.activity == Activity::Run ? Screen::OutputMenu : Screen::UtilityMenu;
}

std::string backMenuLabel(Screen back, std::string_view prefix, std::size_t width) {
    std::string label(prefix);
    label += back == Screen::OutputMenu ? "Output Menu" : "Utility Menu";
    // The prefix "F3 - " with "Output Menu" makes 16 characters, so a width of 17 adds one blank;
    // a longer label is not cut.
    if (label.size() < width) label.append(width - label.size(), ' ');
    return label;
}

std::string sourcePath(const Session& s, const ActionRequest& request) {
    return request.source == Source::LastOutput ? DrivePath::join(s.programDrive, "output.res")
                                                : DrivePath::join(request.drive, request.name);
}

}  // namespace zolan
