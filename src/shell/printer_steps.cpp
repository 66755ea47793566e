#include "shell/printer_steps.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "shell/session.hpp"

namespace zolan {

namespace {
constexpr Location locPrinterReset{1900, 2};  // the reset, then the end of the job
}

void printerReset(Session& s) {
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
    if (s.printer.jobPending()) s.printNote = "The print job was cancelled: nothing was printed.";
    s.printer.cancelJob();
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
    const int start = std::max(1, std::min(col, 80 - static_cast<int>(longest)));
    for (const std::string& line : lines)
        if (row <= ScreenBuffer::rows - 1) s.console.printAt(row++, start, line);
    s.printNote.clear();
    s.console.locate(r, c);
}

}  // namespace zolan
