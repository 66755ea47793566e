#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif

#include "platform/terminal.hpp"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/codepage.hpp"
#include "platform/end_actions.hpp"
#include "platform/key_decoder.hpp"
#include "zolan/end_by_signal.hpp"

namespace zolan {

namespace {

// Line drawing and the few symbols the alternate character set has, for terminals that
// cannot show Unicode; everything else outside ASCII shows as '?'.
chtype asciiGlyph(unsigned char b) {
    if (b >= 32 && b < 127) return b;
    const std::pair<std::string_view, chtype> groups[] = {
        {"\xB3\xBA", ACS_VLINE},
        {"\xC4\xCD", ACS_HLINE},
        {"\xDA\xC9\xD6\xD5", ACS_ULCORNER},
        {"\xBF\xBB\xB7\xB8", ACS_URCORNER},
        {"\xC0\xC8\xD3\xD4", ACS_LLCORNER},
        {"\xD9\xBC\xBD\xBE", ACS_LRCORNER},
        {"\xC3\xCC\xC7\xC6", ACS_LTEE},
        {"\xB4\xB9\xB6\xB5", ACS_RTEE},
        {"\xC2\xCB\xD2\xD1", ACS_TTEE},
        {"\xC1\xCA\xD0\xCF", ACS_BTEE},
        {"\xC5\xCE\xD7\xD8", ACS_PLUS},
        {"\xB0\xB1\xB2", ACS_CKBOARD},
        {"\xDB\xDC\xDD\xDE\xDF\xFE", ACS_BLOCK},
        {"\x07\xF9\xFA", ACS_BULLET},
        {"\x04", ACS_DIAMOND},
        {"\xF8", ACS_DEGREE},
        {"\xF1", ACS_PLMINUS},
        {"\xF2", ACS_GEQUAL},
        {"\xF3", ACS_LEQUAL},
        {"\xE3", ACS_PI},
        {"\x9C", ACS_STERLING},
        {"\x18", ACS_UARROW},
        {"\x19", ACS_DARROW},
        {"\x1A", ACS_RARROW},
        {"\x1B", ACS_LARROW},
    };
    for (const auto& [bytes, glyph] : groups)
        if (bytes.find(static_cast<char>(b)) != std::string_view::npos) return glyph;
    return b == 0 || b == 255 ? ' ' : '?';
}

// The 16 text colours in curses' order of the eight base colours.
constexpr std::array<short, 8> cursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                               COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

// The terminfo names of the keys the system knows; the keypad's corners are Home, PgUp,
// End and PgDn. Ctrl+End has no standard name: terminfo calls it kEND5.
constexpr std::pair<const char*, Key> terminfoKeys[] = {
    {"kcuu1", Key::scan(scan::Up)},         {"kcud1", Key::scan(scan::Down)},
    {"kcub1", Key::scan(scan::Left)},       {"kcuf1", Key::scan(scan::Right)},
    {"khome", Key::scan(scan::Home)},       {"kend", Key::scan(scan::End)},
    {"kpp", Key::scan(scan::PgUp)},         {"knp", Key::scan(scan::PgDn)},
    {"kich1", Key::scan(scan::Ins)},        {"kdch1", Key::scan(scan::Del)},
    {"kcbt", Key::scan(scan::ShiftTab)},    {"kEND5", Key::scan(scan::CtrlEnd)},
    {"ka1", Key::scan(scan::Home)},         {"ka3", Key::scan(scan::PgUp)},
    {"kc1", Key::scan(scan::End)},          {"kc3", Key::scan(scan::PgDn)},
    {"kfnd", Key::scan(scan::Home)},        {"kslt", Key::scan(scan::End)},
    {"kent", Key::character(ascii::Enter)}, {"kf1", Key::scan(scan::F1)},
    {"kf2", Key::scan(scan::F2)},           {"kf3", Key::scan(scan::F3)},
    {"kf4", Key::scan(scan::F4)},           {"kf5", Key::scan(scan::F5)},
    {"kf6", Key::scan(scan::F6)},           {"kf7", Key::scan(scan::F7)},
    {"kf8", Key::scan(scan::F8)},           {"kf9", Key::scan(scan::F9)},
    {"kf10", Key::scan(scan::F10)},
};

// SIGABRT too gives the terminal back, then ends with a report and status 1.
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
constexpr const char* tooSmallNotice =
    "Please make this window larger: ZOLAN needs at least 80 columns and 25 rows.";

// What the signal handler needs, prepared beforehand: it may call nothing that allocates
// or locks, so it only writes these bytes and puts back the saved terminal modes.
struct SignalRestore {
    volatile sig_atomic_t armed = 0;
    // While set, SIGINT, SIGTERM and SIGHUP only note themselves (in held) and wake the
    // key wait, so the program can keep unsaved work before it ends.
    volatile sig_atomic_t holding = 0;
    volatile sig_atomic_t held = 0;
    termios inputModes{};
    termios outputModes{};
    bool haveInput = false;
    bool haveOutput = false;
    std::array<char, 1024> bytes{};
    std::size_t length = 0;
};
SignalRestore signalRestore;

// Written to by the signal handlers so that a wait for keys wakes up: a resized window,
// or a fatal signal held back.
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t windowResized = 0;

void writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void wake() {
    if (wakePipe[1] >= 0) {
        const int saved = errno;
        [[maybe_unused]] ssize_t n = ::write(wakePipe[1], "w", 1);
        errno = saved;
    }
}

void onWindowChange(int) {
    windowResized = 1;
    wake();
}

// Puts back the terminal's modes and its normal screen, once.
void giveBackTerminal() {
    if (!signalRestore.armed) return;
    signalRestore.armed = 0;
    writeAll(STDOUT_FILENO, signalRestore.bytes.data(), signalRestore.length);
    if (signalRestore.haveOutput) tcsetattr(STDOUT_FILENO, TCSANOW, &signalRestore.outputModes);
    if (signalRestore.haveInput) tcsetattr(STDIN_FILENO, TCSANOW, &signalRestore.inputModes);
}

void restoreOnSignal(int sig) {
    if (signalRestore.holding && signalRestore.armed && sig != SIGQUIT && sig != SIGABRT) {
        if (!signalRestore.held) signalRestore.held = sig;
        wake();
        return;
    }
    runEndActions();
    giveBackTerminal();
    if (sig == SIGABRT) {
        // A failed check or std::terminate: the report goes where the user can read it.
        static constexpr char report[] = "zolan: internal error (aborted)\n";
        writeAll(STDERR_FILENO, report, sizeof report - 1);
        _exit(1);
    }
    // Die of the signal itself, so whoever started us sees what happened.
    endBySignal(sig);
}

// Blocks the fatal signals while the handler's bytes are rewritten.
struct FatalSignalsBlocked {
    sigset_t old;
    FatalSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : handledSignals) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~FatalSignalsBlocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
    FatalSignalsBlocked(const FatalSignalsBlocked&) = delete;
    FatalSignalsBlocked& operator=(const FatalSignalsBlocked&) = delete;
};

const char* capability(const char* name) {
    char* s = tigetstr(name);
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string unusableTerminal() {
    const char* term = std::getenv("TERM");
    return "cannot use the terminal type \"" + std::string(term ? term : "") + "\" (check TERM)";
}

}  // namespace

struct TerminalBackend::Impl {
    SCREEN* screen = nullptr;
    bool active = false;
    bool colour = false;
    bool colours16 = false;
    std::array<wchar_t, 256> wide{};                // 0: the locale cannot show it, use asciiGlyph
    std::array<std::array<short, 16>, 16> pairs{};  // 0 not yet looked at, -1 none left
    short nextPair = 1;
    std::optional<KeyDecoder> decoder;
    std::function<std::string()> keepUnsavedWork;

