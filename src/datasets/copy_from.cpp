#include <string>

#include "datasets/datasets.hpp"
#include "shell/conventions.hpp"
#include "shell/names.hpp"
#include "shell/session.hpp"

namespace zolan {

namespace {

constexpr int locCopyProbe = 2201;  // and 2202, its close

constexpr int copyMessageRow = 17;

}  // namespace

Next copyFrom(Session& s) {
    Console& c = s.console;
    // F5 may come while a page template or the help file is still being read: close it, or
    // the probe below would find the file slot taken.
    s.disk.closeAll();
    c.clear();
    c.printAt(25, 1, "F2 <ENT> - Main Menu    F4 <ENT> - List Files on Drive " + s.selectedDrive);
    for (FKey f : {FKey::F1, FKey::F5, FKey::F9, FKey::F10}) c.disarm(f);
    c.arm(FKey::F2, to(Screen::MainMenu));
    s.listReturn = Screen::CopyFrom;
    c.arm(FKey::F4, to(Screen::FileList));
    titleBanner(c);
    c.printAt(7, 20, "EDIT - Copy data from another file");
    c.printAt(9, 15, "Current data set =========================> " + s.currentName);
    c.printAt(13, 15, "Note: Blank entry will cancel copy request.");
    for (;;) {
        blankRow(c, 11, 7, 74);
        c.locate(11, 15);
        std::string source = c.readLine("What data set would you like to copy =====> ");
        if (source.empty()) {
            c.disarm(FKey::F2);
            c.disarm(FKey::F4);
            return {Screen::PageDisplay};
        }
        NameRules rules{copyMessageRow, false, false, locCopyProbe};
        if (checkName(s, source, s.selectedDrive, rules) < 0) continue;
        s.errors.setNormal();
        c.disarm(FKey::F2);
        c.disarm(FKey::F4);
        return {Screen::WorksheetLoad, LoadRequest{s.selectedDrive, source}};
    }
}

}  // namespace zolan
