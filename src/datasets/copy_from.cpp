/*
 * Asks for the data set whose data is to be copied into the one being edited. The prompt repeats
 * until checkName accepts a name, which then goes to WorksheetLoad with the selected drive; a
 * blank entry returns to the page display instead. Both ways out drop this screen's function keys
 * first.
 */
#include <string>

#include "datasets/datasets.hpp"
#include "shell/names.hpp"
#include "shell/screen_text.hpp"
#include "shell/session.hpp"

namespace zolan {

namespace {

constexpr Location locCopyProbe{2201, 2};  // and its close

constexpr int copyMessageRow = 17;

KeyTable copyFromKeys(const Session& s) {
    // F2 leaves the worksheet as its own F2 does: unsaved changes ask SAVE or CANCEL.
    return {{{FKey::F2, to(Screen::WorksheetLeave), "F2 <ENT> - Main Menu    "},
             {FKey::F4, to(Screen::FileList), "F4 <ENT> - List Files on Drive "}},
            s.selectedDrive};
}

}  // namespace

Next copyFrom(Session& s) {
    Console& c = s.console;
    c.clear();
    c.useKeys(copyFromKeys(s));
    // Noted before the prompt can be answered with F4, so the file list has this screen to come
    // back to.
    s.listReturn = {Screen::CopyFrom};
    titleBanner(c);
    c.printAt(7, 20, "EDIT - Copy data from another file");
    c.printAt(9, 15, "Current data set =========================> " + s.currentName);
    c.printAt(13, 15, "Note: Blank entry will cancel copy request.");
    // Only the entry row is blanked on each pass; the title and notes above and below it are drawn
    // once.
    for (;;) {
        blankRow(c, 11, 7, 74);
        c.locate(11, 15);
        std::string source = c.readLine("What data set would you like to copy =====> ");
        if (source.empty()) {
            c.useKeys(noKeys);
            return {Screen::PageDisplay};
        }
        NameRules rules{copyMessageRow, false, false, locCopyProbe};
        if (checkName(s, source, s.selectedDrive, rules) == NameCheck::Refused) continue;
        c.useKeys(noKeys);
        // The final true sets this request apart from the edit screen's, which leaves that field
        // at its default.
        return {Screen::WorksheetLoad, LoadRequest{s.selectedDrive, source, true}};
    }
}

}  // namespace zolan