    ScreenBuffer model;  // what the program last presented
    bool haveModel = false;
    ScreenBuffer shown;  // what the terminal shows now, when shownValid
    bool shownValid = false;
    bool tooSmall = false;
    bool utf8Locale = false;

    void start();
    void chooseGlyphs(bool utf8);
    std::vector<KeyDecoder::Binding> terminfoBindings() const;
    void disableInterruptKey();
    void prepareSignalRestore();
    void installSignalHandlers();

    std::pair<attr_t, short> style(unsigned char fg, unsigned char bg);
    short pairFor(short fg, short bg);
    void drawCell(int row, int col, const Cell& cell);
    void draw();

    // Cell updates written straight over terminfo (ncurses ends every update by setting
    // the normal colours again, some 24 bytes a key): used where the locale is UTF-8 and
    // the terminal has colours, cursor addressing and reverse video.
    struct Direct {
        const char* cup = nullptr;
        const char* setaf = nullptr;
        const char* setab = nullptr;
        const char* sgr0 = nullptr;
        const char* rev = nullptr;
        const char* clear = nullptr;
        const char* cub1 = nullptr;
        const char* bold = nullptr;
        const char* el = nullptr;  // with bce: clears in the colours set
        bool ecma = false;         // SGR 27 ends reverse video alone
        // The relative motions, each used where it is the shortest way (as curses does).
        const char* cr = nullptr;
        const char* cuf1 = nullptr;
        const char* cuu1 = nullptr;
        const char* cud1 = nullptr;
        const char* cub = nullptr;
        const char* cuf = nullptr;
        const char* cuu = nullptr;
        const char* cud = nullptr;
        const char* hpa = nullptr;
        const char* vpa = nullptr;
        const char* ri = nullptr;  // reverse index: one row up in two bytes
    };
    std::optional<Direct> direct;
    // What the terminal is in now, as far as the direct updates know.
    struct Pen {
        short fg = -1, bg = -1;
        bool bold = false, reverse = false;
    };
    std::optional<Pen> pen;
    int cursorRow = -1, cursorCol = -1;  // 0-based; -1 unknown
    void chooseDirect();
    void drawDirect();
    void penFor(std::string& out, const Cell& cell);
    void moveTo(std::string& out, int row, int col);
    // Where a line feed leaves the cursor: the same column, or the first one where the
    // terminal's output turns it into a carriage return and line feed.
    bool lineFeedReturns = true;
    bool returnUsable = false;
    // The ways of moving the cursor along its row or column, with the column each leaves.
    void verticalMoves(int row, std::vector<std::pair<std::string, int>>& moves) const;
    std::string horizontalMove(int from, int col) const;
    void resized();
    void showNotice();

