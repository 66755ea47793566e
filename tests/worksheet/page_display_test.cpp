#include <gtest/gtest.h>

#include <algorithm>

#include "shell/actions.hpp"
#include "shell/names.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "worksheet_fixture.hpp"

namespace zolan {
namespace {

using testing::editRecords;
using testing::pageTemplate;
using testing::record;
using testing::Sheet;

// Lays fields out five to a row, ten columns apart, at the same position on screen and grid, and
// links them in a ring. With count 75, record 7 gets next 8, previous 6, row 2, column 11; record
// 75 gets next 1, previous 74, row 15, column 41. A 76th record would lie at row 16, still a legal
// position, so its refusal must come from the number of records.
std::vector<std::string> records(int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(record(i % count + 1, (i + count - 2) % count + 1, 1 + (i - 1) / 5,
                             1 + (i - 1) % 5 * 10, 1 + (i - 1) / 5, 1 + (i - 1) % 5 * 10, 5, "N"));
    return out;
}

TEST(PageDisplay, ScreenImageMarkersLegendAndFields) {
    std::vector<std::string> image;
    for (int r = 1; r <= 23; ++r) image.push_back("image line " + std::to_string(r));
    image[2] = std::string(85, '=');  // wider than the screen: cut at column 80
    Sheet w(pageTemplate(image, {"* 12", "*x0", "*"}, "2 pages", editRecords()));
    w.setCells(3, 1, "12345");
    w.setCells(3, 31, "xyz");
    ASSERT_TRUE(w.display("").waiting);
    EXPECT_EQ(w.z.text(1), "image line 1");
    EXPECT_EQ(w.z.text(3), std::string(80, '='));
    EXPECT_EQ(w.z.text(4), "image line 4");
    EXPECT_EQ(w.z.text(23), "image line 23");
    EXPECT_EQ(w.z.text(25, 1, 68),
              "F1 - Help    F2 - Main Menu    F5 - Copy    F9 - Run    F10 - Save");
    EXPECT_EQ(w.z.text(25, 69), "(PgUp/PgDn)");
    EXPECT_EQ(w.s.ws.pageCount, 2);
    EXPECT_EQ(w.s.ws.grid[12].substr(0, 3), "EOF");  // "* 12": row 13
    EXPECT_EQ(w.s.ws.grid[0].substr(0, 3), "EOF");   // "*x0" and "*": row 1
    ASSERT_EQ(w.s.ws.fields.size(), 4u);
    EXPECT_EQ(w.shown(1), "12345");
    EXPECT_EQ(w.shown(4), "xyz");
    EXPECT_EQ(w.s.ws.currentField, 1);
    EXPECT_EQ(w.s.ws.cursorPos, 1);
    EXPECT_TRUE(w.s.ws.editing);
    EXPECT_FALSE(w.z.files->isOpen(Slot::One));
}

TEST(PageDisplay, MarkersComeBackOnEveryDisplay) {
    // a text field over the marker cells of row 13
    Sheet w(pageTemplate({"MARKER"}, {"* 12"}, "1", {record(1, 1, 5, 1, 13, 1, 3, "C")}));
    // Each follow starts with a new page display. This one writes the marker and then blanks it
    // through the field; the next one writes it again.
    EXPECT_EQ(w.follow("{CtrlEnd}"), std::nullopt);
    EXPECT_EQ(w.s.ws.grid[12].substr(0, 3), "   ");
    EXPECT_EQ(w.follow("{PgDn}"), std::nullopt);
    EXPECT_EQ(w.s.ws.grid[12].substr(0, 3), "EOF");
    EXPECT_EQ(w.shown(1), "EOF");
}

TEST(PageDisplay, PageCountOfOneShowsNoHint) {
    Sheet w(testing::editTemplate("1"));
    ASSERT_TRUE(w.display("").waiting);
    EXPECT_EQ(w.z.text(25, 69), "");
    EXPECT_EQ(w.s.ws.pageCount, 1);
}

TEST(PageDisplay, SeventyFiveRecordsDisplayAndTheSeventySixthEndsTheProgram) {
    {
        Sheet w(pageTemplate({"75"}, {}, "1", records(75)));
        ASSERT_TRUE(w.display("").waiting);
        EXPECT_EQ(w.s.ws.fields.size(), 75u);
        EXPECT_EQ(w.s.ws.fields[74].dataRow, 15);
    }
    // several records on one line, a record across two lines: the items are what count
    std::vector<std::string> joined = records(75);
    std::string pair = joined[0] + ", " + joined[1];
    joined.erase(joined.begin(), joined.begin() + 2);
    joined.insert(joined.begin(), pair);
    joined[5] = joined[5].substr(0, 6) + "\r\n" + joined[5].substr(6);
    {
        Sheet w(pageTemplate({"75"}, {}, "1", joined));
        ASSERT_TRUE(w.display("").waiting);
        EXPECT_EQ(w.s.ws.fields.size(), 75u);
        EXPECT_EQ(w.s.ws.fields[6].dataCol, 11);
    }
    Sheet w(pageTemplate({"76"}, {}, "1", records(76)));
    auto end = w.z.run("", {Screen::PageDisplay});
    ASSERT_TRUE(end);
    const std::string message = " Error in program. Increase dimensions past 75 values ";
    EXPECT_EQ(w.z.row(24).substr(0, message.size() + 1), message + " ");
    EXPECT_NE(end->exitStatus, 0);
    EXPECT_EQ(end->fatalReport, " Error in program. Increase dimensions past 75 values \n");
    EXPECT_FALSE(w.z.files->isOpen(Slot::One));
}

// The table ties error numbers to kinds of damage: 5 for a bad screen position, width or page
// count, 9 for a grid position, link, marker or field list outside its table, 13 for an item that
// is not a whole number, 6 for one too large, 62 for a template that ends early. Limits apply to a
// field's last cell: screen column 77 with width 5 would reach 81 of 80, grid column 70 would
// reach 74 of 72.
TEST(PageDisplay, BrokenTemplatesAreFileErrorsNeverOutOfBounds) {
    const std::string good = record(1, 1, 5, 10, 3, 1, 5, "N");
    // Some cases pass this image straight to crlf, which pads nothing, so it must already have its
    // 23 lines for the text to end behind the image.
    const std::vector<std::string> image(23, "");
    struct Case {
        const char* what;
        std::string bytes;
        int number;
    } cases[] = {
        {"screen row 0", pageTemplate(image, {}, "1", {record(1, 1, 0, 10, 3, 1, 5, "N")}), 5},
        {"screen row 26", pageTemplate(image, {}, "1", {record(1, 1, 26, 10, 3, 1, 5, "N")}), 5},
        {"past screen column 80", pageTemplate(image, {}, "1", {record(1, 1, 5, 77, 3, 1, 5, "N")}),
         5},
        {"screen column 0", pageTemplate(image, {}, "1", {record(1, 1, 5, 0, 3, 1, 5, "N")}), 5},
        {"width 0", pageTemplate(image, {}, "1", {record(1, 1, 5, 10, 3, 1, 0, "N")}), 5},
        {"width -3", pageTemplate(image, {}, "1", {record(1, 1, 5, 10, 3, 1, -3, "N")}), 5},
        {"grid row 0", pageTemplate(image, {}, "1", {record(1, 1, 5, 10, 0, 1, 5, "N")}), 9},
        {"grid row 24", pageTemplate(image, {}, "1", {record(1, 1, 5, 10, 24, 1, 5, "N")}), 9},
        {"past grid column 72", pageTemplate(image, {}, "1", {record(1, 1, 5, 10, 3, 70, 5, "N")}),
         9},
        {"grid column 0", pageTemplate(image, {}, "1", {record(1, 1, 5, 10, 3, 0, 5, "N")}), 9},
        {"next field beyond the table",
         pageTemplate(image, {}, "1", {good, record(3, 1, 6, 10, 4, 1, 5, "N")}), 9},
        {"previous field 0",
         pageTemplate(image, {}, "1", {good, record(1, 0, 6, 10, 4, 1, 5, "N")}), 9},
        {"no fields", pageTemplate(image, {}, "1", {}), 9},
        {"marker past the grid", pageTemplate(image, {"* 23"}, "1", {good}), 9},
        {"text for a number", pageTemplate(image, {}, "1", {"1, 1, 1, five, 10, 3, 1, 5, N"}), 13},
        {"a decimal for a whole number",
         pageTemplate(image, {}, "1", {"1, 1, 1, 5.5, 10, 3, 1, 5, N"}), 13},
        {"an empty item", pageTemplate(image, {}, "1", {"1, 1, 1, , 10, 3, 1, 5, N"}), 13},
        {"a number too large",
         pageTemplate(image, {}, "1", {"1, 1, 1, 99999999999, 10, 3, 1, 5, N"}), 6},
        {"page count 3", pageTemplate(image, {}, "3", {good}), 5},
        {"page count 0", pageTemplate(image, {}, "0", {good}), 5},
        {"page count line empty", pageTemplate(image, {}, "", {good}), 5},
        {"ends in the screen image", testing::crlf({"one", "two"}), 62},
        {"ends before the page count", testing::crlf(image), 62},
        {"ends in the skipped lines", testing::crlf(image) + "1\r\nskipped\r\n", 62},
        {"ends inside a record", pageTemplate(image, {}, "1", {"1, 1, 1, 5, 10"}), 62},
        {"a blank line after the last record", pageTemplate(image, {}, "1", {good, ""}), 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet w(c.bytes);
        auto end = w.z.run("", {Screen::PageDisplay});
        ASSERT_TRUE(end);
        EXPECT_EQ(end->exitStatus, 1);
        EXPECT_NE(end->fatalReport.find("error code " + numberText(c.number)), std::string::npos)
            << end->fatalReport;
        EXPECT_NE(end->fatalReport.find("line : 31"), std::string::npos) << end->fatalReport;
    }
}

TEST(PageDisplay, ItemsMayBeQuotedAndSpaced) {
    // The first record has blanks around its commas and a quoted last item. The second ends in a
    // comma, which must not begin a third record, as that would end early and stop the program.
    Sheet w(
        pageTemplate({}, {}, "1", {"  0 ,1,  1 , 5,10 ,3,1,5,  \"N\"  ", "0,1,1,6,10,4,1,2,C,"}));
    ASSERT_TRUE(w.display("").waiting);
    ASSERT_EQ(w.s.ws.fields.size(), 2u);
    EXPECT_TRUE(w.s.ws.fields[0].numeric());
    EXPECT_EQ(w.s.ws.fields[1].kind, "C");
}

TEST(PageDisplay, Page2ComesFromTheDataType) {
    for (char type = '1'; type <= '5'; ++type) {
        Sheet w(testing::editTemplate("2"));
        // Type '1' gives a and '5' gives e, so '3' reads e2c-y4.res. The page names its own
        // letter, which shows that the right file was opened.
        std::string letter(1, char('a' + (type - '1')));
        w.z.tree.write('C', "e2" + letter + "-y4.res",
                       pageTemplate({"PAGE 2 " + letter}, {"* 09"}, "2", editRecords()));
        w.setCells(2, 17, std::string(1, type));
        w.s.ws.pageNumber = 2;
        ASSERT_TRUE(w.display("").waiting);
        EXPECT_EQ(w.z.text(1), "PAGE 2 " + letter);
    }
}

TEST(DataTypeRefusal, ShownForAnythingButOneToFiveThenPage1Again) {
    for (const char* cell : {" ", "0", "6", "x", "-"}) {
        SCOPED_TRACE(cell);
        Sheet w(testing::editTemplate("2"));
        w.setCells(2, 17, cell);
        EXPECT_EQ(w.follow("{PgDn}"), std::nullopt);
        EXPECT_EQ(w.z.text(5, 12), "Before entering page 2, you must choose a data type having a");
        EXPECT_EQ(w.z.text(7, 14), "value of 1 through 5.  See chart at the bottom of page 1.");
        EXPECT_EQ(w.z.text(10, 24), "Press any key to resume editing");
        // Page 2 is still the current page, so this display repeats the refusal first; the key
        // then dismisses it.
        EXPECT_EQ(w.follow("{F3}", Screen::PageDisplay), std::nullopt);  // any key: page 1
        EXPECT_EQ(w.z.text(1), "EDIT TEST PAGE");
        EXPECT_EQ(w.s.ws.pageNumber, 1);
    }
}

TEST(DataTypeRefusal, NewDataSetRefusesPage2UntilTheCellHoldsADigit) {
    Sheet w(testing::editTemplate("2"));
    w.z.tree.write('C', "e2d-y4.res", pageTemplate({"PAGE 2 d"}, {"* 09"}, "2", editRecords()));
    w.setCells(2, 17, "4");  // from an earlier data set: clearing blanks it
    // With two pages, PgUp on page 1 also leads to page 2 and meets the same refusal.
    EXPECT_EQ(w.follow("{PgUp}", Screen::WorksheetClear), std::nullopt);
    EXPECT_TRUE(w.z.shows("Press any key to resume editing"));
    // The refusal comes up again at once, x dismisses it to page 1, and PgUp asks for page 2 with
    // the cell still blank.
    EXPECT_EQ(w.follow("x{PgUp}", Screen::PageDisplay), std::nullopt);
    EXPECT_TRUE(w.z.shows("Press any key to resume editing"));
    w.setCells(2, 17, "4");
    // No key is needed: page 2 is still current after the last PgUp, and the cell now holds a
    // digit.
    EXPECT_EQ(w.follow("", Screen::PageDisplay), std::nullopt);
    EXPECT_EQ(w.z.text(1), "PAGE 2 d");
}

TEST(DataTypeRefusal, F2F9AndF10RestartThePageDisplayOfPage2) {
    for (const char* key : {"{F2}", "{F9}", "{F10}"}) {
        SCOPED_TRACE(key);
        Sheet w(testing::editTemplate("2"));
        // The second key arrives at the refusal. It beeps and restarts the display with the page
        // number kept at 2, so the refusal is drawn again instead of page 1.
        EXPECT_EQ(w.follow(std::string("{PgDn}") + key), std::nullopt);
        EXPECT_EQ(w.z.backend.beeps, 1);
        EXPECT_EQ(w.s.ws.pageNumber, 2);
        EXPECT_EQ(w.z.text(10, 24), "Press any key to resume editing");
        EXPECT_EQ(w.follow("x", Screen::PageDisplay), std::nullopt);
        EXPECT_EQ(w.z.text(1), "EDIT TEST PAGE");
    }
}

TEST(PageDisplay, F2F9AndF10WhileTheTemplateIsReadStartItAgain) {
    for (const char* key : {"{F2}", "{F9}", "{F10}"}) {
        SCOPED_TRACE(key);
        Sheet w;
        w.s.ws.changed = true;
        w.z.backend.whenShown("EDIT TEST PAGE", key);
        EXPECT_EQ(w.follow(""), std::nullopt);
        EXPECT_EQ(w.z.backend.beeps, 1);
        EXPECT_TRUE(w.s.ws.editing);
        EXPECT_EQ(w.z.text(1), "EDIT TEST PAGE");
        EXPECT_EQ(w.s.ws.fields.size(), 4u);
        EXPECT_FALSE(w.z.files->isOpen(Slot::One));
    }
}

TEST(PageDisplay, F1AndF5AreArmedOnlyOnceAPageWasShown) {
    Sheet w;
    w.s.console.disarmAll();
    bool sawImage = false, armedDuringRead = false;
    // This predicate is a probe: it returns false throughout, so it sends no keys, and sawImage
    // limits the sample to the first screen with the title. The later check of sawImage proves
    // that the probe ran.
    w.z.backend.when(
        [&](const ScreenBuffer& screen) {
            if (screen.text(1) != "EDIT TEST PAGE" || sawImage) return false;
            sawImage = true;
            armedDuringRead = w.s.console.armed(FKey::F1) || w.s.console.armed(FKey::F5);
            return false;
        },
        "");
    ASSERT_TRUE(w.display("").waiting);
    EXPECT_TRUE(sawImage);
    EXPECT_FALSE(armedDuringRead);
    EXPECT_TRUE(w.s.console.armed(FKey::F1));
    EXPECT_TRUE(w.s.console.armed(FKey::F5));
    // on the next display it keeps its worksheet meaning, even mid-template
    w.s.ws.changed = false;
    w.setCells(3, 1, "1    ");
    w.z.backend.whenShown("EDIT TEST PAGE", "{F1}");
    testing::Outcome o = w.display("");
    // A direct display does not follow the transfer, so its target can be checked here before the
    // follow below enters the help screen.
    ASSERT_TRUE(o.transfer);
    EXPECT_EQ(o.transferScreen(), Screen::WorksheetHelp);
    EXPECT_FALSE(w.s.ws.editing);
    EXPECT_EQ(w.follow("", Screen::WorksheetHelp), std::nullopt);
    EXPECT_EQ(w.s.ws.grid[2].substr(0, 5), "1    ");  // no leave-field on a half-read page
    EXPECT_TRUE(w.z.shows("Press any key to continue editing"));
}

TEST(PageDisplay, F5WhileTheTemplateIsReadThenACancelledCopyShowsThePageAgain) {
    Sheet w(testing::editTemplate("2"));
    w.z.tree.write('C', "e2a-y4.res", pageTemplate({"PAGE TWO"}, {"* 09"}, "2", editRecords()));
    w.setCells(2, 17, "1");
    w.setCells(3, 11, "typed");
    ASSERT_TRUE(w.display("").waiting);
    w.z.backend.whenShown("PAGE TWO", "{F5}{Enter}");
    EXPECT_EQ(w.z.run("{PgDn}", {Screen::PageDisplay}), std::nullopt);
    EXPECT_EQ(w.z.text(1), "PAGE TWO") << w.z.dump();
    EXPECT_EQ(w.shown(2), "typed");
    EXPECT_TRUE(w.s.ws.editing);
    EXPECT_FALSE(w.z.files->isOpen(Slot::One));
}

// Every cell of a page: the image, the fields from the grid, the legend and the page hint;
// the end marker of the grid is not shown.
TEST(PageDisplay, TheWholePage) {
    Sheet w(pageTemplate({"EDIT TEST PAGE", "", "", "",
                          "  Count:", "  Name:", "  Ratio, the third field:", "  Code:"},
                         {"* 09"}, "2", editRecords()));
    // Counted from column 1, this puts 123 in columns 3 to 5 of field 1, abc at column 11, 42 at
    // the right end of columns 21 to 25, and xyz at column 31.
    w.setCells(3, 1, "  123     abc          42     xyz");
    ASSERT_FALSE(w.display("").next);
    std::string expected = "EDIT TEST PAGE\n\n\n\n";
    // a label of the image, then the field that starts at this column
    auto line = [](std::string label, std::size_t column, std::string_view field) {
        // Cutting or padding the label to column - 1 puts the field on its column: "  Count:" has
        // 8 characters and grows to 9, so the field starts at column 10.
        label.resize(column - 1, ' ');
        return label + std::string(field) + "\n";
    };
    expected += line("  Count:", 10, "  123");
    expected += line("  Name:", 10, "abc");
    expected += line("  Ratio, the third field:", 30, "   42");
    expected += line("  Code:", 10, "xyz");
    for (int r = 9; r <= 24; ++r) expected += "\n";
    expected += "F1 - Help    F2 - Main Menu    F5 - Copy    F9 - Run    F10 - Save  (PgUp/PgDn)\n";
    EXPECT_EQ(w.z.screenText(), expected);
    EXPECT_EQ(w.s.ws.grid[9].substr(0, 3), "EOF");
}

}  // namespace
}  // namespace zolan
