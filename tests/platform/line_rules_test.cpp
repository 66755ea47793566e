/*
 * Writes raw bytes to a file in a temporary tree, reads them back line by line through FileSystem,
 * and checks how zero bytes, carriage returns and line feeds shape the lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.hpp"
#include "support/harness.hpp"

namespace zolan {
namespace {

std::vector<std::string> readAll(const std::string& bytes) {
    testing::TempTree tree;
    tree.makeDrive('C');
    tree.write('C', "LINES.DAT", bytes);
    FileSystem files(tree.root().string());
    EXPECT_EQ(files.openRead(Slot::One, "LINES.DAT"), 0);
    std::vector<std::string> lines;
    for (bool atEnd = false; files.eof(Slot::One, atEnd) == 0 && !atEnd;) {
        std::string line;
        EXPECT_EQ(files.readLine(Slot::One, line), 0);
        lines.push_back(line);
    }
    files.close(Slot::One);
    return lines;
}

using Lines = std::vector<std::string>;

// The cases where the reader once disagreed with the estimator's reading of input.res.
TEST(LineRules, ByteZeroBetweenCarriageReturnAndLineFeedIsDropped) {
    EXPECT_EQ(readAll(std::string("a\r\0\nb\r\n", 7)), (Lines{"a", "b"}));
    // The length 8 takes in the literal's own terminating zero after b, so a zero at the end of
    // the file must vanish too.
    EXPECT_EQ(readAll(std::string("a\r\0\0\0\nb", 8)), (Lines{"a", "b"}));
}

TEST(LineRules, BytesZeroAloneMakeNoLine) {
    EXPECT_EQ(readAll(std::string("\0", 1)), Lines{});
    EXPECT_EQ(readAll(std::string("a\r\n\0\0", 5)), (Lines{"a"}));
    EXPECT_EQ(readAll(std::string("a\r\n\0\x1a", 5)), (Lines{"a"}));
}

TEST(LineRules, CarriageReturnRightAfterALoneLineFeedIsOrdinary) {
    EXPECT_EQ(readAll("a\n\rb\r\nc"), (Lines{"a\n\rb", "c"}));
    // The zero between line feed and carriage return is dropped, both of those stay in the line,
    // and the final carriage return is not kept.
    EXPECT_EQ(readAll(std::string("a\n\0\rb\r", 6)), (Lines{std::string("a\n\rb")}));
}

}  // namespace
}  // namespace zolan