    std::optional<Key> readKey(int timeoutMs);
    std::optional<Key> accept(const Decoded& d);
    // Waits up to waitMs (-1: no limit) for bytes and feeds them to the decoder; with
    // another descriptor, until that is ready for its events too.
    void waitForInput(int waitMs, bool mayEnd, int fd = -1, short events = 0);
    void waitReady(int fd, short events);
    void windowChanged();
    [[noreturn]] void endByHeldSignal();
};

void TerminalBackend::Impl::start() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("standard input and output must be a terminal");
    if (!std::setlocale(LC_ALL, "")) std::setlocale(LC_ALL, "C");
    // Numbers are read and written with a decimal point whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    signalRestore.haveInput = tcgetattr(STDIN_FILENO, &signalRestore.inputModes) == 0;
    signalRestore.haveOutput = tcgetattr(STDOUT_FILENO, &signalRestore.outputModes) == 0;

    use_extended_names(TRUE);
    screen = newterm(nullptr, stdout, stdin);
    if (!screen) throw std::runtime_error(unusableTerminal());
    set_term(screen);
    // A terminal that cannot place the cursor (TERM=dumb) cannot show a screen of cells.
    if (!capability("cup")) {
        endwin();
        delscreen(screen);
        screen = nullptr;
        throw std::runtime_error(unusableTerminal());
    }
    active = true;
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);  // the keys send what terminfo says they send
    idlok(stdscr, TRUE);   // lets scrolling text move by scrolling, not by repainting rows
    curs_set(1);
    disableInterruptKey();
    if (has_colors() && start_color() == OK) {
        colour = true;
        colours16 = COLORS >= 16;
    }
    chooseGlyphs(utf8);
    utf8Locale = utf8;
    chooseDirect();
    decoder.emplace(terminfoBindings(), utf8);
    prepareSignalRestore();
    installSignalHandlers();

    werase(stdscr);
    if (LINES < ScreenBuffer::rows || COLS < ScreenBuffer::cols) {
        tooSmall = true;
        showNotice();
    } else {
        wrefresh(stdscr);
    }
}

void TerminalBackend::Impl::chooseGlyphs(bool utf8) {
    for (std::size_t b = 0; b < wide.size(); ++b) {
        wchar_t wc = b == 255 ? L' ' : static_cast<wchar_t>(cp437[b]);
        if (utf8 || (b >= 32 && b < 127)) {
            wide[b] = wc;
            continue;
        }
        // Another character set may still have the letter (é in Latin-1, say).
        std::mbstate_t state{};
        char buf[MB_LEN_MAX];
        wide[b] = std::wcrtomb(buf, wc, &state) == static_cast<std::size_t>(-1) ? 0 : wc;
    }
}

std::vector<KeyDecoder::Binding> TerminalBackend::Impl::terminfoBindings() const {
    std::vector<KeyDecoder::Binding> bindings;
    for (const auto& [name, key] : terminfoKeys)
        if (const char* bytes = capability(name); bytes && *bytes) bindings.push_back({bytes, key});
    for (const auto& usual : KeyDecoder::usualBindings()) bindings.push_back(usual);
    return bindings;
}

