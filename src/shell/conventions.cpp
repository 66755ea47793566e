/*
 * Helpers shared by the screens: banner, row blanking, timed pause, number text, the ending of
 * print jobs, and the words, screens, menus and paths of actions. Ending print output through
 * printerReset or stopPrinting can leave a message in s.printNote; showPrintNote later draws it
 * and clears it, so it appears once. sourcePath relies on the source, drive and name already set
 * in the session.
 */
#include "shell/conventions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "shell/session.hpp"

namespace zolan {

namespace {
constexpr Location locPrinterReset{1900, 2};  // the reset, then the end of the job
}

void titleBanner(Console& console) {
    const std::string rule(26, '-');
    console.printAt(1, 8, rule + "     ZOLAN     " + rule);
    console.printAt(3, 8, "-----  Varnelia Program for Child Mortality Estimation  -----", true);
    console.newLine();
}

void timedPause(Session& s, double seconds) {
    constexpr int stepMs = 10;
    s.console.flush();
    // Each step sleeps at least stepMs, so after this many the pause has surely lasted its
    // time: an end falling exactly on midnight (which the clock never shows) or a clock set
    // back meanwhile cannot hold the screen for a day or an hour.
    auto stepsLeft = static_cast<long>(std::ceil(seconds * 1000 / stepMs));
    auto waitWhile = [&](auto more) {
        for (; stepsLeft > 0 && more(); --stepsLeft) s.clock.sleepMs(stepMs);
    };
    double now = s.clock.secondsSinceMidnight();
    double end = now + seconds;
    // The clock starts again at 0 at midnight. A 2 second pause begun at 86399.5 would end at
    // 86401.5, which becomes 1.5: the first wait lasts until the clock has dropped to 1.5 or
    // below, the second until it reaches 1.5. Both draw on the same stepsLeft, 200 here.
    if (end > 86400) {
        end -= 86400;
        waitWhile([&] { return s.clock.secondsSinceMidnight() > end; });
    }
    waitWhile([&] { return s.clock.secondsSinceMidnight() < end; });
}

std::string numberText(double value) {
    std::string digits;
    // Whole numbers below 1e15 are written in full, and the limit keeps the cast within long long;
    // others get seven significant digits. The sign is added last, a blank standing for plus: 3
    // gives " 3 " and -0.25 gives "-.25 ".
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        digits = std::to_string(static_cast<long long>(std::fabs(value)));
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.7g", std::fabs(value));
        digits = buf;
        if (digits.rfind("0.", 0) == 0) digits.erase(0, 1);  // printed as .5, not 0.5
    }
    return (value < 0 ? "-" : " ") + digits + " ";
}

void blankRow(Console& console, int row, int col, int count) {
    console.printAt(row, col, std::string(static_cast<std::size_t>(count), ' '));
}

void rowClearing(Console& console) {
    for (int row = 18; row <= 21; ++row) blankRow(console, row);
}

void printerReset(Session& s) {
    // Counted before the job is ended, so that a note is left only if this call wrote a job.
    const int jobs = s.printer.jobsWritten();
    s.printer.setWidth(80);
    s.disk.print("\x12\r\n", locPrinterReset);
    s.disk.endPrintJob(locPrinterReset + 1);
    if (s.printer.jobsWritten() > jobs)
        s.printNote = "The print job went to " + s.printer.lastJob();
}

void stopPrinting(Session& s) {
    if (!s.printer.toCommand()) {
        printerReset(s);
        return;
    }
    s.printer.setWidth(80);
    // Asked before cancelJob, so the note is left only when a job was pending.
    if (s.printer.jobPending()) s.printNote = "The print job was cancelled: nothing was printed.";
    s.printer.cancelJob();
}

bool reservedExtension(std::string_view name) {
    // Shorter names are compared whole, as size() - 4 would wrap around below zero.
    std::string_view last = name.size() > 4 ? name.substr(name.size() - 4) : name;
    return uppercase(last) == ".RES";
}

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
    // An action missing from the table counts as Print, the first entry.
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

void showPrintNote(Session& s, int row, int col) {
    if (s.printNote.empty()) return;
    const int r = s.console.row(), c = s.console.col();
    // A note too long for its row goes on over the rows below, broken after a blank or a
    // slash of its path; lines that are long start further left rather than lose their end.
    constexpr std::size_t width = 79;
    std::vector<std::string> lines;
    for (std::string_view rest = s.printNote; !rest.empty();) {
        std::size_t take = rest.size();
        if (take > width) {
            // The search starts at index 78, so a blank or slash found there still fits the 79
            // columns and stays on the upper line; with none found the text is cut at 79.
            take = rest.find_last_of(" /", width - 1);
            take = take == std::string_view::npos ? width : take + 1;
        }
        std::string line(rest.substr(0, take));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        rest.remove_prefix(take);
    }
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    // With col 19, a longest line of 70 starts at column 10 and ends at 79; one of 79 starts at
    // column 1.
    const int start = std::max(1, std::min(col, 80 - static_cast<int>(longest)));
    for (const std::string& line : lines)
        if (row <= ScreenBuffer::rows - 1) s.console.printAt(row++, start, line);
    s.printNote.clear();
    s.console.locate(r, c);
}

std::string backMenuLabel(Screen back, std::string_view prefix, std::size_t width) {
    std::string label(prefix);
    label += back == Screen::OutputMenu ? "Output Menu" : "Utility Menu";
    if (label.size() < width) label.append(width - label.size(), ' ');
    return label;
}

std::string sourcePath(const Session& s) {
    return s.source == Source::LastOutput ? DrivePath::join(s.programDrive, "output.res")
                                          : DrivePath::join(s.selectedDrive, s.actName);
}

}  // namespace zolan
