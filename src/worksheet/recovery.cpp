#include <string>
#include <string_view>
#include <vector>

#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "worksheet/sheet.hpp"
#include "worksheet/worksheet.hpp"
#include "worksheet/worksheet_internal.hpp"

namespace zolan {

namespace {

constexpr Location locRecoveryWrite{3301};
constexpr Location locRecoveryRead{3302};
constexpr Location locRecoveryAside{3303};
constexpr Location locRecoveryRemoveDiscarded{3304};

// The lines of a recovery copy by the rules of a data set's: bytes 0 dropped, a byte 26 the
// end.
std::vector<std::string> copyLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find("\r\n");
        std::string line(bytes.substr(0, end));
        std::erase(line, '\0');
        lines.push_back(std::move(line));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 2);
    }
    return lines;
}

// Why the worksheet cannot take the copy, as loading says it of a data set; empty when it can.
std::string_view refusalOf(const std::vector<std::string>& lines) {
    if (lines.size() > static_cast<std::size_t>(Worksheet::dataRows))
        return "Cannot edit more than 11 lines";
    for (const std::string& line : lines)
        if (line.size() > 80)
            return "Input data has a record length of greater than 80. Cannot edit.";
    return {};
}

// Puts the lines of a recovery copy into the grid as loading puts a data set's.
void fillGrid(Worksheet& ws, const std::vector<std::string>& lines) {
    for (int row = 1; row <= Worksheet::dataRows; ++row)
        setDataSetLine(ws, row,
                       static_cast<std::size_t>(row) <= lines.size() ? lines[row - 1] : "");
}

// A copy the worksheet cannot take: set aside, never offered again, and the user told.
Next refuseCopy(Session& s, std::string_view message) {
    Console& c = s.console;
    c.clear();
    c.printAt(14, 10, message);
    c.printAt(16, 10, "Press any key to return to Main Menu");
    s.ws.recovered = true;
    setRecoveredWorkAside(s);
    c.waitAnyKey();
    return {Screen::MainMenu};
}

}  // namespace

Next interrupted(Session& s) {
    // Unsaved work is never thrown away by Ctrl+C: it asks, as F2 does.
    if (!s.unsavedWork) return {Screen::Exit};
    leaveField(s);
    return {Screen::SaveOrCancel};
}

KeptWork keepRecoveryCopy(Session& s) {
    if (!s.unsavedWork || s.currentName.empty()) return {KeptWork::Outcome::NothingUnsaved, {}};
    // One copy per data set: the program that has it open keeps its work there. One that
    // only looks at it while another edits would write over the editor's copy.
    const std::string path = DrivePath::join(s.selectedDrive, s.currentName);
    if (!s.disk.holds(s.dataSetLock, path)) {
        NameLock lock;
        if (s.disk.lock(path, lock) == LockResult::HeldElsewhere)
            return {KeptWork::Outcome::EditedElsewhere, {}};
    }
    // What a save would write; without an EOF marker, every row.
    const int marker = findEofMarker(s.ws);
    const int rows = marker == 0 ? Worksheet::dataRows : marker - 1;
    std::string bytes;
    for (int r = 1; r <= rows; ++r) bytes += dataSetLine(s.ws, r) + "\r\n";
    // The caller tells the user what became of it; the data set itself stays as saved.
    KeptWork kept{KeptWork::Outcome::Kept, {}};
    if (!s.disk.writeRecovery(path, bytes, kept.keptIn, Unprobed::ToCaller, locRecoveryWrite))
        kept.outcome = KeptWork::Outcome::NotKept;
    return kept;
}

std::string keptWorkNote(const Session& s, KeptWork::Outcome outcome) {
    switch (outcome) {
        case KeptWork::Outcome::Kept:
            return "Your unsaved changes were kept: opening " + s.currentName +
                   " again offers them.";
        case KeptWork::Outcome::NotKept:
            return "Your unsaved changes could not be kept.";
        case KeptWork::Outcome::EditedElsewhere:
            return "Your changes were not kept: another ZOLAN program is editing " + s.currentName +
                   ".";
        case KeptWork::Outcome::NothingUnsaved:
            break;
    }
    return {};
}