// Ctrl+C is a key of the program (it must not throw unsaved work away): the terminal
// sends it as the byte 3 instead of raising SIGINT. Ctrl+\ still quits.
void TerminalBackend::Impl::disableInterruptKey() {
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
    modes.c_cc[VINTR] = _POSIX_VDISABLE;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0) def_prog_mode();
}

void TerminalBackend::Impl::prepareSignalRestore() {
    std::string bytes;
    for (const char* name : {"sgr0", "op"})
        if (const char* s = capability(name)) bytes += s;
    if (const char* cup = capability("cup"))
        if (const char* s = tiparm(cup, LINES - 1, 0)) bytes += s;
    for (const char* name : {"cnorm", "rmkx", "rmcup"})
        if (const char* s = capability(name)) bytes += s;
    FatalSignalsBlocked blocked;
    signalRestore.length = std::min(bytes.size(), signalRestore.bytes.size());
    std::memcpy(signalRestore.bytes.data(), bytes.data(), signalRestore.length);
}

void TerminalBackend::Impl::installSignalHandlers() {
    signalRestore.armed = 1;
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    struct sigaction winch {};
    winch.sa_handler = onWindowChange;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &winch, nullptr);
    for (int sig : handledSignals) {
        struct sigaction current {};
        sigaction(sig, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;  // started with it ignored (nohup)
        struct sigaction action {};
        action.sa_handler = restoreOnSignal;
        sigemptyset(&action.sa_mask);
        for (int other : handledSignals) sigaddset(&action.sa_mask, other);
        sigaction(sig, &action, nullptr);
    }
}

short TerminalBackend::Impl::pairFor(short fg, short bg) {
    short& pair = pairs[static_cast<std::size_t>(fg)][static_cast<std::size_t>(bg)];
    if (pair != 0) return pair;
    // Pair 0 is what curses returns to after every update: text in it costs no colour
    // changes at all, so the common white on black goes there when it can.
    short f0 = -1, b0 = -1;
    if (pair_content(0, &f0, &b0) == OK && f0 == fg && b0 == bg) return 0;
    if (nextPair >= COLOR_PAIRS || init_pair(nextPair, fg, bg) != OK) {
        pair = -1;
    } else {
        pair = nextPair++;
    }
    return pair;
}

std::pair<attr_t, short> TerminalBackend::Impl::style(unsigned char fg, unsigned char bg) {
    if (colour) {
        attr_t attr = A_NORMAL;
        short f = cursesColour[fg & 7], b = cursesColour[bg & 7];
        if (colours16) {
            if (fg & 8) f = static_cast<short>(f + 8);
            if (bg & 8) b = static_cast<short>(b + 8);
        } else if (fg & 8) {
            attr |= A_BOLD;
        }
        if (short pair = pairFor(f, b); pair >= 0) return {attr, pair};
    }
    // No colours: light backgrounds (the worksheet cursor) in reverse video.
    attr_t attr = A_NORMAL;
    if (bg != 0) attr |= A_REVERSE;
    if (fg & 8) attr |= A_BOLD;
    return {attr, 0};
}

void TerminalBackend::Impl::drawCell(int row, int col, const Cell& cell) {
    auto [attr, pair] = style(cell.fg, cell.bg);
    if (wchar_t wc = wide[cell.ch]) {
        const wchar_t text[2] = {wc, L'\0'};
        cchar_t cc;
        setcchar(&cc, text, attr, pair, nullptr);
        mvwadd_wchnstr(stdscr, row - 1, col - 1, &cc, 1);
    } else {
        chtype ch = asciiGlyph(cell.ch) | attr | static_cast<chtype>(COLOR_PAIR(pair));
        mvwaddchnstr(stdscr, row - 1, col - 1, &ch, 1);
    }
}

void TerminalBackend::Impl::chooseDirect() {
    if (!colour || !utf8Locale) return;
    Direct d;
    d.cup = capability("cup");
    d.setaf = capability("setaf");
    d.setab = capability("setab");
    d.sgr0 = capability("sgr0");
    d.rev = capability("rev");
    d.clear = capability("clear");
    d.cub1 = capability("cub1");
    d.bold = capability("bold");
    if (!d.cup || !d.setaf || !d.setab || !d.sgr0 || !d.rev || !d.clear) return;
    d.ecma = std::strcmp(d.rev, "\033[7m") == 0;
    if (tigetflag("bce") > 0) d.el = capability("el");
    d.cr = capability("cr");
    d.cuf1 = capability("cuf1");
    d.cuu1 = capability("cuu1");
    d.cud1 = capability("cud1");
    d.cub = capability("cub");
    d.cuf = capability("cuf");
    d.cuu = capability("cuu");
    d.cud = capability("cud");
    d.hpa = capability("hpa");
    d.vpa = capability("vpa");
    d.ri = capability("ri");
    direct = d;
}

