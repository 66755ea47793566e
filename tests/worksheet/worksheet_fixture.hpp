#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.hpp"
#include "platform/test_backend.hpp"
#include "shell/session.hpp"
#include "support/harness.hpp"
#include "worksheet/worksheet.hpp"

namespace zolan::testing {

inline std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// One field record of a page template.
inline std::string record(int next, int previous, int screenRow, int screenCol, int dataRow,
                          int dataCol, int width, std::string_view kind) {
    return "0, " + std::to_string(next) + ", " + std::to_string(previous) + ", " +
           std::to_string(screenRow) + ", " + std::to_string(screenCol) + ", " +
           std::to_string(dataRow) + ", " + std::to_string(dataCol) + ", " + std::to_string(width) +
           ", " + std::string(kind);
}

// A page template: its screen image (padded to 23 lines), marker lines, page-count line,
// the two skipped lines and the record lines.
inline std::string pageTemplate(std::vector<std::string> image,
                                const std::vector<std::string>& markers,
                                const std::string& pageCount,
                                const std::vector<std::string>& records) {
    image.resize(23);
    std::vector<std::string> lines = image;
    lines.insert(lines.end(), markers.begin(), markers.end());
    lines.push_back(pageCount);
    lines.push_back("skipped one");
    lines.push_back("skipped two");
    lines.insert(lines.end(), records.begin(), records.end());
    return crlf(lines);
}

// The small page the editing tests run on:
//   field 1: numeric, width 5, screen (5,10), grid (3,1);  Tab to 2, back to 4
//   field 2: text,    width 5, screen (6,10), grid (3,11); Tab to 4 (skips 3), back to 1
//   field 3: numeric, width 5, screen (7,30), grid (3,21); Tab to 4, back to 2
//   field 4: text,    width 3, screen (8,10), grid (3,31); Tab to 1, back to 2
inline std::vector<std::string> editRecords() {
    return {record(2, 4, 5, 10, 3, 1, 5, "N"), record(4, 1, 6, 10, 3, 11, 5, "C"),
            record(4, 2, 7, 30, 3, 21, 5, "N"), record(1, 2, 8, 10, 3, 31, 3, "C")};
}

inline std::string editTemplate(const std::string& pageCount = "1") {
    return pageTemplate({"EDIT TEST PAGE"}, {"* 09"}, pageCount, editRecords());
}

// What a screen function did: returned, transferred through an armed key, or ran out of
// keys while waiting.
struct Outcome {
    std::optional<Next> next;
    std::optional<Target> transfer;
    std::optional<Next> transferNext;  // where the transfer leads, with its arguments
    bool waiting = false;
    Screen transferScreen() const { return screenOf(*transfer); }
};

template <typename F>
Outcome call(F&& screen) {
    Outcome o;
    try {
        o.next = screen();
    } catch (const Transfer& t) {
        o.transfer = t.target;
        o.transferNext = nextFor(t);
    } catch (const ScriptExhausted&) {
        o.waiting = true;
    }
    return o;
}

// The program on the test console with a page template of our own on drive C.
struct Sheet {
    Zolan z;
    Session& s = *z.session;

    explicit Sheet(const std::string& page1 = editTemplate()) {
        if (!page1.empty()) z.tree.write('C', "e1-y4.res", page1);
    }
    // Field contents as the grid holds them.
    std::string cells(int field) const {
        const Field& f = s.ws.fields.at(field - 1);
        return s.ws.grid[f.dataRow - 1].substr(f.dataCol - 1, f.width);
    }
    void setCells(int row, int col, std::string_view text) {
        s.ws.grid[row - 1].replace(col - 1, text.size(), text);
    }
    // Field contents as the screen shows them.
    std::string shown(int field) const {
        const Field& f = s.ws.fields.at(field - 1);
        return z.row(f.screenRow).substr(f.screenCol - 1, f.width);
    }
    // Runs the worksheet's own screens from `first`, following their returns and armed
    // keys, with these keys typed. Stops at the first screen of another subsystem (the
    // result) or when the keys are used up while a screen waits (empty result).
    std::optional<Screen> follow(std::string_view keys, Screen first = Screen::PageDisplay) {
        return follow(keys, Next{first});
    }
    std::optional<Screen> follow(std::string_view keys, Next next) {
        z.backend.type(keys);
        while (isWorksheetScreen(next.screen)) {
            Outcome o = call([&] { return runScreen(s, next); });
            if (o.waiting) return std::nullopt;
            next = o.next ? *o.next : *o.transferNext;
        }
        reached = next;
        return next.screen;
    }
    Next reached;  // where the last follow left the worksheet, with its arguments
    static bool isWorksheetScreen(Screen screen) {
        switch (screen) {
            case Screen::WorksheetClear:
            case Screen::WorksheetLoad:
            case Screen::PageDisplay:
            case Screen::PageDisplayRestart:
            case Screen::WorksheetHelp:
            case Screen::WorksheetLeave:
            case Screen::WorksheetRun:
            case Screen::MainHelp:
                return true;
            default:
                return false;
        }
    }
    // Page display and the editing loop, with these keys typed.
    Outcome display(std::string_view keys) {
        z.backend.type(keys);
        return call([&] { return pageDisplay(s); });
    }
};

}  // namespace zolan::testing
