/*
 * Checks the two help screens: the main-menu help, which splits a file into pages at lines
 * starting with P, and the worksheet help, a single screen reached with F1 while editing. Help
 * files are written to the harness drives and keys are played through Sheet's follow, which gives
 * the screen the program went on to, or nothing if it still waits for a key. Later pages of the
 * main help are reached by starting afresh with more keys.
 */
#include <gtest/gtest.h>

#include "worksheet_fixture.hpp"

namespace zolan {
namespace {

using testing::crlf;
using testing::Sheet;

// The title and an empty row 2 stand above the text and the two key hints below it, so page text
// starts in row 3.
void expectHelpFurniture(const Sheet& w) {
    EXPECT_EQ(w.z.text(1, 32), "HOW TO USE ZOLAN");
    EXPECT_EQ(w.z.text(2), "");
    EXPECT_EQ(w.z.text(25, 1, 26), "F2 - Main Menu");
    EXPECT_EQ(w.z.text(25, 27), "Press any key to continue");
}

// The main-menu help of this file after these keys: where it went, and the screen.
struct HelpRun {
    Sheet w;
    std::optional<Screen> reached;
    HelpRun(const std::string& file, std::string_view keys) {
        // Each run has its own Sheet and starts on page one, so n blanks in keys lead to page n +
        // 1.
        w.z.tree.write('C', "mini-hlp.res", file);
        reached = w.follow(keys, Screen::MainHelp);
    }
};

// A capital P in column 1 ends a page and its whole line is dropped, even when more text follows
// the P. A blank line inside a page keeps its row, as row 4 of page two shows. After the last P
// the file is at its end, so the next key leads to the main menu with the file closed.
TEST(MainHelp, PagesEndAtCapitalPLinesThenTheMainMenu) {
    const std::string file = crlf({"first page", "p lower case is text", " P after a blank is text",
                                   "Page break, not text", "second page", "", "x", "P"});
    HelpRun first(file, "");
    EXPECT_EQ(first.reached, std::nullopt);
    EXPECT_EQ(first.w.s.activity, Activity::Help);
    expectHelpFurniture(first.w);
    EXPECT_EQ(first.w.z.text(3), "first page");
    EXPECT_EQ(first.w.z.text(4), "p lower case is text");
    EXPECT_EQ(first.w.z.text(5), " P after a blank is text");
    EXPECT_EQ(first.w.z.text(6), "");
    HelpRun second(file, " ");
    EXPECT_EQ(second.reached, std::nullopt);
    expectHelpFurniture(second.w);
    EXPECT_EQ(second.w.z.text(3), "second page");
    EXPECT_EQ(second.w.z.text(4), "");
    EXPECT_EQ(second.w.z.text(5), "x");
    EXPECT_EQ(second.w.z.text(6), "");
    HelpRun done(file, "  ");
    EXPECT_EQ(done.reached, Screen::MainMenu);
    EXPECT_FALSE(done.w.z.files->isOpen(Slot::One));
}

TEST(MainHelp, F2OnAPageGoesToTheMainMenu) {
    Sheet w;
    w.z.tree.write('C', "mini-hlp.res", crlf({"one", "P", "two", "P"}));
    EXPECT_EQ(w.follow("{F2}", Screen::MainHelp), Screen::MainMenu);
    // The page left behind is still on the screen when follow stops; row 3 shows that F2 did not
    // turn to page two first.
    EXPECT_EQ(w.z.text(3), "one");
}

TEST(MainHelp, EmptyFileShowsNoPage) {
    Sheet w;
    w.z.tree.write('C', "mini-hlp.res", "");
    EXPECT_EQ(w.follow("", Screen::MainHelp), Screen::MainMenu);
    // Not even the title is drawn when the file has no lines.
    EXPECT_EQ(w.z.text(1, 32), "");
}

// The end of the file is a normal end just between pages. Here the blank leaves page one, and
// reading page two runs out of lines before a P.
TEST(MainHelp, ALastPageWithoutPageBreakIsAFileError) {
    Sheet w;
    w.z.tree.write('C', "mini-hlp.res", crlf({"one", "P", "two"}));
    auto end = w.z.run(" ", {Screen::MainHelp});
    ASSERT_TRUE(end);
    EXPECT_NE(end->fatalReport.find("error code  62 "), std::string::npos) << end->fatalReport;
}

TEST(MainHelp, APageLongerThanTheScreenGoesOnOnTheNextScreen) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 25; ++i) lines.push_back("line " + std::to_string(i));
    lines.push_back("P");
    HelpRun first(crlf(lines), "");
    EXPECT_EQ(first.w.z.text(24), "line 22");
    EXPECT_EQ(first.w.z.text(25, 1, 26), "F2 - Main Menu");
    HelpRun rest(crlf(lines), " ");
    EXPECT_EQ(rest.w.z.text(3), "line 23");
    EXPECT_EQ(rest.w.z.text(5), "line 25");
    expectHelpFurniture(rest.w);
    EXPECT_EQ(HelpRun(crlf(lines), "  ").reached, Screen::MainMenu);
}