namespace {

// A parameterised capability with its argument, or nothing.
std::string withParameter(const char* cap, int n) {
    if (!cap) return {};
    const char* s = tiparm(cap, n);
    return s ? std::string(s) : std::string();
}

// A capability written n times, or nothing where it is missing or a parameter is shorter.
std::string repeated(const char* cap, int n) {
    std::string out;
    if (!cap || n > 8) return out;
    for (int i = 0; i < n; ++i) out += cap;
    return out;
}

// The shorter of two ways, an empty way counting as none.
void keepShorter(std::string& best, std::string candidate) {
    if (!candidate.empty() && (best.empty() || candidate.size() < best.size()))
        best = std::move(candidate);
}

}  // namespace

std::string TerminalBackend::Impl::horizontalMove(int from, int col) const {
    if (from == col) return {};
    std::string best;
    const Direct& d = *direct;
    const int n = std::abs(col - from);
    if (col < from) {
        keepShorter(best, repeated(d.cub1, n));
        keepShorter(best, withParameter(d.cub, n));
    } else {
        keepShorter(best, repeated(d.cuf1, n));
        keepShorter(best, withParameter(d.cuf, n));
    }
    keepShorter(best, withParameter(d.hpa, col));
    if (d.cr && returnUsable) {
        std::string home = d.cr;
        if (col == 0) {
            keepShorter(best, home);
        } else {
            std::string right = repeated(d.cuf1, col);
            keepShorter(right, withParameter(d.cuf, col));
            if (!right.empty()) keepShorter(best, home + right);
        }
    }
    return best;
}

void TerminalBackend::Impl::verticalMoves(int row,
                                          std::vector<std::pair<std::string, int>>& moves) const {
    const Direct& d = *direct;
    const int n = std::abs(row - cursorRow);
    if (row == cursorRow) {
        moves.emplace_back(std::string(), cursorCol);
        return;
    }
    auto add = [&](std::string way, int col) {
        if (!way.empty()) moves.emplace_back(std::move(way), col);
    };
    if (row < cursorRow) {
        add(repeated(d.cuu1, n), cursorCol);
        add(withParameter(d.cuu, n), cursorCol);
        // It scrolls only at the top of the scrolling region, which is the whole screen
        // (curses puts it back after scrolling), and the cursor is below that top here.
        if (n == 1 && d.ri) add(d.ri, cursorCol);
    } else {
        // A line feed never scrolls here: the cursor only goes down to a row of the screen.
        const bool lineFeed = d.cud1 && std::strcmp(d.cud1, "\n") == 0;
        add(repeated(d.cud1, n), lineFeed && lineFeedReturns ? 0 : cursorCol);
        add(withParameter(d.cud, n), cursorCol);
    }
    add(withParameter(d.vpa, row), cursorCol);
}

void TerminalBackend::Impl::moveTo(std::string& out, int row, int col) {
    if (cursorRow == row && cursorCol == col) return;
    std::string best;
    if (const char* s = tiparm(direct->cup, row, col)) best = s;
    if (cursorRow >= 0 && cursorCol >= 0) {
        std::vector<std::pair<std::string, int>> vertical;
        verticalMoves(row, vertical);
        for (const auto& [way, landed] : vertical) {
            const std::string along = horizontalMove(landed, col);
            if (landed != col && along.empty()) continue;
            keepShorter(best, way + along);
        }
    }
    out += best;
    cursorRow = row;
    cursorCol = col;
}

