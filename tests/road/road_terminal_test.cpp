// One whole use of the built program at a real terminal, from a fresh drive tree to the exit:
// every screen is waited for as the user would see it, every file checked on disk.
#include <gtest/gtest.h>

#include "road_pty.hpp"

namespace {

using namespace zolan::road;

const std::string mainMenuLegend =
    "Drive specifications        ZOLAN : C    INPUT : C    OUTPUT : ";
const std::string outputMenu = "Where would you like your output?";
const std::string utilityMenu = "UTILITY MENU";

// The drive dialogue from the MAIN MENU, keeping drives C and C and choosing the output drive.
void changeOutputDrive(Terminal& t, const fs::path& root, char output) {
    ASSERT_TRUE(expectScreen(t, mainMenuPrompt, "d\r"));
    ASSERT_TRUE(expectScreen(t, "On what disk drive is ZOLAN?", "\r"));
    ASSERT_TRUE(expectScreen(t, "On what disk drive would you like your input data?", "\r"));
    ASSERT_TRUE(expectScreen(t, "On what disk drive would you like your output?",
                             std::string(1, static_cast<char>(output + 32)) + "\r"));
    ASSERT_TRUE(expectScreen(t, std::string("OUTPUT : ") + output));
    ASSERT_TRUE(expectScreen(t, "Are these the correct disk drives (yes or no)?", "yes\r"));
    ASSERT_TRUE(t.waitText(25, 9, mainMenuLegend + output)) << t.screenText();
    EXPECT_TRUE(expectFile(t, root / "C" / "parm.res", std::string("CC") + output + "\r\n"));
}

class WholeRoad : public ::testing::TestWithParam<const char*> {};

TEST_P(WholeRoad, FromAFreshTreeToTheExit) {
    DriveTree tree;
    const fs::path c = tree.root() / "C";
    Terminal t(ZOLAN_BINARY, tree.root(), {GetParam()});
    ASSERT_NO_FATAL_FAILURE(reachMainMenu(t));
    const std::string original = readFile(c / "CHILD.DAT");
    ASSERT_EQ(original.size(), 9u * 74);

    ASSERT_NO_FATAL_FAILURE(changeOutputDrive(t, tree.root(), 'B'));

    // One figure of page 2 typed over, then F9: saved, and the run follows at once.
    ASSERT_TRUE(expectScreen(t, mainMenuPrompt, "1\r"));
    ASSERT_TRUE(expectScreen(t, "Which data set do you wish to edit?", "CHILD.DAT\r"));
    ASSERT_TRUE(expectScreen(t, "PAGE 1 OF 2"));
    t.key(VTERM_KEY_PAGEDOWN);
    ASSERT_TRUE(expectScreen(t, "PAGE 2 OF 2"));
    ASSERT_TRUE(t.waitText(8, 9, "[      2350]")) << t.screenText();
    t.key(VTERM_KEY_END, VTERM_MOD_CTRL);
    ASSERT_TRUE(t.waitText(8, 9, "[          ]")) << t.screenText();
    t.send("2400");
    ASSERT_TRUE(t.waitText(8, 9, "[2400      ]")) << t.screenText();
    t.key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(9)));
    ASSERT_TRUE(expectScreen(t, outputMenu, {}, 30s));
    std::string edited = original;
    edited.replace(2 * 74, 10, "      2400");
    EXPECT_EQ(readFile(c / "CHILD.DAT"), edited);
    EXPECT_EQ(readFile(c / "input.res"), edited);
    EXPECT_EQ(readFile(c / "mortrun.bat"), "C:y4\r\n");
    const std::string output = readFile(c / "output.res");

    // Viewed, scrolled down to the estimates for both sexes, and back with F3.
    ASSERT_TRUE(expectScreen(t, "Please select option number and press ENTER:", "2\r"));
    ASSERT_TRUE(expectScreen(t, "Use cursors to scroll"));
#ifdef ZOLAN_ROAD_ESTIMATOR
    const std::string_view expected = "BOTH SEXES";
#else
    const std::string_view expected = "Please check your input data";
