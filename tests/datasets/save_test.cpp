/*
 * Exercises saving the worksheet to a data set and the prompt that asks whether to save or cancel.
 * Tests of a single screen fill a harness session with prepare, call the screen function through
 * callScreen with a key script, then compare the next screen, the displayed text and the bytes on
 * the drive. Injected faults in the file layer drive the retry prompt and the fatal report. The
 * tests at the end go through z.run, so that opening, editing and saving act on one session and
 * its lock.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "datasets/datasets.hpp"
#include "datasets/screen_call.hpp"
#include "shell/actions.hpp"
#include "shell/names.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "worksheet/worksheet.hpp"

namespace zolan {
namespace {

using testing::callScreen;
using testing::temporaries;
using testing::Zolan;

// Row r filled with text that tells the rows apart, trailing blanks included.
std::string rowText(int r) {
    // Pads the text to the grid width and puts a letter in the last column but one, 'b' for row 1
    // and 'n' for row 13. The column after it stays blank, so a save that trimmed trailing blanks
    // or mixed up rows would not match.
    std::string t = "ROW " + std::to_string(r) + " data";
    t.resize(Worksheet::gridCols, ' ');
    t[Worksheet::gridCols - 2] = static_cast<char>('a' + r);
    return t;
}

// Builds the bytes a save should leave with the marker in row rows + 1. A line is 72 characters
// plus CR LF, 74 bytes, so 12 rows give 888; 0 rows give an empty string.
std::string expectedFile(int rows) {
    std::string out;
    for (int r = 1; r <= rows; ++r) out += rowText(r) + "\r\n";
    return out;
}

// A worksheet as the page display leaves it: rows filled, a marker, one character field.
void prepare(Zolan& z, int rows, int markerRow, std::string drive = "A") {
    Session& s = *z.session;
    for (int r = 1; r <= Worksheet::dataRows; ++r)
        s.ws.grid[static_cast<std::size_t>(r - 1)] = r <= rows ? rowText(r) : std::string(72, ' ');
    // markerRow counts from 1, and 0 means no marker. Three characters are overwritten, so a
    // marker inside the filled rows keeps the rest of that row's text behind it.
    if (markerRow) s.ws.grid[static_cast<std::size_t>(markerRow - 1)].replace(0, 3, "EOF");
    s.ws.fields = {Field{1, 1, 5, 10, 1, 1, 10, "C"}};
    s.ws.currentField = 1;
    s.ws.cursorPos = 1;
    s.ws.editing = true;
    // Page 2 and the changed flag are values that a refused save must leave alone; the test
    // without a marker reads both back.
    s.ws.pageNumber = 2;
    s.ws.changed = true;
    s.currentName = "CHILD.DAT";
    s.selectedDrive = drive;
}

// The keys the page display arms while the worksheet is shown.
void armWorksheetKeys(Zolan& z) {
    // An armed key leaves a screen by a Transfer, which callScreen reports as transferred. Arming
    // these beforehand lets a test notice a save that fails to disarm them.
    z.console->arm(FKey::F1, to(Screen::WorksheetHelp));
    z.console->arm(FKey::F2, to(Screen::WorksheetLeave));
    z.console->arm(FKey::F5, to(Screen::CopyFrom));
    z.console->arm(FKey::F9, to(Screen::WorksheetRun));
    z.console->arm(FKey::F10, to(Screen::Save));
}

// findEofMarker gives the topmost row whose first three columns read EOF in any mix of case, or 0.
// With eOf in row 4 and EOF in row 13 the answer is 4; Eofxyz in row 1 counts, while a marker one
// column to the right or in row 21 does not.
TEST(EofMarker, FirstMarkerRowInRowsOneToTwenty) {
    struct Case {
        std::vector<std::pair<int, std::string>> rows;  // row, text from column 1
        int expect;
    };
    const Case cases[] = {
        {{{13, "EOF"}}, 13},          {{{4, "eOf"}, {13, "EOF"}}, 4},
        {{{4, "e O f"}}, 0},          {{{7, " EOF"}}, 0},  // from column 2
        {{{21, "EOF"}}, 0},                                // below the data rows
        {{{20, "eof"}}, 20},          {{{1, "Eofxyz"}}, 1},
        {{{5, "EO"}, {6, "OEF"}}, 0}, {{}, 0},
    };
    for (const auto& c : cases) {
        Worksheet ws;
        for (const auto& [r, text] : c.rows)
            ws.grid[static_cast<std::size_t>(r - 1)].replace(0, text.size(), text);
        EXPECT_EQ(findEofMarker(ws), c.expect) << (c.rows.empty() ? "" : c.rows[0].second);
    }
}

TEST(Save, MarkerInRow13WritesTwelveLinesOf72) {
    Zolan z;
    // The old file has 2000 bytes, more than the 888 to be written, so a tail of it left behind
    // would show in the size and in the comparison.
    z.tree.write('A', "CHILD.DAT", std::string(2000, 'o'));
    prepare(z, 14, 13);  // row 14 below the marker is not written
    armWorksheetKeys(z);
    auto out = callScreen(z, save);
    EXPECT_FALSE(out.transferred);
    EXPECT_EQ(out.next.screen, Screen::MainMenu);
    std::string file = z.tree.read('A', "CHILD.DAT");
    EXPECT_EQ(file.size(), 888u);
    EXPECT_EQ(file, expectedFile(12));
    EXPECT_EQ(z.text(10, 20), "CHILD.DAT now being saved on drive A");
    EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
    EXPECT_EQ(temporaries(z, 'A'), 0);
    for (FKey f : allFunctionKeys) EXPECT_FALSE(z.console->armed(f)) << static_cast<int>(f);
}

// The lines written are the rows above the first marker: none for row 1, 19 for row 20, and 3 when
// a mixed-case marker in row 4 comes before the one in row 13.
TEST(Save, MarkerRowDecidesTheLinesWritten) {
    struct Case {
        int markerRow;
        bool mixedCaseInRow4;  // a marker "eOf" in row 4 as well
        std::string expect;
    };
    const Case cases[] = {
        {1, false, ""},  // an empty file replaces the old one
        {13, true, expectedFile(3)},
        {20, false, expectedFile(19)},
    };
    for (const auto& c : cases) {
        Zolan z;
        z.tree.write('A', "CHILD.DAT", "OLD\r\n");
        prepare(z, 20, c.markerRow);
        if (c.mixedCaseInRow4) z.session->ws.grid[3].replace(0, 3, "eOf");
        EXPECT_EQ(callScreen(z, save).next.screen, Screen::MainMenu);
        // With the marker in row 1 the expected content is empty, so the file's existence is
        // checked apart from its bytes.
        EXPECT_TRUE(z.tree.exists('A', "CHILD.DAT"));
        EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), c.expect) << c.markerRow;
    }
}

TEST(Save, NewDataSetIsCreatedUnderTheNameAsTyped) {
    Zolan z;
    prepare(z, 2, 3, "B");
    z.session->currentName = "new.dat";
    callScreen(z, save);
    EXPECT_EQ(z.tree.read('B', "new.dat"), expectedFile(2));
    EXPECT_EQ(z.text(10, 20), "new.dat now being saved on drive B");
}

// An existing file is found whatever the case of the typed name and keeps its own spelling. The
// first check shows that the content arrived in CHILD.DAT, the second that no child.dat was made
// beside it.
TEST(Save, ExistingFileInAnotherCaseIsReplacedNotDoubled) {
    Zolan z;
    z.tree.write('A', "CHILD.DAT", "OLD\r\n");
    prepare(z, 1, 2);
    z.session->currentName = "child.dat";
    callScreen(z, save);
    EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), expectedFile(1));
    EXPECT_FALSE(z.tree.exists('A', "child.dat"));
}

TEST(Save, NoMarkerShowsTheMissingMarkerScreenAndWritesNothing) {
    for (int markerAt : {0, 21, 22}) {
        Zolan z;
        z.tree.write('A', "CHILD.DAT", "OLD\r\n");
        prepare(z, 5, 0);
        if (markerAt)
            z.session->ws.grid[static_cast<std::size_t>(markerAt - 1)].replace(0, 3, "EOF");
        z.session->ws.grid[8].replace(1, 3, "EOF");  // column 2: no marker
        auto grid = z.session->ws.grid;
        const RunRequest run{"CHILD.DAT"};  // F9
        armWorksheetKeys(z);
        ScreenBuffer shown;
        // The predicate stores the screen it is handed before testing it, so shown still holds the
        // error screen after the call has ended.
        z.backend.when(
            [&](const ScreenBuffer& s) {
                shown = s;
                return s.text(9, 20) == "Press any key to continue";
            },
            "");
        // No keys are scripted, so the wait for one runs out of input and callScreen turns
        // ScriptExhausted into waiting.
        ASSERT_TRUE(callScreen(z, save, {}, &run).waiting);  // waits for a key
        EXPECT_EQ(shown.text(5, 20), "     *** ERROR ***");
        EXPECT_EQ(shown.text(6), "");
        EXPECT_EQ(shown.text(7, 20), "  EOF marker not found");
        EXPECT_EQ(shown.text(8), "");
        EXPECT_EQ(shown.text(3, 8, 5), "-----");

        // callScreen starts the save over on the same session; the error comes up again and this
        // time F2 answers it. F2 was armed for WorksheetLeave, yet here it must act as a plain key
        // and lead back to the page display.
        auto out = callScreen(z, save, "{F2}", &run);  // any key, a function key too
        EXPECT_FALSE(out.transferred);
        EXPECT_EQ(out.next.screen, Screen::PageDisplay);
        EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), "OLD\r\n");
        // A count of 0 shows that the file layer was not even asked to begin a new file, which the
        // unchanged content alone would not prove.
        EXPECT_EQ(z.files->faults().count(FileStep::Create), 0);
        EXPECT_EQ(z.session->ws.grid, grid);
        EXPECT_EQ(z.session->ws.pageNumber, 2);
        EXPECT_TRUE(z.session->ws.changed);
        // the run asked for by F9 would otherwise start on the old file at the next menu
        EXPECT_EQ(out.next.find<RunRequest>(), nullptr);
    }
}

// The counterpart of the refused save: once the data set is written, the run request handed to
// save travels on in Next to the main menu.
TEST(Save, RunRequestSurvivesACompletedSave) {
    Zolan z;
    prepare(z, 2, 3);
    const RunRequest run{"CHILD.DAT"};
    const Next next = callScreen(z, save, {}, &run).next;
    EXPECT_EQ(next.screen, Screen::MainMenu);
    ASSERT_NE(next.find<RunRequest>(), nullptr);
    EXPECT_EQ(next.find<RunRequest>()->name, "CHILD.DAT");
}

TEST(Save, CharactersBeyondColumn72OfALoadedLineAreWrittenBack) {
    Zolan z;
    std::string wide(80, 'w');
    // Index 72 is column 73, the first one the grid cannot hold, and index 79 is column 80, the
    // end of the line. Distinct letters there reveal a character lost or moved at either end.
    wide[72] = 'X';
    wide[79] = 'Z';
    std::string wider(73, 'v');
    std::string file = wide + "\r\n" + wider + "\r\nabcde\r\n";
    z.tree.write('A', "WIDE.DAT", file);
    Session& s = *z.session;
    ASSERT_EQ(worksheetLoad(s, {"A", "WIDE.DAT"}).screen, Screen::PageDisplay);
    ASSERT_EQ(s.ws.grid[0], wide.substr(0, 72));
    s.ws.grid[3].replace(0, 3, "EOF");  // where the template puts the marker
    s.ws.fields = {Field{1, 1, 5, 10, 3, 1, 5, "C"}};
    s.currentName = "WIDE.DAT";
    s.selectedDrive = "A";
    callScreen(z, save);
    // The first two lines come back byte for byte, with their tails of 8 and 1 characters. The
    // short third line gains 67 blanks, because the save writes all 72 cells of a row.
    EXPECT_EQ(z.tree.read('A', "WIDE.DAT"),
              wide + "\r\n" + wider + "\r\nabcde" + std::string(67, ' ') + "\r\n");
}

TEST(Save, KeptCharactersFollowTheir72Cells) {
    Zolan z;
    prepare(z, 3, 4);
    // overflow is indexed from 0 like the grid, so entry 1 belongs to row 2. Its 8 characters must
    // land between that row's cells and its CR LF, with rows 1 and 3 unaffected.
    z.session->ws.overflow[1] = "12345678";
    callScreen(z, save);
    EXPECT_EQ(z.tree.read('A', "CHILD.DAT"),
              rowText(1) + "\r\n" + rowText(2) + "12345678\r\n" + rowText(3) + "\r\n");
}

TEST(Save, NumericFieldBeingTypedIsRightJustifiedFirst) {
    Zolan z;
    prepare(z, 2, 3);
    Session& s = *z.session;
    // The number is still left-justified, as during typing, and the save has to finish the current
    // field before it writes. Row 1 takes 74 bytes, so the field is found at offset 74 of the
    // file, as "   12".
    s.ws.grid[1].replace(0, 5, "12   ");
    s.ws.fields = {Field{1, 1, 5, 10, 2, 1, 5, "N"}};
    callScreen(z, save);
    std::string file = z.tree.read('A', "CHILD.DAT");
    ASSERT_EQ(file.size(), 148u);
    EXPECT_EQ(file.substr(74, 5), "   12");
}

// The armed worksheet keys are tried one by one as type-ahead. Had one stayed active, its Transfer
// would cut the save short and show up as transferred.
TEST(Save, FunctionKeysPressedDuringTheSaveDoNotInterruptIt) {
    for (const char* key : {"{F2}", "{F10}", "{F5}", "{F1}", "{F9}"}) {
        Zolan z;
        z.tree.write('A', "CHILD.DAT", "OLD\r\n");
        prepare(z, 12, 13);
        armWorksheetKeys(z);
        z.backend.typeAhead(key);  // pressed while the save is under way
        auto out = callScreen(z, save);
        EXPECT_FALSE(out.transferred) << key;
        EXPECT_EQ(out.next.screen, Screen::MainMenu) << key;
        EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), expectedFile(12)) << key;
        EXPECT_EQ(temporaries(z, 'A'), 0) << key;
    }
}

// No screen leaves a file open behind it now (their slot guards close them): the save finds
// every slot free, and leaves them so.
TEST(Save, LeavesNoFileOpenAndNoTemporary) {
    Zolan z;
    z.tree.write('A', "CHILD.DAT", "OLD\r\n");
    prepare(z, 2, 3);
    auto out = callScreen(z, save);
    EXPECT_FALSE(out.transferred);
    EXPECT_EQ(out.next.screen, Screen::MainMenu);
    EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), expectedFile(2));
    for (Slot slot : {Slot::One, Slot::Two, Slot::Three}) EXPECT_FALSE(z.files->isOpen(slot));
    EXPECT_EQ(temporaries(z, 'A'), 0);
}

// Number 75 is not one that the retry prompt offers to repeat. FatalError leaves save and passes
// through callScreen, which catches just Transfer and ScriptExhausted; the scripted c is there to
// answer a prompt that should not appear.
TEST(Save, FailureWithoutAFailureCodeIsNotARetryAndKeepsTheOldFile) {
    for (FileStep step : {FileStep::Create, FileStep::Write, FileStep::Fsync}) {
        Zolan z;
        z.tree.write('A', "CHILD.DAT", "OLD\r\n");
        prepare(z, 12, 13);
        z.files->faults().fail(step, 75);
        try {
            callScreen(z, save, "c");
            ADD_FAILURE() << "no fatal report";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.number, 75);
        }
        EXPECT_EQ(z.backend.beeps, 0);  // no retry prompt
        EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), "OLD\r\n");
    }
}

// ---- the save retry prompt

struct RetryCase {
    // Step and number go to the fault injector. The number decides the wording of the prompt: the
    // three steps that fail with 61 share one message and one advice.
    FileStep step;
    int number;
    const char* message;
    const char* advice;
};

const RetryCase retryCases[] = {
    {FileStep::Write, 61, "The selected disk is full.", "Change disks and press c to save or"},
    {FileStep::Fsync, 61, "The selected disk is full.", "Change disks and press c to save or"},
    {FileStep::Rename, 61, "The selected disk is full.", "Change disks and press c to save or"},
    {FileStep::Create, 70, "The selected disk is write protected.",
     "Remove write protect tab and press c to save or"},
    {FileStep::Create, 71, "Make sure disk is inserted properly & drive door is closed.",
     "Press c to save or"},
    {FileStep::Create, 64, "This file has not been named correctly.", "ERROR - Please"},
};

TEST(SaveRetry, CWritesTheWholeFileAgain) {
    for (const auto& c : retryCases) {
        Zolan z;
        z.tree.write('A', "CHILD.DAT", "OLD\r\n");
        prepare(z, 12, 13);
        const RunRequest run{"CHILD.DAT"};
        z.files->faults().fail(c.step, c.number);
        ScreenBuffer prompt;
        z.backend.when(
            [&](const ScreenBuffer& s) {
                prompt = s;
                return s.text(15, 12) == "press q to quit saving and return to Main Menu";
            },
            "");
        auto out = callScreen(z, save, "x{F2}c", &run);  // other keys do nothing there
        EXPECT_EQ(out.next.screen, Screen::MainMenu) << c.number;
        EXPECT_FALSE(out.transferred);
        EXPECT_EQ(prompt.text(12, 12), c.message) << c.number;
        EXPECT_EQ(prompt.text(14, 12), c.advice) << c.number;
        EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), expectedFile(12)) << c.number;
        EXPECT_EQ(temporaries(z, 'A'), 0);
        // Two create steps mean that c began the file anew instead of resuming a half-written one.
        EXPECT_EQ(z.files->faults().count(FileStep::Create), 2);
        EXPECT_EQ(z.text(10, 20), "CHILD.DAT now being saved on drive A");  // drawn again
        EXPECT_NE(out.next.find<RunRequest>(), nullptr);
        EXPECT_EQ(z.backend.beeps, 1);
    }
}

// Answering q gives up the save at whichever step failed. The old content survives because new
// data goes to a temporary until it is complete. A capital Q is accepted too.
TEST(SaveRetry, QKeepsTheOldDataSetWhole) {
    for (const auto& c : retryCases) {
        Zolan z;
        z.tree.write('A', "CHILD.DAT", "OLD CONTENT\r\n");
        prepare(z, 12, 13);
        const RunRequest run{"CHILD.DAT"};
        z.files->faults().fail(c.step, c.number, 0, -1);
        auto out = callScreen(z, save, "Q", &run);
        EXPECT_EQ(out.next.screen, Screen::MainMenu);
        EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), "OLD CONTENT\r\n") << c.number;
        EXPECT_EQ(temporaries(z, 'A'), 0) << c.number;
        EXPECT_FALSE(z.files->isOpen(Slot::Two));
        // a run now would take the old content: the request goes with the save
        EXPECT_EQ(out.next.find<RunRequest>(), nullptr);
        EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
    }
}

TEST(SaveRetry, FullDiskThenADriveWithRoom) {
    Zolan z;
    prepare(z, 12, 13);
    z.files->faults().fail(FileStep::Write, 61, 0, 1, "CHILD");
    auto out = callScreen(z, save, "c");
    EXPECT_EQ(out.next.screen, Screen::MainMenu);
    EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), expectedFile(12));
}

TEST(SaveRetry, MissingDriveAsksUntilQ) {
    Zolan z;
    prepare(z, 2, 3, "D");
    // The first attempt fails, c tries again, the drive is still absent and the prompt returns;
    // with the script used up, the call ends as waiting.
    auto out = callScreen(z, save, "c");
    ASSERT_TRUE(out.waiting);
    EXPECT_EQ(z.text(12, 12), "The selected disk drive is not available for the system.");
    EXPECT_EQ(z.text(14, 12), "Please correct drive specifications, but first");
    z.tree.makeDrive('D');  // the user has put the drive in place meanwhile
    out = callScreen(z, save, "c");
    EXPECT_EQ(out.next.screen, Screen::MainMenu);
    EXPECT_EQ(z.tree.read('D', "CHILD.DAT"), expectedFile(2));
}

// ---- save or cancel

TEST(SaveOrCancel, LayoutAndAnswers) {
    struct Case {
        const char* keys;
        bool waiting;
        Screen next;
    };
    // Case and surrounding blanks do not matter, but the word must match as a whole: SAV and
    // CANCELX are refused. The screen given for a waiting case is a filler that is not compared.
    const Case cases[] = {
        {"save{Enter}", false, Screen::Save},
        {"Save{Enter}", false, Screen::Save},
        {"SAVE{Enter}", false, Screen::Save},
        {"  SAVE  {Enter}", false, Screen::Save},
        {"cancel{Enter}", false, Screen::MainMenu},
        {"CANCEL{Enter}", false, Screen::MainMenu},
        {"SAVE IT{Enter}", true, {}},
        {"{Enter}", true, {}},
        {"SAV{Enter}", true, {}},
        {"CANCELX{Enter}", true, {}},
    };
    for (const auto& c : cases) {
        Zolan z;
        z.tree.write('A', "CHILD.DAT", "OLD\r\n");
        prepare(z, 3, 4);
        armWorksheetKeys(z);
        auto out = callScreen(z, saveOrCancel, c.keys);
        EXPECT_EQ(out.waiting, c.waiting) << c.keys;
        EXPECT_FALSE(out.transferred);
        if (!c.waiting) {
            EXPECT_EQ(out.next.screen, c.next) << c.keys;
        }
        EXPECT_EQ(z.text(9, 10), "To save your data, type SAVE.");
        EXPECT_EQ(z.text(10, 10), "To cancel this session's work, type CANCEL.");
        // A refused answer is the last thing in its script, so refusal and running out of keys
        // coincide, and one flag can predict the message and the beep.
        bool refused = c.waiting;
        EXPECT_EQ(z.text(14, 9), refused ? "Invalid choice. Please check spelling." : "") << c.keys;
        EXPECT_EQ(z.backend.beeps, refused ? 1 : 0) << c.keys;
        if (c.waiting) {
            EXPECT_EQ(z.text(12, 10), "Enter your choice and press ENTER:");
        }
        EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), "OLD\r\n");  // the prompt itself writes nothing
    }
}

TEST(SaveOrCancel, AskedAgainAfterAWrongAnswerWithTheMessageKept) {
    Zolan z;
    prepare(z, 3, 4);
    // Two wrong answers, a word and an empty line, cost a beep each. Row 12 then shows just the
    // accepted answer, so the input is cleared between attempts while the message in row 14 stays.
    auto out = callScreen(z, saveOrCancel, "nonsense{Enter}{Enter}save{Enter}");
    EXPECT_EQ(out.next.screen, Screen::Save);
    EXPECT_EQ(z.text(14, 9), "Invalid choice. Please check spelling.");
    EXPECT_EQ(z.text(12, 10), "Enter your choice and press ENTER: save");
    EXPECT_EQ(z.text(12, 1, 9), "");
    EXPECT_EQ(z.backend.beeps, 2);
}

TEST(SaveOrCancel, NoFunctionKeyLeavesThePrompt) {
    Zolan z;
    prepare(z, 3, 4);
    armWorksheetKeys(z);
    z.console->arm(FKey::F3, to(Screen::UtilityMenu));
    z.console->arm(FKey::F4, to(Screen::FileList));
    // The function keys before the first Enter add no text, so that answer is empty and causes the
    // beep. F9, F10 and the F2 after the word are ignored too, which leaves cancel as the second
    // answer.
    auto out = callScreen(z, saveOrCancel, "{F1}{F2}{F3}{F4}{F5}{Enter}{F9}{F10}cancel{F2}{Enter}");
    EXPECT_FALSE(out.transferred);
    EXPECT_EQ(out.next.screen, Screen::MainMenu);
    EXPECT_EQ(z.backend.beeps, 1);  // the first, empty, answer
}

TEST(SaveOrCancel, SaveAnswerLeadsToTheSaveOfTheWorksheet) {
    Zolan z;
    prepare(z, 2, 3);
    // z.run follows the screens from SaveOrCancel on instead of calling one function, so this
    // covers the passage from the answer to the save itself.
    auto end = z.run("SAVE{Enter}", {Screen::SaveOrCancel});
    (void)end;
    EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), expectedFile(2));
}

// CHILD.DAT open in the worksheet of another program on the same tree: saving over it is
// refused, the old file and this worksheet's work both kept.
TEST(Save, ADataSetOpenInAnotherProgramIsNotSavedOver) {
    Zolan z;
    z.tree.write('A', "CHILD.DAT", "THE OTHER PROGRAM'S\r\n");
    // A second FileSystem on the same root stands in for the other program. It locks the name in
    // lower case, which must still clash with CHILD.DAT.
    FileSystem other(z.tree.root().string());
    NameLock held;
    ASSERT_EQ(other.lockName("a:child.dat", held), LockResult::Taken);
    prepare(z, 3, 4);
    auto out = callScreen(z, save, "x");
    EXPECT_EQ(out.next.screen, Screen::PageDisplay);
    EXPECT_EQ(z.text(9, 10), "CHILD.DAT is open in another ZOLAN program");
    EXPECT_EQ(z.text(10, 10), "and cannot be saved over. Your work stays in the worksheet.");
    EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), "THE OTHER PROGRAM'S\r\n");
    EXPECT_EQ(z.session->ws.grid[0], rowText(1));
    // once the other program lets it go, the save goes through and holds it in turn
    held.release();
    prepare(z, 3, 4);
    out = callScreen(z, save);
    EXPECT_EQ(out.next.screen, Screen::MainMenu);
    EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), expectedFile(3));
    // The session keeps its lock after saving, so the roles are reversed and the other side is
    // turned away.
    EXPECT_EQ(other.lockName("A:CHILD.DAT", held), LockResult::HeldElsewhere);
}

}  // namespace
}  // namespace zolan

namespace zolan {
namespace {

// A lock file that cannot be made (here a link where it should be; a drive another user
// keeps read-only alike): the opening says the data set cannot be
// locked, it stays editable, and a save goes through unless another program has saved it
// since it was opened.
TEST(Save, WithoutALockTheDataSetIsEditableButNotSavedOverAnotherSave) {
    struct Case {
        const char* name;
        bool otherSaves;
        const char* onDisk;  // the data set's first bytes after F10
    } const cases[] = {{"no other save", false, "ZZMPLE"}, {"another save", true, "OTHER SAVE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Zolan z;
        // With a dangling link at the lock file's path the lock cannot be made, while the data set
        // beside it can still be read and written.
        std::filesystem::create_symlink("nowhere", z.tree.drive('C') / ".zolan-lck-CHILD.DAT");
        z.run(Zolan::toMainMenu);
        z.run("1{Enter}CHILD.DAT{Enter}", {Screen::MainMenu});
        EXPECT_EQ(z.text(12, 10), "ZOLAN cannot lock CHILD.DAT against other ZOLAN programs.")
            << z.dump();
        EXPECT_EQ(z.text(13, 10),
                  "You may edit it; a save will not write over another program's save.");
        // The blank dismisses the notice and ZZ then overwrites the first two cells, which the
        // screen shows at row 4, column 5.
        z.run(" ZZ", {Screen::WorksheetLoad, LoadRequest{"C", "CHILD.DAT"}});
        ASSERT_EQ(z.text(4, 5, 6), "ZZMPLE") << z.dump();
        // Written after the worksheet was loaded, so the file no longer matches what was opened;
        // the save has to detect that difference, having no lock to rely on.
        if (c.otherSaves) z.tree.write('C', "CHILD.DAT", "OTHER SAVE\r\n");
        z.run("{F10} ", {Screen::PageDisplay});
        EXPECT_EQ(z.tree.read('C', "CHILD.DAT").substr(0, 6), std::string(c.onDisk).substr(0, 6));
        if (c.otherSaves) {
            EXPECT_EQ(z.text(4, 5, 6), "ZZMPLE") << "the work stays: " << z.dump();
        } else {
            EXPECT_EQ(z.text(6, 37, 9), "MAIN MENU") << z.dump();
        }
    }
}

}  // namespace
}  // namespace zolan

namespace zolan {
namespace {

// Two drive trees that share a drive folder (the second tree's C a link to the first's): a
// data set open in a program of the other tree is not saved over, and neither is a save made
// through the other tree meanwhile by a program that took no lock.
TEST(Save, TwoTreesThatShareADriveShareItsLocksAndItsSaves) {
    struct Case {
        const char* name;
        bool otherHoldsIt;
        const char* edit;     // from the loading of the worksheet (past its notice, if any)
        const char* message;  // row 9 after F10
    } const cases[] = {
        {"open in the other tree", true, " ZZ", "CHILD.DAT is open in another ZOLAN program"},
        {"saved through the other tree", false, "ZZ",
         "CHILD.DAT was saved by another program since you opened it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zolan z;
        testing::TempTree second;
        // Both trees reach one directory under the letter C, so a lock or a save made through
        // either one is visible from the other.
        std::filesystem::create_directory_symlink(z.tree.drive('C'), second.root() / "C");
        FileSystem other(second.root().string());
        NameLock held;
        if (c.otherHoldsIt) {
            ASSERT_EQ(other.lockName("C:CHILD.DAT", held), LockResult::Taken);
        }
        z.run(Zolan::toMainMenu);
        z.run("1{Enter}CHILD.DAT{Enter}", {Screen::MainMenu});
        z.run(c.edit, {Screen::WorksheetLoad, LoadRequest{"C", "CHILD.DAT"}});
        ASSERT_EQ(z.text(4, 5, 6), "ZZMPLE") << z.dump();
        const std::string before = z.tree.read('C', "CHILD.DAT");
        std::string onDisk = before;
        if (!c.otherHoldsIt) {
            // Saving through the other file layer without lockName plays a program that took no
            // lock. It happens after the load, so what the session knows of the file is out of
            // date when F10 is pressed.
            onDisk = "THE OTHER TREE'S SAVE\r\n";
            ASSERT_EQ(other.create(Slot::One, "C:CHILD.DAT"), 0);
            ASSERT_EQ(other.write(Slot::One, onDisk), 0);
            ASSERT_EQ(other.close(Slot::One), 0);
        }
        z.run("{F10}", {Screen::PageDisplay});
        EXPECT_EQ(z.text(9, 10), c.message) << z.dump();
        // onDisk is the content that was loaded in the first case and the other tree's save in the
        // second; in neither may the edited worksheet reach the file.
        EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), onDisk);
    }
}

}  // namespace
}  // namespace zolan
