#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "zolan/dataset_layout.hpp"

namespace zolan {

// One field of a worksheet page, as its template record gives it.
struct Field {
    int next = 1;
    int previous = 1;
    int screenRow = 1;
    int screenCol = 1;
    int dataRow = 1;
    int dataCol = 1;
    int width = 1;
    std::string kind = "C";
    bool numeric() const { return kind == "N"; }
};

// The worksheet: the grid of 23 rows by 72 columns that holds a data set while it is
// edited, and the state of the page on display.
struct Worksheet {
    static constexpr int gridRows = 23;
    static constexpr int gridCols = dataset::kLineWidth;
    static constexpr int dataRows = 20;
    static constexpr int maxFields = 75;

    std::array<std::string, gridRows> grid = blankGrid();
    // Characters 73 to 80 of loaded lines, kept aside so that a save loses nothing: the save
    // writes overflow[r - 1] right after the 72 cells of row r when it is not empty (and
    // before the line end). Loading sets it for every row it reads and empties it for the
    // rows it blanks; clearing empties it all.
    std::array<std::string, dataRows> overflow{};
    int pageNumber = 1;
    int pageCount = 1;
    std::vector<Field> fields;
    int currentField = 1;
    int cursorPos = 1;
    bool changed = false;
    bool editing = false;  // the editing loop runs on a complete page
    // Set by loading: the next page display refuses a data set that has data in a row where
    // its template puts the EOF marker (the save would drop that row and all below it).
    bool checkMarkerRows = false;
    // What became of the unsaved work that a copy from another data set (F5) replaces: kept
    // in a recovery copy until the copied text is shown, so that a refused source loses
    // nothing, or lost when no copy could be written.
    enum class Replaced { Nothing, Kept, Lost } replaced = Replaced::Nothing;
    // The grid holds a recovery copy (USE) not yet shown: the page display that shows it makes
    // it the unsaved work and removes the copy; one that refuses it sets the copy aside, so
    // that work which cannot be edited is neither lost nor offered again.
    bool recovered = false;
    // Numeric fields of the page on display whose text is not a number, the last left
    // last, and whether row 24 shows the note about one of them.
    std::vector<int> badNumbers;
    bool noteShown = false;

    char& cell(int row, int col) { return grid[row - 1][col - 1]; }
    char cell(int row, int col) const { return grid[row - 1][col - 1]; }
    static std::array<std::string, gridRows> blankGrid() {
        std::array<std::string, gridRows> g;
        g.fill(std::string(gridCols, ' '));
        return g;
    }
};

// The cells of the grid that a field shows and edits.
inline std::string_view fieldText(const Worksheet& ws, const Field& f) {
    return std::string_view(ws.grid[static_cast<std::size_t>(f.dataRow - 1)])
        .substr(static_cast<std::size_t>(f.dataCol - 1), static_cast<std::size_t>(f.width));
}

// A row that marks the end of a data set: its columns 1 to 3 hold E, O, F (each in either
// case).
bool isEofMarker(std::string_view row);
// The first of rows 1 to 20 that marks the end; 0 when there is none.
int findEofMarker(const Worksheet& ws);

// Row r of the worksheet as a save writes it, without the line end: its 72 cells, then
// the characters 73 to 80 that loading kept aside for it.
std::string dataSetLine(const Worksheet& ws, int row);
// The reverse, as loading puts a line of a data set into row r: its first 72 characters in
// the cells (blanks after them), the rest kept aside.
void setDataSetLine(Worksheet& ws, int row, std::string_view line);

}  // namespace zolan
