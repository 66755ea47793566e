/*
 * Shows a data set on the screen and scrolls through it by keys. The file is read once into a
 * buffer of limited length and closed before the first drawing, so scrolling works on the buffer
 * alone. Each key is looked up in a table: a step key changes how far the arrows go, an arrow
 * moves the view and redraws it, or beeps at an edge. The key loop has no exit of its own; F2 and
 * F3, armed before it starts, are the way out.
 */
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "shell/actions.hpp"
#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "utilities/utilities.hpp"

namespace zolan {

namespace {

constexpr Location locViewOpen{5200};
constexpr Location locViewEof{5201};
constexpr Location locViewRead{5202};
constexpr Location locViewClose{5203};

// The text of limitBanner spells this number out, so both have to change together.
constexpr int bufferLimit = 250;
constexpr int screenRows = 23;
constexpr int widestLeft = 54;  // shows up to column 133, the last print column of an output

// The scroll step: 1 to 9 lines/columns, or one of these two.
constexpr int stepPage = 0;
// Both special steps lie below 1, which lets the sideways moves test for either with one
// comparison.
constexpr int stepMaximum = -1;

enum class Intent { None, Up, Down, Left, Right, SetStep };

struct KeyAction {
    Key key;
    Intent intent;
    int step;  // for SetStep
};

// Every key with a meaning here; any other key is ignored without a beep.
constexpr std::array<KeyAction, 17> keyTable{{
    {Key::scan(scan::Up), Intent::Up, 0},
    {Key::scan(scan::Down), Intent::Down, 0},
    {Key::scan(scan::Left), Intent::Left, 0},
    {Key::scan(scan::Right), Intent::Right, 0},
    {Key::character('p'), Intent::SetStep, stepPage},
    {Key::character('P'), Intent::SetStep, stepPage},
    {Key::character('m'), Intent::SetStep, stepMaximum},
    {Key::character('M'), Intent::SetStep, stepMaximum},
    {Key::character('1'), Intent::SetStep, 1},
    {Key::character('2'), Intent::SetStep, 2},
    {Key::character('3'), Intent::SetStep, 3},
    {Key::character('4'), Intent::SetStep, 4},
    {Key::character('5'), Intent::SetStep, 5},
    {Key::character('6'), Intent::SetStep, 6},
    {Key::character('7'), Intent::SetStep, 7},
    {Key::character('8'), Intent::SetStep, 8},
    {Key::character('9'), Intent::SetStep, 9},
}};

// The result points into the constant table and stays valid; null means the key has no meaning
// here.
const KeyAction* lookup(Key key) {
    for (const KeyAction& entry : keyTable)
        if (entry.key == key) return &entry;
    return nullptr;
}

// The texts are padded to 15 characters, so a shorter one wipes out the longer one it is printed
// over.
std::string modeText(int step) {
    if (step == stepPage) return "PAGE           ";
    if (step == stepMaximum) return "MAXIMUM        ";
    if (step == 1) return "1 line/column  ";
    return std::to_string(step) + " lines/columns";
}

// Both banners come to 80 characters, the full width of the screen: 32 + 16 + 32 here, 26 + 27 +
// 27 below.
const std::string bottomBanner = std::string(32, '*') + " BOTTOM OF DATA " + std::string(32, '*');
const std::string limitBanner =
    std::string(26, '*') + " VIEW LIMITED TO 250 LINES " + std::string(27, '*');

// The buffered lines and the window on them. top and left are the line and column, counted from 1,
// that stand in the upper left corner.
struct View {
    std::vector<std::string> lines;
    bool limited = false;
    int top = 1;
    int left = 1;
    int leftmost = 1;  // 2 for output data: the carriage-control character is never shown
    bool sideways = false;
    int step = stepPage;

    int count() const { return static_cast<int>(lines.size()); }
};

KeyTable viewerKeys(const Session& s) {
    return {{{FKey::F2, to(Screen::MainMenu), "F2 - Main Menu   "},
             {FKey::F3, to(backMenu(s)), backMenuLabel(backMenu(s), "F3 - ", 20)}},
            "Use cursors to scroll"};
}

void load(Session& s, const std::string& path, View& v) {
    const SlotGuard source(s.disk, Slot::One);
    s.disk.open(Slot::One, path, locViewOpen);
    while (v.count() < bufferLimit && !s.disk.eof(Slot::One, locViewEof))
        v.lines.push_back(s.disk.readLine(Slot::One, locViewRead));
    // A full buffer alone proves nothing: a file of exactly 250 lines is at its end here and gets
    // the ordinary bottom banner.
    v.limited = v.count() == bufferLimit && !s.disk.eof(Slot::One, locViewEof);
    s.disk.close(Slot::One, locViewClose);
}

// All 23 rows from the buffer; the file is not touched again.
void draw(Console& c, const View& v) {
    c.clear();
    for (int r = 1; r <= screenRows; ++r) {
        int k = v.top + r - 1;
        if (k <= v.count()) {
            const std::string& line = v.lines[static_cast<std::size_t>(k - 1)];
            auto from = static_cast<std::size_t>(v.left - 1);
            // A line that ends left of the window leaves its row blank; the test also keeps substr
            // from throwing on a start beyond the end.
            if (line.size() > from) c.printAt(r, 1, std::string_view(line).substr(from, 80));
        } else if (k == v.count() + 1) {
            c.printAt(r, 1, v.limited ? limitBanner : bottomBanner);
        }
    }
}

// Moves the view for one arrow key; false when it is already at that edge.
bool move(View& v, Intent intent) {
    switch (intent) {
        case Intent::Up:
            if (v.top == 1) return false;
            v.top = v.step == stepMaximum ? 1 : v.top - (v.step == stepPage ? screenRows : v.step);
            v.top = std::max(v.top, 1);
            return true;
        case Intent::Down:
            if (v.top >= v.count()) return false;
            v.top = v.step == stepMaximum ? v.count() - (screenRows - 1)
                                          : v.top + (v.step == stepPage ? screenRows : v.step);
            v.top = std::max(std::min(v.top, v.count()), 1);
            return true;
        case Intent::Left:
            if (v.left <= v.leftmost) return false;
            // Page and maximum both jump to the edge; a step of 9 goes from column 54 to 45.
            v.left = v.step <= stepPage ? v.leftmost : std::max(v.left - v.step, v.leftmost);
            return true;
        case Intent::Right:
            if (!v.sideways || v.left >= widestLeft) return false;
            v.left = v.step <= stepPage ? widestLeft : std::min(v.left + v.step, widestLeft);
            return true;
        default:
            return true;
    }
}

}  // namespace

Next viewer(Session& s, const ActionRequest& request) {
    Console& c = s.console;
    View v;
    load(s, sourcePath(s, request), v);
    const KeyTable keys = viewerKeys(s);
    c.armKeys(keys);
    // Input data cannot be scrolled sideways, so only their first 80 columns are seen.
    v.sideways = request.kind == DataKind::Output;
    v.leftmost = v.sideways ? 2 : 1;
    v.left = v.leftmost;

    draw(c, v);
    for (;;) {
        // Printed again on each pass, because draw clears the screen and a step key changes the
        // mode.
        c.showLegend(keys);
        c.printAt(25, 60, "===> " + modeText(v.step));
        const KeyAction* entry = lookup(c.waitKey());
        if (!entry) continue;
        if (entry->intent == Intent::SetStep) {
            v.step = entry->step;
        } else if (move(v, entry->intent)) {
            draw(c, v);
        } else {
            c.beep();
        }
    }
}

}  // namespace zolan
