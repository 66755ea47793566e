// A terminate signal while a print job is under way: a printer command is killed (never
// handed the end of its input, so a spooler cannot print the part as if whole), and a job
// going to files leaves no temporaries behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "road_pty.hpp"

namespace {

using namespace zolan::road;

void startPrinting(Terminal& t, const std::string& copies) {
    ASSERT_NO_FATAL_FAILURE(reachMainMenu(t));
    ASSERT_TRUE(expectScreen(t, mainMenuPrompt, "3\r"));
    ASSERT_TRUE(expectScreen(t, "UTILITY MENU", "1\r"));
    ASSERT_TRUE(expectScreen(t, "an input or output data file?", "1\r"));
    ASSERT_TRUE(expectScreen(t, "you wish to print?", "CHILD.DAT\r"));
    ASSERT_TRUE(expectScreen(t, "How many copies would you like?", copies + "\r"));
    ASSERT_TRUE(expectScreen(t, "Now printing"));
}

bool running(pid_t pid) {
    return kill(pid, 0) == 0;
}

TEST(PrintingSignal, TerminateStopsThePrinterCommandInsteadOfEndingItsInput) {
    DriveTree tree;
    const fs::path script = tree.root().parent_path() / "stuck-printer";
    const fs::path pidFile = tree.root().parent_path() / "printer.pid";
    {
        // Deaf to the hangup that the end of the program, leading its pseudo-terminal's
        // session, sends: started from a shell, a program's end sends none.
        std::ofstream(script) << "#!/bin/sh\ntrap '' HUP\necho $$ > " << pidFile.string()
                              << "\nexec sleep 30\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    Terminal t(ZOLAN_BINARY, tree.root(), {.environment = {"ZOLAN_LPT1=" + script.string()}});
    ASSERT_NO_FATAL_FAILURE(startPrinting(t, "100"));
    ASSERT_TRUE(t.waitUntil([&] { return !readFile(pidFile).empty(); })) << t.screenText();
    const pid_t printer = std::stoi(readFile(pidFile));
    ASSERT_TRUE(running(printer));
    kill(t.pid(), SIGTERM);
    auto status = t.waitExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    EXPECT_FALSE(t.altScreen());
    EXPECT_TRUE(t.waitUntil([&] { return !running(printer); }))
        << "the printer command still runs, to take the end of its input for a whole job";
    if (running(printer)) kill(printer, SIGKILL);
}

TEST(PrintingSignal, TerminateWhilePrintingToFilesLeavesNoTemporaries) {
    DriveTree tree;
    Terminal t(ZOLAN_BINARY, tree.root());
    ASSERT_NO_FATAL_FAILURE(startPrinting(t, "1000000"));
    ASSERT_TRUE(t.waitUntil([&] { return !temporaries(tree.root() / "printer").empty(); }))
        << t.screenText();
    kill(t.pid(), SIGTERM);
    auto status = t.waitExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    EXPECT_EQ(temporaries(tree.root() / "printer"), std::vector<std::string>{});
}

}  // namespace
