/*
 * Turns a screen into UTF-8 text and compares it byte for byte with a stored golden file. A match
 * removes the `.got.txt` left by an earlier run; a difference writes that file and adds a test
 * failure naming the rows that differ. Line splitting and the shape check serve only the report,
 * so they never decide whether a screen passes.
 */
#include "support/golden_screen.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "zolan/codepage437.hpp"

namespace fs = std::filesystem;

namespace zolan::testing {

namespace {

fs::path goldenPath(std::string_view name, std::string_view suffix) {
    return fs::path(ZOLAN_SOURCE_SCREENS) / (std::string(name) + std::string(suffix));
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // `getline` drops the line ends, and a newline at the very end adds no empty line, so 25 ended
    // lines give 25 entries.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Characters, not bytes: a code page 437 cell is two or three bytes of UTF-8.
std::size_t columns(std::string_view utf8) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have 10 as their top two bits and are not counted. A character
    // stored as C3 A9 counts once, for the C3.
    for (char ch : utf8) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
}

// What is wrong with a golden file's shape (an editor that trimmed its blanks, say).
std::string shapeFault(const std::vector<std::string>& lines) {
    if (lines.size() != static_cast<std::size_t>(ScreenBuffer::rows))
        return "it has " + std::to_string(lines.size()) + " lines, not 25";
    // Stops at the first line of the wrong width, so further ones show up only after that one is
    // mended.
    for (std::size_t r = 0; r < lines.size(); ++r)
        if (columns(lines[r]) != static_cast<std::size_t>(ScreenBuffer::cols))
            return "line " + std::to_string(r + 1) + " has " + std::to_string(columns(lines[r])) +
                   " columns, not 80";
    return {};
}

}  // namespace

std::string goldenText(const ScreenBuffer& screen) {
    std::string out;
    for (int r = 1; r <= ScreenBuffer::rows; ++r)
        out += codepage::utf8FromCp437(screen.rowText(r)) + "\n";
    return out;
}

void expectScreen(const ScreenBuffer& screen, std::string_view name, std::source_location where) {
    const fs::path golden = goldenPath(name, ".txt");
    const fs::path got = goldenPath(name, ".got.txt");
    const std::string text = goldenText(screen);
    std::ifstream in(golden, std::ios::binary);
    std::ostringstream expected;
    // Reading through `rdbuf()` leaves the state of `in` alone, so the tests of `in` below tell
    // whether the file could be opened, not whether it held anything.
    expected << in.rdbuf();
    if (in && expected.str() == text) {
        // With an error code `remove` does not throw, and a file that was not there is no error.
        std::error_code ignored;
        fs::remove(got, ignored);  // a difference from an earlier run is settled
        return;
    }
    std::ofstream(got, std::ios::binary) << text;
    std::string report;
    if (!in) {
        report = "there is no golden screen " + golden.string() + "\n";
    } else {
        const std::vector<std::string> want = linesOf(expected.str());
        const std::vector<std::string> have = linesOf(text);
        if (std::string fault = shapeFault(want); !fault.empty())
            report = golden.string() + " is no screen: " + fault + "\n";
        // Bounded by the shorter list, so a golden file with missing lines can still be compared;
        // the shape fault above reports the wrong line count.
        for (std::size_t r = 0; r < want.size() && r < have.size(); ++r)
            if (want[r] != have[r])
                report += "row " + std::to_string(r + 1) + "\n  golden |" + want[r] +
                          "|\n  got    |" + have[r] + "|\n";
    }
    // The failure is placed at the caller's line, not in this helper, and is not fatal: the test
    // goes on.
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "screen " << name << " differs from its golden file:\n"
        << report << "the screen got is in " << got.string() << " (diff "
        << golden.filename().string() << " " << got.filename().string() << ")";
}

void expectScreen(const Zolan& z, std::string_view name, std::source_location where) {
    expectScreen(z.screen(), name, where);
}

}  // namespace zolan::testing
