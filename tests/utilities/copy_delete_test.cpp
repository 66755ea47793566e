/*
 * Drives the copy name and delete confirmation screens with scripted keys, then checks the text on
 * the screen, the beeps, the files on the drives and the screen that follows. A test builds a
 * Zolan, lets namedSource or lastOutput put the source file in its tree and set the session, and
 * hands the resulting request to the screen, mostly through runOn. Running out of keys is a normal
 * end: it freezes the screen at the question it was asking, so the test can look at it there.
 * Failures are planted in the file layer before the screen runs, by step, error number and file
 * name. Function keys and unrecoverable errors leave a screen as exceptions, and the tests for
 * them call the screen directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/actions.hpp"
#include "shell/messages.hpp"
#include "shell/names.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "support/golden_screen.hpp"
#include "support/harness.hpp"
#include "support/shown_texts.hpp"
#include "utilities/utilities.hpp"

namespace zolan {
namespace {

using testing::Zolan;
namespace shown = testing::shown;

// Ends in CR LF and holds an empty line, so a correct copy equals it byte for byte; a text without
// the last line end would gain one in copying.
const std::string childData = "CHILD 1990\r\n 12  34  56\r\n\r\nEOF\r\n";

// A named data set on drive C, as the data set name prompt asks for it.
ActionRequest namedSource(Zolan& z, Activity activity = Activity::Utilities,
                          Action action = Action::Copy) {
    // The file is written first because the request only names it; the screen opens it on drive C
    // by that name.
    z.tree.write('C', "CHILD.DAT", childData);
    z.session->activity = activity;
    return {action, Source::NamedDataSet, DataKind::Input, "C", "CHILD.DAT"};
}

// The last output after a run: output.res on the program drive, copied to the output drive.
ActionRequest lastOutput(Zolan& z, Activity activity) {
    // Goes to C because programDrive is set to C below, while the request names drive A, where the
    // copy is to land. A test can therefore tell source and destination apart by drive.
    z.tree.write('C', "output.res", "1RESULTS\r\n  q(5) = 0.123\r\n");
    Session& s = *z.session;
    s.programDrive = "C";
    s.outputDrive = "A";
    // The activity decides the wording of the prompt and the menu that follows: the output menu
    // after a run, the utility menu otherwise.
    s.activity = activity;
    return {Action::Copy, Source::LastOutput, DataKind::Output, "A", "output.res"};
}

// Runs a screen on the keys; the screen it hands over to, or nullopt when the keys ran out.
std::optional<Screen> runOn(Zolan& z, std::string_view keys,
                            Next (*screen)(Session&, const ActionRequest&),
                            const ActionRequest& request) {
    z.backend.type(keys);
    try {
        // Only ScriptExhausted is caught here. A Transfer or FatalError passes through to the
        // test, so a screen that leaves by a function key or an error can't be mistaken for one
        // still waiting for input.
        return screen(*z.session, request).screen;
    } catch (const ScriptExhausted&) {
        return std::nullopt;
    }
}

// Tells whether a copy left its working file behind. The rfind with position 0 matches only at the
// start of the name, so a name with the prefix further along does not count.
bool temporaryLeft(const Zolan& z, char drive) {
    for (const auto& e : std::filesystem::directory_iterator(z.tree.drive(drive)))
        if (e.path().filename().string().rfind(FileSystem::temporaryPrefix, 0) == 0) return true;
    return false;
}

// With no keys at all the screen stops at its first question, which leaves the freshly drawn
// prompt to be checked.
TEST(CopyName, PromptScreenForAUtilityCopy) {
    Zolan z;
    ActionRequest request = namedSource(z);
    EXPECT_FALSE(runOn(z, "", copyName, request));
    EXPECT_EQ(z.text(25),
              "F2 <ENT> - Main Menu  F3 <ENT> - Utility Menu   F4 <ENT> - List Files on Drive C");
    EXPECT_EQ(z.text(1, 8, 26), std::string(26, '-'));
    EXPECT_EQ(z.text(8, 10), "In what data set would you like to save the copy of CHILD.DAT?");
    EXPECT_EQ(z.text(9, 10), "For example: CHILD.DAT   ===>");
    // The example line starts in column 10 and is 29 characters long, so it ends in column 38;
    // column 39 stays blank and the answer begins in column 40.
    EXPECT_EQ(z.screen().cursorCol, 40);
    // The return point for the file list is already set before a key is read, since F4 may be the
    // very first key.
    EXPECT_EQ(z.session->listReturn.screen, Screen::CopyName);
    EXPECT_TRUE(z.console->armed(FKey::F4));
}

// The same request is run twice: first without keys to look at the prompt, then with a name to
// finish the copy.
TEST(CopyName, SavingTheOutputOfARun) {
    Zolan z;
    ActionRequest request = lastOutput(z, Activity::Run);
    EXPECT_FALSE(runOn(z, "", copyName, request));
    EXPECT_EQ(z.text(8, 10), "Where would you like to save your output?");
    EXPECT_EQ(z.text(9, 10), "For example: CHILD.OUT   ===>");
    EXPECT_EQ(z.text(25, 49), "F4 <ENT> - List Files on Drive A");
    EXPECT_EQ(runOn(z, "RUN1.OUT{Enter}", copyName, request), Screen::OutputMenu);
    EXPECT_EQ(z.tree.read('A', "RUN1.OUT"), z.tree.read('C', "output.res"));
    // F4 is armed while the prompt is up and has to be disarmed once the screen is done, or it
    // would still act in the screen that follows.
    EXPECT_FALSE(z.console->armed(FKey::F4));
}

// Activity and source are independent: the source picks the words "your last output", the activity
// picks the utility menu as the next screen.
TEST(CopyName, LastOutputFromTheUtilityMenuGoesToTheOutputDrive) {
    Zolan z;
    ActionRequest request = lastOutput(z, Activity::Utilities);
    EXPECT_EQ(runOn(z, "SAVED.OUT{Enter}", copyName, request), Screen::UtilityMenu);
    EXPECT_EQ(z.text(8, 10),
              "In what data set would you like to save the copy of your last output?");
    EXPECT_EQ(z.tree.read('A', "SAVED.OUT"), "1RESULTS\r\n  q(5) = 0.123\r\n");
    EXPECT_FALSE(z.tree.exists('C', "SAVED.OUT"));
    // The progress line is not wiped when the copy ends, so an empty row 21 in other tests proves
    // that no copying began.
    EXPECT_EQ(z.text(21, 25), "----   Copy in progress   ----");
}

TEST(CopyName, RefusedNamesBeepAndAskAgain) {
    struct Case {
        Activity activity;
        const char* answer;
        std::string_view message;
    };
    // Blanks alone count as no name. The .res ending and the comparison with the source ignore
    // case: Run.ReS is refused like OUTPUT.RES, and child.dat is taken for CHILD.DAT itself.
    const Case cases[] = {
        {Activity::Utilities, "", shown::noName},
        {Activity::Utilities, "   ", shown::noName},
        {Activity::Utilities, "copy.res", shown::reserved},
        {Activity::Run, "Run.ReS", shown::reserved},
        {Activity::Run, "OUTPUT.RES", shown::reserved},
        {Activity::Utilities, "child.dat", shown::sameName},
        {Activity::Utilities, "Child.Dat", shown::sameName},
        {Activity::Utilities, "bad/name", shown::badName},
        {Activity::Utilities, "a:b", shown::badName},
        // the system's own files on the program drive are never written over
        {Activity::Utilities, "y4", shown::systemFile},
        {Activity::Utilities, "Y4", shown::systemFile},
        {Activity::Utilities, "mortrun.bat", shown::systemFile},
        {Activity::Run, "parm.res", shown::reserved},
    };
    for (const Case& c : cases) {
        // A fresh Zolan for each answer keeps the beep count at exactly one per refusal.
        Zolan z;
        const ActionRequest request =
            c.activity == Activity::Run ? lastOutput(z, Activity::Run) : namedSource(z);
        // The nullopt matters as much as the message: it shows that the screen went back to asking
        // instead of returning to a menu.
        EXPECT_FALSE(runOn(z, std::string(c.answer) + "{Enter}", copyName, request)) << c.answer;
        EXPECT_EQ(z.text(13), c.message) << c.answer;
        EXPECT_EQ(z.backend.beeps, 1) << c.answer;
        EXPECT_EQ(z.text(9, 10), c.activity == Activity::Run ? "For example: CHILD.OUT   ===>"
                                                             : "For example: CHILD.DAT   ===>")
            << c.answer;  // asked again, the old answer blanked
    }
}

// A data set that another program has open in its worksheet would be saved back over a
// copy, or brought back after a delete: both are refused while it is open there.
TEST(CopyName, ADataSetOpenInAnotherProgramIsNeitherCopiedOverNorDeleted) {
    Zolan z;
    ActionRequest request = namedSource(z);
    z.tree.write('C', "OPEN.DAT", "edited elsewhere\r\n");
    // A second FileSystem on the same root plays the other program. Its lock belongs to held and
    // lasts until the release below.
    FileSystem other(z.tree.root().string());
    NameLock held;
    ASSERT_EQ(other.lockName("C:OPEN.DAT", held), LockResult::Taken);
    EXPECT_FALSE(runOn(z, "open.dat{Enter}", copyName, request));
    // OPEN.DAT exists, yet row 13 shows the lock message and not the replace question: the lock is
    // tested before the user is asked about replacing.
    EXPECT_EQ(z.text(13), shown::openElsewhere);
    EXPECT_EQ(z.backend.beeps, 1);
    EXPECT_EQ(z.text(21), "");  // no copying started

    request.name = "OPEN.DAT";
    // The request is now for the locked file itself. Answering yes still leads back to the utility
    // menu, but with the message shown and the file untouched.
    EXPECT_EQ(runOn(z, "y{Enter}{Enter}", deleteConfirm, request), Screen::UtilityMenu);
    EXPECT_EQ(z.text(13), shown::openElsewhere);
    EXPECT_EQ(z.tree.read('C', "OPEN.DAT"), "edited elsewhere\r\n");

    // Once the other program lets go, both go ahead.
    held.release();
    // The name was changed for the refused delete. Left at OPEN.DAT, the copy below would be
    // refused as having the name of its own source.
    request.name = "CHILD.DAT";
    // With the lock gone the existing name now brings up the replace question, which the 2
    // answers.
    EXPECT_EQ(runOn(z, "OPEN.DAT{Enter}2{Enter}", copyName, request), Screen::UtilityMenu);
    EXPECT_EQ(z.tree.read('C', "OPEN.DAT"), childData);
    request.name = "OPEN.DAT";
    EXPECT_EQ(runOn(z, "y{Enter}", deleteConfirm, request), Screen::UtilityMenu);
    EXPECT_FALSE(z.tree.exists('C', "OPEN.DAT"));
}

TEST(CopyName, MessageStaysUntilTheNextOverwritesIt) {
    Zolan z;
    ActionRequest request = namedSource(z);
    EXPECT_FALSE(runOn(z, "x.res{Enter}", copyName, request));
    EXPECT_EQ(z.text(13), shown::reserved);
    // Screen and beep counter carry over from the first run, so the old message is still on row 13
    // when this one starts. One beep there and two here make the three checked below.
    EXPECT_FALSE(runOn(z, "x.res{Enter}CHILD.dat{Enter}", copyName, request));
    // the shorter message blanks the end of the longer one
    EXPECT_EQ(z.row(13),
              std::string(shown::sameName) + std::string(80 - shown::sameName.size(), ' '));
    EXPECT_EQ(z.backend.beeps, 3);
}

TEST(CopyName, ProbeFailuresOfTheCopyNameShowTheirMessage) {
    struct Case {
        int number;
        std::string_view message;
    };
    for (const Case& c : {Case{71, shown::notReady}, Case{68, shown::noDrive},
                          Case{57, shown::unformatted}, Case{64, shown::badName}}) {
        Zolan z;
        ActionRequest request = namedSource(z);
        // The fault hits one open for reading and is limited to NEW, so looking up the destination
        // name fails while CHILD.DAT stays readable.
        z.files->faults().fail(FileStep::OpenRead, c.number, 0, 1, "NEW");
        EXPECT_FALSE(runOn(z, "NEW.DAT{Enter}", copyName, request)) << c.number;
        EXPECT_EQ(z.text(13), c.message) << c.number;
        EXPECT_EQ(z.backend.beeps, 1) << c.number;
        EXPECT_EQ(z.text(21), "") << c.number;  // no copying started
        EXPECT_FALSE(z.tree.exists('C', "NEW.DAT")) << c.number;
        // After a failed look-up the error mode must be Normal again at the prompt, so that later
        // errors are not treated as part of the look-up.
        EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
    }
}

// Errors in reading the source do not lead back to the name prompt as those of the copy's name do.
// Number 57, for instance, only shows a message when looking up the new name, but ends in a fatal
// report when reading the source.
TEST(Copying, SourceFailuresGoToTheErrorHandler) {
    struct Case {
        FileStep step;
        int number;
        bool errorScreen;  // otherwise the fatal report
    };
    const Case cases[] = {
        {FileStep::OpenRead, 53, false},
        {FileStep::OpenRead, 70, true},
        {FileStep::Read, 57, false},
        {FileStep::Read, 55, true},
    };
    for (const Case& c : cases) {
        Zolan z;
        ActionRequest request = namedSource(z);
        // Limited to CHILD, so the new name passes its checks and the failure can only come from
        // the source.
        z.files->faults().fail(c.step, c.number, 0, 1, "CHILD");
        z.backend.type("NEW.DAT{Enter}");
        try {
            copyName(*z.session, request);
            // Reached only if the screen returns normally, which would mean the failure was
            // swallowed.
            ADD_FAILURE() << "a failing source went unreported: " << c.number;
        } catch (const Transfer& t) {
            EXPECT_TRUE(c.errorScreen) << c.number;
            EXPECT_EQ(screenOf(t.target), Screen::ErrorScreen);
            // nextFor turns the caught Transfer into the next screen with its argument, and the
            // error number has to survive that step for the error screen to report it.
            EXPECT_EQ(nextFor(t).argument<ErrorNumber>().number, c.number);
        } catch (const FatalError& f) {
            EXPECT_FALSE(c.errorScreen) << c.number;
            EXPECT_EQ(f.number, c.number);
        }
        EXPECT_FALSE(z.tree.exists('C', "NEW.DAT")) << c.number;
    }
}

TEST(CopyName, ReplaceQuestion) {
    Zolan z;
    ActionRequest request = namedSource(z);
    z.tree.write('C', "OLD.DAT", "old\r\n");
    EXPECT_FALSE(runOn(z, "old.dat{Enter}", copyName, request));
    // The question repeats the name as typed, old.dat, although the file on the drive is OLD.DAT.
    EXPECT_EQ(z.text(13, 10), "old.dat already exists on drive C");
    EXPECT_EQ(z.text(14), "");
    EXPECT_EQ(z.text(15, 10), "(1) Choose a new name");
    EXPECT_EQ(z.text(16, 10), "(2) Replace existing data set");
    EXPECT_EQ(z.text(18, 10), "Please select choice number and press ENTER:");
    EXPECT_TRUE(z.console->armed(FKey::F4));

    // other numbers beep and ask again; 1 clears the screen for a new name
    EXPECT_FALSE(runOn(z, "old.dat{Enter}3{Enter}0{Enter}x{Enter}1{Enter}", copyName, request));
    EXPECT_EQ(z.backend.beeps, 3);
    EXPECT_EQ(z.text(13), "");
    EXPECT_EQ(z.text(15), "");
    EXPECT_EQ(z.text(9, 10), "For example: CHILD.DAT   ===>");
    EXPECT_EQ(z.tree.read('C', "OLD.DAT"), "old\r\n");

    // 2 replaces it; the one file keeps its own name
    EXPECT_EQ(runOn(z, "old.dat{Enter}2{Enter}", copyName, request), Screen::UtilityMenu);
    EXPECT_EQ(z.tree.read('C', "OLD.DAT"), childData);
    // The tree tells upper and lower case apart, so this catches a copy written as a second file
    // old.dat next to OLD.DAT.
    EXPECT_FALSE(z.tree.exists('C', "old.dat"));
}

TEST(CopyName, CopyHasExactlyTheLinesOfItsSource) {
    struct Case {
        std::string source;
        std::string copy;
    };
    // lines around the length the file layer hands out in one piece, and far past it
    const std::string longest(FileSystem::longestLine, 'x'),
        over = longest + "y", huge(3 * FileSystem::longestLine + 5, 'z');
    // A lone CR ends a line and comes out as CR LF, a last line without an end gains one, and an
    // empty source gives an empty file. The byte 0x1a ends the text: "before", CR LF, 0x1a,
    // "after" copies as "before" and CR LF, with no extra line. The literals are split after \x1a
    // because the a of "after" would otherwise be read as another hex digit.
    const Case cases[] = {
        {longest + "\r\nB\r\n", longest + "\r\nB\r\n"},
        {over + "\r\nB\r\n", over + "\r\nB\r\n"},
        {"A\r\n" + huge + "\r\n" + huge, "A\r\n" + huge + "\r\n" + huge + "\r\n"},
        {huge + "\x1a" + "after", huge + "\r\n"},
        {"A\r\nB\r\n\r\nlast\r\n", "A\r\nB\r\n\r\nlast\r\n"},
        {"no end", "no end\r\n"},
        {"cr only\rnext\r", "cr only\r\nnext\r\n"},
        {"", ""},
        {"before\r\n\x1a"
         "after\r\n",
         "before\r\n"},
    };
    for (const Case& c : cases) {
        Zolan z;
        ActionRequest request = namedSource(z);
        z.tree.write('C', "CHILD.DAT", c.source);
        const std::string what =
            c.source.substr(0, 20) + " (" + std::to_string(c.source.size()) + " bytes)";
        EXPECT_EQ(runOn(z, "COPY.DAT{Enter}", copyName, request), Screen::UtilityMenu) << what;
        EXPECT_TRUE(z.tree.exists('C', "COPY.DAT")) << what;
        // Compared inside EXPECT_TRUE so that a failure prints the short description and not the
        // whole of a very long line.
        EXPECT_TRUE(z.tree.read('C', "COPY.DAT") == c.copy) << what;
        EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), c.source);
    }
}

TEST(CopyName, LargeCopyLineForLine) {
    Zolan z;
    ActionRequest request = namedSource(z);
    std::string big;
    // The number in each line exposes a lost, doubled or swapped line. Fixed text of 28 bytes a
    // line plus 10,890 digits gives 94,890 bytes in all.
    for (int i = 0; i < 3000; ++i)
        big += " line " + std::to_string(i) + std::string(20, '.') + "\r\n";
    z.tree.write('C', "CHILD.DAT", big);
    EXPECT_EQ(runOn(z, "BIG.OUT{Enter}", copyName, request), Screen::UtilityMenu);
    EXPECT_EQ(z.tree.read('C', "BIG.OUT"), big);
}

// A saved output keeps the PDF of its report beside it under its own name, and is a copy
// line for line: the report's last line names its PDF relative to itself. An output written
// before, whose last lines name a whole path, is copied as it stands too.
TEST(CopyName, ASavedOutputKeepsItsPdfBesideItAndIsCopiedLineForLine) {
    // The length 13 is given because the zero byte would otherwise end the string after 10
    // characters. The 0x1a would cut off a text copy, so an equal result proves that the PDF is
    // copied as raw bytes.
    const std::string pdf = std::string("%PDF-1.4\r\n\0\x1a\n", 13) + std::string(40000, '\xff');
    const std::string report =
        "1RESULTS\r\n q(5) = 0.123\r\n This report, with charts, is also in the PDF of the "
        "same name beside this file.\r\n";
    const std::string older =
        "1RESULTS\r\n q(5) = 0.123\r\n This report, with its charts, is also in the PDF "
        "file\r\n /somewhere/C/output.pdf\r\n";
    struct Case {
        const char* what;
        // A reference to report or older above, which outlive the table.
        const std::string& text;
        bool lastOutput;
        const char* copy;
        const char* pdfName;  // nullptr: no PDF beside the copy
    };
    // The PDF takes the copy's name with its extension exchanged, in the same case: region1.out
    // gives region1.pdf. REGION1 without an extension gets .PDF added. A copy that is itself
    // called REGION1.PDF leaves no name for the PDF, so none is written.
    const Case cases[] = {
        {"last output", report, true, "REGION1.OUT", "REGION1.PDF"},
        {"small letters", report, true, "region1.out", "region1.pdf"},
        {"no extension", report, true, "REGION1", "REGION1.PDF"},
        {"a copy named as a PDF", report, true, "REGION1.PDF", nullptr},
        {"a saved output copied again", report, false, "AGAIN.OUT", "AGAIN.PDF"},
        {"an output of an older estimator", older, true, "OLDER.OUT", "OLDER.PDF"},
    };
    for (const Case& c : cases) {
        Zolan z;
        ActionRequest request = lastOutput(z, c.lastOutput ? Activity::Run : Activity::Utilities);
        if (c.lastOutput) {
            z.tree.write('C', "output.res", c.text);
            z.tree.write('C', "output.pdf", pdf);
        } else {
            // Turns the request into one for a saved file on drive A, but keeps its kind as
            // output, which is what entitles it to a PDF.
            request.source = Source::NamedDataSet;
            request.name = "SAVED.OUT";
            z.tree.write('A', "SAVED.OUT", c.text);
            z.tree.write('A', "SAVED.PDF", pdf);
        }
        ASSERT_TRUE(runOn(z, std::string(c.copy) + "{Enter}", copyName, request)) << c.what;
        EXPECT_EQ(z.tree.read('A', c.copy), c.text) << c.what;
        if (!c.pdfName) {
            // One entry on the output drive means the copy alone, whatever name a stray PDF might
            // have been given.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(z.tree.drive('A')), {}), 1)
                << c.what;
            continue;
        }
        EXPECT_TRUE(z.tree.read('A', c.pdfName) == pdf) << c.what;
        // The PDF of the run has to survive being copied. The second half lets the case without a
        // last output pass, as it has no output.pdf.
        EXPECT_TRUE(z.tree.read('C', "output.pdf") == pdf || !c.lastOutput) << c.what;
    }
}

// A file of the name the PDF takes beside the copy is replaced only when the user says so,
// after the question for the copy's own name where that exists too; "(1) Choose a new name"
// leaves both files as they were. So from the output menu and from the UTILITY MENU.
TEST(CopyName, APdfOfTheCopysNameIsReplacedOnlyWhenTheUserSaysSo) {
    const std::string report = "1RESULTS\r\n This report, with charts, is also in the PDF.\r\n";
    struct Case {
        const char* what;
        Activity activity;
        bool copyExists;
        const char* keys;  // after the copy's name
        bool replaced;
    };
    // Where the copy's name is taken as well, two questions come in turn, first for the copy and
    // then for the PDF, so the keys hold two answers.
    const Case cases[] = {
        {"after a run, 2", Activity::Run, false, "2{Enter}", true},
        {"after a run, 1", Activity::Run, false, "1{Enter}", false},
        {"from the UTILITY MENU, 2", Activity::Utilities, false, "2{Enter}", true},
        {"the copy's name too, 2 and 2", Activity::Run, true, "2{Enter}2{Enter}", true},
        {"the copy's name too, 2 and 1", Activity::Run, true, "2{Enter}1{Enter}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Zolan z;
        ActionRequest request = lastOutput(z, c.activity);
        z.tree.write('C', "output.res", report);
        z.tree.write('C', "output.pdf", "%PDF of the run");
        z.tree.write('A', "KEEP.PDF", "precious\n");
        if (c.copyExists) z.tree.write('A', "KEEP.OUT", "older copy\r\n");
        const auto end = runOn(z, std::string("KEEP.OUT{Enter}") + c.keys, copyName, request);
        if (!c.replaced) {
            // Choosing a new name leads back to the prompt, where the script has no more keys.
            EXPECT_FALSE(end);
            EXPECT_EQ(z.text(9, 10), "For example: CHILD.OUT   ===>") << "asked for a new name";
            EXPECT_EQ(z.tree.read('A', "KEEP.PDF"), "precious\n");
            // In the case "2 and 1" the user has already agreed to replace KEEP.OUT, yet it keeps
            // its old text: nothing is written until both questions are answered.
            EXPECT_EQ(z.tree.exists('A', "KEEP.OUT") ? z.tree.read('A', "KEEP.OUT") : "",
                      c.copyExists ? "older copy\r\n" : "");
            continue;
        }
        EXPECT_TRUE(end);
        EXPECT_EQ(z.tree.read('A', "KEEP.PDF"), "%PDF of the run");
        EXPECT_EQ(z.tree.read('A', "KEEP.OUT"), report);
    }
    // The question as it stands.
    Zolan z;
    ActionRequest request = lastOutput(z, Activity::Run);
    z.tree.write('C', "output.pdf", "%PDF of the run");
    // Small letters on purpose: keep.pdf must be found as the file in the way of KEEP.PDF.
    z.tree.write('A', "keep.pdf", "precious\n");
    EXPECT_FALSE(runOn(z, "KEEP.OUT{Enter}", copyName, request));
    testing::expectScreen(z, "copy_replace_pdf");
    EXPECT_TRUE(z.console->armed(FKey::F4));
}

// Without a PDF beside it, or for input data, the copy is the text alone, as it stands.
TEST(CopyName, NoPdfIsMadeWhereNoneBelongs) {
    // The last line names a PDF, but that text decides nothing. What counts is whether the file
    // exists beside the source and whether the source is output.
    const std::string text =
        "1RESULTS\r\n This report, with its charts, is also in the PDF "
        "file\r\n /somewhere/C/output.pdf\r\n";
    {
        Zolan z;
        ActionRequest request = lastOutput(z, Activity::Run);
        z.tree.write('C', "output.res", text);
        EXPECT_TRUE(runOn(z, "REGION1.OUT{Enter}", copyName, request));
        EXPECT_EQ(z.tree.read('A', "REGION1.OUT"), text);
        EXPECT_FALSE(z.tree.exists('A', "REGION1.PDF"));
    }
    {
        Zolan z;
        ActionRequest request = namedSource(z);
        z.tree.write('C', "CHILD.DAT", text);
        // Here a PDF does lie beside the source, but the request is for input data, so it is not
        // taken along.
        z.tree.write('C', "CHILD.PDF", "%PDF");
        EXPECT_TRUE(runOn(z, "OTHER.DAT{Enter}", copyName, request));
        EXPECT_EQ(z.tree.read('C', "OTHER.DAT"), text);
        EXPECT_FALSE(z.tree.exists('C', "OTHER.PDF"));
    }
}

// A disk that fills while the PDF is written gives the copy retry prompt; "c" writes both.
TEST(CopyRetry, AFullDiskWhileThePdfIsWritten) {
    Zolan z;
    ActionRequest request = lastOutput(z, Activity::Run);
    z.tree.write('C', "output.res",
                 "1R\r\n This report, with its charts, is also in the PDF "
                 "file\r\n /x/C/output.pdf\r\n");
    z.tree.write('C', "output.pdf", "%PDF-1.4");
    // Limited to PDF and to one failure, so the text can be written and the retry succeeds.
    z.files->faults().fail(FileStep::Write, 61, 0, 1, "PDF");
    bool prompted = false;
    // The prompt is gone by the time the run ends, so it has to be noticed while the keys are
    // being fed. Once true, prompted stays true, even after the retry has created the PDF.
    z.backend.when(
        [&](const ScreenBuffer& screen) {
            return prompted =
                       prompted || (screen.text(12, 10, 26) == "The selected disk is full." &&
                                    !z.tree.exists('A', "REGION1.PDF"));
        },
        "");
    EXPECT_EQ(runOn(z, "REGION1.OUT{Enter}c", copyName, request), Screen::OutputMenu);
    EXPECT_TRUE(prompted);
    EXPECT_EQ(z.tree.read('A', "REGION1.PDF"), "%PDF-1.4");
    EXPECT_EQ(z.tree.read('A', "REGION1.OUT"), z.tree.read('C', "output.res"));
}

TEST(CopyName, FunctionKeys) {
    struct Case {
        Activity activity;
        const char* keys;
        Screen target;
    };
    // A function key acts only when Enter follows, and letters typed in between, like the x, do
    // not matter. F3 depends on the activity: output menu after a run, utility menu otherwise.
    const Case cases[] = {
        {Activity::Utilities, "{F4}x{Enter}", Screen::FileList},
        {Activity::Run, "{F3}{Enter}", Screen::OutputMenu},
        {Activity::Utilities, "{F3}{Enter}", Screen::UtilityMenu},
        {Activity::Utilities, "{F2}{Enter}", Screen::MainMenu},
        {Activity::Utilities, "OLD.DAT{Enter}{F4}{Enter}",
         Screen::FileList},  // at the replace question
    };
    for (const Case& c : cases) {
        Zolan z;
        ActionRequest request = namedSource(z, c.activity);
        z.tree.write('C', "OLD.DAT", "old\r\n");
        // The keys are typed here and the screen is called directly because the jump arrives as a
        // Transfer, whose target is to be checked.
        z.backend.type(c.keys);
        try {
            copyName(*z.session, request);
            ADD_FAILURE() << c.keys;
        } catch (const Transfer& t) {
            EXPECT_EQ(screenOf(t.target), c.target) << c.keys;
        }
        EXPECT_EQ(z.session->listReturn.screen, Screen::CopyName);
        EXPECT_EQ(z.tree.read('C', "OLD.DAT"), "old\r\n");
    }
}

struct RetryCase {
    FileStep step;
    int number;
    // How many matching steps succeed before the failure: 0 fails the first, 1 the second.
    int skip;
    const char* message;
    const char* advice;
};

// The message depends on the error number and not on the step: 61 reads the same whether writing,
// flushing or renaming fails. The advice is only the first of the two lines shown.
const RetryCase retryCases[] = {
    {FileStep::Write, 61, 0, "The selected disk is full.", "Change disks and press c to copy or"},
    {FileStep::Fsync, 61, 0, "The selected disk is full.", "Change disks and press c to copy or"},
    {FileStep::Rename, 61, 0, "The selected disk is full.", "Change disks and press c to copy or"},
    {FileStep::Create, 70, 0, "The selected disk is write protected.",
     "Remove write protect tab and press c to copy or"},
    {FileStep::Create, 71, 0, "Make sure disk is inserted properly & drive door is closed.",
     "Press c to make copy or"},
};

TEST(CopyRetry, PromptThenCopyCompleteOnC) {
    for (const RetryCase& c : retryCases) {
        for (Activity activity : {Activity::Run, Activity::Utilities}) {
            Zolan z;
            ActionRequest request = namedSource(z, activity);
            z.tree.write('C', "OLD.DAT", "old\r\n");
            z.files->faults().fail(c.step, c.number, c.skip, 1, "OLD");
            // The 2 agrees to replacing OLD.DAT, then the copy fails and the keys run out at the
            // retry prompt.
            EXPECT_FALSE(runOn(z, "OLD.DAT{Enter}2{Enter}", copyName, request)) << c.message;
            EXPECT_EQ(z.text(12, 10), c.message);
            EXPECT_EQ(z.text(14, 10), c.advice);
            EXPECT_EQ(z.text(15, 10), "press q to quit copying and return to Utility Menu");
            // The old file is intact even when the rename fails, since the copy is built under a
            // temporary name and takes the real one as its last step. The temporary must be gone
            // while the prompt is still waiting.
            EXPECT_EQ(z.tree.read('C', "OLD.DAT"), "old\r\n") << c.message;
            EXPECT_FALSE(temporaryLeft(z, 'C')) << c.message;

            // The first fault was used up by the run above, so it is planted again.
            z.files->faults().fail(c.step, c.number, c.skip, 1, "OLD");
            Screen back = activity == Activity::Run ? Screen::OutputMenu : Screen::UtilityMenu;
            // The x is passed over and the c repeats the copy; both act without Enter.
            EXPECT_EQ(runOn(z, "OLD.DAT{Enter}2{Enter}xc", copyName, request), back) << c.message;
            EXPECT_EQ(z.tree.read('C', "OLD.DAT"), childData) << c.message;
            EXPECT_EQ(z.text(21, 25), "----   Copy in progress   ----");
            EXPECT_FALSE(temporaryLeft(z, 'C')) << c.message;
        }
    }
}

TEST(CopyRetry, QuitLeavesTheDestinationAsItWas) {
    for (const RetryCase& c : retryCases) {
        Zolan z;
        ActionRequest request = namedSource(z, Activity::Run);
        z.tree.write('C', "OLD.DAT", "old\r\n");
        // The count of -1 keeps the fault in force, so the c fails again and brings the prompt
        // back for the q.
        z.files->faults().fail(c.step, c.number, c.skip, -1, "OLD");
        // Quitting goes to the utility menu even after a run, as the prompt says, whereas a
        // finished copy would go to the output menu.
        EXPECT_EQ(runOn(z, "OLD.DAT{Enter}2{Enter}cq", copyName, request), Screen::UtilityMenu)
            << c.message;
        EXPECT_EQ(z.backend.beeps, 2);  // one for each showing of the prompt
        EXPECT_EQ(z.tree.read('C', "OLD.DAT"), "old\r\n") << c.message;
        EXPECT_FALSE(temporaryLeft(z, 'C')) << c.message;
        EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
    }
}

TEST(CopyRetry, FailureHalfwayThroughALongCopy) {
    Zolan z;
    ActionRequest request = namedSource(z, Activity::Utilities);
    std::string big;
    // About 36,890 bytes, enough to be written in more than one block, so the failure comes after
    // part of the copy is already on the disk.
    for (int i = 0; i < 2000; ++i) big += " output line " + std::to_string(i) + "\r\n";
    z.tree.write('C', "CHILD.DAT", big);
    z.tree.write('C', "RESULT.OUT", "kept\r\n");
    z.files->faults().fail(FileStep::Write, 61, 1, 1, "RESULT");  // the second block
    EXPECT_EQ(runOn(z, "RESULT.OUT{Enter}2{Enter}q", copyName, request), Screen::UtilityMenu);
    EXPECT_EQ(z.text(12, 10), "The selected disk is full.");
    EXPECT_EQ(z.tree.read('C', "RESULT.OUT"), "kept\r\n");
    EXPECT_FALSE(temporaryLeft(z, 'C'));
    // and "c" writes the copy from its first line
    z.files->faults().fail(FileStep::Write, 61, 1, 1, "RESULT");
    EXPECT_EQ(runOn(z, "RESULT.OUT{Enter}2{Enter}c", copyName, request), Screen::UtilityMenu);
    // Equality with the whole text shows that the retry starts over, neither continuing from the
    // failed block nor repeating the first one.
    EXPECT_EQ(z.tree.read('C', "RESULT.OUT"), big);
}

TEST(CopyRetry, NewNameQuitLeavesNoFile) {
    Zolan z;
    ActionRequest request = namedSource(z, Activity::Utilities);
    // Flushing comes after the text has been written, so this is a late failure; even then no file
    // may appear under the new name.
    z.files->faults().fail(FileStep::Fsync, 61);
    EXPECT_EQ(runOn(z, "NEW.DAT{Enter}q", copyName, request), Screen::UtilityMenu);
    EXPECT_FALSE(z.tree.exists('C', "NEW.DAT"));
    EXPECT_FALSE(temporaryLeft(z, 'C'));
}

TEST(DeleteConfirm, Answers) {
    struct Case {
        const char* answer;
        bool deleted;
    };
    // The first letter decides, in either case: "Yes please" deletes and "nonsense" counts as no.
    // Quotes around the answer are taken off first, so "y, in quotes is a yes as well.
    const Case cases[] = {
        {"y", true},  {"Y", true},  {"yes", true}, {"Yes please", true}, {"\"y,\"", true},
        {"n", false}, {"N", false}, {"No", false}, {"nonsense", false},
    };
    for (const Case& c : cases) {
        Zolan z;
        ActionRequest request = namedSource(z);
        EXPECT_EQ(runOn(z, std::string(c.answer) + "{Enter}", deleteConfirm, request),
                  Screen::UtilityMenu)
            << c.answer;
        EXPECT_EQ(z.tree.exists('C', "CHILD.DAT"), !c.deleted) << c.answer;
        EXPECT_EQ(z.backend.beeps, 0) << c.answer;
    }
}

TEST(DeleteConfirm, OtherAnswersBeepAndShowTheWholeScreenAgain) {
    for (const char* answer : {"maybe", "", "  ", "1", "\"\""}) {
        Zolan z;
        ActionRequest request = namedSource(z);
        // Text planted outside the question's own rows shows whether the whole screen is redrawn
        // or just the answer line.
        z.console->printAt(20, 1, "left over");
        EXPECT_FALSE(runOn(z, std::string(answer) + "{Enter}", deleteConfirm, request)) << answer;
        EXPECT_EQ(z.backend.beeps, 1) << answer;
        // Read from column 34 to the end of the row, so a leftover of the typed answer would show
        // up here.
        EXPECT_EQ(z.text(11, 34), "Yes or No?") << answer;  // the typed answer gone
        EXPECT_EQ(z.text(12), "");
        EXPECT_EQ(z.text(20), "");
        EXPECT_TRUE(z.tree.exists('C', "CHILD.DAT"));
        EXPECT_EQ(runOn(z, "n{Enter}", deleteConfirm, request), Screen::UtilityMenu);
    }
}

TEST(DeleteConfirm, ConfirmationLineCentredByHalfToEven) {
    struct Case {
        const char* name;
        int column;
    };
    // The fixed words take 32 characters before the name and 13 after it, 45 of the 80 columns.
    // That leaves 35 less the length of the name to be halved; results below zero count as 0.
    const Case cases[] = {
        {"ABCDE.DAT", 13},   // (35 - 9) / 2 = 13
        {"ABCDEF.DAT", 12},  // 12.5 to the even 12
        {"ABCDEFG.DAT", 12},
        {"A.DAT", 15},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ.DAT", 2},  // 2.5 to 2
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCD.DAT", 0},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKL.DAT", 0},
    };
    for (const Case& c : cases) {
        Zolan z;
        ActionRequest request = namedSource(z);
        // No file of this name is written, and none is needed: the screen is drawn from the
        // request alone.
        request.name = c.name;
        request.drive = "B";
        EXPECT_FALSE(runOn(z, "", deleteConfirm, request)) << c.name;
        // Column 0 does not exist on the screen, so such a line starts in column 1.
        int column = c.column < 1 ? 1 : c.column;
        std::string line =
            std::string("Are you sure you want to delete ") + c.name + " from drive B";
        // A line too long for the row is cut at column 80. The longest name has 42 characters,
        // which makes 87 in all, and 81 - 1 = 80 of them are compared.
        EXPECT_EQ(z.row(8).substr(static_cast<std::size_t>(column - 1), line.size()),
                  line.substr(0, 81 - column))
            << c.name;
        EXPECT_EQ(z.text(8, 1, column - 1), "") << c.name;
        EXPECT_EQ(z.text(25), "F2 <ENT> - Main Menu    F3 <ENT> - Utility Menu");
        EXPECT_EQ(z.screen().cursorRow, 11);
        EXPECT_EQ(z.screen().cursorCol, 45);
    }
}

TEST(DeleteConfirm, DeletesOnTheSelectedDriveOnly) {
    Zolan z;
    ActionRequest request = namedSource(z);
    z.tree.write('A', "CHILD.DAT", childData);
    // Both drives now hold CHILD.DAT, so only the drive in the request can decide which one goes.
    request.drive = "A";
    EXPECT_EQ(runOn(z, "y{Enter}", deleteConfirm, request), Screen::UtilityMenu);
    EXPECT_FALSE(z.tree.exists('A', "CHILD.DAT"));
    EXPECT_TRUE(z.tree.exists('C', "CHILD.DAT"));
}

// A deletion that fails goes straight to the error screen with its number. There is no message at
// the prompt and no retry, unlike error 70 when a copy is being created.
TEST(DeleteConfirm, FailureIsNotProbed) {
    Zolan z;
    ActionRequest request = namedSource(z);
    z.files->faults().fail(FileStep::Remove, 70);
    z.backend.type("y{Enter}");
    try {
        deleteConfirm(*z.session, request);
        ADD_FAILURE() << "a failed deletion went unreported";
    } catch (const Transfer& t) {
        EXPECT_EQ(screenOf(t.target), Screen::ErrorScreen);
        EXPECT_EQ(nextFor(t).argument<ErrorNumber>().number, 70);
    }
}

}  // namespace
}  // namespace zolan
