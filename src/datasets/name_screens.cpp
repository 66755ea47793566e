#include <string>

#include "datasets/datasets.hpp"
#include "shell/names.hpp"
#include "shell/screen_text.hpp"
#include "shell/session.hpp"

namespace zolan {

namespace {

constexpr Location locEditProbe{2001, 2};  // and its close
constexpr Location locRecoveryRead{2003};

constexpr int editMessageRow = 14;

KeyTable editNameKeys(const Session& s) {
    return {{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu    "},
             {FKey::F4, to(Screen::FileList), "F4 <ENT> - List Files on Drive "}},
            s.selectedDrive};
}

}  // namespace

Next editName(Session& s) {
    s.selectedDrive = s.inputDrive;
    return {Screen::EditNameRedraw};
}

Next editNameRedraw(Session& s) {
    Console& c = s.console;
    c.clear();
    c.useKeys(editNameKeys(s));
    s.listReturn = {Screen::EditNameRedraw};
    titleBanner(c);
    for (;;) {
        c.printAt(9, 14, "Which data set do you wish to edit?");
        if (!s.currentName.empty())
            c.printAt(12, 14, "(The default data set is " + s.currentName + ")");
        blankRow(c, 10);
        c.locate(10, 14);
        std::string answer = c.readLine("For example: CHILD.DAT   ===> ");
        NameRules rules{editMessageRow, true, true, locEditProbe};
        const NameCheck found = checkName(s, answer, s.selectedDrive, rules);
        if (found == NameCheck::Refused) continue;
        s.currentName = answer;
        c.useKeys(noKeys);
        // While another program edits it, a recovery copy is not this program's to use or
        // throw away: the data set opens to be looked at, and the copy waits.
        const std::string path = DrivePath::join(s.selectedDrive, answer);
        std::string kept;
        // A copy that cannot be read is not offered: the data set opens as it was saved.
        s.dataSetAsOpened = s.disk.stamp(path);
        if (s.disk.lock(path, s.dataSetLock) != LockResult::HeldElsewhere &&
            s.disk.readRecovery(path, kept, Unprobed::ToCaller, locRecoveryRead))
            return {Screen::RecoveryOffer,
                    RecoveryRequest{s.selectedDrive, answer, found == NameCheck::Exists}};
        if (found == NameCheck::Missing) return {Screen::WorksheetClear};
        return {Screen::WorksheetLoad, LoadRequest{s.selectedDrive, answer}};
    }
}

}  // namespace zolan