// Sets the colours of a cell. A cell in the exact swap of the colours set (the worksheet's
// cursor cell, black on light grey among light grey on black) is reverse video.
void TerminalBackend::Impl::penFor(std::string& out, const Cell& cell) {
    short f = cursesColour[cell.fg & 7], b = cursesColour[cell.bg & 7];
    bool bold = false;
    if (colours16) {
        if (cell.fg & 8) f = static_cast<short>(f + 8);
        if (cell.bg & 8) b = static_cast<short>(b + 8);
    } else {
        bold = (cell.fg & 8) != 0;
    }
    if (pen && pen->bold == bold) {
        const short shownFg = pen->reverse ? pen->bg : pen->fg;
        const short shownBg = pen->reverse ? pen->fg : pen->bg;
        if (shownFg == f && shownBg == b) return;
        if (shownFg == b && shownBg == f && (!pen->reverse || direct->ecma)) {
            out += pen->reverse ? "\033[27m" : direct->rev;
            pen->reverse = !pen->reverse;
            return;
        }
    }
    if (!pen || pen->reverse || pen->bold != bold) {
        out += direct->sgr0;
        if (bold && direct->bold) out += direct->bold;
        pen = Pen{-1, -1, bold, false};
    }
    if (pen->fg != f)
        if (const char* s = tiparm(direct->setaf, f)) out += s;
    if (pen->bg != b)
        if (const char* s = tiparm(direct->setab, b)) out += s;
    pen->fg = f;
    pen->bg = b;
}

void TerminalBackend::Impl::drawDirect() {
    std::string out;
    if (!shownValid) {
        out += direct->sgr0;
        out += direct->clear;
        pen = Pen{-1, -1, false, false};
        cursorRow = cursorCol = 0;
    }
    // What the terminal driver makes of a line feed and a carriage return decides whether
    // they move the cursor as their names say.
    termios modes{};
    const bool known = tcgetattr(STDOUT_FILENO, &modes) == 0;
    const bool post = known && (modes.c_oflag & OPOST);
    lineFeedReturns = !known || (post && (modes.c_oflag & (ONLCR | ONLRET)));
    returnUsable = known && !(post && (modes.c_oflag & OCRNL));
    // The cell under the cursor first, where it changed (the cursor cell of the worksheet,
    // left for the next): it costs no motion now, and may cost one later.
    int firstRow = 0, firstCol = 0;
    if (shownValid && cursorRow >= 0 && cursorRow < ScreenBuffer::rows && cursorCol >= 0 &&
        cursorCol < ScreenBuffer::cols - 1) {
        const Cell& cell = model.at(cursorRow + 1, cursorCol + 1);
        if (shown.at(cursorRow + 1, cursorCol + 1) != cell) {
            firstRow = cursorRow + 1;
            firstCol = cursorCol + 1;
            penFor(out, cell);
            appendUtf8(out, static_cast<char32_t>(wide[cell.ch] ? wide[cell.ch] : L'?'));
            ++cursorCol;
        }
    }
    for (int r = 1; r <= ScreenBuffer::rows; ++r)
        for (int c = 1; c <= ScreenBuffer::cols; ++c) {
            const Cell& cell = model.at(r, c);
            if (shownValid && shown.at(r, c) == cell) continue;
            if (r == firstRow && c == firstCol) continue;
            // A short gap of plain letters in the colours set is cheaper written again than
            // jumped over.
            if (cursorRow == r - 1 && cursorCol >= 0 && cursorCol < c - 1 &&
                c - 1 - cursorCol <= 4) {
                std::string gap;
                bool plain = true;
                for (int k = cursorCol + 1; k < c && plain; ++k) {
                    Cell g = model.at(r, k);
                    const std::optional<Pen> before = pen;
                    std::string none;
                    penFor(none, g);
                    plain = before && none.empty() && g.ch >= 32 && g.ch < 127;
                    pen = before;
                    gap += static_cast<char>(g.ch);
                }
                if (plain) {
                    out += gap;
                    cursorCol = c - 1;
                }
            }
            moveTo(out, r - 1, c - 1);
            penFor(out, cell);
            // A row blank to its end (a page being replaced) is cleared in one go.
            if (direct->el && cell.ch == ' ' && c < ScreenBuffer::cols) {
                int k = c;
                while (k <= ScreenBuffer::cols && model.at(r, k) == cell) ++k;
                if (k > ScreenBuffer::cols && ScreenBuffer::cols == COLS) {
                    out += direct->el;
                    break;
                }
            }
            const wchar_t wc = wide[cell.ch] ? wide[cell.ch] : L'?';
            appendUtf8(out, static_cast<char32_t>(wc));
            // The last column leaves the cursor where the terminal likes.
            if (++cursorCol >= COLS) cursorRow = cursorCol = -1;
        }
    // Back to the normal colours, so that nothing else finds the terminal in reverse.
    if (pen && pen->reverse) {
        if (direct->ecma) {
            out += "\033[27m";
            pen->reverse = false;
        } else {
            pen.reset();
            out += direct->sgr0;
        }
    }
    moveTo(out, model.cursorRow - 1, std::min(model.cursorCol, ScreenBuffer::cols) - 1);
    shown = model;
    shownValid = true;
    writeAll(STDOUT_FILENO, out.data(), out.size());
}

