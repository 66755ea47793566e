/*
 * Turns grid rows into data set lines and back, and finds the row that ends the data. Columns past
 * 72 travel in overflow, so loading and then saving a longer line keeps them.
 */
#include "worksheet/sheet.hpp"

#include <algorithm>
#include <string>

#include "zolan/ascii_case.hpp"

namespace zolan {

bool isEofMarker(std::string_view row) {
    return startsIgnoringCase(row, "EOF");
}

int findEofMarker(const Worksheet& ws) {
    for (int r = 1; r <= Worksheet::dataRows; ++r)
        if (isEofMarker(ws.grid[static_cast<std::size_t>(r - 1)])) return r;
    return 0;
}

std::string dataSetLine(const Worksheet& ws, int row) {
    auto index = static_cast<std::size_t>(row - 1);
    std::string line = ws.grid[index];
    line.resize(Worksheet::gridCols, ' ');
    line += ws.overflow[index];
    return line;
}

void setDataSetLine(Worksheet& ws, int row, std::string_view line) {
    auto index = static_cast<std::size_t>(row - 1);
    std::string& cells = ws.grid[index];
    const std::size_t width = Worksheet::gridCols;
    cells.assign(width, ' ');
    // Both lengths are equal, so the row stays 72 wide: "ABC" overwrites three blanks and leaves
    // 69.
    cells.replace(0, std::min(line.size(), width), line.substr(0, width));
    ws.overflow[index] = line.size() > width ? std::string(line.substr(width)) : std::string();
}

}  // namespace zolan
