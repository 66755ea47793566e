/*
 * Checks how KeyDecoder turns the bytes a terminal sends into key codes, and how long it waits for
 * the rest of an unfinished sequence. Small binding tables play different terminals; decoderFor
 * joins one with the usual bindings, decode feeds it timed pieces, and codes writes the results as
 * a string to compare. Time is passed in as plain milliseconds, so nothing sleeps and cases one
 * millisecond either side of a limit are exact.
 */
#include "platform/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolan {
namespace {

// The keys of a terminal description, as the terminal back end takes them from terminfo.
using Bindings = std::vector<KeyDecoder::Binding>;
Bindings xterm() {
    return {{"\033OA", Key::scan(scan::Up)},      {"\033OH", Key::scan(scan::Home)},
            {"\033OF", Key::scan(scan::End)},     {"\033OP", Key::scan(scan::F1)},
            {"\033[21~", Key::scan(scan::F10)},   {"\033[1;5F", Key::scan(scan::CtrlEnd)},
            {"\033[Z", Key::scan(scan::ShiftTab)}};
}
Bindings screenTerm() {
    return {{"\033[1~", Key::scan(scan::Home)}, {"\033[4~", Key::scan(scan::End)}};
}
// The second '[' could itself end a CSI sequence, so a decoder that stopped there would leave the
// A or E behind as text.
Bindings linuxTerm() {
    return {{"\033[[A", Key::scan(scan::F1)}, {"\033[[E", Key::scan(scan::F5)}};
}
// A terminal whose Ctrl+End (kEND5) is something no usual table has.
Bindings oddCtrlEnd() {
    return {{"\033[99;5~", Key::scan(scan::CtrlEnd)}};
}

// Gives one word per result: E72 for an extended key, C72 for a plain one with the same number, L
// and the value for a raw byte. No results give an empty string.
std::string codes(const std::vector<Decoded>& got) {
    std::string out;
    for (const auto& d : got) {
        if (!out.empty()) out += ' ';
        switch (d.kind) {
            case Decoded::Kind::Key:
                out += (d.key.extended ? "E" : "C") + std::to_string(d.key.code);
                break;
            case Decoded::Kind::LocaleByte:
                out += "L" + std::to_string(d.byte);
                break;
            case Decoded::Kind::Unstorable:
                out += "beep";
                break;
        }
    }
    return out;
}

// Feeds the pieces at the given times and takes every key there is by the last time.
struct Piece {
    std::string bytes;
    std::int64_t atMs;
};
std::string decode(KeyDecoder& d, const std::vector<Piece>& pieces, std::int64_t endMs) {
    std::vector<Decoded> got;
    // Keys due by a piece's time are taken before its bytes go in. Otherwise an Escape at 0 and [A
    // at 40 could join into an Up arrow instead of giving C27 C91 C65.
    for (const auto& p : pieces) {
        while (auto k = d.next(p.atMs)) got.push_back(*k);
        d.feed(p.bytes, p.atMs);
    }
    while (auto k = d.next(endMs)) got.push_back(*k);
    return codes(got);
}

// Taking terminfo by value lets the usual bindings be added after the terminal's own without
// touching the caller's table.
KeyDecoder decoderFor(Bindings terminfo, bool utf8 = true) {
    for (const auto& b : KeyDecoder::usualBindings()) terminfo.push_back(b);
    return KeyDecoder(std::move(terminfo), utf8);
}

struct Case {
    const char* name;
    Bindings (*terminfo)();
    std::string bytes;  // sent in one write at time 0
    const char* keys;   // what it comes to 100 ms later
};

TEST(KeyDecoder, TurnsEachSequenceIntoItsKeyOrNothing) {
    // The trailing letter in many cases shows where a sequence ends: in \033[M #!z the three bytes
    // after M belong to the report, and only z comes out, as C122. The euro bytes stand apart from
    // their "a" because a hex escape would take that letter as another digit.
    const Case cases[] = {
        {"plain text", xterm, "ab1", "C97 C98 C49"},
        {"Enter and line feed", xterm, "\r\n", "C13 C13"},
        {"both backspaces", xterm, "\b\177", "C8 C8"},
        {"control characters stay codes", xterm, "\001\003\t", "C1 C3 C9"},
        {"application arrow", xterm, "\033OA", "E72"},
        {"normal-mode arrow", xterm, "\033[A", "E72"},
        {"F10 then text", xterm, "5678\033[21~9", "C53 C54 C55 C56 E68 C57"},
        {"Ctrl+End from kEND5", xterm, "\033[1;5F", "E117"},
        {"Ctrl+End of an odd terminal", oddCtrlEnd, "\033[99;5~x", "E117 C120"},
        {"Shift+Tab", xterm, "\033[Z", "E15"},
        {"screen Home and End", screenTerm, "\033[1~\033[4~", "E71 E79"},
        {"Linux F1 and F5", linuxTerm, "\033[[A\033[[E", "E59 E63"},
        {"unbound CSI goes whole", xterm, "\033[5;99;1xz", "C122"},
        {"Alt+Up goes whole", xterm, "\033[1;3Az", "C122"},
        {"unbound SS3", xterm, "\033Ozq", "C113"},
        {"mouse report (SGR)", xterm, "\033[<0;5;5Mz", "C122"},
        {"mouse report (SGR release)", xterm, "\033[<0;12;40mz", "C122"},
        {"mouse report (X10)", xterm, "\033[M #!z", "C122"},
        {"private CSI reply", xterm, "\033[?1;2cz", "C122"},
        {"OSC ended by BEL", xterm, "\033]11;rgb:0000/0000/0000\007z", "C122"},
        {"OSC ended by ST", xterm, "\033]10;rgb:ffff/ffff/ffff\033\\z", "C122"},
        {"DCS", xterm, "\033P1$r0m\033\\z", "C122"},
        {"APC", xterm, "\033_Gi=1;OK\033\\z", "C122"},
        {"Alt+letter", xterm, "\033xz", "C122"},
        {"Alt+accented letter", xterm, "\033\xc3\xa9z", "C122"},
        {"Escape starts again after Escape", xterm, "\033\033[Az", "E72 C122"},
        {"a control byte cuts a CSI short", xterm, "\033[12\rz", "C13 C122"},
        {"code page 437 letter", xterm, "\xc3\xa9", "C130"},
        {"box drawing", xterm, "\xe2\x95\x94", "C201"},
        {"not in code page 437", xterm,
         "\xe2\x82\xac"
         "a",
         "beep C97"},
        {"broken UTF-8", xterm, "\xc3z", "beep C122"},
        {"keypad Enter", xterm, "\033OM", "C13"},
    };
    for (const auto& c : cases) {
        KeyDecoder d = decoderFor(c.terminfo());
        EXPECT_EQ(decode(d, {{c.bytes, 0}}, 100), c.keys) << c.name;
    }
}

TEST(KeyDecoder, LocaleBytesGoToTheCallerWithoutUtf8) {
    // 0xe9 would open a three-byte letter in UTF-8; with utf8 false it comes out at once as 233.
    KeyDecoder d = decoderFor(xterm(), false);
    EXPECT_EQ(decode(d, {{"\xe9z", 0}}, 100), "L233 C122");
}

TEST(KeyDecoder, EscapeIsAKeyOnlyOnceNothingFollowsInTime) {
    struct Timing {
        const char* name;
        std::vector<Piece> pieces;
        std::int64_t endMs;
        const char* keys;
    };
    // The limit is 25 ms, so 24 gives nothing and 25 gives C27. When time runs out, a lone Escape
    // becomes a key and a cut-off letter a beep, while an unfinished sequence vanishes and the
    // next piece is read as fresh text.
    const Timing cases[] = {
        {"not yet", {{"\033", 0}}, 24, ""},
        {"alone after 25 ms", {{"\033", 0}}, 25, "C27"},
        {"sequence split across reads", {{"\033[", 0}, {"2", 10}, {"1~", 20}}, 30, "E68"},
        {"typed apart: Escape then [A", {{"\033", 0}, {"[A", 40}}, 100, "C27 C91 C65"},
        {"twice, typed apart", {{"\033", 0}, {"\033", 300}}, 400, "C27 C27"},
        {"a cut-off sequence goes whole", {{"\033[1;5", 0}, {"x", 60}}, 100, "C120"},
        {"a cut-off UTF-8 letter beeps", {{"\xc3", 0}}, 30, "beep"},
        {"an unended OSC goes whole", {{"\033]11;rgb:00", 0}, {"z", 80}}, 200, "C122"},
        {"F1 prefix waits for the rest", {{"\033O", 0}}, 10, ""},
    };
    for (const auto& c : cases) {
        KeyDecoder d = decoderFor(xterm());
        EXPECT_EQ(decode(d, c.pieces, c.endMs), c.keys) << c.name;
    }
}

TEST(KeyDecoder, TellsHowLongToWaitForTheRestOfASequence) {
    KeyDecoder d = decoderFor(xterm());
    // With nothing pending the answer is -1, which differs from 0, a limit already reached.
    EXPECT_EQ(d.waitMs(0), -1);
    d.feed("\033", 100);
    EXPECT_FALSE(d.next(110).has_value());
    // Fed at 100 with a 25 ms limit, the Escape is due at 125, 15 ms from now; at 200 the wait is
    // 0, not -75.
    EXPECT_EQ(d.waitMs(110), 15);
    EXPECT_EQ(d.waitMs(200), 0);
    ASSERT_TRUE(d.next(200).has_value());
    EXPECT_TRUE(d.empty());
    d.feed("ab", 300);
    d.clear();
    EXPECT_FALSE(d.next(400).has_value());
}

}  // namespace
}  // namespace zolan