void TerminalBackend::Impl::draw() {
    if (direct) {
        drawDirect();
        return;
    }
    for (int r = 1; r <= ScreenBuffer::rows; ++r)
        for (int c = 1; c <= ScreenBuffer::cols; ++c)
            if (!shownValid || shown.at(r, c) != model.at(r, c)) drawCell(r, c, model.at(r, c));
    shown = model;
    shownValid = true;
    int col = std::min(model.cursorCol, ScreenBuffer::cols);
    wmove(stdscr, model.cursorRow - 1, col - 1);
    wrefresh(stdscr);
}

void TerminalBackend::Impl::showNotice() {
    werase(stdscr);
    // Whatever the direct updates wrote is unknown to curses: it paints everything. Where
    // they left the cursor is unknown to it too: it starts from the top left, so the
    // cursor is put there first.
    clearok(curscr, TRUE);
    pen.reset();
    cursorRow = cursorCol = -1;
    if (direct) {
        std::string home;
        moveTo(home, 0, 0);
        writeAll(STDOUT_FILENO, home.data(), home.size());
        cursorRow = cursorCol = -1;
    }
    wattrset(stdscr, A_NORMAL);
    // Word-wrapped to whatever width there is.
    std::string_view text = tooSmallNotice;
    int row = 0;
    const auto width = static_cast<std::size_t>(std::max(COLS, 1));
    while (!text.empty() && row < LINES) {
        std::size_t take = text.size();
        if (take > width) {
            take = text.rfind(' ', width);
            if (take == std::string_view::npos || take == 0) take = width;
        }
        mvwaddnstr(stdscr, row++, 0, text.data(), static_cast<int>(take));
        text.remove_prefix(take);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    wrefresh(stdscr);
    shownValid = false;
}

void TerminalBackend::Impl::resized() {
    prepareSignalRestore();
    if (LINES < ScreenBuffer::rows || COLS < ScreenBuffer::cols) {
        tooSmall = true;
        showNotice();
        return;
    }
    tooSmall = false;
    shownValid = false;
    if (direct) {
        if (haveModel) drawDirect();
        return;
    }
    werase(stdscr);
    clearok(curscr, TRUE);  // the terminal may have kept anything: paint it all
    if (haveModel)
        draw();
    else
        wrefresh(stdscr);
}

std::optional<Key> TerminalBackend::Impl::accept(const Decoded& d) {
    switch (d.kind) {
        case Decoded::Kind::Key:
            return d.key;
        case Decoded::Kind::LocaleByte: {
            // A single-byte character set other than UTF-8: its letter, if code page 437
            // has it.
            wint_t wc = btowc(d.byte);
            if (wc != WEOF)
                if (auto byte = cp437Byte(static_cast<char32_t>(wc)); byte && *byte >= 128)
                    return Key::character(*byte);
            break;
        }
        case Decoded::Kind::Unstorable:
            break;
    }
    ::beep();  // a character the system cannot store
    return std::nullopt;
}

void TerminalBackend::Impl::windowChanged() {
    windowResized = 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    resized();
}

// The program is ending by SIGINT, SIGTERM or SIGHUP: unsaved work is kept first, then the
// terminal is given back and the signal ends the program as it would have at once.
void TerminalBackend::Impl::endByHeldSignal() {
    const int sig = signalRestore.held;
    // Held off from here on: closing a window sends a hangup from its shell and another from
    // the kernel, and the second must not cut the copy short.
    sigset_t set;
    sigemptyset(&set);
    for (int other : handledSignals)
        if (other != SIGABRT) sigaddset(&set, other);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    const std::string report = keepUnsavedWork ? keepUnsavedWork() : std::string();
    giveBackTerminal();
    writeAll(STDERR_FILENO, report.data(), report.size());
    restoreOnSignal(sig);
    _exit(128 + sig);
}

// A held signal ends the program only where it waits for a key (mayEnd): there the
// screen is whole, not half-way through changing the worksheet or saving it.
void TerminalBackend::Impl::waitForInput(int waitMs, bool mayEnd, int fd, short events) {
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}, {fd, events, 0}};
    const int n = ::poll(fds, 3, waitMs);
    if (n <= 0) return;  // the time is up, or a signal came: the caller looks again
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(wakePipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (fds[0].revents & POLLIN) {
        char bytes[4096];
        ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got > 0) {
            decoder->feed(std::string_view(bytes, static_cast<std::size_t>(got)), nowMs());
            return;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    } else if (!(fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        return;
    }
    // The terminal has gone away: the program ends the way a hangup ends it, even where
    // SIGHUP is ignored, since nothing could ever be typed again.
    if (signalRestore.holding && !signalRestore.held) signalRestore.held = SIGHUP;
    if (signalRestore.held) {
        if (!mayEnd) return;
        endByHeldSignal();
    }
    raise(SIGHUP);
    _exit(128 + SIGHUP);
}

void TerminalBackend::Impl::waitReady(int fd, short events) {
    if (signalRestore.held) endByHeldSignal();
    if (windowResized) windowChanged();
    // The console has taken every key by now; the start of an escape sequence may wait
    // for its rest, as long as the decoder gives it.
    waitForInput(decoder->waitMs(nowMs()), true, fd, events);
}

std::optional<Key> TerminalBackend::Impl::readKey(int timeoutMs) {
    if (!active) return std::nullopt;
    const std::int64_t deadline = nowMs() + std::max(timeoutMs, 0);
    for (;;) {
        if (signalRestore.held && timeoutMs < 0) endByHeldSignal();
        if (windowResized) windowChanged();
        const std::int64_t now = nowMs();
        if (auto decoded = decoder->next(now)) {
            // While the notice is up nothing of the program is visible to type into.
            if (auto key = accept(*decoded); key && !tooSmall) return key;
            continue;
        }
        int wait = decoder->waitMs(now);
        if (timeoutMs >= 0) {
            const auto left = static_cast<int>(std::max<std::int64_t>(deadline - now, 0));
            if (left == 0 && wait != 0) {
                // No time to wait: take what the terminal has sent by now.
                pollfd fd{STDIN_FILENO, POLLIN, 0};
                if (::poll(&fd, 1, 0) > 0) {
                    waitForInput(0, false);
                    if (signalRestore.held) return std::nullopt;  // a closed terminal
                    continue;
                }
                return std::nullopt;
            }
            wait = wait < 0 ? left : std::min(wait, left);
        }
        waitForInput(wait, timeoutMs < 0);
    }
}

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>()) {
    impl_->start();
}

