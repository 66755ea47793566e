// Typing in a real terminal: a burst of keys with a function key, the one cursor, and a
// hangup while editing followed by the recovery offer at the next start, and a hangup at the
// refusal of a copy that cannot be edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "road_pty.hpp"

namespace {

using namespace zolan::road;

void openChildDat(Terminal& t, std::string_view shown = "PAGE 1 OF 2") {
    ASSERT_NO_FATAL_FAILURE(reachMainMenu(t));
    ASSERT_TRUE(expectScreen(t, mainMenuPrompt, "1\r"));
    ASSERT_TRUE(expectScreen(t, "Which data set do you wish to edit?", "CHILD.DAT\r"));
    ASSERT_TRUE(expectScreen(t, shown));
}

bool highlighted(const Terminal& t, int row, int col) {
    return shownColours(t.cell(row, col)) == std::pair(0, 7);
}

TEST(TypingInTerminal, KeysAndF10InOneWriteAreTakenInOrderWithOneCursor) {
    DriveTree tree;
    const fs::path dataSet = tree.root() / "C" / "CHILD.DAT";
    Terminal t(ZOLAN_BINARY, tree.root());
    ASSERT_NO_FATAL_FAILURE(openChildDat(t));
    t.key(VTERM_KEY_PAGEDOWN);
    ASSERT_TRUE(expectScreen(t, "PAGE 2 OF 2"));
    t.send("\r");
    ASSERT_TRUE(t.waitUntil([&] { return highlighted(t, 8, 22); })) << t.screenText();
    // The terminal's cursor is on the highlighted cell, not beside it.
    EXPECT_EQ(t.cursor(), std::pair(8, 22));
    std::string old = readFile(dataSet);
    t.send("\033[1;5F5678\033[21~2");  // Ctrl+End, 5678, F10, then 2 for the MAIN MENU
    ASSERT_TRUE(t.waitText(6, 37, "MAIN MENU")) << t.screenText();
    ASSERT_TRUE(t.waitUntil([&] {
        return t.text(18, 22, 39) == "Please select option and press ENTER: 2";
    })) << t.row(18);
    old.replace(2 * 74 + 10, 10, "      5678");
    EXPECT_EQ(readFile(dataSet), old);
}

// Two edits, each saved by F10, typed ahead in one write from the MAIN MENU: the second F10
// is not lost behind the first, so both saves happen.
TEST(TypingInTerminal, TwoSavesInOneWriteBothSave) {
    DriveTree tree;
    const fs::path dataSet = tree.root() / "C" / "CHILD.DAT";
    Terminal t(ZOLAN_BINARY, tree.root());
    ASSERT_NO_FATAL_FAILURE(reachMainMenu(t));
    ASSERT_TRUE(expectScreen(t, mainMenuPrompt));
    const std::string home = "\033OH", f10 = "\033[21~";
    t.send("1\rCHILD.DAT\r" + home + "AAAAA" + f10 + "1\rCHILD.DAT\r" + home + "BBBBB" + f10);
    ASSERT_TRUE(t.waitUntil([&] { return readFile(dataSet).starts_with("BBBBB"); }))
        << readFile(dataSet).substr(0, 20) << "\n"
        << t.screenText();
    EXPECT_TRUE(t.waitText(6, 37, "MAIN MENU")) << t.screenText();
}

TEST(TypingInTerminal, CtrlCAsksAboutUnsavedWorkAndOtherwiseEndsLikeX) {
    DriveTree tree;
    Terminal t(ZOLAN_BINARY, tree.root());
    ASSERT_NO_FATAL_FAILURE(openChildDat(t));
    t.send("ZZ\003");
    ASSERT_TRUE(expectScreen(t, "To save your data, type SAVE.", "CANCEL\r"));
    ASSERT_TRUE(t.waitText(6, 37, "MAIN MENU")) << t.screenText();
    t.settle(100ms);
    t.send("\003");
    ASSERT_TRUE(expectScreen(t, "Thank you for using ZOLAN"));
    auto status = t.waitExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_FALSE(t.altScreen());
}

// The notice for a window too small replaces the whole screen, the banner's ends included,
// whatever the cell updates before it left the cursor.
TEST(TypingInTerminal, TheTooSmallNoticeLeavesNothingOfTheScreenBehind) {
    DriveTree tree;
    // A terminal that cannot erase in colour: curses paints the blanks itself there.
    Terminal t(ZOLAN_BINARY, tree.root(), {"tmux-256color"});
    ASSERT_NO_FATAL_FAILURE(reachMainMenu(t));
    t.resize(25, 60);
    ASSERT_TRUE(t.waitUntil([&] { return shows(t, "25 rows."); })) << t.screenText();
    t.settle(100ms);
    EXPECT_EQ(t.row(1), "Please make this window larger: ZOLAN needs at least 80");
    for (int r = 3; r <= 25; ++r) EXPECT_EQ(t.row(r), "") << r;
    t.resize(25, 80);
    EXPECT_TRUE(t.waitText(6, 37, "MAIN MENU")) << t.screenText();
}

// Closing the window sends a hangup from its shell, a continue, and a hangup from the kernel;
// other signals may come in any mix. The first ends the program, and those after it cannot
// cut the recovery copy short, however soon they come. The terminal, given back, says where
// the work went.
TEST(TypingInTerminal, HangupWhileEditingKeepsTheWorkForTheNextStartToOffer) {
    DriveTree tree;
    const fs::path dataSet = tree.root() / "C" / "CHILD.DAT";
    const fs::path recovery = tree.root() / "C" / ".zolan-rcv-CHILD.DAT";
    struct Case {
        const char* name;
        std::vector<int> signals;
    } const cases[] = {
        {"a closed window", {SIGHUP, SIGCONT, SIGHUP}},
        {"terminate, then hangups", {SIGTERM, SIGHUP, SIGHUP}},
        {"hangup, terminate, interrupt", {SIGHUP, SIGTERM, SIGINT}},
    };
    std::string saved;
    for (const auto& c : cases)
        for (long gapUs : {0L, 1000L}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(gapUs) + " us apart");
            fs::remove(recovery);
            Terminal t(ZOLAN_BINARY, tree.root());
            ASSERT_NO_FATAL_FAILURE(openChildDat(t));
            saved = readFile(dataSet);
            t.send("ZZ");
            ASSERT_TRUE(t.waitText(4, 5, "ZZMPLE")) << t.screenText();
            for (int sig : c.signals) {
                kill(t.pid(), sig);
                timespec gap{0, gapUs * 1000};
                nanosleep(&gap, nullptr);
            }
            auto status = t.waitExit();
            ASSERT_TRUE(status.has_value()) << "still running";
            // of the first taken (signals pending together are taken lowest first)
            ASSERT_TRUE(WIFSIGNALED(*status));
            EXPECT_NE(std::find(c.signals.begin(), c.signals.end(), WTERMSIG(*status)),
                      c.signals.end());
            EXPECT_FALSE(t.altScreen());
            EXPECT_EQ(readFile(dataSet), saved);
            ASSERT_TRUE(fs::exists(recovery));
            EXPECT_EQ(readFile(recovery).substr(0, 6), "ZZMPLE");
            EXPECT_EQ(temporaries(tree.root()), std::vector<std::string>{});
            EXPECT_TRUE(shows(t, "zolan: the unsaved changes to CHILD.DAT were kept in"))
                << t.screenText();
        }

