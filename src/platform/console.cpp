/*
 * Keeps an 80 by 25 screen in memory and a queue of typed keys, and lets armed keys end whatever
 * the screen is doing by throwing Transfer. Output calls first drain the back end's keys into the
 * queue; step, and the calls that read keys, also act on an armed key once it reaches the head. A
 * key handed out with others behind it holds that action back until the screen asks for its next
 * key. Line input is the exception: it remembers an armed function key and transfers at Enter. The
 * picture is presented only before a wait or on flush.
 */
#include "platform/console.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace zolan {

namespace {
constexpr std::size_t maxLineLength = 255;
bool isBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}
}  // namespace

std::optional<std::string> answerFromLine(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (isBlankOrTab(line[i]) || line[i] == '\n')) ++i;
    if (i < line.size() && line[i] == '"') {
        auto close = line.find('"', i + 1);
        // A quote left open takes the rest of the line, trailing blanks included.
        if (close == std::string_view::npos) return std::string(line.substr(i + 1));
        for (std::size_t j = close + 1; j < line.size(); ++j)
            if (!isBlankOrTab(line[j])) return std::nullopt;
        return std::string(line.substr(i + 1, close - i - 1));
    }
    auto comma = line.find(',', i);
    // An unquoted comma refuses the whole line instead of cutting it: a,b must be typed again,
    // while "a,b" in quotes gives a,b.
    if (comma != std::string_view::npos) return std::nullopt;
    std::string answer(line.substr(i));
    while (!answer.empty() && isBlankOrTab(answer.back())) answer.pop_back();
    return answer;
}

// Copies the longest leading part that reads as a number into a string for strtod, so that text
// after it does no harm: "1.5D2x" becomes "1.5e2", which is 150.
double numberFromAnswer(std::string_view answer) {
    std::size_t i = 0;
    while (i < answer.size() && (isBlankOrTab(answer[i]) || answer[i] == '\n')) ++i;
    std::string number;
    if (i < answer.size() && (answer[i] == '+' || answer[i] == '-')) number += answer[i++];
    bool digits = false, point = false;
    for (; i < answer.size(); ++i) {
        char c = answer[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
            number += c;
        } else if (c == '.' && !point) {
            point = true;
            number += c;
        } else {
            break;
        }
    }
    if (!digits) return 0.0;
    if (i < answer.size() &&
        (answer[i] == 'E' || answer[i] == 'e' || answer[i] == 'D' || answer[i] == 'd')) {
        std::string exponent;
        std::size_t j = i + 1;
        if (j < answer.size() && (answer[j] == '+' || answer[j] == '-')) exponent += answer[j++];
        bool expDigits = false;
        while (j < answer.size() && std::isdigit(static_cast<unsigned char>(answer[j]))) {
            exponent += answer[j++];
            expDigits = true;
        }
        // The D form is rewritten as e, which strtod knows. An exponent mark without digits is
        // dropped, so "12E+" reads as 12.
        if (expDigits) number += "e" + exponent;
    }
    return std::strtod(number.c_str(), nullptr);
}

Console::Console(Backend& backend) : backend_(backend) {
    screen_.clear(fg_, bg_);
}

void Console::step() {
    drain();
    actOnPending();
}

void Console::drain() {
    backend_.stepped(screen_);
    while (auto key = backend_.readKey(0)) typeAhead_.push_back(*key);
}

bool Console::acts(Key key) const {
    if (!key.extended && key.code == interruptCode) return interrupt_.has_value() && !shielded_;
    int f = key.functionNumber();
    return f != 0 && traps_[f - 1].armed;
}

Target Console::targetOf(Key key) const {
    int f = key.functionNumber();
    // Call this only for a key that acts() accepted: otherwise interrupt_ may be empty here.
    return f != 0 ? traps_[f - 1].target : *interrupt_;
}

void Console::transfer(Target target) {
    // Keys typed after the one acted on go to the target screen, function keys too: each
    // acts there if that screen arms it (a burst of two saves saves twice).
    // A line left by Ctrl+C is abandoned with the armed key waiting for its Enter.
    linePending_.reset();
    throw Transfer(target);
}

void Console::actOnPending() {
    // Keys act in the order they came: those typed before an armed key reach the screen
    // first.
    if (keyInHand_ || typeAhead_.empty() || !acts(typeAhead_.front())) return;
    Key key = typeAhead_.front();
    // The key leaves the queue before the throw, or the target screen would meet it again.
    typeAhead_.pop_front();
    transfer(targetOf(key));
}

void Console::clear() {
    drain();
    screen_.clear(fg_, bg_);
}

void Console::locate(int row, int col) {
    drain();
    // A row out of range leaves the cursor's row as it was; the column is still applied.
    if (row >= 1 && row <= ScreenBuffer::rows) screen_.cursorRow = row;
    column(col);
}