TerminalBackend::~TerminalBackend() {
    restore();
    if (impl_->screen) delscreen(impl_->screen);
}

void TerminalBackend::restore() {
    if (!impl_->active) return;
    impl_->active = false;
    signalRestore.armed = 0;  // the handlers now only pass the signal on
    if (impl_->direct && impl_->pen)
        writeAll(STDOUT_FILENO, impl_->direct->sgr0, std::strlen(impl_->direct->sgr0));
    endwin();
}

void TerminalBackend::present(const ScreenBuffer& screen) {
    impl_->model = screen;
    impl_->haveModel = true;
    if (impl_->active && !impl_->tooSmall) impl_->draw();
}

std::optional<Key> TerminalBackend::readKey(int timeoutMs) {
    return impl_->readKey(timeoutMs);
}

void TerminalBackend::discardTypeAhead() {
    if (!impl_->active) return;
    tcflush(STDIN_FILENO, TCIFLUSH);
    impl_->decoder->clear();
}

void TerminalBackend::holdEndSignals(bool hold) {
    signalRestore.holding = hold ? 1 : 0;
    if (!hold && signalRestore.held && impl_->active) impl_->endByHeldSignal();
}

void TerminalBackend::waitReady(int fd, short events) {
    if (impl_->active) {
        impl_->waitReady(fd, events);
        return;
    }
    pollfd ready{fd, events, 0};
    ::poll(&ready, 1, -1);
}

void TerminalBackend::onEndSignal(std::function<std::string()> keepUnsavedWork) {
    impl_->keepUnsavedWork = std::move(keepUnsavedWork);
}

void TerminalBackend::beep() {
    if (impl_->active) ::beep();
}

int runOnTerminal(const std::function<int(TerminalBackend&)>& body) {
    std::optional<TerminalBackend> terminal;
    try {
        terminal.emplace();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zolan: %s\n", e.what());
        return 1;
    }
    std::string report;
    try {
        int status = body(*terminal);
        terminal->restore();
        return status;
    } catch (const std::exception& e) {
        report = std::string("zolan: internal error: ") + e.what() + "\n";
    } catch (...) {
        report = "zolan: internal error\n";
    }
    terminal->restore();
    std::fputs(report.c_str(), stderr);
    return 1;
}

}  // namespace zolan
