/*
 * Checks how the program finds its three drives at start-up and how the user changes them.
 * configSearch looks for parm.res, whose first three letters name the program, input and output
 * drives, and leads on to installCheck, which looks for the marker e1-y4.res on the program drive,
 * or to driveDialog, which asks for the drives. Both of these write a new parm.res on the program
 * drive when an answer leads to the marker, and then go to the main menu. Tests call these
 * functions in that order or start the whole program at Screen::ConfigSearch; a direct call that
 * runs out of keys throws ScriptExhausted and leaves the question on the screen for checking. The
 * last tests repeat the write on a drive B that is really full or read-only.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "shell/shell_screens.hpp"
#include "support/harness.hpp"
#include "support/mount_sandbox.hpp"

namespace zolan {
namespace {

namespace fs = std::filesystem;
using testing::Zolan;

// The installation marker as these tests need it: any file of that name will do.
constexpr std::string_view marker = "PAGE 1\r\n";

// Question texts as they appear on the screen. The start-up form must not show the first one, so
// some tests check for its absence.
constexpr std::string_view askProgram = "On what disk drive is ZOLAN?";
constexpr std::string_view askInput = "On what disk drive would you like your input data?";
constexpr std::string_view askOutput = "On what disk drive would you like your output?";
constexpr std::string_view answerPrompt = "Select a,b,c,d or blank and press ENTER:";
constexpr std::string_view title = "DISK DRIVE INSTALLATION PROCEDURE";

// A program on an empty tree with the given drive directories.
std::unique_ptr<Zolan> bare(std::string_view drives) {
    // False asks the harness for a tree without its usual contents, so a test decides by itself
    // which drives, configuration and marker exist.
    auto z = std::make_unique<Zolan>(false);
    for (char d : drives) z->tree.makeDrive(d);
    return z;
}

// Builds row 25 of the main menu in the order program, input, output. Blanks at the end are cut
// because z.text gives rows without them, which matters if the last letter is blank.
std::string legend(std::string_view p, std::string_view i, std::string_view o) {
    std::string text = "Drive specifications        ZOLAN : " + std::string(p) +
                       "    INPUT : " + std::string(i) + "    OUTPUT : " + std::string(o);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Tells whether a write of parm.res left its temporary file behind. rfind with position 0 can
// match just at the start of the name, so it serves as a prefix test.
bool temporaryLeft(const Zolan& z, char d) {
    for (const auto& e : fs::directory_iterator(z.tree.drive(d)))
        if (e.path().filename().string().rfind(".zolan-tmp-", 0) == 0) return true;
    return false;
}

TEST(ConfigSearch, ParmHereAndMarkerOnItsDriveGoStraightToTheMenu) {
    auto z = bare("ABC");
    // The first three letters count and the rest is ignored: program C, input A, output B. Since
    // nothing had to be asked, the file is not written back, extra text included.
    z->tree.write('C', "parm.res", "CAB and more\r\nsecond line\r\n");
    z->tree.write('C', "e1-y4.res", marker);
    EXPECT_FALSE(z->run("", {Screen::ConfigSearch}));
    EXPECT_EQ(z->text(6, 37), "MAIN MENU");
    EXPECT_EQ(z->text(25, 9), legend("C", "A", "B"));
    EXPECT_EQ(z->text(21), "");
    EXPECT_EQ(z->backend.beeps, 0);
    EXPECT_EQ(z->tree.read('C', "parm.res"), "CAB and more\r\nsecond line\r\n");
    EXPECT_EQ(z->session->activity, Activity::Startup);
}

TEST(ConfigSearch, TheSuccessfulInstallationProbeLeavesItsFileOpen) {
    auto z = bare("ABC");
    z->tree.write('C', "parm.res", "CCC\r\n");
    z->tree.write('C', "e1-y4.res", marker);
    Session& s = *z->session;
    // Set to something else first, so that the change to Startup is seen to come from
    // configSearch.
    s.activity = Activity::Utilities;
    ASSERT_EQ(configSearch(s).screen, Screen::InstallCheck);
    EXPECT_EQ(s.activity, Activity::Startup);
    EXPECT_FALSE(z->files->isOpen(Slot::One));  // parm.res was read and closed
    ASSERT_EQ(installCheck(s).screen, Screen::MainMenu);
    // The marker found by the check stays open in slot one until the main menu runs, so code
    // between the two must not expect that slot to be free.
    EXPECT_TRUE(z->files->isOpen(Slot::One));
    EXPECT_EQ(s.errors.mode, ErrorMode::Normal);  // the probe ends with the screen
    z->backend.type("{Enter}");
    mainMenu(s);
    EXPECT_FALSE(z->files->isOpen(Slot::One));
}

TEST(ConfigSearch, FoundOnlyOnDriveDMakesDCurrentAndTheMenuSaysSo) {
    auto z = bare("ABCD");
    z->tree.write('D', "parm.res", "DDD\r\n");
    z->tree.write('D', "e1-y4.res", marker);
    EXPECT_FALSE(z->run("", {Screen::ConfigSearch}));
    // The current directory C has no parm.res, so the search goes through the drives. Finding it
    // on D makes D current, and the menu reports the change on row 21.
    EXPECT_EQ(z->files->currentDrive(), 'D');
    EXPECT_EQ(z->text(6, 37), "MAIN MENU");
    EXPECT_EQ(z->text(21), "The default disk drive has been changed to D");
    EXPECT_EQ(z->text(25, 9), legend("D", "D", "D"));
    EXPECT_EQ(z->tree.read('D', "parm.res"), "DDD\r\n");
    EXPECT_FALSE(z->tree.exists('C', "parm.res"));
    // shown once only
    auto again = bare("ABCD");
    again->tree.write('D', "parm.res", "DDD\r\n");
    again->tree.write('D', "e1-y4.res", marker);
    // The empty answer at the menu is refused with a beep and the menu is drawn again, this time
    // without the notice.
    again->run("{Enter}", {Screen::ConfigSearch});
    EXPECT_EQ(again->backend.beeps, 1);
    EXPECT_EQ(again->text(21), "");
}

TEST(ConfigSearch, MissingDriveDirectoriesCountAsNotFound) {
    auto z = bare("AB");  // no C (the current drive) and no D
    z->tree.write('A', "parm.res", "AAB\r\n");
    z->tree.write('A', "e1-y4.res", marker);
    EXPECT_FALSE(z->run("", {Screen::ConfigSearch}));
    // The absent directory of C, which is the current drive, must not stop the search; it goes on
    // and finds the file on A.
    EXPECT_EQ(z->files->currentDrive(), 'A');
    EXPECT_EQ(z->text(21), "The default disk drive has been changed to A");
    EXPECT_EQ(z->text(25, 9), legend("A", "A", "B"));
}

// The start-up form of the dialogue, reached when parm.res lies away from the current
// directory on a drive other than the one it names.
std::unique_ptr<Zolan> foundOnCNamingA() {
    auto z = bare("ABC");
    // With B current and without a parm.res, the search reaches the file on C. That file names A
    // as the program drive, and the mismatch between C and A is what brings up the dialogue.
    z->files->changeDrive('B');
    z->tree.write('C', "parm.res", "ABB\r\n");
    z->tree.write('C', "e1-y4.res", marker);
    return z;
}

TEST(ConfigSearch, FoundOnCNamingARunsTheStartUpDialogueForInputAndOutputOnly) {
    {
        auto z = foundOnCNamingA();
        z->run("", {Screen::ConfigSearch});
        // The drive where the file was found takes the place of the program drive it names, so C
        // replaces A and is not asked for. The other two questions offer the stored letter B.
        EXPECT_EQ(z->files->currentDrive(), 'C');
        EXPECT_EQ(z->text(6, 23), title);
        EXPECT_EQ(z->text(9, 20), askInput);
        EXPECT_EQ(z->text(10, 20), "Drive B is the current selection.");
        EXPECT_EQ(z->text(11, 20), answerPrompt);
        EXPECT_FALSE(z->shows(askProgram));
        EXPECT_EQ(z->session->programDrive, "C");
    }
    {
        auto z = foundOnCNamingA();
        z->run("a{Enter}", {Screen::ConfigSearch});
        EXPECT_EQ(z->text(11, 20), std::string(answerPrompt) + " a");
        EXPECT_EQ(z->text(12), "");
        EXPECT_EQ(z->text(13), "");
        EXPECT_EQ(z->text(14, 20), askOutput);
        EXPECT_EQ(z->text(15, 20), "Drive B is the current selection.");
        EXPECT_EQ(z->text(16, 20), answerPrompt);
    }
    auto z = foundOnCNamingA();
    // Input a, output left blank to keep B, and y at the summary. With the found drive C in front
    // this gives CAB in the file.
    z->run("a{Enter}{Enter}y{Enter}", {Screen::ConfigSearch});
    EXPECT_EQ(z->text(6, 37), "MAIN MENU");
    EXPECT_EQ(z->text(25, 9), legend("C", "A", "B"));
    EXPECT_EQ(z->text(21), "The default disk drive has been changed to C");
    EXPECT_EQ(z->tree.read('C', "parm.res"), "CAB\r\n");
}

TEST(ConfigSearch, NothingAnywhereWaitsForCOrX) {
    {
        auto z = bare("ABC");
        // None of these keys is c or x. They are passed over without a beep and without another
        // search, which the count of opens below confirms.
        z->run("qQ{F1}{F2}{Enter}{Up}1 ", {Screen::ConfigSearch});
        EXPECT_EQ(z->text(1, 8, 26), std::string(26, '-'));
        EXPECT_EQ(z->text(7), "Your ZOLAN disk is not installed.");
        EXPECT_EQ(z->text(8), "Press c to continue or x to quit.");
        // the current directory and the four drives of the list, once
        EXPECT_EQ(z->files->faults().count(FileStep::OpenRead), 5);
        EXPECT_EQ(z->backend.beeps, 0);
    }
    for (const char* again : {"c", "C"}) {
        auto z = bare("ABC");
        z->run(again, {Screen::ConfigSearch});
        // The key c repeats the whole search, the current directory and four drives again, so 5
        // opens become 10.
        EXPECT_EQ(z->files->faults().count(FileStep::OpenRead), 10) << again;
        EXPECT_EQ(z->text(7), "Your ZOLAN disk is not installed.");
    }
    for (const char* quit : {"x", "X"}) {
        auto z = bare("ABC");
        // The q is ignored and x ends the program normally, with status 0.
        auto end = z->run(std::string("q") + quit, {Screen::ConfigSearch});
        ASSERT_TRUE(end) << quit;
        EXPECT_EQ(end->exitStatus, 0);
        EXPECT_NEAR(z->clock.slept(), 1.0, 0.011);  // the exit screen's pause
    }
}

TEST(ConfigSearch, TheRepeatedSearchLooksInTheCurrentDirectoryFirst) {
    auto z = bare("ABC");
    z->files->changeDrive('B');
    Zolan& zr = *z;
    // The files appear while the question is up, after the first search has failed, so what
    // follows is the work of the search started by c.
    z->backend.when(
        [&zr](const ScreenBuffer& screen) {
            if (screen.text(7) != "Your ZOLAN disk is not installed.") return false;
            zr.tree.write('B', "parm.res", "CBB\r\n");  // the current directory
            zr.tree.write('A', "parm.res", "AAA\r\n");  // on the search list
            zr.tree.write('C', "e1-y4.res", marker);
            zr.tree.write('A', "e1-y4.res", marker);
            return true;
        },
        "");
    z->run("c", {Screen::ConfigSearch});
    EXPECT_EQ(z->text(6, 37), "MAIN MENU");
    // CBB from the current directory B wins over AAA on drive A. It names C as program drive while
    // lying on B, yet no dialogue follows: a file found in the current directory goes straight to
    // the marker check.
    EXPECT_EQ(z->text(25, 9), legend("C", "B", "B"));
    EXPECT_EQ(z->text(21), "");  // found here: no notice
    EXPECT_EQ(z->files->currentDrive(), 'B');
}

TEST(ConfigSearch, LettersAreTakenAsTheyStand) {
    {
        auto z = bare("ABC");
        // Lower case letters name the same drives. They are shown as stored, and the file is not
        // rewritten in upper case.
        z->tree.write('C', "parm.res", "cAb\r\n");
        z->tree.write('C', "e1-y4.res", marker);
        z->run("", {Screen::ConfigSearch});
        EXPECT_EQ(z->text(6, 37), "MAIN MENU");
        EXPECT_EQ(z->text(25, 9), legend("c", "A", "b"));
        EXPECT_EQ(z->tree.read('C', "parm.res"), "cAb\r\n");
        EXPECT_EQ(z->backend.beeps, 0);
    }
    {
        // found on D naming "d": the same drive, so no dialogue
        auto z = bare("ABCD");
        // There is no line end after the three letters, which is accepted.
        z->tree.write('D', "parm.res", "dab");
        z->tree.write('D', "e1-y4.res", marker);
        z->run("", {Screen::ConfigSearch});
        EXPECT_EQ(z->text(6, 37), "MAIN MENU");
        EXPECT_EQ(z->text(25, 9), legend("d", "a", "b"));
        EXPECT_EQ(z->text(21), "The default disk drive has been changed to d");
        EXPECT_EQ(z->tree.read('D', "parm.res"), "dab");
    }
}

// A parm.res that cannot name three drives (empty, cut short, hand-edited) is no
// configuration: the drives are asked for, with a word why, and written back.
TEST(ConfigSearch, AParmResThatCannotNameThreeDrivesLeadsToTheDriveDialogue) {
    struct Case {
        std::string_view content;
        char on;  // the drive it lies on; the current directory is C's
    };
    // Contents that fail in different ways: empty, ended by 0x1a before the first letter, a blank
    // line, too few letters, a letter that is no drive, and a blank in the second place. The 0x1a
    // literal is split in two because the C after it would otherwise be read as a further
    // hexadecimal digit.
    const Case cases[] = {
        {"", 'C'},
        {"\x1a"
         "CCC\r\n",
         'C'},
        {"\r\n", 'C'},
        {"C\r\n", 'C'},
        {"cA\r\n", 'C'},
        {"CCX\r\n", 'C'},
        {"C C\r\n", 'C'},
        {"", 'D'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.content)) + " on " + c.on);
        auto z = bare("ABCD");
        if (c.on != 'C') z->tree.write('C', "other.txt", "x");
        z->tree.write(c.on, "parm.res", c.content);
        z->tree.write(c.on, "e1-y4.res", marker);
        const std::string drive(1, c.on);
        // This program stops at the first question, which offers the drive the file was found on
        // in place of the letters that could not be used.
        z->run("", {Screen::ConfigSearch});
        EXPECT_EQ(z->text(4, 7),
                  "parm.res does not name three disk drives: please choose them again.");
        EXPECT_EQ(z->text(6, 23), "DISK DRIVE INSTALLATION PROCEDURE");
        EXPECT_EQ(z->text(9, 20), "On what disk drive would you like your input data?");
        EXPECT_EQ(z->text(10, 20), "Drive " + drive + " is the current selection.");
        // A second program on the same files goes through the whole dialogue: input a, blank for
        // output, yes. A file on D is thus replaced by DAD, one on C by CAC.
        auto y = bare("ABCD");
        y->tree.write(c.on, "parm.res", c.content);
        y->tree.write(c.on, "e1-y4.res", marker);
        auto end = y->run("a{Enter}{Enter}yes{Enter}", {Screen::ConfigSearch});
        EXPECT_FALSE(end);
        EXPECT_EQ(y->text(6, 37), "MAIN MENU") << y->dump();
        EXPECT_EQ(y->text(25, 9), legend(drive, "A", drive));
        EXPECT_EQ(y->tree.read(c.on, "parm.res"), drive + "A" + drive + "\r\n");
    }
}

TEST(ConfigSearch, AFailureWithoutAFailureCodeIsFatalEvenInTheProbe) {
    auto z = bare("ABC");
    z->tree.write('C', "parm.res", "CCC\r\n");
    // Number 75 has no failure code, unlike 57, 61, 70 and 71 in WritingParm below, so the probe
    // cannot turn it into "not found" and the program ends with status 1.
    z->files->faults().fail(FileStep::OpenRead, 75, 0, 1, "parm");
    auto end = z->run("", {Screen::ConfigSearch});
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 1);
    EXPECT_EQ(z->text(1), "An error has occured in line : 1101  of the program.");
    EXPECT_EQ(z->text(2), "Refer to your BASIC manual for error code  75 .");
}

TEST(InstallCheck, QuestionScreenAndTheBlankAnswer) {
    auto setup = [] {
        auto z = bare("ABC");
        // The file lies in the current directory C but names A, which has no marker, so the search
        // leads to the marker check and its question rather than to the dialogue.
        z->tree.write('C', "parm.res", "ACC\r\n");
        z->tree.write('C', "e1-y4.res", marker);
        return z;
    };
    {
        auto z = setup();
        z->run("", {Screen::ConfigSearch});
        EXPECT_EQ(z->backend.beeps, 1);
        EXPECT_EQ(z->text(6, 23), title);
        EXPECT_EQ(z->text(9, 20), "The ZOLAN data files were not found");
        EXPECT_EQ(z->text(10, 20), "on the specified program disk drive.");
        EXPECT_EQ(z->text(13, 20), askProgram);
        EXPECT_EQ(z->text(14, 20), "Drive A is the current selection.");
        EXPECT_EQ(z->text(15, 20), answerPrompt);
        // The answer prompt starts in column 20 and is 40 characters long, so it ends in column
        // 59; after one blank the cursor stands in column 61.
        EXPECT_EQ(z->screen().cursorCol, 20 + 41);
        for (int r : {7, 8, 11, 12, 16}) EXPECT_EQ(z->text(r), "") << r;
    }
    {
        // blank keeps A, which fails again: beep, same screen
        auto z = setup();
        z->run("{Enter}", {Screen::ConfigSearch});
        // Each failed check beeps once: the first on entry, the second after the blank answer has
        // kept A.
        EXPECT_EQ(z->backend.beeps, 2);
        EXPECT_EQ(z->text(14, 20), "Drive A is the current selection.");
        EXPECT_EQ(z->text(15, 20), answerPrompt);
        EXPECT_EQ(z->tree.read('C', "parm.res"), "ACC\r\n");
    }
    // a drive that passes: parm.res written there, then the menu
    auto z = setup();
    z->run("c{Enter}", {Screen::ConfigSearch});
    EXPECT_EQ(z->text(6, 37), "MAIN MENU");
    EXPECT_EQ(z->text(25, 9), legend("C", "C", "C"));
    // The typed drive replaces A and is written on C itself. The input and output letters, both C
    // already, are carried over, and drive A gets no file.
    EXPECT_EQ(z->tree.read('C', "parm.res"), "CCC\r\n");
    EXPECT_FALSE(z->tree.exists('A', "parm.res"));
}

// After a short parm.res there may be no letter at all; a blank answer then has nothing to
// keep and counts as a wrong answer.
struct AnswerCase {
    const char* typed;
    const char* drive;  // empty: a wrong answer
};

TEST(DriveAnswer, Rules) {
    // The first letter decides once blanks and an opening quote are skipped, so cat means C and b:
    // means B, and the result is in upper case. Letters after D, digits and punctuation are wrong
    // answers.
    const AnswerCase cases[] = {
        {"b:", "B"},  {"B", "B"},     {"a", "A"}, {"d", "D"}, {"  c  ", "C"},
        {"cat", "C"}, {"\"d\"", "D"}, {"e", ""},  {"E", ""},  {"1", ""},
        {"?", ""},    {"!", ""},      {"", ""},  // keeps the current "1", which names no drive
    };
    for (const auto& c : cases) {
        auto z = bare("ABCD");
        // With the marker on all four drives, a valid answer leads straight to the menu, and a
        // second beep can come only from a wrong one.
        for (char d : std::string("ABCD")) z->tree.write(d, "e1-y4.res", marker);
        Session& s = *z->session;
        s.programDrive = "1";
        z->backend.type(std::string(c.typed) + "{Enter}");
        if (*c.drive) {
            ASSERT_EQ(installCheck(s).screen, Screen::MainMenu) << c.typed;
            EXPECT_EQ(s.programDrive, c.drive) << c.typed;
            // The one beep is for drive 1, which the check tries and fails before the question is
            // put.
            EXPECT_EQ(z->backend.beeps, 1) << c.typed;
            // The drive typed, followed by the session's input and output drives, both still C, so
            // B gives BCC.
            EXPECT_EQ(z->tree.read(c.drive[0], "parm.res"), std::string(c.drive) + "CC\r\n");
        } else {
            // After a wrong answer the screen waits for another one. The exception marks the end
            // of the keys, and the old selection is kept.
            EXPECT_THROW(installCheck(s), ScriptExhausted) << c.typed;
            EXPECT_EQ(z->backend.beeps, 2) << c.typed;
            EXPECT_EQ(z->text(14, 20), "Drive 1 is the current selection.") << c.typed;
            EXPECT_EQ(s.programDrive, "1");
        }
    }
}

// The full form from choice D, on a tree where only B holds the marker.
std::unique_ptr<Zolan> fullForm(std::string_view script) {
    auto z = bare("ABCD");
    z->tree.write('B', "e1-y4.res", marker);
    // This activity selects the form that asks for the program drive too; the start-up form,
    // reached through configSearch, leaves that question out.
    z->session->activity = Activity::DriveChange;
    z->backend.type(script);
    return z;
}

TEST(DriveDialog, FullFormLayout) {
    {
        auto z = fullForm("");
        EXPECT_THROW(driveDialog(*z->session), ScriptExhausted);
        EXPECT_EQ(z->text(6, 23), title);
        EXPECT_EQ(z->text(7), "");
        EXPECT_EQ(z->text(8), "");
        EXPECT_EQ(z->text(9, 20), askProgram);
        EXPECT_EQ(z->text(10, 20), "Drive C is the current selection.");
        EXPECT_EQ(z->text(11, 20), answerPrompt);
    }
    {
        auto z = fullForm("b{Enter}a{Enter}");
        EXPECT_THROW(driveDialog(*z->session), ScriptExhausted);
        // The questions stand five rows apart, on rows 9, 14 and 19, each with the current
        // selection one row below and the prompt two rows below.
        EXPECT_EQ(z->text(14, 20), askInput);
        EXPECT_EQ(z->text(15, 20), "Drive C is the current selection.");
        EXPECT_EQ(z->text(16, 20), std::string(answerPrompt) + " a");
        EXPECT_EQ(z->text(19, 20), askOutput);
        EXPECT_EQ(z->text(21, 20), answerPrompt);
    }
    auto z = fullForm("b{Enter}a{Enter}d{Enter}");
    EXPECT_THROW(driveDialog(*z->session), ScriptExhausted);
    EXPECT_EQ(z->text(6, 32), std::string(16, '-'));
    EXPECT_EQ(z->text(7, 36), "SUMMARY");
    EXPECT_EQ(z->text(8, 32), std::string(16, '-'));
    EXPECT_EQ(z->text(10, 35), "ZOLAN  : B");
    EXPECT_EQ(z->text(11, 35), "INPUT  : A");
    EXPECT_EQ(z->text(12, 35), "OUTPUT : D");
    EXPECT_EQ(z->text(15, 17), "Are these the correct disk drives (yes or no)?");
    EXPECT_EQ(z->text(1, 8, 26), std::string(26, '-'));
}

TEST(DriveDialog, WrongDriveAnswers) {
    {
        // the program drive: the dialogue starts again from a cleared screen
        auto z = fullForm("e{Enter}");
        EXPECT_THROW(driveDialog(*z->session), ScriptExhausted);
        EXPECT_EQ(z->backend.beeps, 1);
        EXPECT_EQ(z->text(9, 20), askProgram);
        EXPECT_EQ(z->text(11, 20), answerPrompt);
        EXPECT_EQ(z->text(12), "");
        EXPECT_EQ(z->session->activity, Activity::DriveChange);
    }
    // the input drive: asked again below, the wrong answer left standing
    auto z = fullForm("b{Enter}e{Enter}");
    // Unlike a wrong program drive, a wrong input drive does not clear the screen. The question
    // moves on to the next block, from row 14 to row 19, and the drives given so far stand.
    EXPECT_THROW(driveDialog(*z->session), ScriptExhausted);
    EXPECT_EQ(z->backend.beeps, 1);
    EXPECT_EQ(z->text(16, 20), std::string(answerPrompt) + " e");
    EXPECT_EQ(z->text(17), "");
    EXPECT_EQ(z->text(18), "");
    EXPECT_EQ(z->text(19, 20), askInput);
    EXPECT_EQ(z->text(21, 20), answerPrompt);
}

TEST(DriveDialog, SummaryAnswers) {
    for (const char* yes : {"yes", "Yes", "YES", "y", "Y", " y "}) {
        auto z = fullForm(std::string("b{Enter}a{Enter}d{Enter}") + yes + "{Enter}");
        EXPECT_EQ(driveDialog(*z->session).screen, Screen::MainMenu) << yes;
        EXPECT_EQ(z->backend.beeps, 0) << yes;
        // The three drives typed, B, A and D, in file order.
        EXPECT_EQ(z->tree.read('B', "parm.res"), "BAD\r\n") << yes;
        EXPECT_EQ(z->session->errors.mode, ErrorMode::Normal);
        EXPECT_TRUE(z->files->isOpen(Slot::One));  // the probe's marker
    }
    // Only y and yes confirm: YE is too short, yess too long, and an empty answer is not taken as
    // a yes. The summary is shown again and nothing has been written.
    for (const char* other : {"YE", "yess", "", "o", "j"}) {
        auto z = fullForm(std::string("b{Enter}a{Enter}d{Enter}") + other + "{Enter}");
        EXPECT_THROW(driveDialog(*z->session), ScriptExhausted) << other;
        EXPECT_EQ(z->backend.beeps, 1) << other;
        EXPECT_EQ(z->text(7, 36), "SUMMARY");
        EXPECT_EQ(z->text(15, 17), "Are these the correct disk drives (yes or no)?");
        EXPECT_FALSE(z->tree.exists('B', "parm.res"));
    }
    for (const char* no : {"no", "N"}) {
        auto z = fullForm(std::string("b{Enter}a{Enter}d{Enter}") + no + "{Enter}");
        EXPECT_THROW(driveDialog(*z->session), ScriptExhausted) << no;
        EXPECT_EQ(z->text(9, 20), askProgram);
        // After no the dialogue starts over with the drives just typed as current selections, so a
        // user corrects one and keeps the others with ENTER.
        EXPECT_EQ(z->text(10, 20), "Drive B is the current selection.");
        EXPECT_EQ(z->session->inputDrive, "A");
        EXPECT_FALSE(z->tree.exists('B', "parm.res"));
    }
}

TEST(DriveDialog, ProgramDiskNotFound) {
    {
        // Drive A has no marker, so the confirmed drives are turned down after the summary. The
        // notice takes the upper rows and moves the first question from row 9 down to row 15.
        auto z = fullForm("a{Enter}{Enter}{Enter}y{Enter}");
        EXPECT_THROW(driveDialog(*z->session), ScriptExhausted);
        EXPECT_EQ(z->text(6, 23), title);
        EXPECT_EQ(z->text(9, 20), "The ZOLAN data files were not found");
        EXPECT_EQ(z->text(10, 20), "on the specified program disk drive.");
        EXPECT_EQ(z->text(12, 20), "Please verify program disk and try again");
        EXPECT_EQ(z->text(13), "");
        EXPECT_EQ(z->text(14), "");
        EXPECT_EQ(z->text(15, 20), askProgram);
        EXPECT_EQ(z->text(16, 20), "Drive A is the current selection.");
        EXPECT_EQ(z->session->errors.mode, ErrorMode::Normal);
        // The marker is looked for before the file is written, so a drive that fails the check
        // gets no parm.res.
        EXPECT_FALSE(z->tree.exists('A', "parm.res"));
    }
    {
        // The second round names B, which has the marker. Input and output were left blank both
        // times and stay C, hence BCC.
        auto z = fullForm("a{Enter}{Enter}{Enter}y{Enter}b{Enter}{Enter}{Enter}y{Enter}");
        EXPECT_EQ(driveDialog(*z->session).screen, Screen::MainMenu);
        EXPECT_EQ(z->tree.read('B', "parm.res"), "BCC\r\n");
    }
    // start-up form: the program drive stays the found drive, only the other two are asked
    auto z = bare("ABCD");
    z->tree.write('D', "parm.res", "ACC\r\n");
    // No drive has the marker here. The first blank keeps the input drive, the second the output
    // drive, y confirms, and the failed check starts the questions again.
    z->run("{Enter}{Enter}y{Enter}", {Screen::ConfigSearch});
    EXPECT_EQ(z->text(12, 20), "Please verify program disk and try again");
    EXPECT_EQ(z->text(15, 20), askInput);
    EXPECT_FALSE(z->shows(askProgram));
    EXPECT_EQ(z->session->programDrive, "D");
}

// One failure to inject: the step of the write that is to fail and the error number it gives.
struct WriteFault {
    FileStep step;
    int number;
};

// parm.res is written under the probe of the installation marker: a failure with a failure
// code leaves nothing on the screen, the old file and the configuration in memory.
TEST(WritingParm, AFailureOnlyLeavesAFailureCode) {
    // Covers creating the new file, writing it, flushing it to the disk and renaming it over the
    // old one, so a failure at any of these points has to leave the old file whole.
    const WriteFault cases[] = {
        {FileStep::Create, 70}, {FileStep::Create, 61}, {FileStep::Write, 61},
        {FileStep::Fsync, 57},  {FileStep::Rename, 70}, {FileStep::Create, 71},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        auto z = bare("ABC");
        z->tree.write('C', "parm.res", "ACC\r\n");
        z->tree.write('C', "e1-y4.res", marker);
        z->files->faults().fail(c.step, c.number, 0, 1, "parm");
        z->backend.type("c{Enter}");
        Session& s = *z->session;
        ASSERT_EQ(configSearch(s).screen, Screen::InstallCheck);
        ASSERT_EQ(installCheck(s).screen, Screen::MainMenu);
        EXPECT_EQ(s.errors.mode, ErrorMode::Normal);
        // The new drive holds for this session although it could not be stored: memory says C
        // while the file still says ACC.
        EXPECT_EQ(s.programDrive, "C");
        EXPECT_EQ(z->text(13, 20), askProgram);  // the question screen, no error screen
        z->backend.type("{Enter}");
        mainMenu(s);
        EXPECT_EQ(z->tree.read('C', "parm.res"), "ACC\r\n");
        // The temporary file has to be removed on failure too, or repeated attempts would fill the
        // drive with leftovers.
        EXPECT_FALSE(temporaryLeft(*z, 'C'));
    }
    // the same from the dialogue's YES
    auto z = fullForm("b{Enter}a{Enter}d{Enter}y{Enter}");
    z->files->faults().fail(FileStep::Create, 70, 0, 1, "parm");
    EXPECT_EQ(driveDialog(*z->session).screen, Screen::MainMenu);
    EXPECT_EQ(z->text(7, 36), "SUMMARY");  // nothing shown over the last screen
    EXPECT_FALSE(z->tree.exists('B', "parm.res"));
    // a failure without a code is not absorbed
    auto f = fullForm("b{Enter}a{Enter}d{Enter}y{Enter}");
    // As in the search, 75 has no failure code. driveDialog is called directly here, so the error
    // reaches the test as an exception and not as an exit status.
    f->files->faults().fail(FileStep::Create, 75, 0, 1, "parm");
    EXPECT_THROW(driveDialog(*f->session), FatalError);
}

// Rebuilds the program's file layer after mounting in a sandbox (descriptors opened before
// keep the old mounts).
void reopenFiles(Zolan& z) {
    // The session is built on the interpreter and the files, and the interpreter on the files, so
    // they are taken down in that order and built up in the reverse. The new session starts with
    // fresh values, and configSearch has to read parm.res again.
    z.session.reset();
    z.interpreter.reset();
    z.files = std::make_unique<FileSystem>(z.tree.root().string());
    z.interpreter = std::make_unique<CommandInterpreter>(*z.files, *z.console);
    z.session = std::make_unique<Session>(*z.console, *z.files, z.clock, *z.interpreter, *z.printer,
                                          z.worksheet);
}

// The start-up question leads to drive B, whose disk cannot take parm.res.
std::string answerBOnto(Zolan& z) {
    z.backend.type("b{Enter}");
    Session& s = *z.session;
    configSearch(s);
    Next next = installCheck(s);
    std::string report =
        s.programDrive + " " + (next.screen == Screen::MainMenu ? "menu" : "other");
    z.backend.type("{Enter}");
    // Draws the menu, whose row 25 ends the report, and closes the marker left open by the check.
    mainMenu(s);
    // The failure code that this disk gives a write of parm.res.
    const int code = static_cast<int>(probed(s.errors, [&] {
        if (s.disk.create(Slot::Two, "B:parm.res", Location{1107}) &&
            s.disk.writeLine(Slot::Two, "BCC", Location{1108}))
            s.disk.close(Slot::Two, Location{1109});
    }));
    report = std::to_string(code) + " " + report;
    // Read with a plain stream, past the program's own file layer, to see what is really on the
    // disk.
    std::ifstream in(z.tree.drive('B') / "parm.res", std::ios::binary);
    report += " [" + std::string(std::istreambuf_iterator<char>(in), {}) + "]";
    report += temporaryLeft(z, 'B') ? " temp" : " clean";
    return report + " " + z.text(25, 9);
}

TEST(WritingParm, OnAGenuinelyFullDisk) {
    auto z = bare("ABC");
    z->tree.write('C', "parm.res", "ACC\r\n");
    auto result = testing::inMountNamespace([&]() -> std::string {
        // The small file system covers the directory of drive B, so the marker and the old
        // parm.res have to be written after it is mounted.
        if (auto why = testing::mountTmpfs(z->tree.drive('B').string(), "64k"); !why.empty())
            return "SKIP " + why;
        z->tree.write('B', "e1-y4.res", marker);
        z->tree.write('B', "parm.res", "OLD\r\n");
        {
            // The marker and parm.res are already in place, as nothing would fit afterwards. The
            // loop offers 64 blocks of 4096 bytes, 256 KiB for a disk of 64 KiB, and stops at the
            // first failed write; the inner braces close the file before the program's own is
            // tried.
            std::ofstream filler(z->tree.drive('B') / "FILLER", std::ios::binary);
            std::string chunk(4096, 'f');
            for (int i = 0; i < 64 && filler.write(chunk.data(), 4096); ++i) {
            }
        }
        reopenFiles(*z);
        return answerBOnto(*z);
    });
    if (!result.ran) GTEST_SKIP() << "no mount namespace here: " << result.text;
    // Code 3, and otherwise the result of the injected faults: B in memory, the menu reached, the
    // old file intact and no temporary file.
    EXPECT_EQ(result.text, "3 B menu [OLD\r\n] clean " + legend("B", "C", "C"));
}

TEST(WritingParm, OnAGenuinelyReadOnlyDisk) {
    auto z = bare("ABC");
    z->tree.write('C', "parm.res", "ACC\r\n");
    // Here the files are written before the mount, since the drive takes no writes once it is
    // read-only.
    z->tree.write('B', "e1-y4.res", marker);
    z->tree.write('B', "parm.res", "OLD\r\n");
    auto result = testing::inMountNamespace([&]() -> std::string {
        if (auto why = testing::mountReadOnly(z->tree.drive('B').string()); !why.empty())
            return "SKIP " + why;
        reopenFiles(*z);
        return answerBOnto(*z);
    });
    if (!result.ran) GTEST_SKIP() << "no mount namespace here: " << result.text;
    // The code is 4 where the full disk gave 3; the rest of the report is the same.
    EXPECT_EQ(result.text, "4 B menu [OLD\r\n] clean " + legend("B", "C", "C"));
}

}  // namespace
}  // namespace zolan