#endif
    bool seen = shows(t, expected);
    for (int i = 0; i < 10 && !seen; ++i) {
        t.key(VTERM_KEY_DOWN);
        seen = t.waitUntil([&] { return shows(t, expected); }, 1s);
    }
    EXPECT_TRUE(seen) << t.screenText();
    t.key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(3)));
    ASSERT_TRUE(expectScreen(t, outputMenu));

    // Printed, one copy: a job file and its PDF.
    t.send("1\r");
    ASSERT_TRUE(expectScreen(t, "How many copies would you like?", "\r"));
    ASSERT_TRUE(expectScreen(t, outputMenu, {}, 30s));
    const fs::path job = tree.root() / "printer" / "job-0001";
    EXPECT_TRUE(t.waitUntil([&] { return fs::exists(job.string() + ".pdf"); }, 30s));
    ASSERT_TRUE(fs::exists(job.string() + ".prn"));
    EXPECT_NE(readFile(job.string() + ".prn").find(expected), std::string::npos);

    // Saved on disk: on the output drive, line for line, with the report's PDF beside it
    // under its name, which the report's last line names relative to itself.
    t.send("3\r");
    ASSERT_TRUE(expectScreen(t, "Where would you like to save your output?", "RESULT.OUT\r"));
    ASSERT_TRUE(expectScreen(t, outputMenu));
    EXPECT_TRUE(expectFile(t, tree.root() / "B" / "RESULT.OUT", output));
    if (fs::exists(c / "output.pdf")) {
        EXPECT_TRUE(readFile(tree.root() / "B" / "RESULT.PDF") == readFile(c / "output.pdf"));
    }
#ifdef ZOLAN_ROAD_ESTIMATOR
    EXPECT_NE(output.find("in the PDF of the same name beside this file.\r\n"), std::string::npos);
#endif

    // F2 on a line prompt acts when the line is ended.
    t.key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(2)));
    t.send("\r");
    ASSERT_TRUE(expectScreen(t, mainMenuPrompt));
    ASSERT_NO_FATAL_FAILURE(changeOutputDrive(t, tree.root(), 'C'));

    // Copied and deleted from the UTILITY MENU (one drive for input and output: no kind
    // question).
    t.send("3\r");
    ASSERT_TRUE(expectScreen(t, utilityMenu, "3\r"));
    ASSERT_TRUE(expectScreen(t, "wish to copy?", "CHILD.DAT\r"));
    ASSERT_TRUE(expectScreen(t, "save the copy of CHILD.DAT?", "COPY.DAT\r"));
    ASSERT_TRUE(expectScreen(t, utilityMenu));
    EXPECT_TRUE(expectFile(t, c / "COPY.DAT", edited));
    ASSERT_TRUE(expectScreen(t, "Please select option number and press ENTER:", "4\r"));
    ASSERT_TRUE(expectScreen(t, "wish to delete?", "COPY.DAT\r"));
    ASSERT_TRUE(expectScreen(t, "Are you sure you want to delete COPY.DAT from drive C", "y\r"));
    ASSERT_TRUE(expectScreen(t, utilityMenu));
    EXPECT_TRUE(t.waitUntil([&] { return !fs::exists(c / "COPY.DAT"); }));
    EXPECT_TRUE(fs::exists(c / "CHILD.DAT"));

    // The help, page by page, back to the MAIN MENU.
    t.key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(2)));
    t.send("\r");
    ASSERT_TRUE(expectScreen(t, mainMenuPrompt, "h\r"));
    ASSERT_TRUE(expectScreen(t, "HOW TO USE ZOLAN"));
    std::istringstream help(readFile(c / "mini-hlp.res"));
    int pages = 0;
    for (std::string line; std::getline(help, line);) pages += line.starts_with("P");
    // The screen is updated cell by cell: a page counts once the new one stands whole.
    auto atMenu = [&] { return shows(t, mainMenuPrompt) && !shows(t, "HOW TO USE ZOLAN"); };
    int presses = 0;
    for (;;) {
        t.settle();
        if (atMenu() || presses == 20) break;
        std::string page = t.screenText();
        t.send(" ");
        ++presses;
        ASSERT_TRUE(t.waitUntil([&] {
            return atMenu() || (shows(t, "Press any key to continue") && t.screenText() != page);
        })) << t.screenText();
    }
    EXPECT_EQ(presses, pages);
    EXPECT_TRUE(t.waitText(6, 37, "MAIN MENU"));

    t.send("x\r");
    ASSERT_TRUE(expectScreen(t, "Thank you for using ZOLAN"));
    auto status = t.waitExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_FALSE(t.altScreen());
    EXPECT_TRUE(lineModes(t.modes()));
    EXPECT_EQ(temporaries(tree.root()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Terminals, WholeRoad, ::testing::Values("xterm-256color", "screen"),
                         [](const auto& param) {
                             std::string name = param.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
