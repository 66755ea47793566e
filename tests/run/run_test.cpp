/*
 * Follows one run of an estimate from the data set prompt to the output menu, with scripted keys
 * and a fake estimator on a drive tree made for the test. A run copies the chosen data set to
 * input.res, writes mortrun.bat and leaves its result in output.res on the program drive, so the
 * checks read those files back together with the screen rows. runFromTheMenu calls the screen
 * functions directly and hands back the next screen, while z.run drives the whole program from a
 * given screen until it ends or the keys run out. Faults, watches and screen hooks have to be set
 * before the call that is to meet them.
 */
#include "run/run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/actions.hpp"
#include "shell/messages.hpp"
#include "shell/names.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "support/harness.hpp"
#include "support/shown_texts.hpp"

namespace zolan {
namespace {

namespace fs = std::filesystem;
using testing::Zolan;

// Expected in output.res when the estimator did start but wrote no output of its own, as the fake
// does for a SCREEN ONLY data set. A run drive without a startable estimator gives missingNotice
// instead.
const std::string failureNotice = std::string(25, ' ') + "Runtime Error in ZOLAN\r\n" +
                                  std::string(22, ' ') + "Please check your input data\r\n";
// What the output says when the run drive has no estimator.
std::string missingNotice(char drive) {
    const std::string d(1, drive);
    return " The estimator of ZOLAN is missing.\r\n It was looked for as y4 on drive " + d +
           " (the file " + d + "/y4 of the drive tree)\r\n Install ZOLAN again to put it back.\r\n";
}
// The 25 blanks, 30 characters of text and 24 blanks make 79 columns. z.row gives the full 80,
// which is why the tests append one more blank before they compare.
const std::string runningNotice =
    std::string(25, ' ') + ".....  ZOLAN is running  ....." + std::string(24, ' ');
// Three lines that end in CR LF, so staging gives back the same bytes and the fake estimator
// reports 3 lines.
constexpr std::string_view sample = "TITLE LINE\r\n 1978.5   3   4\r\n      2350       412\r\n";

// Puts the fake estimator on the drive under the name the batch line calls. The drive directory
// has to be made first, because copy_file does not create it.
void installEstimator(Zolan& z, char drive) {
    z.tree.makeDrive(drive);
    fs::copy_file(ZOLAN_FAKE_Y4, z.tree.drive(drive) / "y4", fs::copy_options::overwrite_existing);
}

namespace shown = testing::shown;

// The run as the MAIN MENU starts it: its entry, then the prompt screen it leads to.
Next runFromTheMenu(Session& s, const RunRequest* request = nullptr) {
    // Without a request the run asks for the data set; a request supplies the name and the prompt
    // is left out.
    return runScreen(s, run(s, request));
}

TEST(RunEntry, SetsTheValuesForTheOutputHandling) {
    Zolan z;
    Session& s = *z.session;
    // Output drive D and selected drive A differ from the input drive C, so the drive named on row
    // 25 shows which of the three the prompt uses for F4.
    s.outputDrive = "D";
    z.tree.makeDrive('D');
    z.tree.write('C', "CHILD.DAT", sample);
    s.selectedDrive = "A";
    z.backend.type("CHILD.DAT{Enter}");
    EXPECT_EQ(runFromTheMenu(s).screen, Screen::OutputMenu);
    EXPECT_EQ(s.activity, Activity::Run);
    EXPECT_EQ(s.currentName, "CHILD.DAT");
    // On the way to the output menu F2 stays armed while F3 and F4 are off, although row 25 still
    // carries the F4 text of the prompt.
    EXPECT_TRUE(z.console->armed(FKey::F2));
    EXPECT_FALSE(z.console->armed(FKey::F3));
    EXPECT_FALSE(z.console->armed(FKey::F4));
    EXPECT_EQ(z.text(25), "F2 <ENT> - Main Menu    F4 <ENT> - List Files on Drive C");
    EXPECT_EQ(z.text(7, 12), "What is the name of your input data file? ===> CHILD.DAT");
    // After a prompt the notice goes to row 11, below the question on row 7 and the default line
    // on row 9.
    EXPECT_EQ(z.row(11), runningNotice + " ");
    EXPECT_EQ(z.tree.read('C', "input.res"), sample);
    EXPECT_EQ(z.tree.read('C', "mortrun.bat"), "C:y4\r\n");
}

TEST(RunPrompt, EnterAloneTakesTheCurrentNameOrIsRefused) {
    {
        Zolan z;
        Session& s = *z.session;
        // The lower case name finds CHILD.DAT, so names match without regard to case, and the
        // default line shows the name just as it was stored.
        s.currentName = "child.dat";
        z.tree.write('C', "CHILD.DAT", sample);
        z.backend.type("{Enter}");
        EXPECT_EQ(runFromTheMenu(s).screen, Screen::OutputMenu);
        EXPECT_EQ(z.text(9, 12), "(The default input data set is child.dat)");
        EXPECT_EQ(z.tree.read('C', "input.res"), sample);
        EXPECT_EQ(z.backend.beeps, 0);
    }
    {
        // A fresh program has no current name, so ENTER alone has nothing to fall back on: it
        // beeps, and z.run returns no end because the prompt is still waiting for keys.
        Zolan z;
        EXPECT_FALSE(z.run("{Enter}", {Screen::Run}));
        EXPECT_EQ(z.backend.beeps, 1);
        EXPECT_EQ(z.text(11), shown::noName);
        EXPECT_EQ(z.text(9), "");  // no default line
        EXPECT_EQ(z.text(7, 12), "What is the name of your input data file? ===>");
        EXPECT_FALSE(z.tree.exists('C', "input.res"));
    }
}

TEST(RunPrompt, RefusedNamesShowTheirMessageOnRow11AndAskAgain) {
    struct Case {
        const char* name;
        std::string_view message;
        int opens;  // disk accesses made for the name
    };
    // The ending .res is reserved in any mix of cases, and both it and a malformed name are
    // refused before the disk is touched. CHILD.RESX merely begins like a reserved name, so it
    // goes on to the disk, fails there and counts one open.
    const Case cases[] = {
        {"x.res", shown::reserved, 0},           {"CHILD.RES", shown::reserved, 0},
        {"a.Res", shown::reserved, 0},           {"CHILD.RESX", shown::noSuchDataSet, 1},
        {"NOSUCH.DAT", shown::noSuchDataSet, 1}, {"bad*name", shown::badName, 0},
    };
    for (const auto& c : cases) {
        Zolan z;
        // A current name is set beforehand so that the test can see a refused name neither replace
        // it nor remove the default line.
        z.session->currentName = "CHILD.DAT";
        EXPECT_FALSE(z.run(std::string(c.name) + "{Enter}", {Screen::Run}));
        EXPECT_EQ(z.text(11), c.message) << c.name;
        EXPECT_EQ(z.backend.beeps, 1) << c.name;
        EXPECT_EQ(z.files->faults().count(FileStep::OpenRead), c.opens) << c.name;
        // asked again: the prompt is blank again and the default line is back
        EXPECT_EQ(z.text(7, 12), "What is the name of your input data file? ===>") << c.name;
        EXPECT_EQ(z.text(9, 12), "(The default input data set is CHILD.DAT)") << c.name;
        EXPECT_EQ(z.session->currentName, "CHILD.DAT") << c.name;
        EXPECT_FALSE(z.tree.exists('C', "input.res")) << c.name;
    }
}

TEST(RunPrompt, ARunRequestSkipsThePromptAndClearsTheRequest) {
    Zolan z;
    Session& s = *z.session;
    s.currentName = "CHILD.DAT";
    // The name comes from the request although the session holds the same one; rows 7 and 9 stay
    // blank because no question is drawn.
    const RunRequest request{"CHILD.DAT"};
    z.tree.write('C', "CHILD.DAT", sample);
    // no keys at all: a prompt would end the test with the script exhausted
    EXPECT_EQ(runFromTheMenu(s, &request).screen, Screen::OutputMenu);
    EXPECT_EQ(z.text(7), "");
    EXPECT_EQ(z.text(9), "");
    EXPECT_EQ(z.row(10), runningNotice + " ");  // the row below the blanked row 9
    EXPECT_EQ(z.tree.read('C', "input.res"), sample);
    EXPECT_EQ(z.files->faults().count(FileStep::OpenRead), 1);  // staging only, no probe
}

TEST(Staging, AnEmptyDataSetGivesAnEmptyInputFileAndTheRunStillStarts) {
    Zolan z;
    installEstimator(z, 'C');
    z.tree.write('C', "EMPTY.DAT", "");
    // Left over from an earlier run. If an empty data set did not replace it, the estimator would
    // work on the old data.
    z.tree.write('C', "input.res", "old input\r\n");
    z.backend.type("EMPTY.DAT{Enter}");
    EXPECT_EQ(runFromTheMenu(*z.session).screen, Screen::OutputMenu);
    EXPECT_EQ(z.tree.read('C', "input.res"), "");
    // The output of the estimator starts at column 13 of row 14, where the run left the cursor.
    EXPECT_EQ(z.text(14, 13), "fake y4 read 0 lines");
    EXPECT_EQ(z.tree.read('C', "output.res"), "1FAKE ESTIMATES\r\n1SECOND PAGE\r\n");
}

TEST(Staging, CopiesLineForLineByTheDataSetLineRules) {
    Zolan z;
    // Input drive and program drive differ here: the data set is read from D and staged on C.
    z.session->inputDrive = "D";
    // An array rather than a pointer, so that sizeof counts past the null byte inside the text;
    // the 1 taken off is the null that ends the literal.
    constexpr char raw[] = "a\r\nb\nc\0d\r\ne\x1aignored";
    z.tree.write('D', "RAW.DAT", std::string(raw, sizeof raw - 1));
    z.backend.type("RAW.DAT{Enter}");
    EXPECT_EQ(runFromTheMenu(*z.session).screen, Screen::OutputMenu);
    // Traced through: a keeps its CR LF; the bare line feed after b does not end the line, so b
    // and c stay together; the null byte between c and d is dropped; 0x1a ends the data, so
    // "ignored" is lost; and the last line e is given the CR LF it lacked.
    EXPECT_EQ(z.tree.read('C', "input.res"), "a\r\nb\ncd\r\ne\r\n");
}

// F2 while the data set is staged abandons the run: the half-staged input.res is dropped
// (the old one stays), no slot is left open, and no estimator is started.
TEST(Staging, F2AbandonsTheRunAndLeavesNoFileOpen) {
    Zolan z;
    z.tree.write('C', "input.res", "OLD INPUT\r\n");
    // Two thousand lines leave plenty still to copy when F2 arrives after the first read.
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "line " + std::to_string(i) + "\r\n";
    z.tree.write('C', "BIG.DAT", big);
    // pressed once the staging has begun: the first line is read
    z.files->faults().watch(FileStep::Read, [&] { z.backend.typeAhead("{F2}"); });
    z.backend.type("BIG.DAT{Enter}");
    // F2 leaves the run as a thrown Transfer, which the test has to catch itself because it calls
    // the screens without the program's main loop. A normal return means the key was not noticed.
    try {
        runFromTheMenu(*z.session);
        ADD_FAILURE() << "the run was not abandoned";
    } catch (const Transfer& t) {
        EXPECT_EQ(screenOf(t.target), Screen::MainMenu);
    }
    EXPECT_EQ(z.tree.read('C', "input.res"), "OLD INPUT\r\n");
    for (Slot slot : {Slot::One, Slot::Two, Slot::Three}) EXPECT_FALSE(z.files->isOpen(slot));
    // The batch file is written after staging, so its absence shows that the run did not get as
    // far as starting the estimator.
    EXPECT_FALSE(z.tree.exists('C', "mortrun.bat"));
}

// A line longer than the file layer hands out at once stays one line, so the estimator's
// line numbers are the user's; a file far larger than any data set is staged only as far
// as the estimator reads.
TEST(Staging, LongLinesStayWholeAndHugeFilesStopAtTheEstimatorsLimit) {
    Zolan z;
    z.session->inputDrive = "D";
    const std::string longLine(100000, 'x');
    z.tree.write('D', "LONG.DAT", "TITLE\r\n" + longLine + "\r\nlast\r\n");
    z.backend.type("LONG.DAT{Enter}");
    EXPECT_EQ(runFromTheMenu(*z.session).screen, Screen::OutputMenu);
    EXPECT_EQ(z.tree.read('C', "input.res"), "TITLE\r\n" + longLine + "\r\nlast\r\n");

    Zolan huge;
    huge.session->inputDrive = "D";
    huge.tree.write('D', "HUGE.DAT", "");
    // 16ULL << 30 is 17,179,869,184 bytes, and the suffix is needed because the shift would
    // overflow an int. The added bytes are zeros without a line end, and staging drops null bytes,
    // so a limit counted in lines or in characters kept would not stop the reading.
    std::filesystem::resize_file(huge.tree.drive('D') / "HUGE.DAT", 16ULL << 30);
    huge.backend.type("HUGE.DAT{Enter}");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runFromTheMenu(*huge.session).screen, Screen::OutputMenu);
    // Reading the whole file would take far longer than two seconds, so the time shows that the
    // copy stopped early.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A second program's run on the same program drive would stage over this one's input or
// show its output for ours: it is refused until the first is back at the MAIN MENU.
TEST(Staging, ARunOfAnotherProgramOnTheSameDriveIsWaitedFor) {
    Zolan z;
    installEstimator(z, 'C');
    z.tree.write('C', "CHILD.DAT", "TITLE\r\n");
    z.tree.write('C', "input.res", "the other run's\r\n");
    // A second file layer on the same tree plays the other program; its lock on input.res is what
    // the run comes up against.
    FileSystem other(z.tree.root().string());
    NameLock running;
    ASSERT_EQ(other.lockName("C:input.res", running), LockResult::Taken);
    // The x is a spare key for the notice, after which the run goes back to the MAIN MENU instead
    // of on to the output menu.
    z.backend.type("CHILD.DAT{Enter}x");
    EXPECT_EQ(runFromTheMenu(*z.session).screen, Screen::MainMenu);
    EXPECT_EQ(z.text(9, 10), "Another ZOLAN program is running an estimate with drive C.");
    EXPECT_EQ(z.text(10, 10), "Please try again when it has finished.");
    EXPECT_EQ(z.tree.read('C', "input.res"), "the other run's\r\n");
    running.release();
    z.backend.type("CHILD.DAT{Enter}");
    EXPECT_EQ(runFromTheMenu(*z.session).screen, Screen::OutputMenu);
    EXPECT_EQ(z.tree.read('C', "input.res"), "TITLE\r\n");
    // held through the output menu, given back at the MAIN MENU
    EXPECT_EQ(other.lockName("C:INPUT.RES", running), LockResult::HeldElsewhere);
    // Entering the MAIN MENU gives the lock back. The other program asks for INPUT.RES here and
    // for input.res above, and both spellings mean the same lock.
    z.run("", {Screen::MainMenu});
    EXPECT_EQ(other.lockName("C:INPUT.RES", running), LockResult::Taken);
}

TEST(StartingTheEstimator, TheBatchLineNamesTheRunDrive) {
    struct Case {
        const char* programDrive;
        char diskOn;  // the drive that holds ZOLAN.exe, 0 for none
        const char* keys;
        const char* batch;
        bool prompt;
    };
    // Program drives C and D are used without looking for a disk. For A and B the drive must hold
    // ZOLAN.exe; if it does not, the other diskette drive becomes the run drive and is asked for.
    // With program drive A and the disk on B, the prompt names B and the batch line is B:y4.
    const Case cases[] = {
        {"C", 0, "", "C:y4\r\n", false},   {"D", 0, "", "D:y4\r\n", false},
        {"A", 'A', "", "A:y4\r\n", false}, {"B", 'B', "", "B:y4\r\n", false},
        {"A", 'B', " ", "B:y4\r\n", true}, {"B", 'A', "x", "A:y4\r\n", true},
    };
    for (const auto& c : cases) {
        Zolan z;
        Session& s = *z.session;
        const char program = c.programDrive[0];
        z.tree.makeDrive(program);
        s.programDrive = c.programDrive;
        // Written in another mix of cases than the program's own name, which the search for the
        // disk has to accept.
        if (c.diskOn) z.tree.write(c.diskOn, "zolan.EXE", "");
        z.tree.write('C', "CHILD.DAT", sample);
        std::string promptSeen;
        // This hook types nothing. It notes row 11 while the prompt is up, because the prompt rows
        // are blanked before the run ends.
        z.backend.when(
            [&](const ScreenBuffer& sc) {
                if (sc.text(14, 1) != "Press any key to execute procedure") return false;
                promptSeen = sc.text(11, 1);
                return true;
            },
            "");
        z.backend.type(std::string("CHILD.DAT{Enter}") + c.keys);
        EXPECT_EQ(runFromTheMenu(s).screen, Screen::OutputMenu) << c.programDrive << c.diskOn;
        EXPECT_EQ(z.tree.read(program, "mortrun.bat"), c.batch) << c.programDrive << c.diskOn;
        // The staged input and the output stay on the program drive even where the batch line
        // starts the estimator from the other one.
        EXPECT_EQ(z.tree.read(program, "input.res"), sample);
        // No estimator is installed in these cases, so the output holds the notice, which names
        // the run drive: the first letter of the batch line.
        EXPECT_EQ(z.tree.read(program, "output.res"), missingNotice(c.batch[0]));
        EXPECT_EQ(z.backend.keysLeft(), 0u);
        const std::string expected =
            c.prompt ? std::string("Please insert diskette containing ZOLAN into drive ") + c.diskOn
                     : "";
        EXPECT_EQ(promptSeen, expected) << c.programDrive << c.diskOn;
        EXPECT_EQ(z.backend.beeps, 0);
    }
}

TEST(StartingTheEstimator, TheDiskettePromptRepeatsWithABeepUntilTheDiskIsIn) {
    Zolan z;
    Session& s = *z.session;
    s.programDrive = "A";
    z.tree.write('C', "CHILD.DAT", sample);
    int prompts = 0;
    z.backend.when(
        [&](const ScreenBuffer& sc) {
            // Waiting for the first beep makes the hook pass over the first prompt. The first
            // blank finds no disk and beeps, the disk is put in during the second prompt, and the
            // second blank finds it.
            if (z.backend.beeps < 1 || sc.text(14, 1) != "Press any key to execute procedure")
                return false;
            z.tree.write('B', "ZOLAN.exe", "");  // inserted while the second prompt shows
            ++prompts;
            return true;
        },
        "");
    z.backend.type("CHILD.DAT{Enter}  ");
    EXPECT_EQ(runFromTheMenu(s).screen, Screen::OutputMenu);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(z.backend.beeps, 1);
    EXPECT_EQ(z.tree.read('A', "mortrun.bat"), "B:y4\r\n");
    // the prompt rows were blanked; the running notice went to row 11
    EXPECT_EQ(z.text(14, 1, 12), "");
    EXPECT_EQ(z.row(11), runningNotice + " ");
}

TEST(StartingTheEstimator, F2AtTheDiskettePromptLeavesForTheMainMenu) {
    Zolan z;
    Session& s = *z.session;
    s.programDrive = "A";
    z.tree.write('C', "CHILD.DAT", sample);
    // Typed ahead, since z.run is given no keys of its own. F2 is read at the diskette prompt,
    // which comes before mortrun.bat is written.
    z.backend.type("CHILD.DAT{Enter}{F2}");
    EXPECT_FALSE(z.run("", {Screen::Run}));
    EXPECT_EQ(z.text(6, 37), "MAIN MENU");
    EXPECT_FALSE(z.tree.exists('A', "mortrun.bat"));
}

// Deleted, or no longer a program: the output says so and where it was looked for, instead
// of blaming the input data.
TEST(StartingTheEstimator, AMissingEstimatorIsNamedAsTheCauseInTheOutput) {
    for (bool present : {false, true}) {
        Zolan z;
        z.tree.write('C', "CHILD.DAT", sample);
        // Results of an earlier run must be replaced by the notice, or the user would take them
        // for the answer to this data set.
        z.tree.write('C', "output.res", "1OLD RESULTS\r\n");
        if (present) z.tree.write('C', "y4", "not a program");  // not executable
        z.backend.type("CHILD.DAT{Enter}");
        EXPECT_EQ(runFromTheMenu(*z.session).screen, Screen::OutputMenu);
        EXPECT_EQ(z.tree.read('C', "output.res"), missingNotice('C'));
        EXPECT_NE(z.text(14, 13), "Bad command or file name");
    }
}

TEST(StartingTheEstimator, TheEstimatorsResultsAndScreenOutput) {
    {
        Zolan z;
        installEstimator(z, 'C');
        z.tree.write('C', "CHILD.DAT", sample);
        z.backend.type("CHILD.DAT{Enter}");
        EXPECT_EQ(runFromTheMenu(*z.session).screen, Screen::OutputMenu);
        // The fake puts one blank before each input line, so " 1978.5" comes back with two; the
        // digit 1 in front of its headings marks a new page.
        EXPECT_EQ(z.tree.read('C', "output.res"),
                  "1FAKE ESTIMATES\r\n TITLE LINE\r\n  1978.5   3   4\r\n       2350       "
                  "412\r\n1SECOND PAGE\r\n");
        // The first line starts at the cursor, column 13, while later output lines begin at column
        // 1, as the next block shows on row 15.
        EXPECT_EQ(z.text(14, 1), "            fake y4 read 3 lines");
    }
    {
        Zolan z;
        installEstimator(z, 'C');
        z.tree.write('C', "QUIET.DAT", "SCREEN ONLY\r\nx\r\n");
        z.backend.type("QUIET.DAT{Enter}");
        EXPECT_EQ(runFromTheMenu(*z.session).screen, Screen::OutputMenu);
        EXPECT_EQ(z.tree.read('C', "output.res"), failureNotice);
        EXPECT_EQ(z.text(14, 1), "            fake y4 looked at 2 lines");
        EXPECT_EQ(z.text(15, 1), "and wrote nothing");
    }
}

TEST(StartingTheEstimator, RunsOnTheProgramDriveEvenWhenAnotherIsCurrent) {
    Zolan z;
    Session& s = *z.session;
    s.programDrive = "D";
    installEstimator(z, 'D');
    z.tree.write('C', "CHILD.DAT", sample);
    // C is current while the program lives on D. The fake opens its files in its working
    // directory, so the results reach D only if the run starts it there.
    ASSERT_EQ(z.files->currentDrive(), 'C');
    z.backend.type("CHILD.DAT{Enter}");
    EXPECT_EQ(runFromTheMenu(s).screen, Screen::OutputMenu);
    EXPECT_EQ(z.tree.read('D', "mortrun.bat"), "D:y4\r\n");
    EXPECT_EQ(z.tree.read('D', "output.res").substr(0, 17), "1FAKE ESTIMATES\r\n");
    EXPECT_FALSE(z.tree.exists('C', "output.res"));
}

TEST(StartingTheEstimator, AFailingWriteGoesToTheErrorHandler) {
    Zolan z;
    z.tree.write('C', "CHILD.DAT", sample);
    // A refused write of the batch file brings up the error screen, where the program goes on
    // waiting for keys, hence no end.
    z.files->faults().fail(FileStep::Create, rte::PermissionDenied, 0, 1, "mortrun");
    auto end = z.run("CHILD.DAT{Enter}", {Screen::Run});
    EXPECT_FALSE(end);
    EXPECT_EQ(z.text(9, 31), "*****  ERROR  *****");
    EXPECT_FALSE(z.tree.exists('C', "mortrun.bat"));
}

TEST(StartingTheEstimator, AWriteFailureAfterTheDisketteCheckIsNotAbsorbed) {
    // The check's probe succeeds; the writes that follow must not run under it.
    Zolan z;
    z.session->programDrive = "A";
    z.tree.write('A', "ZOLAN.exe", "");
    z.tree.write('C', "CHILD.DAT", sample);
    // ZOLAN.exe is on A, so the disk check passes without a prompt and the fault strikes the later
    // write of output.res. Were the check's error handling still on, the failure would be
    // swallowed; instead the program ends with status 1 and code 61.
    z.files->faults().fail(FileStep::Create, rte::DiskFull, 0, 1, "output.res");
    auto end = z.run("CHILD.DAT{Enter}", {Screen::Run});
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 1);
    EXPECT_NE(end->fatalReport.find("error code  61 ."), std::string::npos) << end->fatalReport;
}

TEST(RunPrompt, F4ListsTheInputDriveAndDrawsThePromptAgain) {
    Zolan z;
    Session& s = *z.session;
    s.inputDrive = "D";
    s.currentName = "CHILD.DAT";
    z.tree.write('D', "LISTED.DAT", sample);
    bool listed = false;
    // The listing is gone from the screen by the time z.run returns, so the hook looks for the
    // file name while the list is up.
    z.backend.when(
        [&](const ScreenBuffer& sc) {
            if (sc.text(1, 1) != "These are the files on drive D") return false;
            for (int r = 2; r <= 24; ++r)
                if (sc.text(r).find("LISTED.DAT") != std::string::npos) listed = true;
            return listed;
        },
        "");
    // Text half typed, then F4 with ENTER as row 25 words it, then one key for the listing. The
    // prompt must come back without the word "typed".
    EXPECT_FALSE(z.run("typed{F4}{Enter} ", {Screen::Run}));
    EXPECT_TRUE(listed);
    EXPECT_EQ(s.selectedDrive, "D");
    EXPECT_EQ(s.listReturn.screen, Screen::RunPrompt);
    EXPECT_EQ(z.text(25), "F2 <ENT> - Main Menu    F4 <ENT> - List Files on Drive D");
    EXPECT_EQ(z.text(1, 8, 26), std::string(26, '-'));
    EXPECT_EQ(z.text(7, 12), "What is the name of your input data file? ===>");
    EXPECT_EQ(z.text(9, 12), "(The default input data set is CHILD.DAT)");
    EXPECT_TRUE(z.console->armed(FKey::F4));
}

TEST(OutputMenu, LayoutAndAnswers) {
    struct Case {
        const char* answer;
        Screen next;
        const char* word;
    };
    // A blank before the digit is accepted. An empty answer, letters, 0, 4, a fraction and a
    // negative number are refused, each with a beep and the menu again.
    const Case cases[] = {
        {"1", Screen::Printing, "print"}, {"2", Screen::Viewer, "view on the screen"},
        {" 3", Screen::CopyName, "copy"}, {"4", Screen::OutputMenu, ""},
        {"x", Screen::OutputMenu, ""},    {"0", Screen::OutputMenu, ""},
        {"", Screen::OutputMenu, ""},     {"1.5", Screen::OutputMenu, ""},
        {"-1", Screen::OutputMenu, ""},
    };
    for (const auto& c : cases) {
        Zolan z;
        Session& s = *z.session;
        s.outputDrive = "D";
        // F4 is armed as a leftover of an earlier screen; the menu has to disarm it, since row 25
        // no longer offers it.
        z.console->arm(FKey::F4, to(Screen::FileList));
        z.console->arm(FKey::F2, to(Screen::MainMenu));
        z.backend.type(std::string(c.answer) + "{Enter}");
        const Next next = outputMenu(s);
        EXPECT_EQ(next.screen, c.next) << c.answer;
        EXPECT_EQ(z.text(25), "F2 <ENT> - Main Menu");
        EXPECT_EQ(z.text(3, 8), "-----  Varnelia Program for Child Mortality Estimation  -----");
        EXPECT_EQ(z.text(9, 25), "Where would you like your output?");
        EXPECT_EQ(z.text(12, 29), "(1) Routed to the printer");
        EXPECT_EQ(z.text(13, 29), "(2) Viewed on the screen");
        EXPECT_EQ(z.text(14, 29), "(3) Saved on disk");
        // Read with z.row because z.text drops blanks at the end, and the blank after the colon
        // belongs to the 45 characters compared.
        EXPECT_EQ(z.row(17).substr(18, 45), "Please select option number and press ENTER: ");
        EXPECT_FALSE(z.console->armed(FKey::F4));
        const bool chosen = c.next != Screen::OutputMenu;
        EXPECT_EQ(z.backend.beeps, chosen ? 0 : 1) << c.answer;
        // F3 is armed on the way out, once a valid choice has been made, and stays off when the
        // menu is to be shown again.
        EXPECT_EQ(z.console->armed(FKey::F3), chosen) << c.answer;
        if (chosen) {
            const auto& request = next.argument<ActionRequest>();
            EXPECT_EQ(actionWord(request.action), c.word);
            // the last output, a copy of it written on the output drive
            EXPECT_EQ(request.source, Source::LastOutput);
            EXPECT_EQ(request.name, "output.res");
            EXPECT_EQ(request.kind, DataKind::Output);
            EXPECT_EQ(request.drive, "D");
        }
    }
}

TEST(OutputMenu, F2AfterPrintingGoesToTheMainMenuWithoutAnEmptyPrintJob) {
    Zolan z;
    z.console->arm(FKey::F2, to(Screen::MainMenu));  // as printing leaves it
    EXPECT_FALSE(z.run("{F2}{Enter}", {Screen::OutputMenu}));
    EXPECT_EQ(z.text(6, 37), "MAIN MENU");
    EXPECT_EQ(z.printer->jobsWritten(), 0);
}

}  // namespace
}  // namespace zolan

