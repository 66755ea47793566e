#include <string>
#include <string_view>

#include "shell/session.hpp"
#include "worksheet/sheet.hpp"
#include "worksheet/worksheet_internal.hpp"

namespace zolan {

namespace {

// Below every page's image and above the legend line; a page with a field there has no
// note, since nothing may cover a field.
constexpr int noteRow = 24;
constexpr std::size_t noteWidth = 79;

bool noteRowFree(const Worksheet& ws) {
    for (const Field& f : ws.fields)
        if (f.screenRow == noteRow) return false;
    return true;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" .:");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" .:");
    return std::string(text.substr(first, last - first + 1));
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// What keeps the text of a numeric field from being one number; empty when it is one, or
// blank (a missing figure).
std::string numberFault(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    bool digits = false, point = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (digit(c)) {
            digits = true;
        } else if (c == ' ') {
            return "two numbers";
        } else if (c == '.') {
            if (point) return "two decimal points";
            point = true;
        } else if (c == '-' || c == '+') {
            if (i != 0) return "a sign after a digit";
        } else {
            return std::string(1, c) + " is not a digit";
        }
    }
    return digits ? std::string() : "no digits";
}

// The title of the group of columns that a row such as "-- Children ever born -- ----
// Children dead ----" gives over the field, or empty: the group it overlaps most.
std::string groupOver(const ScreenBuffer& screen, int row, const Field& f) {
    const std::string text = screen.rowText(row);
    const int first = f.screenCol - 1, last = f.screenCol + f.width;  // with its brackets
    std::string best;
    int bestOverlap = 0;
    std::string title;
    int start = -1;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(i, end - i);
        if (word.find_first_not_of('-') != std::string::npos) {
            if (start >= 0) title += title.empty() ? word : " " + word;
        } else if (start < 0) {
            start = static_cast<int>(i) + 1;
        } else {
            const int overlap = std::min(last, static_cast<int>(end)) - std::max(first, start) + 1;
            if (!title.empty() && overlap > bestOverlap) {
                best = title;
                bestOverlap = overlap;
            }
            start = -1;
            title.clear();
        }
        i = end;
    }
    return best;
}

// What the page calls a field: the text left of it on its row, or, in a table of several
// fields to a row, the heading above its column (with the title of its group of columns,
// where the page has one) and the row's label (an age group).
std::string fieldName(const Session& s, const Field& f) {
    const ScreenBuffer& screen = s.console.screen();
    int onRow = 0;
    for (const Field& other : s.ws.fields) onRow += other.screenRow == f.screenRow;
    std::string rowText = screen.rowText(f.screenRow);
    std::string before = rowText.substr(0, static_cast<std::size_t>(std::max(f.screenCol - 2, 0)));
    if (auto bracket = before.find('['); bracket != std::string::npos) before.resize(bracket);
    std::string label = trimmed(before);
    if (onRow == 1) {
        // "Survey date, as a decimal year (...) ....": its first words.
        const auto cut = label.find_first_of(",(");
        return trimmed(label.substr(0, cut));
    }
    // The heading is the text above the table's rows: a row of fields over this one holds
    // figures (typed, or still blank), not a heading.
    auto fieldAbove = [&](int r) {
        for (const Field& other : s.ws.fields)
            if (other.screenRow == r && other.screenCol <= f.screenCol + f.width &&
                other.screenCol + other.width >= f.screenCol)
                return true;
        return false;
    };
    std::string heading;
    for (int r = f.screenRow - 1; r >= 1; --r) {
        if (fieldAbove(r)) {
            if (heading.empty()) continue;
            break;
        }
        std::string piece =
            trimmed(screen.text(r, std::max(f.screenCol - 1, 1), f.width + 2).substr(0));
        if (piece.find_first_not_of("- ") == std::string::npos) {
            if (heading.empty()) continue;  // the rule under the heading
            // "male" says little alone: born or dead? The group's last word tells.
            if (r > 1)
                if (std::string group = groupOver(screen, r - 1, f); !group.empty())
                    heading = group.substr(group.rfind(' ') + 1) + " " + heading;
            break;
        }
        heading = heading.empty() ? piece : piece + " " + heading;
    }
    if (heading.empty()) return "age group " + label;
    return heading + ", age group " + label;
}

void drawNote(Session& s, const std::string& text) {
    if (!noteRowFree(s.ws)) return;
    Console& c = s.console;
    const int row = c.row(), col = c.col();
    c.color(7, 0);
    std::string line = text.substr(0, noteWidth);
    line.resize(noteWidth, ' ');
    c.printAt(noteRow, 1, line);
    c.locate(row, col);
}

std::string noteFor(Session& s, int number) {
    const Field& f = s.ws.fields[static_cast<std::size_t>(number - 1)];
    constexpr std::string_view lead = "Not a number: ";
    const std::string reason = " (" + numberFault(fieldText(s.ws, f)) + ")";
    std::string name = fieldName(s, f);
    // The reason stays whole: a heading too long for the row (a page of the user's own)
    // gives way.
    const std::size_t room = noteWidth - lead.size() - reason.size();
    if (name.size() > room) name.resize(room);
    return std::string(lead) + name + reason;
}

bool badNumber(const Session& s, const Field& f) {
    return f.numeric() && !numberFault(fieldText(s.ws, f)).empty();
}

}  // namespace

void noteNumberField(Session& s, int number) {
    Worksheet& ws = s.ws;
    const bool bad = badNumber(s, ws.fields[static_cast<std::size_t>(number - 1)]);
    std::erase(ws.badNumbers, number);
    if (bad) ws.badNumbers.push_back(number);
    if (ws.badNumbers.empty()) {
        if (ws.noteShown) drawNote(s, "");
        ws.noteShown = false;
        return;
    }
    // The field just left leads; once it is mended, the note names another still wrong.
    drawNote(s, noteFor(s, ws.badNumbers.back()));
    ws.noteShown = true;
}

void noteNumberFields(Session& s) {
    Worksheet& ws = s.ws;
    ws.badNumbers.clear();
    ws.noteShown = false;
    for (int n = 1; n <= static_cast<int>(ws.fields.size()); ++n)
        if (badNumber(s, ws.fields[static_cast<std::size_t>(n - 1)])) ws.badNumbers.push_back(n);
    if (!ws.badNumbers.empty()) {
        drawNote(s, noteFor(s, ws.badNumbers.front()));
        ws.noteShown = true;
    }
}

}  // namespace zolan
