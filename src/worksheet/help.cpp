#include <string>
#include <string_view>

#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "worksheet/sheet.hpp"
#include "worksheet/worksheet.hpp"
#include "worksheet/worksheet_internal.hpp"

namespace zolan {

namespace {

constexpr Location locSheetHelpOpen{3212};
constexpr Location locSheetHelpRead{3213};
constexpr Location locSheetHelpClose{3214};
constexpr Location locSheetHelpProbe{3215, 2};  // and its close

constexpr int helpLines = 23;

}  // namespace

Next worksheetHelp(Session& s) {
    Console& c = s.console;
    leaveField(s);  // does nothing while a page is still being built
    const SlotGuard help(s.disk, worksheetSlot);
    const std::string name = "hs" + std::string(product) + ".res";
    std::string helpFile = DrivePath::join(s.inputDrive, name);
    // An input drive that never got the help file (a fresh diskette, say) shows the program
    // drive's copy instead of ending the program.
    if (s.inputDrive != s.programDrive &&
        s.disk.probe(helpFile, locSheetHelpProbe) == FailureCode::NoSuchFile)
        helpFile = DrivePath::join(s.programDrive, name);
    s.disk.open(worksheetSlot, helpFile, locSheetHelpOpen);
    c.clear();
    c.locate(1, 1);
    for (int row = 1; row <= helpLines; ++row)
        c.printAt(row, 1, onScreen(s.disk.readLine(worksheetSlot, locSheetHelpRead)));
    s.disk.close(worksheetSlot, locSheetHelpClose);
    c.printAt(25, 23, "Press any key to continue editing");
    c.waitAnyKey();
    return {Screen::PageDisplay};
}

}  // namespace zolan
