/*
 * Reads the cell grid back as raw code page 437 bytes, and blanks or scrolls it in place.
 */
#include "platform/screen.hpp"

namespace zolan {

std::string ScreenBuffer::rowText(int row) const {
    std::string s(cols, ' ');
    for (int c = 1; c <= cols; ++c) s[c - 1] = static_cast<char>(at(row, c).ch);
    return s;
}

std::string ScreenBuffer::text(int row, int col, int width) const {
    // A width past column 80 is cut short; col 81 gives an empty string, and col 0 or 82 makes
    // substr throw.
    std::string s = rowText(row).substr(col - 1, width);
    auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

void ScreenBuffer::clear(unsigned char fg, unsigned char bg) {
    cells_.fill(Cell{' ', fg, bg});
    cursorRow = 1;
    cursorCol = 1;
}

void ScreenBuffer::scrollUp(unsigned char fg, unsigned char bg) {
    // Runs downwards so each row is copied before it is overwritten; the last copy is row 24 into
    // 23.
    for (int r = 1; r < rows - 1; ++r)
        for (int c = 1; c <= cols; ++c) at(r, c) = at(r + 1, c);
    for (int c = 1; c <= cols; ++c) at(rows - 1, c) = Cell{' ', fg, bg};
}

}  // namespace zolan