namespace zolan {
namespace {

TEST(RunScenario, FromTheMainMenuToThePrinterAndBackToTheOutputMenu) {
    Zolan z;
    installEstimator(z, 'C');
    z.tree.write('C', "CHILD.DAT", sample);
    // In order: option 2 of the MAIN MENU, the data set name, option 1 of the output menu for the
    // printer, and ENTER for the printing screen.
    EXPECT_FALSE(z.run("2{Enter}CHILD.DAT{Enter}1{Enter}{Enter}", {Screen::MainMenu}));
    EXPECT_EQ(z.text(9, 25), "Where would you like your output?");
    std::ifstream in(z.tree.root() / "printer" / "job-0001.prn", std::ios::binary);
    std::ostringstream printed;
    printed << in.rdbuf();
    // The first character of a line controls the paper and is not printed: a blank is removed, and
    // a 1 starts a page with a form feed (0x0c), except at the very top. So "1SECOND PAGE" becomes
    // a form feed line and then SECOND PAGE, and one last form feed ejects the final page.
    EXPECT_EQ(printed.str(),
              "\x0f\r\nFAKE ESTIMATES\r\nTITLE LINE\r\n 1978.5   3   4\r\n      2350       412\r\n"
              "\x0c\r\nSECOND PAGE\r\n\x0c\r\n\x12\r\n");
}

}  // namespace
}  // namespace zolan
