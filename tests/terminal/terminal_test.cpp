// The built program in a pseudo-terminal, read back through a terminal emulator (libvterm):
// what a user at a real terminal would see and what the terminal is left in afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pty_terminal.hpp"

namespace {

using namespace zolan::pty;

bool indexed(const VTermColor& c, int idx) {
    return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx == idx;
}
// Bright white: colour 15, or colour 7 in bold on a terminal with eight colours.
bool brightWhite(const VTermScreenCell& c) {
    return indexed(c.fg, 15) || (indexed(c.fg, 7) && c.attrs.bold);
}

// Processor time the process has used, in milliseconds.
long cpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

void reachMainMenu(Terminal& t, std::string_view keyOnNotice = "\r") {
    ASSERT_TRUE(t.waitText(24, 28, "Press any key to continue", startupBound)) << t.screenText();
    t.send(keyOnNotice);
    ASSERT_TRUE(t.waitText(6, 37, "MAIN MENU")) << t.screenText();
    ASSERT_TRUE(t.waitUntil([&] { return t.cursor() == std::pair(18, 60); })) << t.screenText();
}

TEST(ZolanInTerminal, StartsAtTheMainMenuAndStaysCheapAndIdle) {
    DriveTree tree;
    Terminal t(ZOLAN_BINARY, tree.root());
    ASSERT_TRUE(t.waitText(5, 25, "W E L C O M E   T O   Z O L A N", startupBound))
        << t.screenText();
    EXPECT_TRUE(brightWhite(t.cell(5, 25)));
    EXPECT_TRUE(indexed(t.cell(3, 6).fg, 7) && !t.cell(3, 6).attrs.bold);
    EXPECT_TRUE(indexed(t.cell(3, 6).bg, 0));
    ASSERT_NO_FATAL_FAILURE(reachMainMenu(t));
    EXPECT_EQ(t.row(18), std::string(21, ' ') + mainMenuPrompt);
    EXPECT_EQ(t.text(25, 9, 20), "Drive specifications");
    EXPECT_TRUE(t.wasOnAltScreen());
    EXPECT_TRUE(cursorModes(t.modes()));
    EXPECT_TRUE(t.modes().c_lflag & ISIG) << "Ctrl+\\ must still quit";
    EXPECT_EQ(t.modes().c_cc[VINTR], _POSIX_VDISABLE) << "Ctrl+C is a key of the program";

    // Waiting for a key costs no processor time.
    t.settle();
    long before = cpuMs(t.pid());
    t.settle(600ms);
    EXPECT_LT(cpuMs(t.pid()) - before, 60);

    // A typed character is sent as itself, not as a new screen.
    std::size_t sent = t.bytesReceived();
    t.send("7");
    ASSERT_TRUE(t.waitText(18, 60, "7"));
    ASSERT_TRUE(t.waitUntil([&] { return t.cursor() == std::pair(18, 61); }));
    t.settle();
    std::size_t cost = t.bytesReceived() - sent;
    RecordProperty("bytes_per_keystroke", static_cast<int>(cost));
    EXPECT_LE(cost, 20u);
    t.key(VTERM_KEY_BACKSPACE);
    EXPECT_TRUE(t.waitUntil([&] {
        return t.row(18) == std::string(21, ' ') + mainMenuPrompt &&
               t.cursor() == std::pair(18, 60);
    })) << t.row(18);
}

// Moving the field cursor along a row redraws two cells and moves the terminal's cursor by
// the shortest way there is (backspaces, a relative move, an absolute one): no Left or Right
// costs more than 16 bytes, and the cursor cell is where the cursor is.
class CursorMoves : public ::testing::TestWithParam<const char*> {};

TEST_P(CursorMoves, CostTheLeastBytesAndLandRight) {
    DriveTree tree;
    Terminal t(ZOLAN_BINARY, tree.root(), Setting{GetParam()});
    ASSERT_NO_FATAL_FAILURE(reachMainMenu(t));
    t.send("1\r");
    ASSERT_TRUE(t.waitUntil([&] {
        return t.screenText().find("Which data set do you wish to edit?") != std::string::npos;
    })) << t.screenText();
    t.send("CHILD.DAT\r");
    ASSERT_TRUE(t.waitText(1, 21, "ZOLAN WORKSHEET   -   PAGE 1 OF 2")) << t.screenText();
    t.key(VTERM_KEY_PAGEDOWN);
    ASSERT_TRUE(t.waitText(1, 21, "ZOLAN WORKSHEET   -   PAGE 2 OF 2")) << t.screenText();
    ASSERT_TRUE(t.waitUntil([&] { return t.cursor() == std::pair(8, 10); })) << t.screenText();
    // A key that moves the field cursor rewrites two cells, with reverse video switched on
    // and off (9 bytes and 2 characters), and steps back onto the new cell (1). Left and
    // Right along a field move at most a few columns: 16 in all. Moving to the next field
    // crosses 11 to 13 columns (a move of 5 bytes at the least): 17. To another row it
    // takes a line feed or a whole address as well: 18 down, 19 up.
    struct Move {
        VTermKey key;
        VTermModifier mod;
        int row, col;  // where the cursor lands
        std::size_t most;
    };
    std::vector<Move> moves;
    for (int col = 11; col <= 19; ++col) moves.push_back({VTERM_KEY_RIGHT, {}, 8, col, 16});
    moves.push_back({VTERM_KEY_RIGHT, {}, 8, 22, 16});  // into the next field
    moves.push_back({VTERM_KEY_LEFT, {}, 8, 19, 16});   // back into the field before
    for (int col = 18; col >= 10; --col) moves.push_back({VTERM_KEY_LEFT, {}, 8, col, 16});
    for (int col = 22; col <= 70; col += 12) moves.push_back({VTERM_KEY_TAB, {}, 8, col, 17});
    const Move rows[] = {
        {VTERM_KEY_TAB, {}, 9, 10, 18},               // the next row's first field
        {VTERM_KEY_TAB, VTERM_MOD_SHIFT, 8, 70, 19},  // back to the row above's last
        {VTERM_KEY_TAB, VTERM_MOD_SHIFT, 8, 58, 17},
        {VTERM_KEY_DOWN, {}, 8, 70, 17},
        {VTERM_KEY_DOWN, {}, 9, 10, 18},
        {VTERM_KEY_UP, {}, 8, 70, 19},
        {VTERM_KEY_UP, {}, 8, 58, 17},
    };
    moves.insert(moves.end(), std::begin(rows), std::end(rows));
    std::pair<int, int> before = t.cursor();
    for (const Move& m : moves) {
        t.settle(30ms);
        const std::size_t sent = t.bytesReceived();
        t.key(m.key, m.mod);
        ASSERT_TRUE(t.waitUntil([&] { return t.cursor() == std::pair(m.row, m.col); }))
            << m.row << "," << m.col << "\n"
            << t.screenText();
        t.settle(30ms);
        const std::size_t cost = t.bytesReceived() - sent;
        EXPECT_LE(cost, m.most) << "to " << m.row << "," << m.col;
        EXPECT_TRUE(t.cell(m.row, m.col).attrs.reverse) << m.row << "," << m.col;
        EXPECT_FALSE(t.cell(before.first, before.second).attrs.reverse)
            << before.first << "," << before.second;
        before = {m.row, m.col};
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursorMoves,
                         ::testing::Values("xterm-256color", "screen", "tmux-256color"),
                         [](const auto& param) {
                             std::string name = param.param;
                             std::erase(name, '-');
                             return name;
                         });

// Any one key leaves the notice screen, and only that key: nothing of a function key's
// sequence is left over to appear at the menu's prompt.
struct NoticeKey {
    const char* name;
    const char* term;
    const char* bytes;
};

void PrintTo(const NoticeKey& k, std::ostream* os) {
    *os << k.name;
}

class AnyKeyOnNotice : public ::testing::TestWithParam<NoticeKey> {};

TEST_P(AnyKeyOnNotice, LeavesItAsOneKey) {
    DriveTree tree;
    Terminal t(ZOLAN_BINARY, tree.root(), {GetParam().term});
    ASSERT_TRUE(t.waitText(5, 25, "W E L C O M E   T O   Z O L A N", startupBound));
    EXPECT_TRUE(brightWhite(t.cell(5, 25)));
    ASSERT_NO_FATAL_FAILURE(reachMainMenu(t, GetParam().bytes));
    t.settle();
    EXPECT_EQ(t.row(18), std::string(21, ' ') + mainMenuPrompt);
    EXPECT_EQ(t.cursor(), std::pair(18, 60));
    EXPECT_EQ(t.bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, AnyKeyOnNotice,
                         ::testing::Values(NoticeKey{"F5", "xterm-256color", "\033[15~"},
                                           NoticeKey{"HomeOnScreen", "screen", "\033[1~"},
                                           NoticeKey{"CtrlEndOnTmux", "tmux-256color",
                                                     "\033[1;5F"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ZolanInTerminal, ExitLeavesTheTerminalAsItWas) {
    DriveTree tree;
    Terminal t(ZOLAN_BINARY, tree.root());
    ASSERT_NO_FATAL_FAILURE(reachMainMenu(t));
    EXPECT_TRUE(t.altScreen());
    t.send("x\r");
    ASSERT_TRUE(t.waitText(12, 24, "Thank you for using ZOLAN")) << t.screenText();
    auto status = t.waitExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_FALSE(t.altScreen());
    EXPECT_TRUE(lineModes(t.modes()));
}

TEST(ZolanInTerminal, TerminateSignalLeavesTheTerminalAsItWas) {
    DriveTree tree;
    Terminal t(ZOLAN_BINARY, tree.root());
    ASSERT_NO_FATAL_FAILURE(reachMainMenu(t));
    ASSERT_TRUE(cursorModes(t.modes()));
    kill(t.pid(), SIGTERM);
    auto status = t.waitExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    EXPECT_FALSE(t.altScreen());
    EXPECT_TRUE(lineModes(t.modes()));
}

TEST(ZolanWithoutTerminal, RefusesWithAMessage) {
    DriveTree tree;
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err[1], 2);
        setenv("ZOLAN_ROOT", tree.root().c_str(), 1);
        execl(ZOLAN_BINARY, ZOLAN_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    std::string message;
    char buf[512];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) message.append(buf, n);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(message.find("terminal"), std::string::npos) << message;
    EXPECT_EQ(message.find('\033'), std::string::npos) << "no terminal control on a non-terminal";
}

// Key decoding, seen through a small program that shows each key's code on row 2.
struct KeyCase {
    const char* name;
    const char* term;
    std::string bytes;  // as the terminal sends them; empty: the emulator's own key below
    VTermKey key;
    VTermModifier mod;
    const char* codes;  // "" when the key must come to nothing
    bool beeps;
};

VTermKey fkey(int n) {
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION(n));
}

KeyCase typed(const char* name, VTermKey key, const char* codes,
              VTermModifier mod = VTERM_MOD_NONE) {
    return {name, "xterm-256color", "", key, mod, codes, false};
}
KeyCase sent(const char* name, const char* term, std::string bytes, const char* codes,
             bool beeps = false) {
    return {name, term, std::move(bytes), VTERM_KEY_NONE, VTERM_MOD_NONE, codes, beeps};
}

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyDecoding : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoding, ArrivesAsItsCode) {
    const KeyCase& c = GetParam();
    Terminal t(KEYECHO_BINARY, {}, {c.term});
    ASSERT_TRUE(t.waitText(1, 1, "KEYS")) << t.screenText();
    t.settle(50ms);
    if (c.bytes.empty())
        t.key(c.key, c.mod);
    else
        t.send(c.bytes);
    std::string codes = c.codes;
    if (!codes.empty()) {
        ASSERT_TRUE(t.waitRow(2, codes)) << t.row(2);
    }
    // A key after it shows that nothing else came of it, and that it was taken whole.
    t.send("z");
    EXPECT_TRUE(t.waitRow(2, codes.empty() ? "C122" : codes + " C122")) << t.row(2);
    EXPECT_EQ(t.bells(), c.beeps ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoding,
    ::testing::Values(
        typed("Up", VTERM_KEY_UP, "E72"), typed("Down", VTERM_KEY_DOWN, "E80"),
        typed("Left", VTERM_KEY_LEFT, "E75"), typed("Right", VTERM_KEY_RIGHT, "E77"),
        typed("Home", VTERM_KEY_HOME, "E71"), typed("End", VTERM_KEY_END, "E79"),
        typed("PgUp", VTERM_KEY_PAGEUP, "E73"), typed("PgDn", VTERM_KEY_PAGEDOWN, "E81"),
        typed("Ins", VTERM_KEY_INS, "E82"), typed("Del", VTERM_KEY_DEL, "E83"),
        typed("F1", fkey(1), "E59"), typed("F5", fkey(5), "E63"), typed("F10", fkey(10), "E68"),
        typed("ShiftTab", VTERM_KEY_TAB, "E15", VTERM_MOD_SHIFT),
        typed("CtrlEnd", VTERM_KEY_END, "E117", VTERM_MOD_CTRL),
        typed("Enter", VTERM_KEY_ENTER, "C13"), typed("Tab", VTERM_KEY_TAB, "C9"),
        typed("Backspace", VTERM_KEY_BACKSPACE, "C8"), typed("LoneEscape", VTERM_KEY_ESCAPE, "C27"),
        sent("LineFeedIsEnter", "xterm-256color", "\n", "C13"),
        sent("ControlH", "xterm-256color", "\b", "C8"),
        sent("Delete127", "xterm-256color", "\177", "C8"),
        sent("UnboundCsi", "xterm-256color", "\033[99~", ""),
        sent("UnboundCsiWithParameters", "xterm-256color", "\033[5;99;1x", ""),
        sent("UnboundSs3", "xterm-256color", "\033Oz", ""),
        sent("AltUpHasNoCode", "xterm-256color", "\033[1;3A", ""),
        sent("AltLetter", "xterm-256color", "\033x", ""),
        sent("ShiftF5", "xterm-256color", "\033[15;2~", ""),
        sent("F11HasNoCode", "xterm-256color", "\033[23~", ""),
        sent("NormalModeArrow", "xterm-256color", "\033[A", "E72"),
        sent("VtFunctionKey", "xterm-256color", "\033[11~", "E59"),
        sent("Latin", "xterm-256color", "\xc3\xa9", "C130"),
        sent("BoxDrawing", "xterm-256color", "\xe2\x95\x94", "C201"),
        sent("NotInCodePage", "xterm-256color", "\xe2\x82\xac", "", true),
        sent("ScreenHome", "screen", "\033[1~", "E71"),
        sent("ScreenEnd", "screen", "\033[4~", "E79"), sent("ScreenUp", "screen", "\033OA", "E72"),
        sent("ScreenF1", "screen", "\033OP", "E59"),
        sent("ScreenCtrlEnd", "screen", "\033[1;5F", "E117"),
        sent("ScreenStyleCtrlEnd", "screen", "\033[4;5~", "E117"),
        sent("TmuxCtrlEnd", "tmux-256color", "\033[1;5F", "E117"),
        sent("TmuxShiftTab", "tmux-256color", "\033[Z", "E15"),
        sent("TmuxF10", "tmux-256color", "\033[21~", "E68"),
        sent("LinuxF1", "linux", "\033[[A", "E59"), sent("LinuxF5", "linux", "\033[[E", "E63"),
        sent("LinuxUp", "linux", "\033[A", "E72"), sent("LinuxDel", "linux", "\033[3~", "E83"),
        sent("LinuxBackspace", "linux", "\177", "C8"),
        sent("CtrlC", "xterm-256color", "\003", "C3"),
        sent("MouseReport", "xterm-256color", "\033[<0;5;5M", ""),
        sent("OscReply", "xterm-256color", "\033]11;rgb:0000/0000/0000\007", ""),
        sent("DcsReply", "xterm-256color", "\033P1$r0m\033\\", ""),
        sent("PrivateCsiReply", "xterm-256color", "\033[?62;c", "")),
    [](const auto& param) { return std::string(param.param.name); });

TEST(KeyEcho, EscapeThenTypedBracketsAreSeparateKeys) {
    Terminal t(KEYECHO_BINARY, {});
    ASSERT_TRUE(t.waitText(1, 1, "KEYS"));
    t.send("\033");
    ASSERT_TRUE(t.waitRow(2, "C27"));
    t.send("[");
    ASSERT_TRUE(t.waitRow(2, "C27 C91"));
    t.send("A");
    EXPECT_TRUE(t.waitRow(2, "C27 C91 C65")) << t.row(2);
}

// Bytes as the program shows them: code page 437 through Unicode, or through the
// alternate character set and '?' where the locale has no Unicode.
struct Glyph {
    int byte;
    uint32_t shown;
};

void expectGlyphs(const Terminal& t, std::initializer_list<Glyph> glyphs) {
    for (const Glyph& g : glyphs)
        EXPECT_EQ(t.charAt(10 + g.byte / 32, 1 + g.byte % 32), g.shown) << "byte " << g.byte;
}

TEST(KeyEcho, ShowsCodePage437InUnicode) {
    Terminal t(KEYECHO_BINARY, {});
    ASSERT_TRUE(t.waitText(20, 1, "CURSOR"));
    expectGlyphs(t, {{0x00, ' '},
                     {0x01, 0x263A},
                     {0x41, 'A'},
                     {0x7F, 0x2302},
                     {0x82, 0x00E9},
                     {0x9C, 0x00A3},
                     {0xB3, 0x2502},
                     {0xC9, 0x2554},
                     {0xDB, 0x2588},
                     {0xE1, 0x00DF},
                     {0xFE, 0x25A0},
                     {0xFF, ' '}});
    EXPECT_TRUE(brightWhite(t.cell(1, 1)));
    EXPECT_EQ(shownColours(t.cell(20, 1)), std::pair(0, 7));
    EXPECT_EQ(shownColours(t.cell(20, 7)), std::pair(7, 0));
}

TEST(KeyEcho, ShowsCodePage437InAsciiWithoutUnicode) {
    Terminal t(KEYECHO_BINARY, {}, {"xterm-256color", "C"});
    ASSERT_TRUE(t.waitText(20, 1, "CURSOR"));
    expectGlyphs(t, {{0x41, 'A'}, {0xB3, 0x2502}, {0xC9, 0x250C}, {0x82, '?'}, {0x01, '?'}});
}

TEST(KeyEcho, MonochromeTerminalShowsTheCursorCellInReverse) {
    Terminal t(KEYECHO_BINARY, {}, {"vt100"});
    ASSERT_TRUE(t.waitText(20, 1, "CURSOR"));
    EXPECT_TRUE(t.cell(20, 1).attrs.reverse);
    EXPECT_FALSE(t.cell(2, 1).attrs.reverse);
    EXPECT_TRUE(t.cell(1, 1).attrs.bold);
}

TEST(KeyEcho, TooSmallWindowShowsANoticeUntilItIsLargeEnough) {
    Terminal t(KEYECHO_BINARY, {});
    ASSERT_TRUE(t.waitText(1, 1, "KEYS"));
    t.send("a");
    ASSERT_TRUE(t.waitRow(2, "C97"));
    t.resize(20, 60);
    ASSERT_TRUE(t.waitUntil([&] {
        std::string s = t.screenText();
        return s.find("window larger") != std::string::npos &&
               s.find("25 rows") != std::string::npos;
    })) << t.screenText();
    t.resize(25, 80);
    ASSERT_TRUE(t.waitUntil([&] {
        return t.row(1) == "KEYS" && t.row(2) == "C97" && t.row(20) == "CURSOR" &&
               t.charAt(12, 2) == 'A' && t.charAt(17, 31) == 0x25A0;
    })) << t.screenText();
    EXPECT_EQ(t.cursor(), std::pair(3, 2));
    t.send("b");
    EXPECT_TRUE(t.waitRow(2, "C97 C98")) << t.row(2);
}

// The fatal signals end the program by the signal, with the terminal given back.
struct SignalCase {
    const char* name;
    int sig;
    const char* typed;  // the key that raises it, or nullptr: sent with kill
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class FatalSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(FatalSignal, RestoresTheTerminal) {
    Terminal t(KEYECHO_BINARY, {});
    ASSERT_TRUE(t.waitText(20, 1, "CURSOR"));
    ASSERT_TRUE(cursorModes(t.modes()));
    ASSERT_TRUE(t.altScreen());
    if (GetParam().typed)
        t.send(GetParam().typed);
    else
        kill(t.pid(), GetParam().sig);
    auto status = t.waitExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam().sig);
    EXPECT_FALSE(t.altScreen());
    EXPECT_TRUE(lineModes(t.modes()));
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, nullptr},
                                           SignalCase{"CtrlBackslash", SIGQUIT, "\034"},
                                           SignalCase{"Hangup", SIGHUP, nullptr},
                                           SignalCase{"Terminate", SIGTERM, nullptr}),
                         [](const auto& param) { return std::string(param.param.name); });

// A fault no screen knows of, and an abort, end with the terminal given back and a report.
class UnexpectedEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(UnexpectedEnd, RestoresTheTerminalAndReports) {
    setenv("KEYECHO_FAIL", GetParam(), 1);
    Terminal t(KEYECHO_BINARY, {});
    unsetenv("KEYECHO_FAIL");
    ASSERT_TRUE(t.waitText(20, 1, "CURSOR"));
    ASSERT_TRUE(t.altScreen());
    t.send("a");
    auto status = t.waitExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    EXPECT_FALSE(t.altScreen());
    EXPECT_TRUE(lineModes(t.modes()));
    t.settle();
    EXPECT_NE(t.screenText().find("zolan: internal error"), std::string::npos) << t.screenText();
}

INSTANTIATE_TEST_SUITE_P(Faults, UnexpectedEnd, ::testing::Values("throw", "abort"),
                         [](const auto& param) { return std::string(param.param); });

// A terminal that cannot place the cursor is refused like an unknown one.
TEST(ZolanInTerminal, RefusesATerminalWithoutCursorAddressing) {
    for (const char* term : {"dumb", "no-such-terminal"}) {
        DriveTree tree;
        Terminal t(ZOLAN_BINARY, tree.root(), Setting{term, "C.UTF-8"});
        auto status = t.waitExit();
        ASSERT_TRUE(status.has_value()) << term << " still running";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << term;
        t.settle();
        EXPECT_NE(t.screenText().find("cannot use the terminal type \"" + std::string(term)),
                  std::string::npos)
            << t.screenText();
        EXPECT_EQ(t.screenText().find("***"), std::string::npos) << t.screenText();
    }
}

}  // namespace