TEST(MainHelp, TheShippedHelpIsPaged) {
    int pages = 0;
    std::string keys;
    for (;;) {
        // No help file is written here, so the harness's own copy is read. Each round replays from
        // page one with one more blank, and a result means the keys went past the last page.
        Sheet run;
        auto where = run.follow(keys, Screen::MainHelp);
        if (where) {
            EXPECT_EQ(*where, Screen::MainMenu);
            break;
        }
        ++pages;
        // Bounds the loop in case the help never reaches the main menu.
        ASSERT_LT(pages, 20);
        EXPECT_NE(run.z.text(3), "") << "page " << pages;
        keys += " ";
    }
    EXPECT_GE(pages, 2);
}

std::string helpLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("help line " + std::to_string(i));
    return crlf(lines);
}

TEST(WorksheetHelp, ShowsTheFirst23LinesFromTheInputDrive) {
    Sheet w;
    w.s.inputDrive = "A";
    w.z.tree.write('A', "HSZOLAN.RES", helpLines(30));  // names are found in any case
    EXPECT_EQ(w.follow("{F1}"), std::nullopt);
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(w.z.text(r), "help line " + std::to_string(r));
    EXPECT_EQ(w.z.text(24), "");
    EXPECT_EQ(w.z.text(25, 23), "Press any key to continue editing");
    EXPECT_FALSE(w.z.files->isOpen(Slot::One));
    EXPECT_EQ(w.follow(" ", Screen::WorksheetHelp), std::nullopt);
    EXPECT_EQ(w.z.text(1), "EDIT TEST PAGE");
}

TEST(WorksheetHelp, AnInputDriveWithoutTheFileShowsTheProgramDrivesCopy) {
    Sheet w;
    w.s.inputDrive = "A";
    // Exactly the 23 lines the screen needs; one fewer ends in a file error.
    w.z.tree.write('C', "hsZOLAN.res", helpLines(23));
    EXPECT_EQ(w.follow("{F1}"), std::nullopt);
    EXPECT_EQ(w.z.text(1), "help line 1");
    EXPECT_EQ(w.z.text(25, 23), "Press any key to continue editing");
}

TEST(WorksheetHelp, FewerThan23LinesIsAFileError) {
    Sheet w;
    w.z.tree.write('C', "hsZOLAN.res", helpLines(22));
    auto end = w.z.run("{F1}", {Screen::PageDisplay});
    ASSERT_TRUE(end);
    EXPECT_NE(end->fatalReport.find("error code  62 "), std::string::npos) << end->fatalReport;
}

TEST(WorksheetHelp, F1OnPage2ComesBackToPage2Field1AfterLeavingTheField) {
    Sheet w(testing::editTemplate("2"));
    w.z.tree.write('C', "e2c-y4.res",
                   testing::pageTemplate({"PAGE 2 c"}, {"* 09"}, "2", testing::editRecords()));
    w.z.tree.write('C', "hsZOLAN.res", helpLines(23));
    w.setCells(2, 17, "3");
    EXPECT_EQ(w.follow("{PgUp}{Tab}{Tab}{Tab}12{F1}"), std::nullopt);
    EXPECT_EQ(w.z.text(1), "help line 1");
    // Checked before help is left, so it was F1 itself that stored the typed 12, set to the right
    // in five cells. grid counts from 0, which makes this worksheet row 3.
    EXPECT_EQ(w.s.ws.grid[2].substr(0, 5), "   12");  // field 1 of page 2 was left
    EXPECT_EQ(w.follow("x", Screen::WorksheetHelp), std::nullopt);
    EXPECT_EQ(w.z.text(1), "PAGE 2 c");
    EXPECT_EQ(w.s.ws.pageNumber, 2);
    EXPECT_EQ(w.s.ws.currentField, 1);
    EXPECT_EQ(w.s.ws.cursorPos, 1);
    EXPECT_EQ(w.z.screen().at(5, 10).bg, 7);  // the cursor on field 1
}

// An ordinary key goes back to the page, but these function keys act at once. The 1 typed in the
// second case changes the worksheet, so F2 asks to save or cancel instead of going straight to the
// main menu.
TEST(WorksheetHelp, WorksheetKeysStayLiveWhileItWaits) {
    struct Case {
        const char* keys;
        Screen expect;
    } cases[] = {{"{F1}{F2}", Screen::MainMenu},
                 {"1{F1}{F2}", Screen::SaveOrCancel},
                 {"{F1}{F5}", Screen::CopyFrom},
                 {"{F1}{F10}", Screen::Save},
                 {"{F1}{F9}", Screen::Save}};
    for (const auto& c : cases) {
        Sheet w;
        EXPECT_EQ(w.follow(c.keys), c.expect) << c.keys;
    }
}

}  // namespace
}  // namespace zolan