std::string keptWorkReport(const Session& s, const KeptWork& kept) {
    const std::string& name = s.currentName;
    switch (kept.outcome) {
        case KeptWork::Outcome::NothingUnsaved:
            return {};
        case KeptWork::Outcome::Kept:
            return "zolan: the unsaved changes to " + name + " were kept in " + kept.keptIn +
                   "; opening " + name + " again offers them.\n";
        case KeptWork::Outcome::NotKept:
            return "zolan: the unsaved changes to " + name +
                   " could not be kept: neither its drive nor the ZOLAN folder could take a "
                   "copy.\n";
        case KeptWork::Outcome::EditedElsewhere:
            return "zolan: the changes to " + name +
                   " were not kept: another ZOLAN program is editing it.\n";
    }
    return {};
}

void setRecoveredWorkAside(Session& s) {
    if (!s.ws.recovered) return;
    s.ws.recovered = false;
    Console& c = s.console;
    std::string keptAs;
    bool onDrive = false;
    if (!s.disk.setRecoveryAside(DrivePath::join(s.selectedDrive, s.currentName), keptAs, onDrive,
                                 Unprobed::ToCaller, locRecoveryAside)) {
        c.printAt(18, 10, "The recovered work could not be used. It stays in its recovery copy.");
        return;
    }
    c.printAt(18, 10, "The recovered work could not be used. It is kept, to be looked at,");
    c.printAt(
        19, 10,
        onDrive ? "as " + keptAs + " on drive " + s.selectedDrive + "." : "in " + keptAs + ".");
}

Next recoveryOffer(Session& s, const RecoveryRequest& request) {
    // F2 leaves the copy for another time.
    static const KeyTable offerKeys{{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu"}}};
    Console& c = s.console;
    const std::string path = DrivePath::join(request.drive, request.name);
    c.armKeys(offerKeys);
    c.clear();
    titleBanner(c);
    c.showLegend(offerKeys);
    c.printAt(8, 10, "ZOLAN ended while " + request.name + " had changes that were not saved.");
    c.printAt(9, 10, "They were kept in a recovery copy.");
    c.printAt(11, 10, "To edit the recovered work, type USE.");
    c.printAt(12, 10,
              request.exists
                  ? "To throw it away and edit the data set as it was saved, type DISCARD."
                  : "To throw it away and start the data set afresh, type DISCARD.");
    for (;;) {
        blankRow(c, 14, 2, 72);
        c.locate(14, 10);
        std::string answer = uppercase(c.readLine("Enter your choice and press ENTER: "));
        if (answer == "USE") {
            std::string bytes;
            // Gone meanwhile (another program used it): nothing to recover.
            if (!s.disk.readRecovery(path, bytes, Unprobed::ToHandler, locRecoveryRead))
                return {Screen::MainMenu};
            c.disarmAll();
            const std::vector<std::string> lines = copyLines(bytes);
            if (const std::string_view refusal = refusalOf(lines); !refusal.empty())
                return refuseCopy(s, refusal);
            fillGrid(s.ws, lines);
            s.ws.pageNumber = 1;
            s.ws.editing = false;
            s.ws.checkMarkerRows = true;
            // Unsaved until the user saves it; the copy goes once the page shows the work.
            s.ws.changed = true;
            s.ws.recovered = true;
            // As loading does; the save refuses to write over it if another program has it.
            s.disk.lock(path, s.dataSetLock);
            return {Screen::PageDisplay};
        }
        if (answer == "DISCARD") {
            c.disarmAll();
            s.disk.removeRecovery(path, Unprobed::ToHandler, locRecoveryRemoveDiscarded);
            if (request.exists)
                return {Screen::WorksheetLoad, LoadRequest{request.drive, request.name}};
            return {Screen::WorksheetClear};
        }
        c.beep();
        c.printAt(16, 9, "Invalid choice. Please check spelling.");
    }
}

}  // namespace zolan
