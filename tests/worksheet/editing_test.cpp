/*
 * Plays scripted keys on the worksheet page and checks what the cells, the screen, the cursor, the
 * beeps and the changed mark hold once the keys run out. A Sheet carries the state of one run:
 * cells are set first, then display plays the keys and reports whether the page still waits or
 * hands over to another screen, while follow goes on through such transfers and returns the screen
 * it ends at, or nullopt if something still waits for a key. The assertions read the state left in
 * the Sheet. The closing test calls leaveField directly, because its guards concern states that
 * keys on a complete page do not produce.
 */
#include <gtest/gtest.h>

#include "worksheet_fixture.hpp"

namespace zolan {
namespace {

using testing::Outcome;
using testing::Sheet;

// Keys typed on the test page (see editRecords) from field 1, position 1; what the four
// fields then hold, where the cursor is, how many beeps, and whether the mark is set.
struct KeyCase {
    const char* what;
    // Field 1 is numeric and field 2 takes text; both are five cells wide. The strings are as wide
    // as their fields, so the blanks in them are part of the test.
    std::array<const char*, 4> before;
    const char* keys;
    // Ins opens its blank in two ways. In text the rest moves right, so "AB   " at position 2
    // gives "A B  ", and a filled last cell makes it beep. In a number the digits up to the cursor
    // move left, so "  123" at position 4 gives " 12 3", and a filled first cell makes it beep,
    // even with a blank further on as in "1 345".
    std::array<const char*, 4> after;
    // Tab, and Right past the end, use the field's next-field number, which leads from 2 to 4;
    // Enter and Down take the following field, from 2 to 3. Up and Down keep the position if both
    // fields share a screen column and it fits the new width: from position 4, Up to the
    // three-cell field 4 starts at 1.
    int field;
    // Counted from 1, and one more than the width after a full field: abcde in field 2 leaves it
    // at 6, where another letter, Del, Ins and Ctrl+End beep. End stops at 5 there, on the last
    // cell.
    int pos;
    // One for each refused key. Three control characters between 1 and 2 give 3, and the digits
    // still end up side by side.
    int beeps;
    // Typing, Enter, refused keys and unassigned keys set it, even when no cell changes. Moving
    // does not, nor does the right-justifying on leaving: "1 2  " becomes "  1 2" with the mark
    // still false.
    bool changed;
};

// As wide as fields 1 to 3; B3 matches field 4. Spelling "   12" against "12   " in full is what
// makes a missing justification visible.
constexpr const char* B5 = "     ";
constexpr const char* B3 = "   ";

// clang-format off
const KeyCase keyCases[] = {
    // typing and leaving numeric fields
    {"digits then Tab right-justify", {B5, B5, B5, B3}, "12{Tab}", {"   12", B5, B5, B3}, 2, 1, 0, true},
    {"inner blanks stay in place", {"1 2  ", B5, B5, B3}, "{Tab}", {"  1 2", B5, B5, B3}, 2, 1, 0, false},
    {"blank numeric field unchanged", {B5, B5, B5, B3}, "{Down}", {B5, B5, B5, B3}, 2, 1, 0, false},
    {"full numeric field unchanged", {"1 2 3", B5, B5, B3}, "{Enter}", {"1 2 3", B5, B5, B3}, 2, 1, 0, true},
    {"text field not justified", {B5, "ab   ", B5, B3}, "{Tab}{Tab}", {B5, "ab   ", B5, B3}, 4, 1, 0, false},
    {"Down leaves the field", {B5, B5, B5, B3}, "7{Down}", {"    7", B5, B5, B3}, 2, 2, 0, true},
    {"Up leaves the field", {B5, B5, B5, B3}, "7{Up}", {"    7", B5, B5, B3}, 4, 2, 0, true},
    {"Right past the end leaves it", {"12   ", B5, B5, B3}, "{Right}{Right}{Right}{Right}{Right}", {"   12", B5, B5, B3}, 2, 1, 0, false},
    // refused characters
    {"letter in a numeric field", {B5, B5, B5, B3}, "a", {B5, B5, B5, B3}, 1, 1, 1, true},
    {"comma in a numeric field", {B5, B5, B5, B3}, ",", {B5, B5, B5, B3}, 1, 1, 1, true},
    {"sign, point and blank are typed", {B5, B5, B5, B3}, "-. ", {"-.   ", B5, B5, B3}, 1, 4, 0, true},
    // control characters are never stored: they beep like any refused key, and set the mark
    {"Escape, Ctrl+A, DEL in a numeric field", {B5, B5, B5, B3}, "1{Esc}{#1}{#127}2", {"12   ", B5, B5, B3}, 1, 3, 3, true},
    {"Escape, Ctrl+A, DEL in a text field", {B5, "ab   ", B5, B3}, "{Tab}{End}{Esc}{Esc}{#1}{#127}{#31}c", {B5, "abc  ", B5, B3}, 2, 4, 5, true},
    {"code page 437 letters are typed", {B5, B5, B5, B3}, "{Tab}{#130}{#201}", {B5, "\x82\xc9   ", B5, B3}, 2, 3, 0, true},
    {"letter and comma in a text field", {B5, B5, B5, B3}, "{Tab}a,Z", {B5, "a,Z  ", B5, B3}, 2, 4, 0, true},
    {"typing past the end beeps", {B5, B5, B5, B3}, "{Tab}abcdef", {B5, "abcde", B5, B3}, 2, 6, 1, true},
    {"Backspace after a full field", {B5, B5, B5, B3}, "{Tab}abcde{BS}", {B5, "abcd ", B5, B3}, 2, 5, 0, true},
    {"Backspace at position 1", {B5, "abcde", B5, B3}, "{Tab}{BS}", {B5, " bcde", B5, B3}, 2, 1, 0, true},
    // Del, Ins, Ctrl+End
    {"Del in the middle", {B5, "abcde", B5, B3}, "{Tab}{Right}{Del}", {B5, "acde ", B5, B3}, 2, 2, 0, true},
    {"Del on the last character", {B5, "abcde", B5, B3}, "{Tab}{End}{Del}", {B5, "abcd ", B5, B3}, 2, 5, 0, true},
    {"Del past the end beeps", {B5, B5, B5, B3}, "{Tab}abcde{Del}", {B5, "abcde", B5, B3}, 2, 6, 1, true},
    {"Ins opens a blank", {B5, "AB   ", B5, B3}, "{Tab}{Right}{Ins}", {B5, "A B  ", B5, B3}, 2, 2, 0, true},
    {"Ins in a full text field beeps", {B5, "abcde", B5, B3}, "{Tab}{Ins}", {B5, "abcde", B5, B3}, 2, 1, 1, true},
    {"Ins in a right-justified number", {"  123", B5, B5, B3}, "{Right}{Right}{Right}{Ins}", {" 12 3", B5, B5, B3}, 1, 4, 0, true},
    {"Ins in a full number beeps", {"12345", B5, B5, B3}, "{Ins}", {"12345", B5, B5, B3}, 1, 1, 1, true},
    {"Ins in a number with a first digit beeps", {"1 345", B5, B5, B3}, "{Right}{Ins}", {"1 345", B5, B5, B3}, 1, 2, 1, true},
    {"Ins past the end beeps", {B5, B5, B5, B3}, "{Tab}abcde{Ins}", {B5, "abcde", B5, B3}, 2, 6, 1, true},
    {"Ctrl+End blanks to the end", {B5, "abcde", B5, B3}, "{Tab}{Right}{Right}{CtrlEnd}", {B5, "ab   ", B5, B3}, 2, 3, 0, true},
    {"Ctrl+End past the end beeps", {B5, B5, B5, B3}, "{Tab}abcde{CtrlEnd}", {B5, "abcde", B5, B3}, 2, 6, 1, true},
    // End
    {"End after the text", {B5, "AB   ", B5, B3}, "{Tab}{End}", {B5, "AB   ", B5, B3}, 2, 3, 0, false},
    {"End in a full field", {B5, "ABCDE", B5, B3}, "{Tab}{End}", {B5, "ABCDE", B5, B3}, 2, 5, 0, false},
    {"End in a blank field", {B5, B5, B5, B3}, "{Tab}{Right}{Right}{End}", {B5, B5, B5, B3}, 2, 1, 0, false},
    // moving between fields
    {"Tab follows the next-field number", {B5, B5, B5, B3}, "{Tab}{Tab}", {B5, B5, B5, B3}, 4, 1, 0, false},
    {"Enter goes to the following field", {B5, B5, B5, B3}, "{Tab}{Enter}", {B5, B5, B5, B3}, 3, 1, 0, true},
    {"Enter on the last field goes to field 1", {B5, B5, B5, B3}, "{Enter}{Enter}{Enter}{Enter}", {B5, B5, B5, B3}, 1, 1, 0, true},
    {"Up on field 1 goes to the last", {B5, B5, B5, B3}, "{Up}", {B5, B5, B5, B3}, 4, 1, 0, false},
    {"Down keeps the position in the same column", {B5, B5, B5, B3}, "{Right}{Right}{Down}", {B5, B5, B5, B3}, 2, 3, 0, false},
    {"Down to another column starts at 1", {B5, B5, B5, B3}, "{Tab}{Right}{Right}{Down}", {B5, B5, B5, B3}, 3, 1, 0, false},
    {"Up keeps the position when it fits", {B5, B5, B5, B3}, "{Right}{Right}{Up}", {B5, B5, B5, B3}, 4, 3, 0, false},
    {"Up to a narrower field starts at 1", {B5, B5, B5, B3}, "{Right}{Right}{Right}{Up}", {B5, B5, B5, B3}, 4, 1, 0, false},
    {"Left before the start: previous field, last cell", {B5, B5, B5, B3}, "{Left}", {B5, B5, B5, B3}, 4, 3, 0, false},
    {"Right past the end: next field", {B5, B5, B5, B3}, "{Tab}{Right}{Right}{Right}{Right}{Right}", {B5, B5, B5, B3}, 4, 1, 0, false},
    {"Shift+Tab inside a field: its start", {B5, B5, B5, B3}, "{Tab}{Right}{Right}{ShiftTab}", {B5, B5, B5, B3}, 2, 1, 0, false},
    {"Shift+Tab at the start: previous field", {B5, B5, B5, B3}, "{Tab}{ShiftTab}", {B5, B5, B5, B3}, 1, 1, 0, false},
    {"Home: field 1", {B5, B5, B5, B3}, "{Tab}{Tab}{Right}{Home}", {B5, B5, B5, B3}, 1, 1, 0, false},
    // the mark
    {"an unassigned key is ignored but sets the mark", {B5, "ab   ", B5, B3}, "{Tab}{F3}{F4}{F6}", {B5, "ab   ", B5, B3}, 2, 1, 0, true},
};
// clang-format on

TEST(EditingLoop, KeyTable) {
    for (const KeyCase& k : keyCases) {
        SCOPED_TRACE(k.what);
        // A new sheet for each row keeps the beep count, the mark and the cursor of one case out
        // of the next.
        Sheet w;
        // These are worksheet columns, not screen columns. Field 2 holds columns 11 to 15 of row 3
        // but is shown from screen column 10, right below field 1.
        const int cols[] = {1, 11, 21, 31};
        for (int i = 0; i < 4; ++i) w.setCells(3, cols[i], k.before[i]);
        Outcome o = w.display(k.keys);
        // If a key had led to another screen, the checks below would describe a page that was
        // already left, so the case stops here.
        ASSERT_TRUE(o.waiting);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(w.cells(i + 1), k.after[i]) << "field " << i + 1;
            // every change is on the screen too (the cursor cell aside, its colour only)
            EXPECT_EQ(w.shown(i + 1), k.after[i]) << "field " << i + 1 << " on screen";
        }
        EXPECT_EQ(w.s.ws.currentField, k.field);
        EXPECT_EQ(w.s.ws.cursorPos, k.pos);
        EXPECT_EQ(w.z.backend.beeps, k.beeps);
        EXPECT_EQ(w.s.ws.changed, k.changed);
    }
}

// Tab and one Right put the cursor on position 2 of field 2, so "b" alone has colours 0 on 7 and
// its neighbours keep 7 on 0. The characters are compared as well, since highlighting must change
// colours and not text.
TEST(EditingLoop, CursorCellIsBlackOnGreyAndOnlyThere) {
    Sheet w;
    w.setCells(3, 11, "abcde");
    ASSERT_TRUE(w.display("{Tab}{Right}").waiting);
    // The field table is indexed from 0 while currentField counts from 1, so this is field 2.
    const Field& f = w.s.ws.fields[1];
    for (int pos = 1; pos <= f.width; ++pos) {
        const Cell& c = w.z.screen().at(f.screenRow, f.screenCol + pos - 1);
        EXPECT_EQ(c.ch, "abcde"[pos - 1]);
        EXPECT_EQ(std::pair(int(c.fg), int(c.bg)), pos == 2 ? std::pair(0, 7) : std::pair(7, 0))
            << pos;
    }
    // field 1, left by Tab, is back in the normal colours
    EXPECT_EQ(w.z.screen().at(5, 10).bg, 0);
}

// After five letters in a five-cell field the cursor stands at position 6, on a cell that belongs
// to the page. Here that is the closing bracket in column 15: the cells take columns 10 to 14.
// Highlighting it must keep the character, and leaving must restore its colours.
TEST(EditingLoop, PastTheLastCharacterTheCursorShowsThePageAndGivesItBack) {
    Sheet w(testing::pageTemplate({"", "", "", "", "", "        [12345]"}, {"* 09"}, "1",
                                  testing::editRecords()));
    ASSERT_TRUE(w.display("{Tab}abcde").waiting);
    EXPECT_EQ(w.z.text(6, 9), "[abcde]");  // the cursor cell keeps the bracket
    EXPECT_EQ(w.z.screen().at(6, 15).bg, 7);
    EXPECT_EQ(std::pair(w.z.screen().cursorRow, w.z.screen().cursorCol), std::pair(6, 15));

    Sheet left(testing::pageTemplate({"", "", "", "", "", "        [12345]"}, {"* 09"}, "1",
                                     testing::editRecords()));
    // The sixth letter is the one beep counted below; it must neither replace the bracket nor
    // reach the grid.
    ASSERT_TRUE(left.display("{Tab}abcdef{Tab}").waiting);  // refused past the end, then left
    EXPECT_EQ(left.z.text(6, 9), "[abcde]");
    EXPECT_EQ(left.z.screen().at(6, 15).bg, 0);
    EXPECT_EQ(left.z.screen().at(6, 15).fg, 7);
    EXPECT_EQ(left.z.backend.beeps, 1);
    EXPECT_EQ(left.s.ws.cell(3, 16), ' ') << "the bracket is the page's, not data";
}

// The highlight and the terminal's own cursor are separate state and have to move together. Field
// 2 starts in column 10, so two typed letters put both in column 12. In the second run Down goes
// to field 3, in another column, which resets the position to 1, and Down again reaches field 4 at
// row 8, column 10.
TEST(EditingLoop, TheTerminalCursorStandsOnTheHighlightedCell) {
    Sheet w;
    ASSERT_TRUE(w.display("{Tab}ab").waiting);
    const ScreenBuffer& screen = w.z.screen();
    EXPECT_EQ(screen.at(6, 12).bg, 7);
    EXPECT_EQ(std::pair(screen.cursorRow, screen.cursorCol), std::pair(6, 12));
    Sheet moved;
    ASSERT_TRUE(moved.display("{Tab}ab{Down}{Down}").waiting);
    EXPECT_EQ(moved.z.screen().at(8, 10).bg, 7);
    EXPECT_EQ(std::pair(moved.z.screen().cursorRow, moved.z.screen().cursorCol), std::pair(8, 10));
}

// The field covers columns 76 to 80, so position 6 would fall in column 81. The position is still
// counted as 6, but nothing may be drawn for it.
TEST(EditingLoop, AFieldEndingInColumn80KeepsItsPastTheEndCursorOffScreen) {
    Sheet w(testing::pageTemplate({}, {"* 09"}, "1", {testing::record(1, 1, 5, 76, 3, 1, 5, "C")}));
    ASSERT_TRUE(w.display("abcde").waiting);
    EXPECT_EQ(w.z.text(5, 76), "abcde");
    EXPECT_EQ(w.s.ws.cursorPos, 6);
    EXPECT_EQ(w.z.text(6), "");  // nothing wrapped onto the next row
}

// Uses display and not follow, because the first transfer is what matters here: follow would run
// on through WorksheetLeave and WorksheetRun to the screens behind them. The digit typed first
// shows that the targets hold for a changed worksheet too.
TEST(EditingLoop, FunctionKeyTargets) {
    struct Case {
        const char* key;
        Screen target;
    } cases[] = {{"{F1}", Screen::WorksheetHelp},
                 {"{F2}", Screen::WorksheetLeave},
                 {"{F5}", Screen::CopyFrom},
                 {"{F9}", Screen::WorksheetRun},
                 {"{F10}", Screen::Save}};
    for (const Case& c : cases) {
        Sheet w;
        Outcome o = w.display(std::string("1") + c.key);
        ASSERT_TRUE(o.transfer) << c.key;
        EXPECT_EQ(o.transferScreen(), c.target) << c.key;
        EXPECT_EQ(w.z.text(25, 1),
                  "F1 - Help    F2 - Main Menu    F5 - Copy    F9 - Run    F10 - Save");
    }
}

// The mark decides where F2 ends: without it the main menu, with it the question whether to save.
// The mark tells of keys and not of contents, so Enter or F3 on untouched data is enough.
TEST(EditingLoop, F2LeadsToSaveOrCancelOnlyAfterAnEditingKey) {
    struct Case {
        const char* keys;
        Screen expect;
    } cases[] = {
        {"{F2}", Screen::MainMenu},
        {"{Right}{Down}{Tab}{Left}{Up}{End}{Home}{ShiftTab}{F2}", Screen::MainMenu},
        {"{PgDn}{PgUp}{F2}", Screen::MainMenu},
        {"1{F2}", Screen::SaveOrCancel},
        {"{Enter}{F2}", Screen::SaveOrCancel},
        {"{BS}{F2}", Screen::SaveOrCancel},
        {"a{F2}", Screen::SaveOrCancel},  // refused, still a change
        {"{F3}{F2}", Screen::SaveOrCancel},
        {"{Del}{F2}", Screen::SaveOrCancel},
    };
    for (const auto& c : cases) {
        Sheet w(testing::editTemplate("2"));
        // This cell picks the template of page 2: "1" stands for e2a-y4.res, and other tests use
        // "2" for e2b and "3" for e2c. The file is written below so that the case with PgDn and
        // PgUp has a page to show.
        w.setCells(2, 17, "1");
        w.z.tree.write('C', "e2a-y4.res", testing::editTemplate("2"));
        EXPECT_EQ(w.follow(c.keys), c.expect) << c.keys;
    }
}

TEST(EditingLoop, LeavingWithF2RightJustifiesTheFieldBeforeTheQuestion) {
    Sheet w;
    EXPECT_EQ(w.follow("12{F2}"), Screen::SaveOrCancel);
    // The step changes the grid and the screen alike, so both are read.
    EXPECT_EQ(w.cells(1), "   12");
    EXPECT_EQ(w.shown(1), "   12");
}

TEST(EditingLoop, F9SetsTheRunRequestAndSaves) {
    Sheet w;
    EXPECT_EQ(w.follow("12{F9}"), Screen::Save);
    // Has to stop the test on null, since the next line dereferences the result.
    ASSERT_NE(w.reached.find<RunRequest>(), nullptr);
    EXPECT_EQ(w.reached.find<RunRequest>()->name, w.s.currentName);
    // the save itself runs the leave-field step: the field is still as typed, and the
    // step is there for it on the complete page
    EXPECT_EQ(w.cells(1), "12   ");
    EXPECT_TRUE(w.s.ws.editing);
    // Works because editing is still true and currentField is in the table. If the F9 path cleared
    // that flag, the save would store the number left-aligned as typed.
    leaveField(w.s);
    EXPECT_EQ(w.cells(1), "   12");
}

// With two pages, PgUp on page 1 wraps to 2 and PgDn on page 2 wraps to 1. Both pages use the same
// field records, so cells(1) on the second page reads the cells typed on the first and shows that
// the 5 was justified on the way out.
TEST(EditingLoop, PageKeysWrapAndLeaveTheField) {
    Sheet w(testing::editTemplate("2"));
    w.z.tree.write('C', "e2b-y4.res",
                   testing::pageTemplate({"SECOND PAGE"}, {"* 09"}, "2", testing::editRecords()));
    w.setCells(2, 17, "2");
    EXPECT_EQ(w.follow("5{PgUp}"), std::nullopt);
    EXPECT_EQ(w.z.text(1), "SECOND PAGE");
    EXPECT_EQ(w.cells(1), "    5");
    EXPECT_EQ(w.s.ws.pageNumber, 2);
    EXPECT_EQ(w.follow("{PgDn}"), std::nullopt);
    EXPECT_EQ(w.z.text(1), "EDIT TEST PAGE");
    EXPECT_EQ(w.follow("{PgDn}"), std::nullopt);
    EXPECT_EQ(w.s.ws.pageNumber, 2);
    EXPECT_EQ(w.follow("{PgUp}"), std::nullopt);
    EXPECT_EQ(w.s.ws.pageNumber, 1);
}

// With a single page the wrap ends at the same page, yet it counts as a new display: the cursor
// returns to field 1, position 1, while the typed x stays at position 2 of the text field.
TEST(EditingLoop, OnePagePageKeysShowTheSamePageAgain) {
    Sheet w;
    EXPECT_EQ(w.follow("{Tab}{Right}x{PgDn}"), std::nullopt);
    EXPECT_EQ(w.s.ws.pageNumber, 1);
    EXPECT_EQ(w.s.ws.currentField, 1);
    EXPECT_EQ(w.s.ws.cursorPos, 1);
    EXPECT_EQ(w.shown(2), " x   ");
}

TEST(LeaveField, IsANoOpWhileNoCompletePageIsShown) {
    Sheet w;
    // A table with a single field over row 3, columns 1 to 5, whose "1    " would turn into "
    // 1" if the step ran.
    w.s.ws.fields = {Field{1, 1, 1, 1, 3, 1, 5, "N"}};
    w.setCells(3, 1, "1    ");
    w.s.ws.editing = false;
    leaveField(w.s);
    EXPECT_EQ(w.s.ws.grid[2].substr(0, 5), "1    ");
    w.s.ws.editing = true;
    // The flag is on now, so the range check alone must stop the step; without it the lookup would
    // go past the end of a one-entry table.
    w.s.ws.currentField = 2;  // out of the table
    leaveField(w.s);
    EXPECT_EQ(w.s.ws.grid[2].substr(0, 5), "1    ");
}

}  // namespace
}  // namespace zolan
