#include <string>
#include <string_view>
#include <utility>

#include "shell/messages.hpp"
#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "worksheet/sheet.hpp"
#include "worksheet/worksheet.hpp"

namespace zolan {

namespace {

constexpr Location locSaveCreate{2101};
constexpr Location locSaveWrite{2102};
constexpr Location locSaveLineEnd{2103};
constexpr Location locSaveClose{2104};

constexpr Slot saveSlot = Slot::Two;  // the slot the save retry prompt closes

Next missingMarker(Session& s) {
    Console& c = s.console;
    c.clear();
    titleBanner(c);
    c.printAt(5, 20, "     *** ERROR ***");
    c.printAt(7, 20, "  EOF marker not found");
    c.printAt(9, 20, "Press any key to continue");
    c.waitAnyKey();
    return {Screen::PageDisplay};
}

// Saving over the data set would lose another program's save, or have ours lost: it is open
// in another program's worksheet, or (without the lock all along) another program has saved
// it since it was opened. The work stays in the worksheet.
Next notSavedOver(Session& s, std::string_view why) {
    Console& c = s.console;
    c.clear();
    titleBanner(c);
    c.printAt(9, 10, s.currentName + std::string(why));
    c.printAt(10, 10, "and cannot be saved over. Your work stays in the worksheet.");
    c.printAt(12, 10, "Press any key to continue");
    c.waitAnyKey();
    return {Screen::PageDisplay};
}

// Creates the data set and writes rows 1 to `rows`, every step probed; no step follows one
// that failed. The failure code of that step, None when the data set is saved.
FailureCode writeDataSet(Session& s, const std::string& path, int rows) {
    Probe probe(s.errors);
    auto writeAll = [&] {
        if (!s.disk.create(saveSlot, path, locSaveCreate)) return;
        for (int r = 1; r <= rows; ++r) {
            std::string line = dataSetLine(s.ws, r);
            for (char ch : line)
                if (!s.disk.write(saveSlot, std::string_view(&ch, 1), locSaveWrite)) return;
            if (!s.disk.write(saveSlot, "\r\n", locSaveLineEnd)) return;
        }
        // The file replaces the old data set only here, once it is whole on the disk.
        s.disk.close(saveSlot, locSaveClose);
    };
    writeAll();
    return probe.failureCode();
}

}  // namespace

Next saveOrCancel(Session& s) {
    Console& c = s.console;
    c.disarmAll();  // only SAVE or CANCEL leave this prompt
    c.clear();
    titleBanner(c);
    c.printAt(9, 10, "To save your data, type SAVE.");
    c.printAt(10, 10, "To cancel this session's work, type CANCEL.");
    for (;;) {
        blankRow(c, 12, 2, 72);
        c.locate(12, 10);
        std::string answer = uppercase(c.readLine("Enter your choice and press ENTER: "));
        if (answer == "CANCEL") return {Screen::MainMenu};
        if (answer == "SAVE") return {Screen::Save};
        c.beep();
        c.printAt(14, 9, "Invalid choice. Please check spelling.");
    }
}

Next save(Session& s, const RunRequest* run) {
    Console& c = s.console;
    // The worksheet's keys stay armed from its page display; a key acted on at any step
    // of the save would abandon it half-way. Ctrl+C waits for the MAIN MENU after it.
    c.disarmAll();
    c.shieldInterrupt(true);
    leaveField(s);
    int marker = findEofMarker(s.ws);
    if (marker == 0) {
        // The save did not happen: a run asked for by F9 would take the old file, or none.
        return missingMarker(s);
    }
    int rows = marker - 1;
    std::string path = DrivePath::join(s.selectedDrive, s.currentName);
    if (!s.disk.holds(s.dataSetLock, path)) {
        NameLock lock;
        const LockResult taken = s.disk.lock(path, lock);
        if (taken == LockResult::HeldElsewhere)
            return notSavedOver(s, " is open in another ZOLAN program");
        if (taken == LockResult::Taken) s.dataSetLock = std::move(lock);
    }
    // Even under the lock: a program that does not know it (an editor, an older release
    // through another drive tree) may have saved the file meanwhile.
    if (const FileStamp now = s.disk.stamp(path);
        now.key == s.dataSetAsOpened.key && now != s.dataSetAsOpened)
        return notSavedOver(s, " was saved by another program since you opened it");
    const SlotGuard saved(s.disk, saveSlot);
    for (;;) {
        c.clear();
        c.printAt(10, 20, s.currentName + " now being saved on drive " + s.selectedDrive);
        c.flush();  // the writes and syncs may take a while on a slow drive
        const FailureCode code = writeDataSet(s, path, rows);
        if (code == FailureCode::None) {
            s.dataSetAsOpened = s.disk.stamp(path);  // what a later save compares with
            break;
        }
        if (!retryPrompt(s, RetryKind::Save, code)) return {Screen::MainMenu};
    }
    if (run) return {Screen::MainMenu, *run};
    return {Screen::MainMenu};
}

}  // namespace zolan
