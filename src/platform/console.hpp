#pragma once
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.hpp"
#include "platform/keys.hpp"
#include "platform/screen.hpp"

namespace zolan {

// Where an armed function key leads: the number of a screen of the program. The console
// only carries it; shell/screens.hpp names the screens.
struct Target {
    int screen = 0;

    constexpr bool operator==(const Target&) const = default;
};

// One live function key of a screen: where it leads, and how the screen's legend line names
// it (the blanks that follow a label belong to it; a key the legend does not name has none).
struct KeyBinding {
    FKey key;
    Target target;
    std::string label = {};  // built at run time where the target is known only then
};

// A screen's function keys: the keys it makes live, with their targets, and its legend line
// on row 25, made of their labels in the table's order and then the tail. Every key the table
// does not name is switched off, unless the table keeps the others as they are.
struct KeyTable {
    std::vector<KeyBinding> keys;
    std::string tail = {};
    bool keepOthers = false;

    // Empty for a screen without a legend line.
    std::string legend() const;
};

// A screen on which no function key acts.
inline const KeyTable noKeys{};

// Thrown by the console when an armed function key is acted on; the screen loop catches it
// and runs the target. The error handler's transfer to the error screen is one too.
struct Transfer {
    explicit Transfer(Target to) : target(to) {}
    virtual ~Transfer() = default;
    Target target;
};

// The answer taken from a typed line: leading blanks, tabs and line feeds skipped; a quoted
// answer up to its closing quote; otherwise up to the first comma, trailing blanks dropped.
// Empty optional when the line must be typed again ("Redo from start").
std::optional<std::string> answerFromLine(std::string_view line);

// The value of an answer read as a number: text that does not begin with a number is 0.
double numberFromAnswer(std::string_view answer);

// The console operations of the system, on an 80 by 25 screen model. Every operation notes
// the keys pressed meanwhile; only the key reads, beep and step act on an armed function
// key, by throwing Transfer, so that a screen is left only where it waits for the user.
class Console {
  public:
    explicit Console(Backend& backend);

    void clear();
    void locate(int row, int col);
    void column(int col);  // column of the current row
    void color(int fg, int bg);
    void print(std::string_view text, bool lineEnd = false);
    void printAt(int row, int col, std::string_view text, bool lineEnd = false);
    void newLine() { print("", true); }
    // Writes bytes as a teletype would: line feeds, carriage returns, wrapping, scrolling.
    void teletype(std::string_view bytes);

    // Polls for a key without waiting.
    std::optional<Key> pollKey();
    // Blocks until a key arrives. An armed function key transfers at once.
    Key waitKey();
    void waitAnyKey() { (void)waitKey(); }
    // Shows the prompt at the cursor, reads one line and returns the answer taken from it.
    // An armed function key pressed meanwhile transfers once Enter ends the line.
    std::string readLine(std::string_view prompt);
    double readNumber(std::string_view prompt) { return numberFromAnswer(readLine(prompt)); }
    void beep();

    // The screen's keys: writes its legend line (when it has one) at row 25, column 1, then
    // arms and disarms the keys as the table says.
    void useKeys(const KeyTable& table);
    // The two halves of useKeys, for a screen whose keys are live before it is drawn.
    void armKeys(const KeyTable& table);
    void showLegend(const KeyTable& table);

    void arm(FKey key, Target target);
    // Switches one key off: a screen does so before it moves on, for a key the next screen
    // must not offer.
    void disarm(FKey key);
    void disarmAll();
    bool armed(FKey key) const { return trap(key).armed; }

    // Ctrl+C (the character 3) leads to this target wherever it is pressed, on line
    // screens at once; while shielded it waits in the type-ahead. Without a target it is
    // an ordinary key.
    static constexpr unsigned char interruptCode = 3;
    void setInterrupt(std::optional<Target> target) { interrupt_ = target; }
    void shieldInterrupt(bool shielded) { shielded_ = shielded; }
    // See Backend::holdEndSignals.
    void holdEndSignals(bool hold);

    // A step with no output: acts on a pending function key.
    void step();
    // Waits until the descriptor is ready for the events (a printer command takes more, say)
    // with the screen shown and the keys live: an armed function key or Ctrl+C transfers.
    void waitUntilReady(int fd, short events);
    // Shows the screen on the back end now (before a pause, say).
    void flush();
    void discardTypeAhead();

    const ScreenBuffer& screen() const { return screen_; }
    int row() const { return screen_.cursorRow; }
    int col() const {
        return screen_.cursorCol > ScreenBuffer::cols ? ScreenBuffer::cols : screen_.cursorCol;
    }

  private:
    struct Trap {
        bool armed = false;
        Target target;
    };

    Trap& trap(FKey key) { return traps_[static_cast<std::size_t>(key) - 1]; }
    const Trap& trap(FKey key) const { return traps_[static_cast<std::size_t>(key) - 1]; }
    void putChar(unsigned char ch);
    void lineFeed();
    void drain();
    void awaitKeys();  // blocks until a key comes, then takes what came with it
    // The next key typed: one typed ahead, or one waited for (showing the screen first).
    Key nextKey();
    // Hands the head of the type-ahead to the screen.
    Key take();
    // Whether a key leads elsewhere (an armed function key, or Ctrl+C), and where.
    bool acts(Key key) const;
    Target targetOf(Key key) const;
    // Acts on an acting key at the head of the type-ahead.
    void actOnPending();
    [[noreturn]] void transfer(Target target);

    Backend& backend_;
    ScreenBuffer screen_;
    unsigned char fg_ = 7, bg_ = 0;
    std::array<Trap, 10> traps_{};
    std::deque<Key> typeAhead_;          // every key not yet taken, in the order typed
    std::optional<Target> linePending_;  // an armed key pressed on a line, acting at Enter
    std::optional<Target> interrupt_;
    bool shielded_ = false;
    bool keyInHand_ = false;  // the screen has a key it has not yet acted on
};

}  // namespace zolan
