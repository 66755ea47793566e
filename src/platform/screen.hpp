#pragma once
#include <array>
#include <string>

namespace zolan {

// One cell of the 80 by 25 console: a single byte shown through code page 437, and its
// colours from the 16-colour text palette.
struct Cell {
    unsigned char ch = ' ';
    unsigned char fg = 7;
    unsigned char bg = 0;
    bool operator==(const Cell&) const = default;
};

// The screen model both back ends show and the tests read. Rows and columns count from 1.
class ScreenBuffer {
  public:
    static constexpr int rows = 25;
    static constexpr int cols = 80;

    const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
    Cell& at(int row, int col) { return cells_[index(row, col)]; }

    // The characters of one row, all 80 of them.
    std::string rowText(int row) const;
    // Characters of a row from a column on, trailing blanks dropped.
    std::string text(int row, int col = 1, int width = cols) const;

    int cursorRow = 1;
    int cursorCol = 1;  // 81 means "just past the last column": the next character wraps

    void clear(unsigned char fg, unsigned char bg);
    // Scrolls the text window, rows 1 to 24, up by one row; row 25 stays as it is.
    void scrollUp(unsigned char fg, unsigned char bg);

  private:
    static int index(int row, int col) { return (row - 1) * cols + (col - 1); }
    std::array<Cell, rows * cols> cells_{};
};

}  // namespace zolan
