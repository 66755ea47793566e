/*
 * Handles the keys of the worksheet editor, where a page of fields is filled in. The loop shows
 * the cursor, waits for a key and dispatches it through two tables to a function that changes the
 * grid, the cursor or the page. These functions share the session's worksheet state: field numbers
 * and positions count from 1, and the position may stand one past the field's width after its last
 * cell is typed. Code that moves to another field calls leaveField first, while the old field is
 * still current, because that is what lines up and notes a number.
 */
#include <algorithm>
#include <string_view>

#include "shell/session.hpp"
#include "worksheet/sheet.hpp"
#include "worksheet/worksheet.hpp"
#include "worksheet/worksheet_internal.hpp"

namespace zolan {

namespace {

// Where the loop goes after a key: round again, or page display.
enum class After { Stay, Display };

Field& currentField(Session& s) {
    return s.ws.fields[s.ws.currentField - 1];
}

// A field has two places: dataRow and dataCol in the grid, used here, and screenRow and screenCol
// for drawing.
char& cellAt(Session& s, const Field& f, int pos) {
    return s.ws.cell(f.dataRow, f.dataCol + pos - 1);
}

// Changes one cell of the current field in the grid and, when it changed, on the screen.
void setCell(Session& s, int pos, char ch) {
    const Field& f = currentField(s);
    char& cell = cellAt(s, f, pos);
    if (cell == ch) return;
    cell = ch;
    drawFieldCell(s, f, pos, ch);
}

// Position of the last non-blank cell of the current field, 0 when it is all blank.
int lastNonBlank(Session& s) {
    const Field& f = currentField(s);
    for (int pos = f.width; pos >= 1; --pos)
        if (cellAt(s, f, pos) != ' ') return pos;
    return 0;
}

// Typing into the last cell leaves the cursor here. Typing, Del, Ins and Ctrl-End then beep, while
// Backspace steps back onto the last cell.
bool pastEnd(Session& s) {
    return s.ws.cursorPos > currentField(s).width;
}

int fieldCount(Session& s) {
    return static_cast<int>(s.ws.fields.size());
}

void moveTo(Session& s, int field, int pos) {
    s.ws.currentField = field;
    s.ws.cursorPos = pos;
}

// Up and Down keep the position only in a field that starts in the same screen column and
// is wide enough.
void moveKeepingColumn(Session& s, int field) {
    // Has to be read before currentField changes, or the new field would be compared with itself.
    int oldCol = currentField(s).screenCol;
    s.ws.currentField = field;
    const Field& f = currentField(s);
    if (f.screenCol != oldCol || s.ws.cursorPos > f.width) s.ws.cursorPos = 1;
}

// Wraps at both ends: with 5 pages, page 0 becomes 5 and page 6 becomes 1.
After pageTo(Session& s, int page) {
    leaveField(s);
    if (page < 1) page = s.ws.pageCount;
    if (page > s.ws.pageCount) page = 1;
    s.ws.pageNumber = page;
    return After::Display;
}

// One-character keys.

After tabKey(Session& s, unsigned char) {
    leaveField(s);
    // Tab follows the field's own link, whereas Enter takes the next number in the list.
    moveTo(s, currentField(s).next, 1);
    return After::Stay;
}

After backspaceKey(Session& s, unsigned char) {
    // In the first position the cursor stays and the cell under it is blanked.
    if (s.ws.cursorPos > 1) --s.ws.cursorPos;
    setCell(s, s.ws.cursorPos, ' ');
    return After::Stay;
}

After enterKey(Session& s, unsigned char) {
    leaveField(s);
    // With 12 fields, field 3 leads to 4 and field 12 back to 1.
    moveTo(s, s.ws.currentField % fieldCount(s) + 1, 1);
    return After::Stay;
}

bool letter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Control characters have no place in a data set: a key without a binding is refused.
bool controlCharacter(unsigned char c) {
    return c < 32 || c == 127;
}

After typeKey(Session& s, unsigned char c) {
    const Field& f = currentField(s);
    // A numeric field refuses just letters and the comma; signs, points and blanks are let in, so
    // its text need not be a valid number.
    if (pastEnd(s) || controlCharacter(c) || (f.numeric() && (c == ',' || letter(c)))) {
        s.console.beep();
        return After::Stay;
    }
    char ch = static_cast<char>(c);
    cellAt(s, f, s.ws.cursorPos) = ch;
    drawFieldCell(s, f, s.ws.cursorPos, ch);
    ++s.ws.cursorPos;
    return After::Stay;
}

// Two-character keys.

After rightKey(Session& s) {
    if (++s.ws.cursorPos > currentField(s).width) {
        leaveField(s);
        moveTo(s, currentField(s).next, 1);
    }
    return After::Stay;
}

After leftKey(Session& s) {
    // The position is 0 for a moment; moveTo then replaces it with the last cell of the previous
    // field.
    if (--s.ws.cursorPos < 1) {
        leaveField(s);
        int previous = currentField(s).previous;
        moveTo(s, previous, s.ws.fields[previous - 1].width);
    }
    return After::Stay;
}

After upKey(Session& s) {
    leaveField(s);
    moveKeepingColumn(s, s.ws.currentField == 1 ? fieldCount(s) : s.ws.currentField - 1);
    return After::Stay;
}

After downKey(Session& s) {
    leaveField(s);
    moveKeepingColumn(s, s.ws.currentField % fieldCount(s) + 1);
    return After::Stay;
}

After shiftTabKey(Session& s) {
    // The first press goes to the start of the field, and only a press made there goes to the
    // field before.
    if (s.ws.cursorPos == 1) {
        leaveField(s);
        moveTo(s, currentField(s).previous, 1);
    } else {
        s.ws.cursorPos = 1;
    }
    return After::Stay;
}

After homeKey(Session& s) {
    leaveField(s);
    moveTo(s, 1, 1);
    return After::Stay;
}

After endKey(Session& s) {
    int last = lastNonBlank(s);
    // The cursor lands on the first blank after the text: in a field of width 8, text ending at 5
    // gives 6. A full field gives 8, its last cell, not the position past it.
    s.ws.cursorPos = last == 0 ? 1 : std::min(last + 1, currentField(s).width);
    return After::Stay;
}

After pgUpKey(Session& s) {
    return pageTo(s, s.ws.pageNumber - 1);
}
After pgDnKey(Session& s) {
    return pageTo(s, s.ws.pageNumber + 1);
}

After delKey(Session& s) {
    if (pastEnd(s)) {
        s.console.beep();
        return After::Stay;
    }
    const Field& f = currentField(s);
    // Runs from left to right so that each cell is read before it is overwritten: 1234 with the
    // cursor on 2 becomes 134 and a blank.
    for (int pos = s.ws.cursorPos; pos < f.width; ++pos) setCell(s, pos, cellAt(s, f, pos + 1));
    setCell(s, f.width, ' ');
    return After::Stay;
}

After insKey(Session& s) {
    const Field& f = currentField(s);
    const int cursor = s.ws.cursorPos;
    if (pastEnd(s)) {
        s.console.beep();
    } else if (cellAt(s, f, f.width) == ' ') {
        // With room at the right end, the text from the cursor on moves right. Going from the end
        // backwards keeps a cell from being overwritten before it is copied.
        for (int pos = f.width; pos > cursor; --pos) setCell(s, pos, cellAt(s, f, pos - 1));
        setCell(s, cursor, ' ');
    } else if (!f.numeric() || cellAt(s, f, 1) != ' ') {
        // No blank at either usable end: the key is refused, as a shift would push a character
        // out.
        s.console.beep();
    } else {
        // A number lined up on the right has its room on the left, so the part up to and including
        // the cursor moves left. Two blanks and 1234, with the cursor on the 3, become a blank,
        // 123, a blank and 4.
        for (int pos = 1; pos < cursor; ++pos) setCell(s, pos, cellAt(s, f, pos + 1));
        setCell(s, cursor, ' ');
    }
    return After::Stay;
}

After ctrlEndKey(Session& s) {
    if (pastEnd(s)) {
        s.console.beep();
        return After::Stay;
    }
    for (int pos = s.ws.cursorPos; pos <= currentField(s).width; ++pos) setCell(s, pos, ' ');
    return After::Stay;
}

After ignoreKey(Session&) {
    return After::Stay;
}

// The key tables, tested in this order. A key in neither table: a one-character key is
// typed, a two-character key (F3, F4, F6 to F8 among them) is ignored; both set the mark.
struct CharKey {
    unsigned char code;
    bool setsChanged;
    After (*act)(Session&, unsigned char);
};
constexpr CharKey charKeys[] = {
    {ascii::Tab, false, tabKey},
    {ascii::Backspace, true, backspaceKey},
    {ascii::Enter, true, enterKey},
};
// The code 0 is not compared with anything; dispatch starts from this rule and keeps it when no
// entry matches.
constexpr CharKey otherChar{0, true, typeKey};

struct ScanKey {
    unsigned char code;
    bool setsChanged;
    After (*act)(Session&);
};
constexpr ScanKey scanKeys[] = {
    {scan::Right, false, rightKey},
    {scan::Left, false, leftKey},
    {scan::Up, false, upKey},
    {scan::Down, false, downKey},
    {scan::ShiftTab, false, shiftTabKey},
    {scan::Home, false, homeKey},
    {scan::End, false, endKey},
    {scan::PgUp, false, pgUpKey},
    {scan::PgDn, false, pgDnKey},
    {scan::Del, true, delKey},
    {scan::Ins, true, insKey},
    {scan::CtrlEnd, true, ctrlEndKey},
};
constexpr ScanKey otherScan{0, true, ignoreKey};

After dispatch(Session& s, Key key) {
    // The flag picks the table, since a code is only meaningful together with it.
    if (!key.extended) {
        const CharKey* rule = &otherChar;
        for (const CharKey& k : charKeys)
            if (k.code == key.code) {
                rule = &k;
                break;
            }
        // Set before the action runs, so a typed key that is refused with a beep still marks the
        // worksheet as changed.
        if (rule->setsChanged) s.ws.changed = true;
        return rule->act(s, key.code);
    }
    const ScanKey* rule = &otherScan;
    for (const ScanKey& k : scanKeys)
        if (k.code == key.code) {
            rule = &k;
            break;
        }
    if (rule->setsChanged) s.ws.changed = true;
    return rule->act(s);
}

}  // namespace

// Gives the digit in the header's data type cell, or 0 when the cell is blank or holds anything
// else.
int dataType(const Session& s) {
    constexpr dataset::FieldSpec field = dataset::headerField(dataset::FieldId::DataType);
    const char c = s.ws.cell(field.line, field.firstColumn);
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

void drawFieldCell(Session& s, const Field& f, int pos, char ch, int fg, int bg) {
    int col = f.screenCol + pos - 1;
    // Cells beyond the right edge of the screen are kept in the grid but not drawn.
    if (col > ScreenBuffer::cols) return;
    Console& c = s.console;
    c.color(fg, bg);
    c.printAt(f.screenRow, col, std::string_view(&ch, 1));
    // Other output relies on the normal colours, 7 on 0, so they are put back after a highlighted
    // cell.
    if (fg != 7 || bg != 0) c.color(7, 0);
}

Next editingLoop(Session& s) {
    Worksheet& ws = s.ws;
    for (;;) {
        // Brought up to date before each wait, so that a change made by the last key is already
        // known while the program waits for the next.
        s.unsavedWork = ws.changed;
        s.console.holdEndSignals(ws.changed);
        const Field& f = currentField(s);
        const int pos = ws.cursorPos;
        const int col = f.screenCol + pos - 1;
        const bool onScreen = col <= ScreenBuffer::cols;
        // Just past the field the cursor cell shows what the page has there (its closing
        // bracket, say), and gives it back as it was when the cursor moves on.
        const Cell page = onScreen ? s.console.screen().at(f.screenRow, col) : Cell{};
        // Past the width, cellAt would read a grid cell that does not belong to the field.
        const char under = pos > f.width ? static_cast<char>(page.ch) : cellAt(s, f, pos);
        drawFieldCell(s, f, pos, under, 0, 7);
        // The terminal's cursor stands on the cell where typing lands.
        if (onScreen) s.console.locate(f.screenRow, col);
        Key key = s.console.waitKey();
        // The cursor cell is restored before the key is dispatched. Done afterwards, it would draw
        // the old character over the one just typed.
        if (pos > f.width)
            drawFieldCell(s, f, pos, under, page.fg, page.bg);
        else
            drawFieldCell(s, f, pos, under);
        if (dispatch(s, key) == After::Display) return {Screen::PageDisplay};
    }
}

void leaveField(Session& s) {
    Worksheet& ws = s.ws;
    // Screens outside the loop call this too, so it does nothing unless a field is really being
    // edited.
    if (!ws.editing || ws.currentField < 1 || ws.currentField > fieldCount(s)) return;
    const Field& f = currentField(s);
    if (!f.numeric()) return;
    const int last = lastNonBlank(s);
    // Trailing blanks move to the front: 12.5 in cells 1 to 4 of a field of width 8 shifts by 4
    // into cells 5 to 8. Working from the right reads each cell before it is replaced. A blank
    // field, or one already lined up, is only noted.
    if (last != 0 && last != f.width) {
        const int shift = f.width - last;
        for (int pos = f.width; pos >= 1; --pos)
            setCell(s, pos, pos <= shift ? ' ' : cellAt(s, f, pos - shift));
    }
    noteNumberField(s, ws.currentField);
}

Next dataTypeRefusal(Session& s) {
    Console& c = s.console;
    c.clear();
    c.printAt(5, 12, "Before entering page 2, you must choose a data type having a");
    c.printAt(7, 14, "value of 1 through 5.  See chart at the bottom of page 1.");
    c.printAt(10, 24, "Press any key to resume editing");
    c.waitAnyKey();
    // The page number already stands on the refused page, so it goes back by one; below 1 it wraps
    // to the last page.
    if (--s.ws.pageNumber < 1) s.ws.pageNumber = s.ws.pageCount;
    return {Screen::PageDisplay};
}

Next worksheetLeave(Session& s) {
    // Without changes nothing needs saving, so neither the field nor the save question is dealt
    // with.
    if (!s.ws.changed) return {Screen::MainMenu};
    leaveField(s);
    return {Screen::SaveOrCancel};
}

Next worksheetRun(Session& s) {
    return {Screen::Save, RunRequest{s.currentName}};  // the save leaves the field first
}

}  // namespace zolan
