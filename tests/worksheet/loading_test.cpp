#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "worksheet_fixture.hpp"

namespace zolan {
namespace {

using testing::Sheet;

// Turns the row numbers used in the tests, which start at 1, into grid indexes.
std::string row(const Sheet& w, int r) {
    return w.s.ws.grid[r - 1];
}
std::string padded(std::string text) {
    text.resize(Worksheet::gridCols, ' ');
    return text;
}

// Loads C:DATA.DAT (the page template is the test page) and stops when page 1 waits.
std::optional<Screen> load(Sheet& w, std::string_view bytes, std::string_view keys = "") {
    w.z.tree.write('C', "DATA.DAT", bytes);
    return w.follow(keys, {Screen::WorksheetLoad, LoadRequest{"C", "DATA.DAT"}});
}

// A line ends at CR LF together; a lone LF, or an LF followed by CR, stays in the text. Byte 26
// ends the data but keeps what came before it on the same line. A final CR LF starts no further
// line, so the short line case gives one row, not two.
TEST(WorksheetLoading, LineRulesOfTheFile) {
    struct Case {
        const char* what;
        // A std::string rather than a plain literal, because one case holds a zero byte and is
        // built with its length of 5; without the length it would stop after the a.
        std::string bytes;
        std::vector<std::string> rows;  // rows 1, 2, ... as loaded; the rest must be blank
    } cases[] = {
        {"empty file", "", {}},
        {"short line padded", "12345\r\n", {"12345"}},
        {"last line without a line end", "one\r\ntwo", {"one", "two"}},
        {"line feeds alone are characters", "a\nb\nc\n", {"a\nb\nc\n"}},
        {"line feed after a lone line feed's carriage return", "a\n\rb\r\nc", {"a\n\rb", "c"}},
        {"byte 26 ends the file", "one\r\ntwo\x1athree\r\nfour\r\n", {"one", "two"}},
        {"byte 26 right after a line end", "one\r\n\x1atwo\r\n", {"one"}},
        {"bytes 0 dropped", std::string("a\0b\r\n", 5), {"ab"}},
        {"empty lines are lines", "\r\n\r\nx\r\n", {"", "", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet w;
        // Fills grid, overflow, changed and pageNumber with leftovers, so anything the load fails
        // to reset shows up below.
        for (auto& r : w.s.ws.grid) r.assign(Worksheet::gridCols, '#');  // an earlier worksheet
        w.s.ws.overflow.fill("old");
        w.s.ws.changed = true;
        w.s.ws.pageNumber = 2;
        EXPECT_EQ(load(w, c.bytes), std::nullopt);  // page 1 waits for a key
        EXPECT_EQ(w.z.text(1), "EDIT TEST PAGE");
        for (int r = 1; r <= Worksheet::dataRows; ++r) {
            std::string want = r <= int(c.rows.size()) ? c.rows[r - 1] : "";
            // The marker replaces just the first three cells of row 10; the remaining cells are as
            // loaded.
            EXPECT_EQ(row(w, r), r == 10 ? "EOF" + padded(want).substr(3) : padded(want)) << r;
            EXPECT_EQ(w.s.ws.overflow[r - 1], "") << r;
        }
        EXPECT_EQ(row(w, 21), std::string(72, '#'));  // rows 21 to 23 are never loaded
        EXPECT_FALSE(w.s.ws.changed);
        EXPECT_EQ(w.s.ws.pageNumber, 1);
    }
}

TEST(WorksheetLoading, LoadingScreenShowsItsMessageFirst) {
    Sheet w;
    bool seen = false;
    w.z.backend.when(
        [&](const ScreenBuffer& s) {
            // The assignment latches: once the message has been seen, seen stays true although
            // later screens replace it.
            return seen = seen || s.text(10, 18) == "Loading data into worksheet. Please wait...";
        },
        "");
    load(w, "x\r\n");
    EXPECT_TRUE(seen);
}

std::string lines(int count, std::size_t width = 5) {
    std::string out;
    // i % 26 keeps the character a lower-case letter, so with a width above zero no line is blank.
    for (int i = 1; i <= count; ++i) out += std::string(width, char('a' + i % 26)) + "\r\n";
    return out;
}

TEST(WorksheetLoading, LimitsOf20LinesAnd80Characters) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* refusal;    // nullptr: loads
        bool lineEnds = false;  // the refusal explains lone line feeds
    } cases[] = {
        {"20 lines", lines(9) + "\r\n" + lines(10), nullptr},
        {"21 lines", lines(9) + "\r\n" + lines(11), "Cannot edit more than 11 lines"},
        {"21st line empty", lines(9) + "\r\n" + lines(10) + "\r\n",
         "Cannot edit more than 11 lines"},
        {"80 characters", std::string(80, 'x') + "\r\n", nullptr},
        {"81 characters", std::string(81, 'x') + "\r\n",
         "Input data has a record length of greater than 80. Cannot edit."},
        {"81 characters in line 20", lines(9) + "\r\n" + lines(9) + std::string(81, 'x'),
         "Input data has a record length of greater than 80. Cannot edit."},
        {"lines of line feeds over 80", std::string(41, 'a') + std::string(40, '\n'),
         "Input data has a record length of greater than 80. Cannot edit.", true},
        {"lines ending in LF alone", "TITLE\n 1978.5         3   4\n" + std::string(70, '1') + "\n",
         "Input data has a record length of greater than 80. Cannot edit.", true},
        {"a long line after LF lines", "a\nb\r\n" + std::string(81, 'x') + "\r\n",
         "Input data has a record length of greater than 80. Cannot edit."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet w;
        EXPECT_EQ(load(w, c.bytes), std::nullopt);
        if (!c.refusal) {
            EXPECT_EQ(w.z.text(1), "EDIT TEST PAGE");
            continue;
        }
        EXPECT_EQ(w.z.text(14, 10), c.refusal);
        EXPECT_EQ(w.z.text(16, 10), "Press any key to return to Main Menu");
        // The two rows are joined with a blank, so a missing explanation reads as a single blank.
        EXPECT_EQ(w.z.text(18, 10) + " " + w.z.text(19, 10),
                  c.lineEnds ? "The lines of this data set end in a line feed (LF) alone, where "
                               "carriage return and line feed (CR LF) are needed."
                             : " ");
        EXPECT_EQ(w.z.text(1), "");
        EXPECT_TRUE(w.z.files->isOpen(Slot::One));  // closed once the key is pressed
        // The first Sheet has stopped at the refusal, so a fresh one replays the load with a key
        // to see where it leads.
        Sheet again;
        EXPECT_EQ(load(again, c.bytes, "x"), Screen::MainMenu);
        EXPECT_FALSE(again.z.files->isOpen(Slot::One));
    }
}

// A sparse file of zeros reads as lines of nothing, a piece at a time: the refusal comes as
// soon as there are more of them than a worksheet holds, not after 16 GB.
TEST(WorksheetLoading, AHugeFileOfZerosIsRefusedAtOnce) {
    Sheet w;
    w.z.tree.write('C', "DATA.DAT", "");
    // resize_file needs an existing file, hence the empty write before it. ULL makes the shift 64
    // bits wide, as 16 << 30 does not fit a 32-bit int.
    std::filesystem::resize_file(w.z.tree.drive('C') / "DATA.DAT", 16ULL << 30);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(w.follow("", {Screen::WorksheetLoad, LoadRequest{"C", "DATA.DAT"}}), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(w.z.text(14, 10), "Cannot edit more than 11 lines");
    // 4u << 20 is 4 MiB, so this shows that reading stopped early even on a machine fast enough to
    // pass the time check.
    EXPECT_LT(w.z.files->bytesRead(Slot::One), 4u << 20);
}

// Loaded while another program edits it: the user is told so before the first page, and
// the worksheet holds no lock it could save under.
TEST(WorksheetLoading, ADataSetOpenInAnotherProgramIsShownWithAWord) {
    Sheet w;
    // A second FileSystem on the same root plays the other program. held must outlive the load, as
    // it is what keeps the name taken.
    FileSystem other(w.z.tree.root().string());
    NameLock held;
    ASSERT_EQ(other.lockName("C:DATA.DAT", held), LockResult::Taken);
    w.z.tree.write('C', "DATA.DAT", "one\r\n");
    EXPECT_EQ(w.follow("", {Screen::WorksheetLoad, LoadRequest{"C", "DATA.DAT"}}), std::nullopt);
    EXPECT_EQ(w.z.text(12, 10), "DATA.DAT is open in another ZOLAN program.");
    EXPECT_EQ(w.z.text(13, 10), "You may look at it here, but not save over it.");
    EXPECT_FALSE(w.s.dataSetLock.held());
    // The same load without a rival: page 1 comes up with no message between, and the worksheet
    // holds the lock under the key for this name.
    Sheet alone;
    alone.z.tree.write('C', "DATA.DAT", "one\r\n");
    EXPECT_EQ(alone.follow("", {Screen::WorksheetLoad, LoadRequest{"C", "DATA.DAT"}}),
              std::nullopt);
    EXPECT_EQ(alone.z.text(1), "EDIT TEST PAGE");
    EXPECT_EQ(alone.s.dataSetLock.key(), alone.z.files->lockKey("C:DATA.DAT"));
}

TEST(WorksheetLoading, Characters73To80AreKeptAside) {
    Sheet w;
    std::string line1 = std::string(72, 'a') + "12345678";
    // 74 characters, so overflow gets the 9 and its trailing blank: the part is kept as read,
    // neither trimmed nor padded to eight.
    std::string line2 = std::string(72, 'b') + "9 ";
    load(w, line1 + "\r\n" + line2 + "\r\nshort\r\n");
    EXPECT_EQ(row(w, 1), std::string(72, 'a'));
    EXPECT_EQ(w.s.ws.overflow[0], "12345678");
    EXPECT_EQ(w.s.ws.overflow[1], "9 ");
    EXPECT_EQ(w.s.ws.overflow[2], "");
    // a later load of shorter lines leaves nothing of them
    load(w, "x\r\n");
    EXPECT_EQ(w.s.ws.overflow[0], "");
    EXPECT_EQ(w.s.ws.overflow[1], "");
}

// The earlier probe succeeds under location 2001. The failed open must then be reported under 3001
// with error 53 and end the program, not be answered with a code as a probe would be.
TEST(WorksheetLoading, TheOpenIsNotAProbe) {
    Sheet w;
    ASSERT_EQ(w.s.disk.probe("C:e1-y4.res", Location{2001, 2}),
              FailureCode::None);  // a caller's probe before it
    auto end = w.z.run("", {Screen::WorksheetLoad, LoadRequest{"C", "GONE.DAT"}});
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 1);
    EXPECT_NE(end->fatalReport.find("line : 3001 "), std::string::npos) << end->fatalReport;
    EXPECT_NE(end->fatalReport.find("error code  53 "), std::string::npos) << end->fatalReport;
}

TEST(WorksheetLoading, DataWhereThePageMarksTheEndIsRefused) {
    struct Case {
        const char* what;
        std::string line10;
        bool refused;
    } cases[] = {
        {"text in line 10", "1234", true},
        {"text after three blanks", "   x", true},
        {"a blank line 10", "     ", false},
        {"a marker already there", "eOf", false},
        {"a marker with more text", "EOF and more", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet w;
        EXPECT_EQ(load(w, lines(9) + c.line10 + "\r\nline 11\r\n"), std::nullopt);
        if (c.refused) {
            EXPECT_EQ(w.z.text(14, 10),
                      "Input data has text in line 10, where its end is marked. Cannot edit.");
            EXPECT_EQ(w.z.text(16, 10), "Press any key to return to Main Menu");
            EXPECT_EQ(row(w, 10), padded(c.line10));  // nothing overwritten
            EXPECT_EQ(w.follow("x"), Screen::MainMenu);
        } else {
            EXPECT_EQ(w.z.text(1), "EDIT TEST PAGE");
            // The marker is written in capitals whatever was loaded, so eOf becomes EOF.
            EXPECT_EQ(row(w, 10).substr(0, 3), "EOF");
        }
    }
}

TEST(WorksheetLoading, OnlyTheFirstDisplayAfterLoadingLooksAtTheMarkerRow) {
    // a page that edits its own marker cells: what is typed there is not a loaded line
    std::string page = testing::pageTemplate({"MARKER PAGE"}, {"* 09"}, "1",
                                             {testing::record(1, 1, 5, 1, 10, 1, 3, "C")});
    Sheet w(page);
    EXPECT_EQ(load(w, lines(3)), std::nullopt);
    // abc goes into the marker cells of row 10. The same text loaded from a file would be refused,
    // but here the page comes up again and EOF is written back over it.
    EXPECT_EQ(w.follow("abc{PgDn}"), std::nullopt);
    EXPECT_EQ(w.z.text(1), "MARKER PAGE");
    EXPECT_EQ(row(w, 10).substr(0, 3), "EOF");
}

// Begins with a filled, changed worksheet on page 2. As in loading, row 21 keeps its content, and
// row 10 holds EOF because page 1 is displayed right after the clearing.
TEST(WorksheetClearing, BlanksRowsOneTo20AndStartsOnPage1) {
    Sheet w;
    for (auto& r : w.s.ws.grid) r.assign(Worksheet::gridCols, '#');
    w.s.ws.overflow.fill("kept");
    w.s.ws.changed = true;
    w.s.ws.pageNumber = 2;
    bool seen = false;
    w.z.backend.when(
        [&](const ScreenBuffer& s) {
            return seen = seen || s.text(10, 19) == "Worksheet is being cleared. Please wait...";
        },
        "");
    EXPECT_EQ(w.follow("", Screen::WorksheetClear), std::nullopt);
    EXPECT_TRUE(seen);
    for (int r = 1; r <= Worksheet::dataRows; ++r) {
        EXPECT_EQ(row(w, r), r == 10 ? padded("EOF") : padded("")) << r;
        EXPECT_EQ(w.s.ws.overflow[r - 1], "");
    }
    EXPECT_EQ(row(w, 21), std::string(72, '#'));
    EXPECT_FALSE(w.s.ws.changed);
    EXPECT_EQ(w.s.ws.pageNumber, 1);
    EXPECT_EQ(w.z.text(1), "EDIT TEST PAGE");
}

}  // namespace
}  // namespace zolan
