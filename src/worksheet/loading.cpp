#include <algorithm>
#include <string>
#include <string_view>

#include "shell/session.hpp"
#include "worksheet/sheet.hpp"
#include "worksheet/worksheet.hpp"
#include "worksheet/worksheet_internal.hpp"

namespace zolan {

namespace {

constexpr Location locLoadOpen{3001};
constexpr Location locLoadEof{3002};
constexpr Location locLoadRead{3003};
constexpr Location locLoadClose{3004};
constexpr Location locRefusalClose{3005};
constexpr Location locReplacedRemove{3006};

constexpr std::size_t longestLine = 80;

void blankRow(Worksheet& ws, int row) {
    ws.grid[row - 1].assign(Worksheet::gridCols, ' ');
    ws.overflow[row - 1].clear();
}

Next refuse(Session& s, std::string_view message, bool loneLineFeeds = false) {
    Console& c = s.console;
    c.clear();
    c.printAt(14, 10, message);
    if (loneLineFeeds) {
        // Made where lines end in a line feed alone: the whole file reads as one line.
        c.printAt(18, 10, "The lines of this data set end in a line feed (LF) alone, where");
        c.printAt(19, 10, "carriage return and line feed (CR LF) are needed.");
    }
    c.printAt(16, 10, "Press any key to return to Main Menu");
    sayWhereReplacedWorkWent(s);
    c.waitAnyKey();
    s.disk.close(worksheetSlot, locRefusalClose);
    return {Screen::MainMenu};
}

}  // namespace

void sayWhereReplacedWorkWent(Session& s) {
    Worksheet& ws = s.ws;
    if (ws.replaced != Worksheet::Replaced::Nothing)
        s.console.printAt(
            18, 10,
            keptWorkNote(s, ws.replaced == Worksheet::Replaced::Kept ? KeptWork::Outcome::Kept
                                                                     : KeptWork::Outcome::NotKept));
    ws.replaced = Worksheet::Replaced::Nothing;
}

void loadedTextShown(Session& s) {
    Worksheet& ws = s.ws;
    if (ws.recovered) {
        // Unsaved work from here on, before its copy goes: a signal meanwhile keeps it anew.
        s.unsavedWork = true;
        s.console.holdEndSignals(true);
    }
    if (ws.replaced == Worksheet::Replaced::Kept || ws.recovered)
        s.disk.removeRecovery(DrivePath::join(s.selectedDrive, s.currentName), Unprobed::ToCaller,
                              locReplacedRemove);
    ws.replaced = Worksheet::Replaced::Nothing;
    ws.recovered = false;
}

Next worksheetClear(Session& s) {
    Console& c = s.console;
    c.clear();
    c.printAt(10, 19, "Worksheet is being cleared. Please wait...");
    for (int row = 1; row <= Worksheet::dataRows; ++row) blankRow(s.ws, row);
    s.ws.pageNumber = 1;
    s.ws.changed = false;
    s.ws.checkMarkerRows = false;
    s.ws.recovered = false;
    return {Screen::PageDisplay};
}

Next worksheetLoad(Session& s, const LoadRequest& request) {
    Console& c = s.console;
    Worksheet& ws = s.ws;
    ws.editing = false;
    ws.recovered = false;
    // A copy from another data set replaces unsaved work: it is kept first, so that a source
    // refused part-way (too many lines, one too long) leaves nothing lost. The copy is no
    // longer needed once the copied text is shown.
    if (request.copied && s.unsavedWork) {
        const KeptWork kept = keepRecoveryCopy(s);
        ws.replaced = kept.outcome == KeptWork::Outcome::Kept ? Worksheet::Replaced::Kept
                                                              : Worksheet::Replaced::Lost;
        // Kept or not, a signal from here on leaves what there is, not a copy of the grid
        // half-replaced by the source.
        s.unsavedWork = false;
        c.holdEndSignals(false);
    }
    c.clear();
    c.printAt(10, 18, "Loading data into worksheet. Please wait...");
    s.disk.open(worksheetSlot, DrivePath::join(request.drive, request.name), locLoadOpen);
    int lines = 0;
    for (int k = 1;; ++k) {
        if (s.disk.eof(worksheetSlot, locLoadEof)) break;
        if (k > Worksheet::dataRows) return refuse(s, "Cannot edit more than 11 lines");
        std::string line = s.disk.readLine(worksheetSlot, locLoadRead);
        if (line.size() > longestLine)
            return refuse(s, "Input data has a record length of greater than 80. Cannot edit.",
                          line.find('\n') != std::string::npos);
        setDataSetLine(ws, k, line);
        lines = k;
    }
    s.disk.close(worksheetSlot, locLoadClose);
    for (int row = lines + 1; row <= Worksheet::dataRows; ++row) blankRow(ws, row);
    ws.pageNumber = 1;
    ws.changed = false;
    ws.checkMarkerRows = true;
    if (request.copied) return {Screen::PageDisplay};
    const LockResult locked =
        s.disk.lock(DrivePath::join(request.drive, request.name), s.dataSetLock);
    auto notice = [&c](const std::string& what, std::string_view consequence) {
        c.clear();
        c.printAt(12, 10, what);
        c.printAt(13, 10, consequence);
        c.printAt(16, 10, "Press any key to continue");
        c.waitAnyKey();
    };
    // Another program edits it: its save would be lost under ours, or ours under its.
    if (locked == LockResult::HeldElsewhere)
        notice(request.name + " is open in another ZOLAN program.",
               "You may look at it here, but not save over it.");
    // The lock folder cannot be written: other programs are not kept out, so the save checks
    // instead that none has saved the data set meanwhile.
    if (locked == LockResult::Unavailable)
        notice("ZOLAN cannot lock " + request.name + " against other ZOLAN programs.",
               "You may edit it; a save will not write over another program's save.");
    return {Screen::PageDisplay};
}

}  // namespace zolan
