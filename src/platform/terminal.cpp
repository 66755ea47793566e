#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif

#include "platform/terminal.hpp"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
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
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zolan {

namespace {

// What each byte of code page 437 looks like, as Unicode. 0 and 255 show as blanks.
constexpr std::array<char16_t, 256> cp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x0020,
};

// The byte a typed character is stored as. Only the upper half is looked up: a typed
// character below 128 is a key of its own (Ctrl+A is 1, not the smiling face).
std::optional<unsigned char> cp437Byte(wint_t wc) {
    if (wc == 0x00A0) return 255;
    for (int b = 128; b < 255; ++b)
        if (cp437[static_cast<std::size_t>(b)] == wc) return static_cast<unsigned char>(b);
    return std::nullopt;
}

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

struct Sequence {
    const char* bytes;
    Key key;
};

// What xterm and its relatives send; bound only where the terminal description has no
// key for the sequence, so a terminal that sends something else still gets its keys.
const Sequence usualSequences[] = {
    {"\033[A", Key::scan(scan::Up)},         {"\033OA", Key::scan(scan::Up)},
    {"\033[B", Key::scan(scan::Down)},       {"\033OB", Key::scan(scan::Down)},
    {"\033[C", Key::scan(scan::Right)},      {"\033OC", Key::scan(scan::Right)},
    {"\033[D", Key::scan(scan::Left)},       {"\033OD", Key::scan(scan::Left)},
    {"\033[H", Key::scan(scan::Home)},       {"\033OH", Key::scan(scan::Home)},
    {"\033[1~", Key::scan(scan::Home)},      {"\033[7~", Key::scan(scan::Home)},
    {"\033[F", Key::scan(scan::End)},        {"\033OF", Key::scan(scan::End)},
    {"\033[4~", Key::scan(scan::End)},       {"\033[8~", Key::scan(scan::End)},
    {"\033[2~", Key::scan(scan::Ins)},       {"\033[3~", Key::scan(scan::Del)},
    {"\033[5~", Key::scan(scan::PgUp)},      {"\033[6~", Key::scan(scan::PgDn)},
    {"\033OP", Key::scan(scan::F1)},         {"\033OQ", Key::scan(scan::F2)},
    {"\033OR", Key::scan(scan::F3)},         {"\033OS", Key::scan(scan::F4)},
    {"\033[11~", Key::scan(scan::F1)},       {"\033[12~", Key::scan(scan::F2)},
    {"\033[13~", Key::scan(scan::F3)},       {"\033[14~", Key::scan(scan::F4)},
    {"\033[[A", Key::scan(scan::F1)},        {"\033[[B", Key::scan(scan::F2)},
    {"\033[[C", Key::scan(scan::F3)},        {"\033[[D", Key::scan(scan::F4)},
    {"\033[[E", Key::scan(scan::F5)},        {"\033[15~", Key::scan(scan::F5)},
    {"\033[17~", Key::scan(scan::F6)},       {"\033[18~", Key::scan(scan::F7)},
    {"\033[19~", Key::scan(scan::F8)},       {"\033[20~", Key::scan(scan::F9)},
    {"\033[21~", Key::scan(scan::F10)},      {"\033[Z", Key::scan(scan::ShiftTab)},
    {"\033[1;5F", Key::scan(scan::CtrlEnd)}, {"\033[4;5~", Key::scan(scan::CtrlEnd)},
    {"\033[8^", Key::scan(scan::CtrlEnd)},
};

// The keys curses knows by name; the keypad's corners are Home, PgUp, End and PgDn.
constexpr std::pair<int, Key> cursesKeys[] = {
    {KEY_ENTER, Key::character(ascii::Enter)},
    {KEY_BACKSPACE, Key::character(ascii::Backspace)},
    {KEY_HOME, Key::scan(scan::Home)},
    {KEY_A1, Key::scan(scan::Home)},
    {KEY_FIND, Key::scan(scan::Home)},
    {KEY_UP, Key::scan(scan::Up)},
    {KEY_PPAGE, Key::scan(scan::PgUp)},
    {KEY_A3, Key::scan(scan::PgUp)},
    {KEY_LEFT, Key::scan(scan::Left)},
    {KEY_RIGHT, Key::scan(scan::Right)},
    {KEY_END, Key::scan(scan::End)},
    {KEY_C1, Key::scan(scan::End)},
    {KEY_SELECT, Key::scan(scan::End)},
    {KEY_DOWN, Key::scan(scan::Down)},
    {KEY_NPAGE, Key::scan(scan::PgDn)},
    {KEY_C3, Key::scan(scan::PgDn)},
    {KEY_IC, Key::scan(scan::Ins)},
    {KEY_DC, Key::scan(scan::Del)},
    {KEY_BTAB, Key::scan(scan::ShiftTab)},
};

// SIGABRT too gives the terminal back, then ends with a report and status 1.
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
constexpr int escapeDelayMs = 25;
constexpr const char* tooSmallNotice =
    "Please make this window larger: ZOLAN needs at least 80 columns and 25 rows.";

// What the signal handler needs, prepared beforehand: it may call nothing that allocates
// or locks, so it only writes these bytes and puts back the saved terminal modes.
struct SignalRestore {
    volatile sig_atomic_t armed = 0;
    termios inputModes{};
    termios outputModes{};
    bool haveInput = false;
    bool haveOutput = false;
    std::array<char, 1024> bytes{};
    std::size_t length = 0;
};
SignalRestore signalRestore;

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

void restoreOnSignal(int sig) {
    if (signalRestore.armed) {
        signalRestore.armed = 0;
        writeAll(STDOUT_FILENO, signalRestore.bytes.data(), signalRestore.length);
        if (signalRestore.haveOutput) tcsetattr(STDOUT_FILENO, TCSANOW, &signalRestore.outputModes);
        if (signalRestore.haveInput) tcsetattr(STDIN_FILENO, TCSANOW, &signalRestore.inputModes);
    }
    if (sig == SIGABRT) {
        // A failed check or std::terminate: the report goes where the user can read it.
        static constexpr char report[] = "zolan: internal error (aborted)\n";
        writeAll(STDERR_FILENO, report, sizeof report - 1);
        _exit(1);
    }
    // Die of the signal itself, so whoever started us sees what happened.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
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

std::string unusableTerminal() {
    const char* term = std::getenv("TERM");
    return "cannot use the terminal type \"" + std::string(term ? term : "") + "\" (check TERM)";
}

bool isCsiParameterOrIntermediate(wint_t c) {
    return c >= 0x20 && c <= 0x3F;
}
bool isFinalByte(wint_t c) {
    return c >= 0x40 && c <= 0x7E;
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
    std::vector<std::pair<int, Key>> boundKeys;  // curses codes found or defined at run time

    ScreenBuffer model;  // what the program last presented
    bool haveModel = false;
    ScreenBuffer shown;  // what the terminal shows now, when shownValid
    bool shownValid = false;
    bool tooSmall = false;

    void start();
    void chooseGlyphs(bool utf8);
    void bindKeys();
    int unusedKeyCode() const;
    void prepareSignalRestore();
    void installSignalHandlers();

    std::pair<attr_t, short> style(unsigned char fg, unsigned char bg);
    short pairFor(short fg, short bg);
    void drawCell(int row, int col, const Cell& cell);
    void draw();
    void resized();
    void showNotice();

    std::optional<Key> readKey(int timeoutMs);
    std::optional<Key> translate(wint_t code) const;
    std::optional<Key> character(wint_t ch);
    bool discardSequence();
    void waitForInput();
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
    cbreak();  // not raw: Ctrl+C must still interrupt
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    idlok(stdscr, TRUE);  // lets scrolling text move by scrolling, not by repainting rows
    set_escdelay(escapeDelayMs);
    curs_set(1);
    if (has_colors() && start_color() == OK) {
        colour = true;
        colours16 = COLORS >= 16;
    }
    chooseGlyphs(utf8);
    bindKeys();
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

int TerminalBackend::Impl::unusedKeyCode() const {
    for (int code = KEY_MAX + 1;; ++code) {
        bool ours = false;
        for (const auto& bound : boundKeys) ours = ours || bound.first == code;
        if (ours) continue;
        char* existing = keybound(code, 0);
        if (!existing) return code;
        std::free(existing);
    }
}

void TerminalBackend::Impl::bindKeys() {
    auto bind = [this](const char* bytes, Key key) {
        int code = key_defined(bytes);
        if (code > 0) {
            if (!translate(static_cast<wint_t>(code))) boundKeys.emplace_back(code, key);
        } else if (code == 0) {
            code = unusedKeyCode();
            if (define_key(bytes, code) == OK) boundKeys.emplace_back(code, key);
        }
    };
    // Ctrl+End has no standard key name: terminfo calls it kEND5, with a code of its own.
    if (const char* ctrlEnd = capability("kEND5"); ctrlEnd && *ctrlEnd)
        bind(ctrlEnd, Key::scan(scan::CtrlEnd));
    for (const auto& sequence : usualSequences) bind(sequence.bytes, sequence.key);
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

void TerminalBackend::Impl::draw() {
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
    werase(stdscr);
    clearok(curscr, TRUE);  // the terminal may have kept anything: paint it all
    shownValid = false;
    if (haveModel)
        draw();
    else
        wrefresh(stdscr);
}

std::optional<Key> TerminalBackend::Impl::translate(wint_t code) const {
    for (const auto& bound : boundKeys)
        if (static_cast<wint_t>(bound.first) == code) return bound.second;
    if (code >= static_cast<wint_t>(KEY_F(1)) && code <= static_cast<wint_t>(KEY_F(10)))
        return functionKey(static_cast<int>(code) - KEY_F(0));
    for (const auto& [cursesKey, key] : cursesKeys)
        if (static_cast<wint_t>(cursesKey) == code) return key;
    return std::nullopt;
}

std::optional<Key> TerminalBackend::Impl::character(wint_t ch) {
    if (ch == '\r' || ch == '\n') return Key::character(ascii::Enter);
    if (ch == 8 || ch == 127) return Key::character(ascii::Backspace);
    if (ch < 128) return Key::character(static_cast<unsigned char>(ch));
    if (auto byte = cp437Byte(ch)) return Key::character(*byte);
    ::beep();  // a character the system cannot store
    return std::nullopt;
}

// Called after an Escape: whatever arrived with it is the rest of a sequence that no key
// is bound to, and goes as a whole. Returns false for an Escape on its own.
bool TerminalBackend::Impl::discardSequence() {
    wint_t c;
    wtimeout(stdscr, 0);
    int rc = wget_wch(stdscr, &c);
    if (rc == ERR) return false;
    if (rc == KEY_CODE_YES) {
        if (c != KEY_RESIZE) return true;
        resized();
        return false;
    }
    if (c == 27) {
        unget_wch(c);  // Escape twice: the second one starts afresh
        return true;
    }
    if (c != '[' && c != 'O') return true;  // Alt and a key
    bool csi = c == '[';
    wtimeout(stdscr, escapeDelayMs);
    for (;;) {
        rc = wget_wch(stdscr, &c);
        if (rc == ERR) return true;
        if (rc == KEY_CODE_YES) {
            if (c == KEY_RESIZE) resized();
            return true;
        }
        if (isFinalByte(c)) return true;
        if (!csi || !isCsiParameterOrIntermediate(c)) {
            unget_wch(c);  // not part of a sequence after all
            return true;
        }
    }
}

// Blocks until input may be there. A terminal that has gone away ends the program the way
// a hangup does, even where SIGHUP is ignored: nothing could ever be typed again.
void TerminalBackend::Impl::waitForInput() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&fd, 1, -1) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        raise(SIGHUP);
        _exit(128 + SIGHUP);
    }
}

std::optional<Key> TerminalBackend::Impl::readKey(int timeoutMs) {
    if (!active) return std::nullopt;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = static_cast<int>(std::max<long long>(left.count(), 0));
        }
        wtimeout(stdscr, wait);
        wint_t ch;
        int rc = wget_wch(stdscr, &ch);
        if (rc == ERR) {
            if (wait >= 0) {
                if (Clock::now() >= deadline) return std::nullopt;
                continue;
            }
            waitForInput();  // interrupted, or the terminal hung up
            continue;
        }
        std::optional<Key> key;
        if (rc == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) {
                resized();
                continue;
            }
            key = translate(ch);
        } else if (ch == 27) {
            if (!discardSequence()) key = Key::character(ascii::Escape);
        } else {
            key = character(ch);
        }
        // While the notice is up nothing of the program is visible to type into.
        if (key && !tooSmall) return key;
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
    if (impl_->active) flushinp();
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
