#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/harness.hpp"

namespace zolan {
namespace {

using testing::Zolan;

void installProgram(Zolan& z, char drive, const std::string& name, const std::string& text) {
    z.tree.write(drive, name, text);
    chmod((z.tree.drive(drive) / name).c_str(), 0755);
}

TEST(ProgramStart, AScriptRunsInTheCurrentDrivesDirectoryWithNoInput) {
    Zolan z;
    z.tree.makeDrive('D');
    installProgram(z, 'C', "y4", "#!/bin/sh\nls\nread line || echo no input\n");
    z.tree.write('D', "input.res", "");
    ASSERT_EQ(z.files->changeDrive('D'), 0);
    z.console->locate(14, 13);
    EXPECT_EQ(z.interpreter->run("c:Y4"), 0);
    EXPECT_EQ(z.text(14, 13), "input.res");
    EXPECT_EQ(z.text(15), "no input");
}

// The variables of a command reach its programs through a batch file, in place of the
// program's own of that name, and stay out of the next command.
TEST(ProgramStart, AProgramSeesTheVariablesOfItsCommandOnly) {
    Zolan z;
    ::setenv("ZOLAN_TEST_NAME", "inherited", 1);
    installProgram(z, 'C', "y4", "#!/bin/sh\necho \"[$ZOLAN_TEST_NAME][${HOME+home}]\"\n");
    z.tree.write('C', "mortrun.bat", "C:y4\r\n");
    z.console->locate(1, 1);
    EXPECT_EQ(z.interpreter->run("mortrun", {{"ZOLAN_TEST_NAME", "C:CHILD.DAT"}}), 0);
    EXPECT_EQ(z.interpreter->run("C:y4"), 0);
    ::unsetenv("ZOLAN_TEST_NAME");
    EXPECT_EQ(z.text(1), "[C:CHILD.DAT][home]");
    EXPECT_EQ(z.text(2), "[inherited][home]");
}

TEST(ProgramStart, TheWaitEndsWithTheProgramNotWithWhatItLeftRunning) {
    Zolan z;
    installProgram(z, 'C', "y4", "#!/bin/sh\nsleep 20 &\necho started\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(z.interpreter->run("C:y4"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(z.text(1), "started");
}

TEST(ProgramStart, WhatCannotBeStartedIsABadCommand) {
    struct Case {
        const char* command;
        const char* file;  // put on C as an executable, if any
    };
    const Case cases[] = {
        {"C:y4", nullptr},            // missing
        {"C:y4", "not a program\n"},  // no format the system can start
        {"E:y4", nullptr},            // no such drive
        {"C:../C/y4", "#!/bin/sh\necho no\n"},
        {"nosuch", nullptr},  // no batch file of that name
    };
    for (const auto& c : cases) {
        Zolan z;
        if (c.file) installProgram(z, 'C', "y4", c.file);
        EXPECT_EQ(z.interpreter->run(c.command), 0) << c.command;
        EXPECT_EQ(z.text(1), "Bad command or file name") << c.command;
        EXPECT_EQ(z.text(2), "") << c.command;
    }
}

}  // namespace
}  // namespace zolan