void Console::column(int col) {
    if (col >= 1 && col <= ScreenBuffer::cols) screen_.cursorCol = col;
}

void Console::color(int fg, int bg) {
    // Only the low four bits count, so 16 gives 0. Cells already written keep their colors.
    fg_ = static_cast<unsigned char>(fg & 15);
    bg_ = static_cast<unsigned char>(bg & 15);
}

void Console::lineFeed() {
    screen_.cursorCol = 1;
    if (screen_.cursorRow == ScreenBuffer::rows) return;  // row 25 never scrolls
    // Row 24 ends the scrolling part: the text moves up and the cursor stays on that row.
    if (screen_.cursorRow == ScreenBuffer::rows - 1)
        screen_.scrollUp(fg_, bg_);
    else
        ++screen_.cursorRow;
}

void Console::putChar(unsigned char ch) {
    // Wrapping waits for the next character: after column 80 the cursor stands at 81. A text of
    // exactly 80 characters with a line end therefore moves down one row, not two. On row 25 the
    // excess is dropped.
    if (screen_.cursorCol > ScreenBuffer::cols) {
        if (screen_.cursorRow == ScreenBuffer::rows) return;
        lineFeed();
    }
    screen_.at(screen_.cursorRow, screen_.cursorCol) = Cell{ch, fg_, bg_};
    ++screen_.cursorCol;
}

void Console::print(std::string_view text, bool lineEnd) {
    drain();
    for (char c : text) putChar(static_cast<unsigned char>(c));
    if (lineEnd) lineFeed();
}

void Console::printAt(int row, int col, std::string_view text, bool lineEnd) {
    locate(row, col);
    print(text, lineEnd);
}

void Console::teletype(std::string_view bytes) {
    // No step here: while a program runs, the system reacts to no key.
    for (char c : bytes) {
        auto ch = static_cast<unsigned char>(c);
        switch (ch) {
            case '\n':
                lineFeed();
                break;
            case '\r':
                screen_.cursorCol = 1;
                break;
            case '\t':
                // A tab writes at least one blank and stops at column 9, 17 and so on, or past
                // column 80: from column 3 it writes six blanks and ends at 9.
                do putChar(' ');
                while (screen_.cursorCol <= ScreenBuffer::cols && (screen_.cursorCol - 1) % 8);
                break;
            case '\b':
                if (screen_.cursorCol > 1) --screen_.cursorCol;
                break;
            case 7:
                backend_.beep();
                break;
            default:
                // The remaining control characters leave no mark and do not move the cursor.
                if (ch >= 32) putChar(ch);
        }
    }
}

std::optional<Key> Console::pollKey() {
    keyInHand_ = false;
    step();
    if (typeAhead_.empty()) return std::nullopt;
    return take();
}

// The queue must not be empty; both callers make sure of that first.
Key Console::take() {
    Key key = typeAhead_.front();
    typeAhead_.pop_front();
    // The screen acts on this key before one that came behind it may lead elsewhere.
    keyInHand_ = !typeAhead_.empty();
    return key;
}

void Console::awaitKeys() {
    backend_.present(screen_);
    // A blocking read may still come back without a key, so it is repeated until one is queued.
    while (typeAhead_.empty())
        if (auto key = backend_.readKey(-1)) typeAhead_.push_back(*key);
    // A burst (a paste, a macro) ends the wait with its first key: take the rest of it now,
    // so that the screen has that key in hand before a function key behind it acts.
    while (auto key = backend_.readKey(0)) typeAhead_.push_back(*key);
}

// Unlike waitKey, this hands over armed keys too, because readLine decides for itself when they
// act.
Key Console::nextKey() {
    if (typeAhead_.empty()) awaitKeys();
    Key key = typeAhead_.front();
    typeAhead_.pop_front();
    return key;
}

Key Console::waitKey() {
    keyInHand_ = false;
    step();
    if (typeAhead_.empty()) awaitKeys();
    // The check in step() may have found the queue empty, so a key that arrived during the wait is
    // tested here, before take() could hand it out as an ordinary one.
    actOnPending();
    return take();
}

