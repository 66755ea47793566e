/*
 * Drives the start-up, main menu, credits and exit screens with scripted keys and reads the result
 * off the screen buffer, whose rows and columns count from 1. Some tests call `mainMenu` directly
 * and look at the `Next` it returns, which shows the decision without running the screen chosen.
 * Others go through `z.run`, which carries on from screen to screen until the keys are used up or
 * the program ends.
 */
#include <gtest/gtest.h>

#include "shell/actions.hpp"
#include "shell/names.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "shell/shell_screens.hpp"
#include "support/golden_screen.hpp"
#include "support/harness.hpp"

namespace zolan {
namespace {

using testing::Zolan;

constexpr std::string_view legend =
    "Drive specifications        ZOLAN : C    INPUT : C    OUTPUT : C";

TEST(Startup, WelcomeNoticeAndOneKeyOfAnyKindToTheMainMenu) {
    Zolan z;
    z.backend.whenShown("W E L C O M E", "");
    auto end = z.run("{F5}");
    // An empty result means the program was still waiting for a key when the script ran out; a
    // value would mean it had ended.
    EXPECT_FALSE(end);
    EXPECT_EQ(z.text(6, 37), "MAIN MENU");
    EXPECT_EQ(z.text(25, 9), legend);
    EXPECT_EQ(z.text(18, 22), "Please select option and press ENTER:");
    // the two pauses of the welcome screen, 0.9 and 1.7 seconds
    EXPECT_NEAR(z.clock.slept(), 2.6, 0.011);
}

TEST(Startup, NoticeScreenLayout) {
    Zolan z;
    // With no keys typed the run stops at the first wait for one, which leaves the notice standing
    // to be examined.
    z.run("", {Screen::Startup});
    EXPECT_EQ(z.text(6, 35), "Version 1.0");
    EXPECT_EQ(z.text(24, 28), "Press any key to continue");
    EXPECT_EQ(z.screen().cursorRow, 24);
    // The prompt starts at column 28 and is 25 characters long, so the cursor waits right behind
    // it: 28 + 25 = 53.
    EXPECT_EQ(z.screen().cursorCol, 53);
    for (int r : {7, 10, 16, 23}) EXPECT_EQ(z.text(r), "") << r;
    for (int r = 17; r <= 22; ++r) EXPECT_EQ(z.text(r, 1, 5), "") << r;
    // The loop above found columns 1 to 5 of this row blank, so its text has to begin at column 6
    // or later.
    EXPECT_NE(z.text(22, 6), "");
}

TEST(Startup, WelcomeScreenAndItsBrightLine) {
    Zolan z;
    ScreenBuffer welcome;
    bool seen = false;
    z.backend.when(
        [&](const ScreenBuffer& s) {
            // Seventy characters on row 15 mark the drawing as far enough along; an earlier state
            // of the screen is passed over.
            if (s.text(15, 6).size() != 70) return false;
            // A copy is needed because the notice that follows is drawn on the same screen.
            welcome = s;
            // The single `=` is meant: it records the sighting and returns true in one step.
            return seen = true;
        },
        "");
    z.run("");
    ASSERT_TRUE(seen);
    EXPECT_EQ(welcome.text(3, 6), std::string(70, '*'));
    EXPECT_EQ(welcome.text(5, 25), "W E L C O M E   T O   Z O L A N");
    EXPECT_EQ(welcome.at(5, 25).fg, 15);
    EXPECT_EQ(welcome.at(7, 6).fg, 7);
    EXPECT_EQ(welcome.text(10, 28), "Varnelia Program for");
    EXPECT_EQ(welcome.text(12, 28), "Child Mortality Estimation");
}

struct MenuCase {
    const char* answer;
    Screen expect;
};

TEST(MainMenu, DispatchTable) {
    // The letters d, h and x work in either case, but VKD only in capitals. Blanks around an
    // answer are ignored, while "01" is not taken for 1.
    const MenuCase cases[] = {
        {"1", Screen::EditName},    {"2", Screen::Run},         {"3", Screen::UtilityMenu},
        {"d", Screen::DriveDialog}, {"D", Screen::DriveDialog}, {"h", Screen::MainHelp},
        {"H", Screen::MainHelp},    {"x", Screen::Exit},        {"X", Screen::Exit},
        {"VKD", Screen::Credits},   {"vkd", Screen::MainMenu},  {"", Screen::MainMenu},
        {"4", Screen::MainMenu},    {"01", Screen::MainMenu},   {" 1 ", Screen::EditName},
    };
    for (const auto& c : cases) {
        Zolan z;
        z.backend.type(std::string(c.answer) + "{Enter}");
        Next next = mainMenu(*z.session);
        EXPECT_EQ(next.screen, c.expect) << "answer '" << c.answer << "'";
        // In this table `Screen::MainMenu` stands for a refused answer, which costs one beep; the
        // empty answer is refused as well.
        EXPECT_EQ(z.backend.beeps, c.expect == Screen::MainMenu ? 1 : 0) << c.answer;
    }
}

TEST(MainMenu, ActivityCodesAndF2ForChoiceOne) {
    Zolan z;
    z.backend.type("1{Enter}");
    mainMenu(*z.session);
    EXPECT_EQ(z.session->activity, Activity::Editing);
    EXPECT_TRUE(z.console->armed(FKey::F2));
    // The same session goes on, so F2 is still armed from choice 1 and this answer has to disarm
    // it.
    z.backend.type("d{Enter}");
    mainMenu(*z.session);
    EXPECT_EQ(z.session->activity, Activity::DriveChange);
    EXPECT_FALSE(z.console->armed(FKey::F2));
    // which the drive dialogue shows as its full form: the program drive is asked for too
    EXPECT_FALSE(z.run("", {Screen::DriveDialog}));
    EXPECT_EQ(z.text(9, 20), "On what disk drive is ZOLAN?");
}

TEST(MainMenu, RunRequestGoesStraightToTheRunWithoutDrawing) {
    Zolan z;
    // Leftover text on row 5 shows whether the screen is cleared even though no menu is drawn.
    z.console->printAt(5, 5, "old");
    const RunRequest run{"CHILD.DAT"};
    const Next next = mainMenu(*z.session, &run);
    EXPECT_EQ(next.screen, Screen::Run);
    // Fatal on purpose: the next line dereferences the pointer.
    ASSERT_NE(next.find<RunRequest>(), nullptr);
    EXPECT_EQ(next.find<RunRequest>()->name, "CHILD.DAT");
    EXPECT_EQ(z.text(5), "");
    EXPECT_EQ(z.text(6, 37), "");
}

TEST(MainMenu, FunctionKeysDoNothingThereAndEarlierPressesDoNotFire) {
    Zolan z;
    // Both keys lead to the same screen as the typed x, so the screen returned cannot tell them
    // apart. The x echoed behind the prompt is the proof that the answer was read.
    z.console->arm(FKey::F2, to(Screen::Exit));
    z.console->arm(FKey::F9, to(Screen::Exit));
    z.backend.typeAhead("{F9}");  // pressed on an earlier screen, not yet acted on
    z.backend.type("{F2}{F3}x{Enter}");
    Next next = mainMenu(*z.session);
    EXPECT_EQ(next.screen, Screen::Exit);  // from the typed x, not from a key
    EXPECT_EQ(z.text(18, 22), "Please select option and press ENTER: x");
}

TEST(MainMenu, DefaultDriveNoticeOnFirstMenuOnly) {
    Zolan z;
    // Set only once: the second menu has no notice because showing the first one used the flag up.
    z.session->defaultDriveNotice = true;
    z.session->programDrive = "D";
    // A bare Enter is an unrecognised answer, enough to make `mainMenu` return with its screen
    // still standing.
    z.backend.type("{Enter}");
    mainMenu(*z.session);
    EXPECT_EQ(z.text(21), "The default disk drive has been changed to D");
    z.backend.type("{Enter}");
    mainMenu(*z.session);
    EXPECT_EQ(z.text(21), "");
}

TEST(MainMenu, UnrecognisedAnswerRedrawsWholeMenu) {
    Zolan z;
    z.run(std::string(Zolan::toMainMenu) + "4{Enter}", {Screen::Startup});
    EXPECT_EQ(z.backend.beeps, 1);
    // The 4 typed before is gone from the answer line, which shows that the menu was drawn anew.
    EXPECT_EQ(z.text(18, 22), "Please select option and press ENTER:");
    EXPECT_EQ(z.text(25, 9), legend);
    EXPECT_EQ(z.text(19), "");
}

TEST(MainMenu, CreditsBelowTheAnswerThenMenuAgain) {
    Zolan z;
    z.run(std::string(Zolan::toMainMenu) + "VKD{Enter}", {Screen::Startup});
    EXPECT_EQ(z.text(19), "");
    // Column 1 of the credits row is blank although the row holds text.
    EXPECT_EQ(z.row(20)[0], ' ');
    EXPECT_NE(z.text(20), "");
    EXPECT_EQ(z.text(21), " Press any key to continue");
    EXPECT_EQ(z.text(6, 37), "MAIN MENU");  // the menu is left standing
    z.run("k");
    EXPECT_EQ(z.text(21), "");
}

TEST(ExitScreen, ThanksPausesOneSecondAndEnds) {
    Zolan z;
    z.backend.whenShown("Thank you for using ZOLAN", "");
    auto end = z.run(std::string(Zolan::toMainMenu) + "x{Enter}");
    // Fatal on purpose: `end` is dereferenced next, and it is empty if the script ran out before
    // the program ended.
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 0);
    // The 2.6 seconds of the welcome screen come first, then the one second of the thanks.
    EXPECT_NEAR(z.clock.slept(), 2.6 + 1.0, 0.031);
    EXPECT_EQ(z.text(12), "");  // cleared at the end
}

// Every cell of the screen: stray text anywhere shows as a difference.
TEST(MainMenu, TheWholeScreen) {
    Zolan z;
    EXPECT_FALSE(z.run(Zolan::toMainMenu));
    testing::expectScreen(z, "main_menu");
    EXPECT_EQ(z.screen().cursorRow, 18);
    // The golden file holds characters only, so the cursor is checked apart. The prompt is 37
    // characters from column 22, followed by one blank: 22 + 37 + 1 = 60.
    EXPECT_EQ(z.screen().cursorCol, 60);
}

}  // namespace
}  // namespace zolan
