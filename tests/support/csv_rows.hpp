#pragma once
// y4's CSV read back by the tests: its rows as maps from the header's names to the cells.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace zolan::testing {

// A CSV row of y4's own output (cells with a comma are quoted, quotes doubled).
inline std::vector<std::string> csvCells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.push_back(cell);
    return cells;
}

using CsvRow = std::map<std::string, std::string>;
inline std::vector<CsvRow> csvTable(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<CsvRow> rows;
    if (lines.empty()) return rows;
    std::vector<std::string> head = csvCells(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> cells = csvCells(lines[i]);
        EXPECT_EQ(cells.size(), head.size()) << lines[i];
        CsvRow r;
        for (size_t c = 0; c < head.size() && c < cells.size(); ++c) r[head[c]] = cells[c];
        rows.push_back(r);
    }
    return rows;
}

}  // namespace zolan::testing
