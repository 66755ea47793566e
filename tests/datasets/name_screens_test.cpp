/*
 * Checks the screens and helpers that deal with data set names: the edit name screen, checkName
 * and probeName beneath such screens, and the file list reached by F4. The screen tests feed
 * scripted keys through callScreen or run and look at the text, the beeps, the armed keys and the
 * next screen. A good name leads to WorksheetLoad when the data set exists and to WorksheetClear
 * when it does not, while a refused one leaves the prompt waiting and the current name alone.
 * Drive failures are injected by step and number; those with a failure code become a message, and
 * others must escape as FatalError. Screens that are drawn over before a test ends are captured by
 * a condition given to the backend.
 */
#include <gtest/gtest.h>

#include <string>

#include "datasets/datasets.hpp"
#include "datasets/screen_call.hpp"
#include "shell/actions.hpp"
#include "shell/messages.hpp"
#include "shell/names.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "shell/shell_screens.hpp"
#include "support/shown_texts.hpp"

namespace zolan {
namespace {

using testing::callScreen;
using testing::Zolan;

constexpr std::string_view editLegend = "F2 <ENT> - Main Menu    F4 <ENT> - List Files on Drive ";
// It ends in a blank, which text() does not return at the end of a row. The comparisons therefore
// drop the last of its 30 characters and expect 29.
constexpr std::string_view prompt = "For example: CHILD.DAT   ===> ";
constexpr std::string_view listPrompt = "***  Press any key to continue  ***";

namespace shown = testing::shown;

// The edit name screen as MAIN MENU choice 1 reaches it: its entry, then the screen drawn.
Next editNameFromTheMenu(Session& s) {
    // editName hands back the screen to go to instead of drawing it, so runScreen has to follow
    // before there is a prompt to answer.
    return runScreen(s, editName(s));
}

TEST(EditName, LayoutOnFirstEditHasNoDefaultLine) {
    Zolan z;
    z.session->inputDrive = "A";
    auto out = callScreen(z, editNameFromTheMenu);
    ASSERT_TRUE(out.waiting);
    EXPECT_EQ(z.text(25), std::string(editLegend) + "A");
    EXPECT_EQ(z.text(1, 8, 26), std::string(26, '-'));
    EXPECT_EQ(z.text(9, 14), "Which data set do you wish to edit?");
    EXPECT_EQ(z.text(10, 14), prompt.substr(0, prompt.size() - 1));
    EXPECT_EQ(z.text(12), "");
    // Entering the screen takes over the input drive as the selected drive, which the legend and a
    // later load then use.
    EXPECT_EQ(z.session->selectedDrive, "A");
    EXPECT_EQ(z.session->listReturn.screen, Screen::EditNameRedraw);
    EXPECT_TRUE(z.console->armed(FKey::F4));
}

struct Refusal {
    const char* keys;
    std::string_view message;
};

// Each answer is refused with its message on row 14 and the prompt again; nothing else.
TEST(EditName, RefusedNamesShowTheirMessageAndAskAgain) {
    // The extension is refused in any mix of cases, even with nothing before the dot. The last
    // four answers are bad as file names: a separator, a tab, a colon inside quotes, and the two
    // dots of a parent directory.
    const Refusal cases[] = {
        {"{Enter}", shown::noName},
        {"child.res{Enter}", shown::reserved},
        {"CHILD.RES{Enter}", shown::reserved},
        {"x.Res{Enter}", shown::reserved},
        {".rEs{Enter}", shown::reserved},
        {"a/b{Enter}", shown::badName},
        {"A{Tab}B{Enter}", shown::badName},
        {"\"a:b\"{Enter}", shown::badName},
        {"..{Enter}", shown::badName},
    };
    for (const auto& c : cases) {
        Zolan z;
        z.tree.write('C', "OLD.DAT", "x\r\n");
        z.files->faults().resetCounts();
        auto out = callScreen(z, editNameFromTheMenu, c.keys);
        ASSERT_TRUE(out.waiting) << c.keys;
        EXPECT_EQ(z.text(14), c.message) << c.keys;
        EXPECT_EQ(z.backend.beeps, 1) << c.keys;
        EXPECT_EQ(z.text(10, 14), prompt.substr(0, prompt.size() - 1)) << c.keys;
        EXPECT_EQ(z.text(9, 14), "Which data set do you wish to edit?") << c.keys;
        // A refused answer must not become the current name, or the next Enter alone would offer
        // it as the default.
        EXPECT_EQ(z.session->currentName, "") << c.keys;
        EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal) << c.keys;
        if (c.message != shown::badName) {  // refused on the text alone, before the disk is touched
            EXPECT_EQ(z.files->faults().count(FileStep::OpenRead), 0) << c.keys;
        }
    }
}

TEST(EditName, DriveFailuresAreRefusedWithTheirCode) {
    struct Case {
        int number;
        std::string_view message;
    };
    // Each number is what the opening for reading is made to fail with, paired with the message
    // that the user must see for it.
    for (Case c : {Case{71, shown::notReady}, Case{57, shown::unformatted},
                   Case{70, shown::writeProtected}, Case{61, shown::diskFull}}) {
        Zolan z;
        z.files->faults().fail(FileStep::OpenRead, c.number);
        auto out = callScreen(z, editNameFromTheMenu, "CHILD.DAT{Enter}");
        ASSERT_TRUE(out.waiting) << c.number;
        EXPECT_EQ(z.text(14), c.message) << c.number;
        EXPECT_EQ(z.session->currentName, "");
    }
    // a drive that is not there at all
    Zolan z;
    // Nothing is injected here: the tree has no drive D, so the failure comes from the lookup
    // itself.
    z.session->inputDrive = "D";
    ASSERT_TRUE(callScreen(z, editNameFromTheMenu, "CHILD.DAT{Enter}").waiting);
    EXPECT_EQ(z.text(14), "The selected disk drive is not available for the system.");
}

TEST(EditName, AMessageStaysWhileAskedAgainUntilTheNextCoversIt) {
    Zolan z;
    ScreenBuffer asked;
    z.backend.when(
        [&](const ScreenBuffer& s) {
            // The copy is taken before the condition is tested, so the screen that meets it is the
            // one held in asked: the old message on row 14 together with the prompt on row 10.
            asked = s;
            return s.text(14, 1, 13) == "The extension" && s.text(10, 14) == prompt.substr(0, 29);
        },
        "");
    auto out = callScreen(z, editNameFromTheMenu, "x.res{Enter}a/b{Enter}");
    ASSERT_TRUE(out.waiting);
    EXPECT_EQ(asked.text(14), shown::reserved);  // still there at the next prompt
    EXPECT_EQ(z.text(14), shown::badName);
    EXPECT_EQ(z.backend.beeps, 2);
}

TEST(EditName, DefaultLineAndEnterAloneEditsTheCurrentDataSet) {
    Zolan z;
    z.tree.write('C', "CHILD.DAT", "1\r\n");
    z.session->currentName = "CHILD.DAT";
    z.console->arm(FKey::F2, to(Screen::MainMenu));
    // With a current name, Enter alone stands for it. CHILD.DAT exists on drive C, so the answer
    // leads to a load; in the refusal test above, with no current name, the same key gives the
    // no-name message.
    auto out = callScreen(z, editNameFromTheMenu, "{Enter}");
    ASSERT_FALSE(out.waiting);
    // The screen returned in the ordinary way; a transfer would mean that an armed key had taken
    // control.
    EXPECT_FALSE(out.transferred);
    EXPECT_EQ(out.next.screen, Screen::WorksheetLoad);
    EXPECT_EQ(z.text(12, 14), "(The default data set is CHILD.DAT)");
    EXPECT_EQ(out.next.argument<LoadRequest>().drive, "C");
    EXPECT_EQ(out.next.argument<LoadRequest>().name, "CHILD.DAT");
    EXPECT_EQ(z.session->currentName, "CHILD.DAT");
    EXPECT_FALSE(z.console->armed(FKey::F2));
    EXPECT_FALSE(z.console->armed(FKey::F4));
    EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
}

TEST(EditName, NameIsUsedAsTypedAndFoundInAnyCase) {
    Zolan z;
    z.tree.write('A', "CHILD.DAT", "1\r\n");
    z.session->inputDrive = "A";
    // The blanks around the name are dropped but its case is kept. The file is stored as
    // CHILD.DAT, so finding it shows that the lookup ignores case.
    auto out = callScreen(z, editNameFromTheMenu, "  child.dat  {Enter}");
    EXPECT_EQ(out.next.screen, Screen::WorksheetLoad);
    EXPECT_EQ(z.session->currentName, "child.dat");
    EXPECT_EQ(out.next.argument<LoadRequest>().drive, "A");
    EXPECT_EQ(out.next.argument<LoadRequest>().name, "child.dat");
}

TEST(EditName, NewNameClearsTheWorksheetAndBecomesTheCurrentName) {
    // The last two names come close to the reserved extension without having it: RESX is longer,
    // and RES has no dot before it. Both must pass as new names.
    for (const char* name : {"NEW.DAT", "CHILD.RESX", "RES"}) {
        Zolan z;
        z.session->currentName = "OLD.DAT";
        z.console->arm(FKey::F2, to(Screen::MainMenu));
        auto out = callScreen(z, editNameFromTheMenu, std::string(name) + "{Enter}");
        EXPECT_EQ(out.next.screen, Screen::WorksheetClear) << name;
        EXPECT_EQ(z.session->currentName, name);
        EXPECT_EQ(z.text(14), "") << name;  // message 1 is never shown here
        EXPECT_EQ(z.backend.beeps, 0) << name;
        EXPECT_FALSE(z.tree.exists('C', name)) << name;  // only the first save creates it
        EXPECT_FALSE(z.console->armed(FKey::F2));
        EXPECT_FALSE(z.console->armed(FKey::F4));
        EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
    }
}

TEST(EditName, CommaAfterTheNameIsRedoFromStart) {
    Zolan z;
    auto out = callScreen(z, editNameFromTheMenu, "CHILD.DAT,X{Enter}");
    ASSERT_TRUE(out.waiting);
    // The comma splits the answer into two values where one is asked for. The refusal comes from
    // the input itself, so it appears on the row below the prompt and the prompt is repeated on
    // row 12, instead of a message on row 14.
    EXPECT_EQ(z.text(11), "Redo from start");
    EXPECT_EQ(z.text(12), prompt.substr(0, prompt.size() - 1));
    EXPECT_EQ(z.session->currentName, "");
    // The second call draws the screen afresh, and the rejected input must not hinder a good name.
    out = callScreen(z, editNameFromTheMenu, "NEW.DAT{Enter}");
    EXPECT_EQ(out.next.screen, Screen::WorksheetClear);
}

TEST(EditName, F2ThenEnterGoesToTheMainMenuWithTheNameUnchanged) {
    Zolan z;
    z.session->currentName = "OLD.DAT";
    z.console->arm(FKey::F2, to(Screen::MainMenu));
    // F2 comes in the middle of the name and takes effect at Enter. The letters typed around it
    // must be thrown away, not taken as NEW.DAT.
    auto out = callScreen(z, editNameFromTheMenu, "NEW{F2}.DAT{Enter}");
    EXPECT_TRUE(out.transferred);
    EXPECT_EQ(out.next.screen, Screen::MainMenu);
    EXPECT_EQ(z.session->currentName, "OLD.DAT");
}

TEST(EditName, F4ThenEnterListsTheInputDriveAndDrawsTheScreenAgain) {
    Zolan z;
    z.tree.write('A', "ONE.DAT", "1\r\n");
    z.session->inputDrive = "A";
    z.session->currentName = "OLD.DAT";
    ScreenBuffer list;
    z.backend.when(
        [&](const ScreenBuffer& s) {
            // The prompt on row 25 alone could be matched while the list is still being drawn; the
            // cursor back on row 1 marks the moment it waits for a key.
            if (s.text(25, 23) != listPrompt || s.cursorRow != 1) return false;
            list = s;
            return true;
        },
        "");
    // F4 while typing, Enter, a key for the list, then the screen waits again
    auto end = z.run("TYPED{F4}.DAT{Enter}x", {Screen::EditName});
    // No end means that the keys ran out with a screen still waiting, here the edit name screen
    // drawn again.
    EXPECT_FALSE(end);
    EXPECT_EQ(list.text(1), "These are the files on drive A");
    EXPECT_NE(list.rowText(2).find("Directory of A:"), std::string::npos);
    bool listed = false;
    // The row of a name depends on the listing's own heading lines, so any row that begins with it
    // will do.
    for (int r = 2; r <= 24; ++r) listed |= list.text(r).rfind("ONE.DAT", 0) == 0;
    EXPECT_TRUE(listed) << z.dump();
    EXPECT_EQ(list.cursorRow, 1);
    EXPECT_EQ(list.cursorCol, 1);
    // the edit name screen again, from its legend; the typed answer is gone
    EXPECT_EQ(z.text(25), std::string(editLegend) + "A");
    EXPECT_EQ(z.text(9, 14), "Which data set do you wish to edit?");
    EXPECT_EQ(z.text(10, 14), prompt.substr(0, prompt.size() - 1));
    EXPECT_EQ(z.text(12, 14), "(The default data set is OLD.DAT)");
    EXPECT_EQ(z.session->currentName, "OLD.DAT");
    EXPECT_TRUE(z.console->armed(FKey::F4));
}

// ---- name checks as the other name screens call them

TEST(NameChecks, RulesOfTheCombinedCheck) {
    struct Case {
        std::string answer;
        bool offersDefault;
        bool acceptsMissing;
        NameCheck expect;
        std::string_view message;  // on row 11, empty for none
    };
    // The same missing name GONE.DAT is refused with a message where the screen needs an existing
    // data set, and reported as Missing without one where a new name is allowed. The reserved and
    // bad names are refused even though missing names are accepted.
    const Case cases[] = {
        {"", true, false, NameCheck::Exists, ""},               // default CHILD.DAT, which exists
        {"", false, false, NameCheck::Refused, shown::noName},  // no default offered
        {"HERE.DAT", false, false, NameCheck::Exists, ""},
        {"here.dat", false, false, NameCheck::Exists, ""},
        {"GONE.DAT", false, false, NameCheck::Refused, shown::noSuchDataSet},
        {"GONE.DAT", false, true, NameCheck::Missing, ""},
        {"a.RES", false, true, NameCheck::Refused, shown::reserved},
        {"a?b", false, true, NameCheck::Refused, shown::badName},
    };
    for (const auto& c : cases) {
        Zolan z;
        // Both data sets are empty, so a name counts as existing by being there, whatever it
        // holds.
        z.tree.write('B', "HERE.DAT", "");
        z.tree.write('B', "CHILD.DAT", "");
        z.session->currentName = "CHILD.DAT";
        std::string answer = c.answer;
        // The rules give the message row, whether an empty answer means the current name, whether
        // a missing data set is acceptable, and the location for errors.
        const NameCheck got = checkName(
            *z.session, answer, "B", NameRules{11, c.offersDefault, c.acceptsMissing, {2900, 2}});
        EXPECT_EQ(got, c.expect) << c.answer;
        EXPECT_EQ(z.text(11), c.message) << c.answer;
        // A beep goes with each message and with nothing else, so an accepted or merely missing
        // name stays silent.
        EXPECT_EQ(z.backend.beeps, c.message.empty() ? 0 : 1) << c.answer;
        EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
        // Finding out whether a data set exists must not leave it open, since the load that
        // follows uses this slot.
        EXPECT_FALSE(z.files->isOpen(Slot::One));
    }
}

TEST(NameChecks, ProbeGivesTheCodeToTheCallerAndEndsWithTheCall) {
    Zolan z;
    EXPECT_EQ(probeName(*z.session, "A", "NONE.DAT", Location{2900, 2}), FailureCode::NoSuchFile);
    EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
    // The code goes to the caller as the return value and must not linger in the session, where a
    // later step could take it for its own failure.
    EXPECT_EQ(z.session->errors.failureCode, FailureCode::None);
    EXPECT_EQ(probeName(*z.session, "D", "X", Location{2900, 2}), FailureCode::NoDrive);
    z.tree.write('A', "X", "");
    EXPECT_EQ(probeName(*z.session, "A", "x", Location{2900, 2}), FailureCode::None);
    EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
    // a failure that no failure code covers is not absorbed
    z.files->faults().fail(FileStep::OpenRead, 75);
    EXPECT_THROW(probeName(*z.session, "A", "X", Location{2900, 2}), FatalError);
}

// ---- file list

TEST(FileList, ReturnsToTheScreenOfTheListReturnPoint) {
    // These are the screens that can set the return point before F4 opens the list.
    for (Screen point : {Screen::DataSetNamePrompt, Screen::CopyName, Screen::RunPrompt,
                         Screen::EditNameRedraw, Screen::CopyFrom}) {
        Zolan z;
        z.session->listReturn = {point};
        auto out = callScreen(z, fileList, "{Down}");
        EXPECT_EQ(out.next.screen, point);
        // The list takes exactly one key and leaves none behind for the screen it returns to.
        EXPECT_EQ(z.backend.keysLeft(), 0u);
    }
    // before any name screen has set it
    Zolan z;
    EXPECT_EQ(callScreen(z, fileList, "{Down}").next.screen, Screen::MainMenu);
}

TEST(FileList, F2StaysArmedAndF4IsAnyKeyThere) {
    Zolan z;
    z.session->listReturn = {Screen::EditNameRedraw};
    z.console->arm(FKey::F2, to(Screen::MainMenu));
    // F4 is still armed from the name screen. The list must treat it as the key that closes it, or
    // it would start itself again.
    z.console->arm(FKey::F4, to(Screen::FileList));
    auto out = callScreen(z, fileList, "{F4}");
    EXPECT_FALSE(out.transferred);
    EXPECT_EQ(out.next.screen, Screen::EditNameRedraw);
    // No Enter is needed here, unlike at a name prompt, because the list waits for a single key.
    out = callScreen(z, fileList, "{F2}");
    EXPECT_TRUE(out.transferred);
    EXPECT_EQ(out.next.screen, Screen::MainMenu);
}

TEST(FileList, FailingDriveShowsItsMessageOnRow11AndStillWaits) {
    struct Case {
        const char* drive;
        int injected;  // a failure of the listing step, 0 for none
        std::string_view message;
    };
    // Drive D fails because it is not there; the other three fail at the listing step with the
    // injected number.
    for (Case c : {Case{"D", 0, shown::noDrive}, Case{"A", 57, shown::unformatted},
                   Case{"A", 71, shown::notReady}, Case{"A", 76, shown::badName}}) {
        Zolan z;
        z.session->selectedDrive = c.drive;
        z.session->listReturn = {Screen::EditNameRedraw};
        if (c.injected) z.files->faults().fail(FileStep::List, c.injected);
        ScreenBuffer waiting;
        z.backend.when(
            [&](const ScreenBuffer& s) {
                // The message must be visible while the list waits, so the screen is captured at
                // that point and not after the key has been taken.
                if (s.text(25, 23) != listPrompt || s.cursorRow != 1) return false;
                waiting = s;
                return true;
            },
            "");
        auto out = callScreen(z, fileList, "k");
        EXPECT_EQ(out.next.screen, Screen::EditNameRedraw);
        EXPECT_EQ(waiting.text(1), std::string("These are the files on drive ") + c.drive);
        EXPECT_EQ(waiting.text(11), c.message) << c.drive;
        EXPECT_EQ(waiting.cursorRow, 1);
        EXPECT_EQ(waiting.cursorCol, 1);
        // The failure is announced once, though the list goes on to wait as usual.
        EXPECT_EQ(z.backend.beeps, 1);
        EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
    }
}

TEST(FileList, UnexpectedListingFailureIsNotAbsorbed) {
    Zolan z;
    z.session->selectedDrive = "A";
    z.files->faults().fail(FileStep::List, 75);
    // Unlike the numbers in the test above, this one has no failure code, so it may not be reduced
    // to a message on row 11.
    EXPECT_THROW(callScreen(z, fileList, "k"), FatalError);
}

TEST(FileList, OtherDriveLetterListsNothing) {
    Zolan z;
    z.session->selectedDrive = "E";
    auto out = callScreen(z, fileList, "k");
    EXPECT_EQ(out.next.screen, Screen::MainMenu);
    EXPECT_EQ(z.text(1), "These are the files on drive E");
    // Drive D brings a message, but a letter such as E gives neither names nor a message nor a
    // beep, just the heading and blank rows.
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(z.text(r), "") << r;
    EXPECT_EQ(z.backend.beeps, 0);
}

TEST(FileList, MoreFilesThanOneScreenWaitAndNothingScrollsAwayUnseen) {
    Zolan z;
    for (int i = 0; i < 130; ++i) {  // 26 rows of five names
        char name[16];
        // The padding with zeros makes the order of the names the order of their numbers, so the
        // name at any place in the list can be worked out.
        std::snprintf(name, sizeof name, "F%03d.DAT", i);
        z.tree.write('A', name, "");
    }
    z.session->selectedDrive = "A";
    z.session->listReturn = {Screen::CopyFrom};
    ScreenBuffer first;
    z.backend.when(
        [&](const ScreenBuffer& s) {
            first = s;
            return s.text(24) == "Press any key to continue . . .";
        },
        "");
    // one key for the interpreter's pause only: the list still waits for its own key
    ASSERT_TRUE(callScreen(z, fileList, "{Enter}").waiting);
    EXPECT_EQ(first.text(1), "These are the files on drive A");
    EXPECT_EQ(first.text(2), " Directory of A:\\");
    EXPECT_EQ(first.text(4),
              "F000.DAT        F001.DAT        F002.DAT        F003.DAT        F004.DAT");
    // Twenty rows of five names fill rows 4 to 23, so the last row starts with number 95 and the
    // pause comes before anything has scrolled off.
    EXPECT_EQ(first.text(23, 1, 8), "F095.DAT");  // rows 4 to 23: names 0 to 99

    Zolan w;  // the same listing with both keys
    for (int i = 0; i < 130; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.DAT", i);
        w.tree.write('A', name, "");
    }
    w.session->selectedDrive = "A";
    w.session->listReturn = {Screen::CopyFrom};
    auto out = callScreen(w, fileList, "{Enter}k");
    EXPECT_EQ(out.next.screen, Screen::CopyFrom);
    // The pause line stood on row 24 and has moved up eight rows as the rest of the listing came
    // in.
    EXPECT_EQ(w.text(16), "Press any key to continue . . .");
    EXPECT_EQ(w.text(17, 1, 8), "F100.DAT");
    // The remaining 30 names take six rows, 17 to 22, so the last of them starts with number 125.
    EXPECT_EQ(w.text(22, 1, 8), "F125.DAT");
    EXPECT_EQ(w.text(23, 1, 17), "      130 File(s)");
    EXPECT_EQ(w.text(25, 23), listPrompt);
}

}  // namespace
}  // namespace zolan
