/*
 * Writes batch files to a temporary drive C, runs them by name through the command interpreter,
 * and judges the result by the return value, the error lines on the console's screen and the
 * current drive. Each test builds its own Batches, so neither screen nor drive carries over.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/interpreter.hpp"
#include "platform/test_backend.hpp"
#include "support/harness.hpp"

namespace zolan {
namespace {

struct Batches {
    testing::TempTree tree;
    TestBackend backend;
    Console console{backend};
    // The comma operators make drives B and C first and then yield the root path, so the
    // directories exist when the file layer opens; tree must stay declared above files.
    FileSystem files{(tree.makeDrive('B'), tree.makeDrive('C'), tree.root().string())};
    CommandInterpreter interpreter{files, console};

    int badCommands() const {
        int n = 0;
        for (int r = 1; r <= ScreenBuffer::rows; ++r)
            if (console.screen().rowText(r).find("Bad command or file name") != std::string::npos)
                ++n;
        return n;
    }
};

TEST(BatchFiles, ABatchFileNamingAnotherHandsOverToIt) {
    Batches b;
    b.tree.write('C', "FIRST.BAT", "second\r\nB:\r\n");
    b.tree.write('C', "SECOND.BAT", "nothing\r\n");
    EXPECT_EQ(b.interpreter.run("first"), 0);
    EXPECT_EQ(b.badCommands(), 1);           // "nothing" of the second
    EXPECT_EQ(b.files.currentDrive(), 'C');  // the first's "B:" never ran
}

TEST(BatchFiles, ABatchFileNamingItselfOverAndOverEndsAtOnce) {
    Batches b;
    std::string lines;
    for (int i = 0; i < 20; ++i) lines += "loop\r\n";
    b.tree.write('C', "LOOP.BAT", lines);
    EXPECT_EQ(b.interpreter.run("loop"), 0);
    EXPECT_EQ(b.badCommands(), 1);  // once, at the depth limit
}

}  // namespace
}  // namespace zolan