std::string Console::readLine(std::string_view prompt) {
    keyInHand_ = false;
    // An armed key already at the head of the queue transfers here, before the prompt is shown;
    // one met later waits for Enter.
    step();
    for (;;) {
        print(prompt);
        std::string line;
        // The line is shown in its row from the prompt's end to column 80. A longer line
        // scrolls within those cells, so that its end, and the cursor after it, stay in view.
        const int row = screen_.cursorRow, start = screen_.cursorCol;
        // A prompt ending at column 10 leaves 70 cells, from 11 to 80. One that fills its row
        // leaves the cursor at 81 and no cells, and then each typed character only beeps.
        const auto cells = static_cast<std::size_t>(std::max(ScreenBuffer::cols + 1 - start, 0));
        auto scrolled = [&] { return cells > 0 && line.size() >= cells; };
        auto glyph = [](char c) { return static_cast<unsigned char>(c == ascii::Tab ? ' ' : c); };
        auto redraw = [&] {
            // One cell is kept for the cursor. With 70 cells and 70 characters, from is 1: the
            // last 69 are shown and the cursor stands at column 80.
            const std::size_t from = scrolled() ? line.size() - (cells - 1) : 0;
            for (std::size_t k = 0; k < cells; ++k) {
                const std::size_t i = from + k;
                screen_.at(row, start + static_cast<int>(k)) = Cell{
                    i < line.size() ? glyph(line[i]) : static_cast<unsigned char>(' '), fg_, bg_};
            }
            screen_.cursorRow = row;
            screen_.cursorCol = start + static_cast<int>(line.size() - from);
        };
        auto erase = [&](std::size_t keep) {
            if (line.size() <= keep) return;
            // Noted before characters go, since a shortened line may no longer count as scrolled
            // although its cells still show the shifted text. Such a line is repainted once at the
            // end instead of cell by cell.
            const bool wasScrolled = scrolled();
            while (line.size() > keep) {
                line.pop_back();
                if (wasScrolled) continue;
                --screen_.cursorCol;
                screen_.at(screen_.cursorRow, screen_.cursorCol) = Cell{' ', fg_, bg_};
            }
            if (wasScrolled) redraw();
        };
        for (;;) {
            Key key = nextKey();
            if (acts(key)) {
                // An armed function key acts once the line is ended; Ctrl+C at once.
                if (key.functionNumber() == 0) transfer(targetOf(key));
                // The first armed key pressed on the line wins; later ones are swallowed.
                if (!linePending_) linePending_ = targetOf(key);
                continue;
            }
            if (key.extended) continue;
            unsigned char c = key.code;
            if (c == ascii::Enter) break;
            if (c == ascii::Backspace || c == 127) {
                erase(line.empty() ? 0 : line.size() - 1);
            } else if (c == ascii::Escape) {
                erase(0);
            } else if (c >= 32 || c == ascii::Tab) {
                if (line.size() >= maxLineLength || cells == 0) {
                    backend_.beep();
                    continue;
                }
                line += static_cast<char>(c);
                if (scrolled())
                    redraw();
                else
                    putChar(glyph(static_cast<char>(c)));
            }
        }
        lineFeed();
        // A pending key goes before the answer: the typed line is dropped unread, even if it would
        // have to be typed again.
        if (linePending_) {
            Target target = *linePending_;
            linePending_.reset();
            throw Transfer(target);
        }
        if (auto answer = answerFromLine(line)) return *answer;
        print("Redo from start", true);
    }
}

void Console::beep() {
    step();
    backend_.beep();
}

std::string KeyTable::legend() const {
    std::string line;
    for (const KeyBinding& k : keys) line += k.label;
    return line + tail;
}

void Console::useKeys(const KeyTable& table) {
    showLegend(table);
    armKeys(table);
}

void Console::showLegend(const KeyTable& table) {
    // This leaves the cursor on row 25 behind the legend, so a screen has to locate before it
    // prints elsewhere. Cells to the right of a shorter legend keep their old contents.
    if (std::string line = table.legend(); !line.empty()) printAt(ScreenBuffer::rows, 1, line);
}

void Console::armKeys(const KeyTable& table) {
    for (FKey f : allFunctionKeys) {
        const KeyBinding* named = nullptr;
        // The search runs to the end, so a key listed twice gets its last target, though the
        // legend shows both labels.
        for (const KeyBinding& k : table.keys)
            if (k.key == f) named = &k;
        if (named)
            arm(f, named->target);
        else if (!table.keepOthers)
            disarm(f);
    }
}

void Console::arm(FKey key, Target target) {
    trap(key) = Trap{true, target};
}

void Console::disarm(FKey key) {
    trap(key).armed = false;
}

void Console::disarmAll() {
    for (FKey f : allFunctionKeys) disarm(f);
}

void Console::flush() {
    backend_.present(screen_);
}

void Console::waitUntilReady(int fd, short events) {
    step();
    backend_.present(screen_);
    backend_.waitReady(fd, events);
    // Keys that came during the wait are collected here, and an armed one at the head transfers
    // before the caller goes on.
    step();
}

void Console::holdEndSignals(bool hold) {
    backend_.holdEndSignals(hold);
}

void Console::discardTypeAhead() {
    // Both queues are emptied: the keys already drained into this one and those the back end still
    // holds.
    typeAhead_.clear();
    backend_.discardTypeAhead();
}

}  // namespace zolan
