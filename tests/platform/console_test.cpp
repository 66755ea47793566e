/*
 * Feeds scripted keys to the console and checks the screen, the answers read and the jumps to
 * other screens. Parsing of a typed line comes first, then printing and line editing, then
 * function keys and Ctrl+C. An armed key leads elsewhere by throwing Transfer, so tests catch it
 * to look at its target; code after the catch plays the part of the target screen and reads on
 * from the same queue of keys. ScriptExhausted marks the point where the keys ran out while a read
 * was still waiting.
 */
#include "platform/console.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/test_backend.hpp"
#include "shell/screens.hpp"

namespace zolan {
namespace {

struct AnswerCase {
    const char* line;
    // True when the line must be refused and asked for again, which answerFromLine tells by
    // returning no value; answer is then not compared.
    bool redo;
    const char* answer;
};

TEST(AnswerFromLine, TakesTheAnswerByTheInputRules) {
    const AnswerCase cases[] = {
        {"  C  ", false, "C"},
        {"C,D", true, ""},
        {"C,", true, ""},
        {"\"C,D\"", false, "C,D"},
        {"  \"C,D\"  \t", false, "C,D"},
        {"\"C,D\"x", true, ""},
        {"\"open", false, "open"},
        {"\t\nCHILD.DAT", false, "CHILD.DAT"},
        {"", false, ""},
        {"SAVE IT", false, "SAVE IT"},
    };
    for (const auto& c : cases) {
        auto got = answerFromLine(c.line);
        EXPECT_EQ(!got.has_value(), c.redo) << c.line;
        if (got) {
            EXPECT_EQ(*got, c.answer) << c.line;
        }
    }
}

TEST(NumberFromAnswer, ReadsLeadingNumberOrZero) {
    const std::pair<const char*, double> cases[] = {
        {"1", 1},   {"0.5", 0.5}, {"2.5", 2.5}, {"x", 0},  {"", 0},  {"3abc", 3},
        {"-2", -2}, {".5", 0.5},  {"1e2", 100}, {" 4", 4}, {"+", 0},
    };
    for (auto [text, value] : cases) EXPECT_DOUBLE_EQ(numberFromAnswer(text), value) << text;
}

class ConsoleTest : public ::testing::Test {
  protected:
    TestBackend backend;
    // Takes the backend by name, so backend has to be declared, and thereby constructed, before
    // it.
    Console console{backend};
};

TEST_F(ConsoleTest, PrintWrapsAtColumn80AndScrollsOnlyRows1To24) {
    console.printAt(1, 1, "top");
    // The a and b fill columns 79 and 80 and the c needs a new line. Row 24 is the last of the
    // window, so its text moves up to row 23 and the c lands in column 1 of row 24.
    console.printAt(24, 79, "abc");  // wraps from row 24: the window scrolls
    EXPECT_EQ(console.screen().text(23, 79), "ab");
    EXPECT_EQ(console.screen().text(24), "c");
    EXPECT_EQ(console.screen().text(1), "");  // "top" scrolled away
    console.printAt(25, 1, "legend", true);
    // The line end after "legend" put the cursor back in column 1 of the same row, so "more"
    // overwrites "lege" and leaves "nd" standing.
    console.print("more", true);
    EXPECT_EQ(console.screen().text(25), "morend");  // row 25 never scrolls
    EXPECT_EQ(console.screen().text(24), "c");
}

TEST_F(ConsoleTest, ExactlyEightyCharactersThenLineEndMakeOneLine) {
    // The 80th character already fills row 3. If the wrap and the line end both counted, a blank
    // row would follow and "next" would stand on row 5.
    console.printAt(3, 1, std::string(80, 'x'), true);
    console.print("next");
    EXPECT_EQ(console.screen().text(4), "next");
}

TEST_F(ConsoleTest, ReadLineEchoesAndRedoesFromStart) {
    // The unquoted comma makes the first line invalid. In the second, two backspaces cut "abc" to
    // "a" before the x is added.
    backend.type("C,D{Enter}abc{BS}{BS}x{Enter}");
    console.locate(10, 5);
    EXPECT_EQ(console.readLine("Name: "), "ax");
    EXPECT_EQ(console.screen().text(10, 5), "Name: C,D");
    EXPECT_EQ(console.screen().text(11), "Redo from start");
    // The repeated prompt starts in column 1, not in column 5 where the first one stood: rows 10,
    // 11 and 12 are used, and Enter leaves the cursor on row 13.
    EXPECT_EQ(console.screen().text(12), "Name: ax");
    EXPECT_EQ(console.row(), 13);
}

// A line longer than the cells left after its prompt scrolls within its row: its end and
// the cursor after it stay in view, and the whole line, up to 255 bytes, is the answer.
TEST_F(ConsoleTest, ALongLineScrollsWithinItsRow) {
    // The prompt takes columns 40 to 45 of the row, leaving 35 cells. The cursor needs one of
    // them, so at most 34 characters show, and typing all 36 pushes the first two out of view.
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";  // 36
    struct Case {
        const char* what;
        std::string typed;
        std::string answer;
        std::string shown;  // columns 46 to 80 of row 10
        int cursorCol;
        int beeps;
    };
    // The longest answer allowed. Three more characters typed after it are refused with one beep
    // apiece and leave the answer as it was.
    const std::string full(255, 'f');
    const Case cases[] = {
        {"fits", "abc", "abc", "abc", 49, 0},
        {"one short of the row", letters.substr(0, 34), letters.substr(0, 34),
         letters.substr(0, 34), 80, 0},
        {"scrolled", letters, letters, letters.substr(2), 80, 0},
        {"scrolled back by backspaces", letters + "{BS}{BS}", letters.substr(0, 34),
         letters.substr(0, 34), 80, 0},
        {"shorter again", letters + "{BS}{BS}{BS}", letters.substr(0, 33), letters.substr(0, 33),
         79, 0},
        {"cleared by Escape", letters + "{Esc}x", "x", "x", 47, 0},
        {"the longest line", full + "ggg", full, std::string(34, 'f'), 80, 3},
    };
    for (const Case& c : cases) {
        // A backend and console for this case alone, so that beeps count from zero and row 10
        // starts blank.
        TestBackend keys;
        Console con{keys};
        keys.type(c.typed + "{Enter}");
        con.locate(10, 40);
        EXPECT_EQ(con.readLine("Name: "), c.answer) << c.what;
        // The prompt must stay put while the line scrolls beside it. The text comes back without
        // its trailing blank: 39 spaces and "Name:" make 44 characters of the 45 columns asked
        // for.
        EXPECT_EQ(con.screen().text(10, 1, 45), std::string(39, ' ') + "Name:") << c.what;
        EXPECT_EQ(con.screen().text(10, 46, 35), c.shown) << c.what;
        EXPECT_EQ(keys.beeps, c.beeps) << c.what;
    }
    // Second pass over the same cases without the Enter. The read is cut off by the end of the
    // script, which leaves the cursor where editing had put it; after an Enter it would have moved
    // on.
    for (const Case& c : cases) {
        TestBackend keys;
        Console con{keys};
        keys.type(c.typed);
        con.locate(10, 40);
        EXPECT_THROW((void)con.readLine("Name: "), ScriptExhausted);
        // The cursor stands after the last character shown: 46 + 3 = 49 for "abc", and 46 + 34 =
        // 80 once the row is full, however much longer the line grows.
        EXPECT_EQ(std::pair(con.row(), con.screen().cursorCol), std::pair(10, c.cursorCol))
            << c.what;
    }
}

TEST_F(ConsoleTest, ArmedKeyDuringLinePromptActsOnlyAfterEnter) {
    console.arm(FKey::F2, to(Screen::Credits));
    backend.type("ab{F2}cd");
    console.locate(5, 1);
    EXPECT_THROW((void)console.readLine("? "), ScriptExhausted);
    EXPECT_EQ(console.screen().text(5), "? abcd");  // nothing happened yet
    // The F2 from the read that was cut off is still waiting for its Enter, so a new prompt with
    // nothing but Enter sets it off.
    backend.type("{Enter}");
    try {
        (void)console.readLine("? ");
        FAIL() << "no transfer";
    } catch (const Transfer& t) {
        EXPECT_EQ(screenOf(t.target), Screen::Credits);
    }
}

TEST_F(ConsoleTest, ArmedKeyOnAPollingScreenActsAtOnceUnarmedArrivesAsKey) {
    console.arm(FKey::F3, to(Screen::UtilityMenu));
    // F4 is not armed and so comes back from waitKey as a key; only F3 turns the same call into a
    // transfer.
    backend.type("{F4}{F3}");
    EXPECT_EQ(console.waitKey(), functionKey(4));
    try {
        (void)console.waitKey();
        FAIL() << "no transfer";
    } catch (const Transfer& t) {
        EXPECT_EQ(screenOf(t.target), Screen::UtilityMenu);
    }
}

// Drawing never leads elsewhere: a screen half drawn is not left with its files open. The
// key acts at the next step, key read or beep.
TEST_F(ConsoleTest, KeyPressedWhileBusyActsAtTheNextStepNotWhileDrawing) {
    console.arm(FKey::F2, to(Screen::MainMenu));
    // Queued before the drawing begins, so the four output calls below would meet the key if
    // drawing looked for one.
    backend.typeAhead("{F2}");
    console.clear();
    console.locate(2, 1);
    console.print("x");
    console.printAt(3, 1, "y", true);
    EXPECT_THROW(console.step(), Transfer);
    console.step();  // acted on once only
    EXPECT_EQ(console.screen().text(3), "y");
}

// The later key is not lost: it reaches the target screen, and acts there if that screen
// arms it too.
TEST_F(ConsoleTest, OfTwoArmedKeysPressedWhileBusyTheFirstActsAndTheSecondReachesTheTarget) {
    // Both passes share one console. F2 and F3 are armed anew at the top, and reading the x at the
    // end leaves the queue empty for the next pass.
    for (bool targetArmsIt : {false, true}) {
        SCOPED_TRACE(targetArmsIt ? "the target arms F3" : "the target switches F3 off");
        console.arm(FKey::F2, to(Screen::MainMenu));
        console.arm(FKey::F3, to(Screen::Exit));
        backend.typeAhead("{F2}{F3}x");
        try {
            console.step();
            FAIL() << "no transfer";
        } catch (const Transfer& t) {
            EXPECT_EQ(screenOf(t.target), Screen::MainMenu);
        }
        if (!targetArmsIt) {
            console.disarm(FKey::F3);
            // With F3 switched off this step must neither throw nor swallow the key, which the
            // read after it still has to deliver.
            console.step();
            EXPECT_EQ(console.waitKey(), functionKey(3));
        } else {
            EXPECT_THROW(console.step(), Transfer);
        }
        EXPECT_EQ(console.waitKey(), Key::character('x'));
    }
}

TEST_F(ConsoleTest, DisarmedKeyPressedEarlierArrivesAsAnOrdinaryKey) {
    console.arm(FKey::F2, to(Screen::MainMenu));
    console.disarm(FKey::F2);
    backend.typeAhead("{F2}x");
    console.print("still here");
    EXPECT_EQ(console.waitKey(), functionKey(2));
    EXPECT_EQ(console.waitKey(), Key::character('x'));
}

TEST_F(ConsoleTest, AKeyTableWritesItsLegendFromItsLabelsAndMakesOnlyItsKeysLive) {
    // Armed from before and absent from the table, so useKeys has to switch it off.
    console.arm(FKey::F9, to(Screen::Exit));
    // F5 has no label: it becomes live without appearing in row 25. The last member, "B", is
    // written right after the final label.
    const KeyTable table{{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu    "},
                          {FKey::F4, to(Screen::FileList), "F4 <ENT> - List Files on Drive "},
                          {FKey::F5, to(Screen::CopyFrom)}},
                         "B"};
    console.locate(3, 7);
    console.useKeys(table);
    // The labels take 24 and 31 columns and the drive letter one, 56 in all; 24 blanks fill the
    // row to 80, so nothing of an older legend could remain.
    EXPECT_EQ(console.screen().rowText(25),
              "F2 <ENT> - Main Menu    F4 <ENT> - List Files on Drive B" + std::string(24, ' '));
    for (FKey f : allFunctionKeys)
        EXPECT_EQ(console.armed(f), f == FKey::F2 || f == FKey::F4 || f == FKey::F5)
            << static_cast<int>(f);
    backend.typeAhead("{F4}");
    try {
        console.step();
        FAIL() << "no transfer";
    } catch (const Transfer& t) {
        EXPECT_EQ(screenOf(t.target), Screen::FileList);
    }
}

TEST_F(ConsoleTest, AKeyTableWithoutLabelsLeavesRow25AndCanKeepTheOtherKeys) {
    console.printAt(25, 1, "drive legend");
    console.arm(FKey::F1, to(Screen::WorksheetHelp));
    console.arm(FKey::F3, to(Screen::UtilityMenu));
    // The true keeps F1 and F3 armed beside the new F2. With no labels and no text to follow them,
    // row 25 is not rewritten.
    console.useKeys(KeyTable{{{FKey::F2, to(Screen::PageDisplayRestart)}}, {}, true});
    EXPECT_EQ(console.screen().text(25), "drive legend");
    EXPECT_TRUE(console.armed(FKey::F1));
    EXPECT_TRUE(console.armed(FKey::F2));
    EXPECT_TRUE(console.armed(FKey::F3));
    // Switches off the keys kept by the call before as well, again without clearing the legend.
    console.useKeys(noKeys);
    for (FKey f : allFunctionKeys) EXPECT_FALSE(console.armed(f)) << static_cast<int>(f);
    EXPECT_EQ(console.screen().text(25), "drive legend");
}

TEST_F(ConsoleTest, KeysTypedBeforeAnArmedKeyReachTheScreenFirstAndLaterOnesTheTarget) {
    console.arm(FKey::F10, to(Screen::Save));
    backend.typeAhead("56{F10}7{F10}");
    console.print("busy");  // the burst came while the screen was busy
    // F10 is already queued behind the 5 and the 6, yet it may not overtake them: the first two
    // reads return digits and the third one throws.
    EXPECT_EQ(console.waitKey(), Key::character('5'));
    console.print("x");
    EXPECT_EQ(console.pollKey(), Key::character('6'));
    console.print("y");  // the screen acts on the 6 first
    EXPECT_THROW((void)console.waitKey(), Transfer);
    // The target screen takes the 7 first; the second F10 then acts as the first did.
    EXPECT_EQ(console.waitKey(), Key::character('7'));
    // F10 is still armed because nothing here disarmed it, as when the target screen arms the same
    // key.
    EXPECT_THROW((void)console.waitKey(), Transfer);
}

TEST_F(ConsoleTest, OnALineScreenTheArmedKeyActsAtEnterAndLaterKeysGoToTheTarget) {
    console.arm(FKey::F2, to(Screen::MainMenu));
    // F2 is kept out of the text, and the line goes on to its Enter as "abcd". Only then does the
    // transfer happen, with x and y left in the queue.
    backend.typeAhead("ab{F2}cd{Enter}xy");
    console.locate(5, 1);
    try {
        (void)console.readLine("? ");
        FAIL() << "no transfer";
    } catch (const Transfer& t) {
        EXPECT_EQ(screenOf(t.target), Screen::MainMenu);
    }
    EXPECT_EQ(console.screen().text(5), "? abcd");
    console.disarm(FKey::F2);
    EXPECT_EQ(console.waitKey(), Key::character('x')) << "typed ahead for the target";
}

TEST_F(ConsoleTest, CtrlCLeadsToItsTargetAtOnceUnlessShielded) {
    // The script's form for character code 3, which is what Ctrl+C sends.
    backend.type("a{#3}");
    EXPECT_EQ(console.waitKey(), Key::character('a'));
    EXPECT_EQ(console.waitKey(), Key::character(3)) << "an ordinary key without a target";

    console.setInterrupt(to(Screen::Exit));
    // Unlike an armed function key, Ctrl+C does not wait for Enter: the line stops at "ab", and
    // "cd" with its Enter stays queued for the next read.
    backend.type("ab{#3}cd{Enter}");
    try {
        (void)console.readLine("? ");
        FAIL() << "no transfer";
    } catch (const Transfer& t) {
        EXPECT_EQ(screenOf(t.target), Screen::Exit);
    }
    EXPECT_EQ(console.screen().text(1), "? ab");

    EXPECT_EQ(console.readLine("? "), "cd") << "typed ahead for the target";

    // An armed key waiting for the Enter of a line that Ctrl+C abandons goes with the line.
    console.arm(FKey::F2, to(Screen::MainMenu));
    backend.type("{F2}{#3}");
    try {
        (void)console.readLine("? ");
        FAIL() << "no transfer";
    } catch (const Transfer& t) {
        EXPECT_EQ(screenOf(t.target), Screen::Exit);
    }
    backend.type("ok{Enter}");
    // Were the F2 still remembered, this Enter would throw a Transfer instead of returning the
    // line.
    EXPECT_EQ(console.readLine("? "), "ok");

    console.shieldInterrupt(true);
    // The shield delays the Ctrl+C and does not drop it: the first step passes, and the step after
    // the shield is lifted throws.
    backend.typeAhead("{#3}");
    console.step();  // no transfer while shielded
    console.shieldInterrupt(false);
    EXPECT_THROW(console.step(), Transfer);
}

}  // namespace
}  // namespace zolan
