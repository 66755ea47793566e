// Bytes the built program sends to a real terminal per keystroke in the worksheet: plain
// typing in a numeric field against cursor moves, with a page redraw for scale.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pty_terminal.hpp"

namespace {

using namespace zolan::pty;

bool shows(const Terminal& t, std::string_view text) {
    return t.screenText().find(text) != std::string::npos;
}

// Ends the whole run with status 1, printing the screen as it stood, so a session that has gone
// off course yields no figures.
void need(bool ok, const Terminal& t, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "pty_bytes_bench: %s\n%s", what, t.screenText().c_str());
    std::exit(1);
}

// The text may stand anywhere on the screen. Settling afterwards lets the rest of that redraw
// arrive before the next key is sent.
void waitFor(Terminal& t, std::string_view text, Clock::duration bound = screenBound) {
    need(t.waitUntil([&] { return shows(t, text); }, bound), t, std::string(text).c_str());
    t.settle();
}

// Running totals for one kind of key. keys also serves main as the loop counter, so it must go up
// once for each key measured.
struct Cost {
    std::size_t bytes = 0, most = 0;
    int keys = 0;
    void add(std::size_t b) {
        bytes += b;
        most = std::max(most, b);
        ++keys;
    }
    double mean() const { return keys ? static_cast<double>(bytes) / keys : 0; }
};

// One key, and the bytes that come of it once the cursor has moved and output has stopped.
template <typename Press>
std::size_t measure(Terminal& t, Press press) {
    // Output still on its way from an earlier, unmeasured key such as Home would otherwise be
    // charged to this one.
    t.settle(30ms);
    std::size_t before = t.bytesReceived();
    // Taken before the key is pressed, because the wait below ends on a difference. A key that
    // leaves the cursor where it was fails the run, so main measures only keys that move it.
    auto cursor = t.cursor();
    press();
    need(t.waitUntil([&] { return t.cursor() != cursor; }), t, "the cursor did not move");
    t.settle(30ms);
    const std::size_t cost = t.bytesReceived() - before;
    // With PTY_BYTES_SHOW set, the bytes themselves go to stderr, escapes made visible. The recent
    // bytes may be fewer than the cost, and the min keeps the start of the substring from going
    // below zero.
    if (std::getenv("PTY_BYTES_SHOW")) {
        std::string shown;
        for (char c : t.recentBytes().substr(t.recentBytes().size() -
                                             std::min(cost, t.recentBytes().size())))
            shown += c == '\033' ? std::string("\\e") : std::string(1, c);
        std::fprintf(stderr, "%s\n", shown.c_str());
    }
    return cost;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that atoi reads as 0 skips the loops below, and their rows then show a mean of 0.
    const int keys = argc > 1 ? std::atoi(argv[1]) : 200;
    DriveTree tree;
    Terminal t(ZOLAN_BINARY, tree.root());
    waitFor(t, "Press any key to continue", startupBound);
    t.send("\r");
    waitFor(t, mainMenuPrompt);
    t.send("1\r");
    waitFor(t, "Which data set do you wish to edit?");
    t.send("CHILD.DAT\r");
    waitFor(t, "PAGE 1 OF 2");

    // Page 2's first field: a numeric field of 10 cells, typed over from its first cell.
    Cost page;
    page.add(measure(t, [&] { t.key(VTERM_KEY_PAGEDOWN); }));
    waitFor(t, "PAGE 2 OF 2");
    Cost typing;
    const int width = 10;
    // Nine digits starting from the first of ten cells end on the tenth, so each measured move
    // stays inside the field. For 200 keys that is 22 full rounds and a last one of 2.
    while (typing.keys < keys) {
        t.key(VTERM_KEY_HOME);  // back to the first cell of field 1
        for (int i = 0; i < width - 1 && typing.keys < keys; ++i) {
            char digit = static_cast<char>('0' + typing.keys % 10);
            typing.add(measure(t, [&] { t.send(std::string(1, digit)); }));
        }
    }
    Cost within;
    while (within.keys < keys) {
        t.key(VTERM_KEY_HOME);
        for (int i = 0; i < width - 1 && within.keys < keys; ++i)
            within.add(measure(t, [&] { t.key(VTERM_KEY_RIGHT); }));
    }
    Cost backWithin;
    while (backWithin.keys < keys) {
        t.key(VTERM_KEY_HOME);
        // Unmeasured moves to the tenth cell, which leave room for nine measured moves to the
        // left.
        for (int i = 0; i < width - 1; ++i) t.key(VTERM_KEY_RIGHT);
        for (int i = 0; i < width - 1 && backWithin.keys < keys; ++i)
            backWithin.add(measure(t, [&] { t.key(VTERM_KEY_LEFT); }));
    }
    Cost tab, backTab, up, down, right, left;
    while (tab.keys < keys) tab.add(measure(t, [&] { t.key(VTERM_KEY_TAB); }));
    while (backTab.keys < keys)
        backTab.add(measure(t, [&] { t.key(VTERM_KEY_TAB, VTERM_MOD_SHIFT); }));
    // Six down and then six up keep the cursor among the same rows. Both loops have the same
    // bound, so up ends with as many keys as down although only down is tested here.
    while (down.keys < keys) {
        for (int i = 0; i < 6 && down.keys < keys; ++i)
            down.add(measure(t, [&] { t.key(VTERM_KEY_DOWN); }));
        for (int i = 0; i < 6 && up.keys < keys; ++i)
            up.add(measure(t, [&] { t.key(VTERM_KEY_UP); }));
    }
    while (right.keys < keys) right.add(measure(t, [&] { t.key(VTERM_KEY_RIGHT); }));
    while (left.keys < keys) left.add(measure(t, [&] { t.key(VTERM_KEY_LEFT); }));
    // The second of two samples in this row, after the PgDn at the start.
    page.add(measure(t, [&] { t.key(VTERM_KEY_PAGEUP); }));

    std::printf("bytes sent to the terminal per key, worksheet, TERM=xterm-256color\n");
    std::printf("%-34s %6s %8s %6s\n", "key", "keys", "mean", "most");
    auto row = [](const char* name, const Cost& c) {
        std::printf("%-34s %6d %8.1f %6zu\n", name, c.keys, c.mean(), c.most);
    };
    row("digit typed in a numeric field", typing);
    row("Right within a field", within);
    row("Tab (next field)", tab);
    row("Shift+Tab (previous field)", backTab);
    row("Down (field below)", down);
    row("Up (field above)", up);
    row("Left within a field", backWithin);
    row("Right (next cell, or next field)", right);
    row("Left (previous cell, or field)", left);
    row("PgDn/PgUp (page redraw, for scale)", page);
    return 0;
}