    Terminal t(ZOLAN_BINARY, tree.root());
    ASSERT_NO_FATAL_FAILURE(openChildDat(t, "had changes that were not saved."));
    t.send("USE\r");
    ASSERT_TRUE(t.waitText(4, 5, "ZZMPLE")) << t.screenText();
    EXPECT_FALSE(fs::exists(recovery));
    EXPECT_EQ(readFile(dataSet), saved);
}

// The real hangup at the refusal of a recovery copy that cannot be edited: the copy is set
// aside as told, and the program ends keeping no copy of the refused grid.
TEST(TypingInTerminal, HangupAtARefusedRecoveryCopyKeepsNothingNew) {
    DriveTree tree;
    const fs::path recovery = tree.root() / "C" / ".zolan-rcv-CHILD.DAT";
    std::string refused = "RECOVERED TITLE\r\n";
    for (int k = 2; k <= 11; ++k) refused += "row " + std::to_string(k) + "\r\n";
    refused += std::string(72, '\0') + "\r\n";
    {
        Terminal first(ZOLAN_BINARY, tree.root());  // makes the tree
        ASSERT_NO_FATAL_FAILURE(reachMainMenu(first));
    }
    std::ofstream(recovery, std::ios::binary) << refused;
    Terminal t(ZOLAN_BINARY, tree.root());
    ASSERT_NO_FATAL_FAILURE(openChildDat(t, "had changes that were not saved."));
    t.send("USE\r");
    ASSERT_TRUE(expectScreen(t, "as CHILD.DAT.RECOVERED on drive C.")) << t.screenText();
    kill(t.pid(), SIGHUP);
    ASSERT_TRUE(t.waitExit().has_value()) << "still running";
    EXPECT_FALSE(fs::exists(recovery));
    EXPECT_EQ(readFile(tree.root() / "C" / "CHILD.DAT.RECOVERED"), refused);
    EXPECT_FALSE(shows(t, "unsaved changes")) << t.screenText();
}

}  // namespace
