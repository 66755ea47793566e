/*
 * Drives the data set viewer with scripted keys and checks what the 80-column screen shows, where
 * the top line and left column end up, and how often it beeps. A test builds file bytes, stores
 * them on the harness's drive through viewData, and hands the request to view, which runs the
 * viewer until the keys are used up. The screen and the beep count are then read from the same
 * Zolan object. Beeps add up over successive view calls on one object, while each call enters the
 * viewer afresh at the first line.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/actions.hpp"
#include "shell/names.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "support/golden_screen.hpp"
#include "support/harness.hpp"
#include "utilities/utilities.hpp"

namespace zolan {
namespace {

using testing::Zolan;

// Both banners fill a row exactly: 32 + 16 + 32 = 80 here and 26 + 27 + 27 = 80 below, which is
// why the star counts of the limit banner differ by one.
const std::string bottom = std::string(32, '*') + " BOTTOM OF DATA " + std::string(32, '*');
const std::string limit =
    std::string(26, '*') + " VIEW LIMITED TO 250 LINES " + std::string(27, '*');
constexpr std::string_view legend = "F2 - Main Menu   F3 - Utility Menu   Use cursors to scroll";

// Lines "line 1" ... "line n" (for output data behind a carriage-control character).
std::string numbered(int n, bool output = false) {
    std::string bytes;
    // With output set, the added 1 is the carriage-control character, which the viewer hides, so
    // topLine reads both forms alike.
    for (int k = 1; k <= n; ++k)
        bytes += (output ? "1" : "") + ("line " + std::to_string(k)) + "\r\n";
    return bytes;
}

std::string repeat(std::string_view keys, int times) {
    std::string script;
    for (int i = 0; i < times; ++i) script += keys;
    return script;
}

// A named data set on drive C, as the data set name prompt asks for it.
ActionRequest viewData(Zolan& z, std::string_view bytes, DataKind kind = DataKind::Input,
                       Activity activity = Activity::Utilities) {
    // Written in upper case but requested in lower case, so requests that keep this name also rely
    // on names being found in any case. The activity is set because it decides where F3 leads.
    z.tree.write('C', "VIEW.DAT", bytes);
    z.session->activity = activity;
    return {Action::View, Source::NamedDataSet, kind, "C", "view.dat"};
}

// Runs the viewer until the keys are used up.
void view(Zolan& z, const ActionRequest& request, std::string_view keys) {
    // No end value means the keys ran out with the viewer still waiting. ASSERT leaves just this
    // helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    auto end = z.run(keys, {Screen::Viewer, request});
    ASSERT_FALSE(end) << z.dump();
}

// Top line of the screen, read back from row 1 ("line k").
int topLine(const Zolan& z) {
    // The prefix test keeps stoi from throwing on a banner or a blank row; such a row gives 0, a
    // number no line has.
    std::string t = z.text(1);
    return t.rfind("line ", 0) == 0 ? std::stoi(t.substr(5)) : 0;
}

TEST(Viewer, EmptyFileShowsTheBottomBannerAndBothWaysBeep) {
    Zolan z;
    const ActionRequest request = viewData(z, "");
    ASSERT_NO_FATAL_FAILURE(view(z, request, "{Up}{Down}"));
    EXPECT_EQ(z.text(1), bottom);
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(z.text(r), "") << r;
    // text drops trailing blanks, as the 58-character legend shows, while row keeps them, so the
    // mode is compared together with its padding.
    EXPECT_EQ(z.text(25, 1, 59), legend);
    EXPECT_EQ(z.row(25).substr(59, 20), "===> PAGE           ");
    // One beep for each key: with no lines held, the top can move neither way.
    EXPECT_EQ(z.backend.beeps, 2);
}

// The window is rows 1 to 23, so the banner, which would come 24th, has no room and row 24 stays
// blank. PAGE moves the top by 23: 1 + 23 = 24 lies past the last line and is cut back to 23,
// leaving that line with the banner below it.
TEST(Viewer, TwentyThreeLinesFillTheScreenAndPageDownShowsTheBanner) {
    Zolan z;
    const ActionRequest request = viewData(z, numbered(23));
    ASSERT_NO_FATAL_FAILURE(view(z, request, ""));
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(z.text(r), "line " + std::to_string(r));
    EXPECT_EQ(z.text(24), "");
    ASSERT_NO_FATAL_FAILURE(view(z, request, "{Down}"));
    EXPECT_EQ(z.text(1), "line 23");
    EXPECT_EQ(z.text(2), bottom);
    EXPECT_EQ(z.text(3), "");
    EXPECT_EQ(z.backend.beeps, 0);
}

TEST(Viewer, TwoHundredFiftyLinesAndTheLimit) {
    struct Case {
        int lines;
        const std::string& banner;
    };
    // Exactly 250 lines still end in the bottom banner, one more switches to the limit banner, and
    // 400 behaves like 251.
    for (const Case& c : {Case{250, bottom}, Case{251, limit}, Case{400, limit}}) {
        Zolan z;
        const ActionRequest request = viewData(z, numbered(c.lines));
        // ten pages down: top line 231, line 250 on row 20
        ASSERT_NO_FATAL_FAILURE(view(z, request, repeat("{Down}", 10)));
        EXPECT_EQ(topLine(z), 231) << c.lines;
        EXPECT_EQ(z.text(20), "line 250") << c.lines;
        EXPECT_EQ(z.text(21), c.banner) << c.lines;
        EXPECT_EQ(z.text(22), "") << c.lines;
        // the next page stops at the last line held; then Down beeps
        ASSERT_NO_FATAL_FAILURE(view(z, request, repeat("{Down}", 12)));
        EXPECT_EQ(z.text(1), "line 250") << c.lines;
        EXPECT_EQ(z.text(2), c.banner) << c.lines;
        // The eleventh Down would reach 254 and is cut back to 250 without a beep; the twelfth
        // finds the top there already and gives the one beep.
        EXPECT_EQ(z.backend.beeps, 1) << c.lines;
    }
}

// MAXIMUM goes to the top that puts the last line on row 23 (100 - 22 = 78), while the other steps
// can bring the last line up to row 1. A move that overshoots is cut off silently; the beep sounds
// when the top already stands at the first or last line. A step stays in force until another is
// chosen: 9, Down, Down, 1, Up gives tops 10, 19 and 18.
TEST(Viewer, VerticalSteps) {
    struct Case {
        int lines;
        const char* keys;
        int top;
        int beeps;
    };
    const Case cases[] = {
        {100, "m{Down}", 78, 0},        // last screenful
        {100, "M{Down}{Down}", 78, 0},  // not yet at the last line: no beep
        {10, "m{Down}", 1, 0},          // shorter than a screen
        {100, "4{Down}p{Up}", 1, 0},    // from top line 5 with PAGE
        {100, "4{Down}3{Up}", 2, 0},    // from top line 5 with 3
        {100, "9{Down}{Down}1{Up}", 18, 0},
        {100, "{Down}{Down}m{Up}", 1, 0},
        {100, "{Up}", 1, 1},
        {100, "{Down}{Down}{Down}{Down}", 93, 0},
        {100, "{Down}{Down}{Down}{Down}{Down}", 100, 0},  // 116 becomes the last line
        {30, "{Down}{Down}", 30, 0},
        {30, "{Down}{Down}{Down}", 30, 1},
    };
    for (const Case& c : cases) {
        Zolan z;
        const ActionRequest request = viewData(z, numbered(c.lines));
        ASSERT_NO_FATAL_FAILURE(view(z, request, c.keys));
        EXPECT_EQ(topLine(z), c.top) << c.keys << " on " << c.lines;
        EXPECT_EQ(z.backend.beeps, c.beeps) << c.keys << " on " << c.lines;
    }
}

// Output lines of 140 characters after the carriage-control character; the character at
// position i of the line (the control character is position 1) is 'a' + i % 26.
std::string wideOutput(int n) {
    std::string bytes;
    for (int k = 0; k < n; ++k) {
        std::string line = "1";
        // Neighbouring positions get different letters, so a view that is off by one column does
        // not match.
        for (int i = 2; i <= 141; ++i) line += static_cast<char>('a' + i % 26);
        bytes += line + "\r\n";
    }
    return bytes;
}

// Gives the 80 characters that a view starting at position first should show, counted as in
// wideOutput. From 7 the row begins with h, since 7 % 26 = 7.
std::string columnsFrom(int first) {
    std::string shown;
    for (int i = first; i < first + 80 && i <= 141; ++i) shown += static_cast<char>('a' + i % 26);
    return shown;
}

// The left column starts at 2, past the control character. A step is cut off at 54, and as with
// lines the beep waits for a key pressed at the edge: nine at a time gives 11, 20, 29, 38, 47, 54,
// and the seventh Right beeps.
TEST(Viewer, OutputDataScrollSidewaysBetweenColumnTwoAndFiftyFour) {
    struct Case {
        const char* keys;
        int left;
        int beeps;
    };
    const Case cases[] = {
        {"", 2, 0},
        {"{Left}", 2, 1},
        {"{Right}", 54, 0},
        {"{Right}{Right}", 54, 1},
        {"m{Right}{Left}", 2, 0},
        {"5{Right}", 7, 0},
        {"5{Right}{Left}{Left}", 2, 1},
        {"9{Right}{Right}{Right}{Right}{Right}{Right}{Right}", 54, 1},  // 47, then 54, then edge
        {"{Right}3{Left}", 51, 0},
    };
    for (const Case& c : cases) {
        Zolan z;
        const ActionRequest request = viewData(z, wideOutput(3), DataKind::Output);
        ASSERT_NO_FATAL_FAILURE(view(z, request, c.keys));
        for (int r = 1; r <= 3; ++r) EXPECT_EQ(z.text(r), columnsFrom(c.left)) << c.keys;
        EXPECT_EQ(z.text(4), bottom) << c.keys;
        EXPECT_EQ(z.backend.beeps, c.beeps) << c.keys;
    }
}

TEST(Viewer, CarriageControlNeverShownAndShortLinesVanishSideways) {
    Zolan z;
    // In the third line the 0 stands at position 1, the 60 x at 2 to 61 and END at 62 to 64, so a
    // view from 54 keeps eight x. The second line holds just its control character and shows as
    // blank.
    const ActionRequest request =
        viewData(z, "1Page one\r\n \r\n0" + std::string(60, 'x') + "END\r\n", DataKind::Output);
    ASSERT_NO_FATAL_FAILURE(view(z, request, ""));
    EXPECT_EQ(z.text(1), "Page one");
    EXPECT_EQ(z.text(2), "");
    EXPECT_EQ(z.text(3), std::string(60, 'x') + "END");
    ASSERT_NO_FATAL_FAILURE(view(z, request, "{Right}"));
    EXPECT_EQ(z.text(1), "");
    EXPECT_EQ(z.text(3), "xxxxxxxxEND");  // positions 54 to 64
    EXPECT_EQ(z.text(4), bottom);
}

TEST(Viewer, InputDataNeverScrollSideways) {
    Zolan z;
    std::string wide(120, 'w');
    wide[0] = '1';
    // Index 80 is column 81, just off the screen, so a shift by even one column would bring the
    // mark into row 1.
    wide[80] = '!';
    const ActionRequest request = viewData(z, wide + "\r\n", DataKind::Input);
    ASSERT_NO_FATAL_FAILURE(view(z, request, "{Right}m{Right}{Left}"));
    EXPECT_EQ(z.text(1), wide.substr(0, 80));  // from column 1: no carriage control
    // Right, Right and Left beep; the step key m between them does not.
    EXPECT_EQ(z.backend.beeps, 3);
}

// Counts how often the screen is cleared: row 1 turns blank.
struct ClearCounter {
    int clears = 0;
    bool blank = false;
    // The hook holds this object's address, so the counter must stay alive and in place while the
    // harness still polls the screen. Returning false leaves the condition unmet, so the hook
    // merely watches.
    void watch(Zolan& z) {
        z.backend.when(
            [this](const ScreenBuffer& s) {
                bool now = s.text(1).empty();
                // Counts the change to blank, not the blank polls, so a screen that stays empty
                // over several polls is one clear. blank starts false, so an empty first screen
                // counts too.
                if (now && !blank) ++clears;
                blank = now;
                return false;
            },
            "");
    }
};

// Keys tried here that name no step leave it as it is: after 5, the x, 0, Enter and blank still
// give 5 lines. Down then lands at 1 + 5 = 6, where PAGE gives 24 and MAXIMUM 78.
TEST(Viewer, StepKeysChangeOnlyTheModeText) {
    struct Case {
        const char* keys;
        const char* mode;
        int downTo;  // top line after one more Down
    };
    const Case cases[] = {
        {"5", "5 lines/columns", 6},      {"1", "1 line/column  ", 2},
        {"9", "9 lines/columns", 10},     {"m", "MAXIMUM        ", 78},
        {"5P", "PAGE           ", 24},    {"0", "PAGE           ", 24},
        {"x", "PAGE           ", 24},     {"5x0{Enter} ", "5 lines/columns", 6},
        {"{#27}", "PAGE           ", 24},
    };
    for (const Case& c : cases) {
        Zolan z;
        const ActionRequest request = viewData(z, numbered(100));
        ClearCounter counter;
        counter.watch(z);
        ASSERT_NO_FATAL_FAILURE(view(z, request, ""));
        // Snapshot of a visit without keys, against which rows 1 to 24 of the keyed visit are
        // compared; row 25 is left out because its mode text may change.
        ScreenBuffer before = z.screen();
        ASSERT_NO_FATAL_FAILURE(view(z, request, c.keys));  // the viewer again, then the step keys
        EXPECT_EQ(z.row(25).substr(59, 20), std::string("===> ") + c.mode) << c.keys;
        for (int r = 1; r <= 24; ++r) EXPECT_EQ(z.row(r), before.rowText(r)) << c.keys << r;
        EXPECT_EQ(counter.clears, 2) << c.keys;  // the two entries only: no redraw
        EXPECT_EQ(z.backend.beeps, 0) << c.keys;
        // A new visit begins at PAGE, so the step keys are typed again before Down.
        ASSERT_NO_FATAL_FAILURE(view(z, request, std::string(c.keys) + "{Down}"));
        EXPECT_EQ(topLine(z), c.downTo) << c.keys;
    }
}

// The first visit moves 1 + 3 = 4. Had the step survived, the second would show 4 again instead of
// 1 + 23 = 24.
TEST(Viewer, StepStartsAgainAtPageOnTheNextVisit) {
    Zolan z;
    const ActionRequest request = viewData(z, numbered(100));
    ASSERT_NO_FATAL_FAILURE(view(z, request, "3{Down}"));
    EXPECT_EQ(topLine(z), 4);
    ASSERT_NO_FATAL_FAILURE(view(z, request, "{Down}"));
    EXPECT_EQ(topLine(z), 24);
    EXPECT_EQ(z.row(25).substr(59, 20), "===> PAGE           ");
}

TEST(Viewer, OtherExtendedKeysDoNothingSilently) {
    Zolan z;
    const ActionRequest request = viewData(z, numbered(100, true), DataKind::Output);
    ClearCounter counter;
    counter.watch(z);
    ASSERT_NO_FATAL_FAILURE(view(z, request, "4{Down}"));
    ScreenBuffer before = z.screen();
    ASSERT_NO_FATAL_FAILURE(
        view(z, request, "4{Down}{PgUp}{Home}{PgDn}{End}{Ins}{Del}{F5}{F10}{ShiftTab}{CtrlEnd}"));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(z.row(r), before.rowText(r)) << r;
    EXPECT_EQ(counter.clears, 4);  // two entries and one move each
    EXPECT_EQ(z.backend.beeps, 0);
}

// F2 leads to the main menu from both activities; F3 goes back to the menu that belongs to the
// activity.
TEST(Viewer, FunctionKeysLeaveByActivityCode) {
    struct Case {
        Activity activity;
        const char* key;
        Screen target;
    };
    const Case cases[] = {
        {Activity::Run, "{F3}", Screen::OutputMenu},
        {Activity::Utilities, "{F3}", Screen::UtilityMenu},
        {Activity::Run, "{F2}", Screen::MainMenu},
        {Activity::Utilities, "{F2}", Screen::MainMenu},
    };
    for (const Case& c : cases) {
        Zolan z;
        const ActionRequest request = viewData(z, numbered(5), DataKind::Output, c.activity);
        z.console->disarmAll();
        z.backend.type(std::string("{Down}") + c.key);
        // The viewer is called directly because it leaves by throwing Transfer, whose target is
        // checked; a normal return is a failure. The Down typed first takes the top from 1 to 5,
        // so the function key is tried after a move.
        try {
            viewer(*z.session, request);
            ADD_FAILURE() << "the viewer returned";
        } catch (const Transfer& t) {
            EXPECT_EQ(screenOf(t.target), c.target) << c.activity << c.key;
        }
    }
}

// The request names drive A, and a different file waits there to expose a read from it. For
// LastOutput the session's programDrive decides instead.
TEST(Viewer, LastOutputComesFromTheProgramDrive) {
    Zolan z;
    z.tree.write('C', "output.res", " estimated\r\n");
    z.tree.write('A', "output.res", " wrong drive\r\n");
    Session& s = *z.session;
    s.programDrive = "C";
    s.activity = Activity::Run;
    const ActionRequest request{Action::View, Source::LastOutput, DataKind::Output, "A",
                                "output.res"};
    ASSERT_NO_FATAL_FAILURE(view(z, request, ""));
    EXPECT_EQ(z.text(1), "estimated");
    EXPECT_EQ(z.text(2), bottom);
}

TEST(Viewer, WholeFileReadBeforeTheFirstScreenAndNeverAgain) {
    Zolan z;
    const ActionRequest request =
        viewData(z, numbered(300));  // larger than one read of the file layer
    int opensAtFirstScreen = -1, readsAtFirstScreen = -1;
    z.backend.when(
        [&](const ScreenBuffer& s) {
            if (opensAtFirstScreen < 0 && s.text(1) == "line 1") {
                opensAtFirstScreen = z.files->faults().count(FileStep::OpenRead);
                readsAtFirstScreen = z.files->faults().count(FileStep::Read);
            }
            return false;
        },
        "");
    ASSERT_NO_FATAL_FAILURE(view(z, request, "{Down}{Down}m{Down}{Up}5{Down}{Up}{Up}"));
    EXPECT_EQ(opensAtFirstScreen, 1);
    EXPECT_EQ(z.files->faults().count(FileStep::OpenRead), 1);
    EXPECT_EQ(z.files->faults().count(FileStep::Read), readsAtFirstScreen);
    EXPECT_EQ(topLine(z), 1);
}

// A successful probe of another name must leave nothing behind that would turn the viewer's failed
// open into a quiet result code; the failure has to arrive as FatalError 53.
TEST(Viewer, MissingFileIsNotProbedEvenAfterAnEarlierProbe) {
    Zolan z;
    ActionRequest request = viewData(z, "");
    // Replaced after viewData has written its own file, so the requested name is not on the drive.
    request.name = "GONE.DAT";
    ASSERT_EQ(probeName(*z.session, "C", "CHILD.DAT", Location{5600, 2}),
              FailureCode::None);  // the name prompt's
    try {
        viewer(*z.session, request);
        ADD_FAILURE() << "the viewer showed a missing file";
    } catch (const FatalError& f) {
        EXPECT_EQ(f.number, 53);
    }
}

// Every cell of the first screen of output data: the carriage-control characters hidden,
// the banner under the last line, the legend and the mode.
TEST(Viewer, TheWholeFirstScreen) {
    Zolan z;
    const ActionRequest request =
        viewData(z, "1RESULTS\r\n \r\n0  q(2) = 0.123\r\n", DataKind::Output);
    ASSERT_NO_FATAL_FAILURE(view(z, request, ""));
    // Compares against the stored screen of this name, so a deliberate change of layout means
    // updating that screen too.
    testing::expectScreen(z, "viewer_short_output");
}

}  // namespace
}  // namespace zolan
