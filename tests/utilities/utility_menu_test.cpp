/*
 * Checks the utility menu, its input-or-output question and the data set name prompt, by typed
 * keys and by what then stands on the screen. Some tests queue keys in the backend, call the
 * screen function directly and inspect the Next it returns, whose ActionRequest carries action,
 * kind, drive and name onward. Others hand a Next to run(), which follows the screens until the
 * keys are used up, and then read the screen left standing. Keys, files and session drives have to
 * be set before either call. Each case builds its own Zolan, so armed keys, beeps and open counts
 * start afresh.
 */
#include <gtest/gtest.h>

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

constexpr std::string_view optionPrompt = "Please select option number and press ENTER: ";

TEST(UtilityMenu, LayoutAndOutOfRangeAnswers) {
    // An empty answer is wrong here too: the menu has no default choice. "2.5" is refused, not cut
    // to 2.
    for (const char* answer : {"0", "5", "x", "", "2.5", "-1"}) {
        Zolan z;
        Session& s = *z.session;
        // Armed beforehand so that the check below shows the menu disarming it; a key left from an
        // earlier screen must not work here.
        z.console->arm(FKey::F4, to(Screen::FileList));
        z.backend.type(std::string(answer) + "{Enter}");
        // A refused answer names the menu itself as the next screen, so the redraw comes from
        // running that screen again.
        EXPECT_EQ(utilityMenu(s).screen, Screen::UtilityMenu) << answer;
        EXPECT_EQ(z.backend.beeps, 1) << answer;
        EXPECT_EQ(s.activity, Activity::Utilities);
        EXPECT_TRUE(z.console->armed(FKey::F2));
        EXPECT_FALSE(z.console->armed(FKey::F3));
        EXPECT_FALSE(z.console->armed(FKey::F4));
        EXPECT_EQ(z.text(25), "F2 <ENT> - Main Menu");
        EXPECT_EQ(z.text(7, 29), std::string(22, '-'));
        EXPECT_EQ(z.text(8, 34), "UTILITY MENU");
        EXPECT_EQ(z.text(9, 29), std::string(22, '-'));
        EXPECT_EQ(z.text(10), "");
        EXPECT_EQ(z.text(11, 29), "(1) Print");
        EXPECT_EQ(z.text(12, 29), "(2) View on the screen");
        EXPECT_EQ(z.text(13, 29), "(3) Copy");
        EXPECT_EQ(z.text(14, 29), "(4) Delete");
        // text() drops trailing blanks and this prompt ends in one, so the raw row is compared.
        // substr counts from 0: offset 17 is column 18.
        EXPECT_EQ(z.row(17).substr(17, optionPrompt.size()), optionPrompt);
    }
}

TEST(UtilityMenu, TheKindQuestionIsSkippedForCopyAndDeleteWithOneDrive) {
    struct Case {
        const char* answer;
        const char* outputDrive;
        bool asked;
        const char* word;
    };
    // With the output drive also C, copy and delete go straight on, while print and view still
    // ask. With D as the output drive, copy and delete ask as well.
    const Case cases[] = {
        {"1", "C", true, "print"}, {"2", "C", true, "view on the screen"},
        {"3", "C", false, "copy"}, {"4", "C", false, "delete"},
        {"3", "D", true, "copy"},  {"4", "D", true, "delete"},
        {"1", "D", true, "print"},
    };
    for (const auto& c : cases) {
        Zolan z;
        Session& s = *z.session;
        s.outputDrive = c.outputDrive;
        bool asked = false;
        // Sends no keys: the condition only watches the screens. The flag holds once set, since
        // the question is gone by the time utilityMenu returns.
        z.backend.when(
            [&](const ScreenBuffer& sc) {
                return asked = asked || sc.text(9).find("Will you ") != std::string::npos;
            },
            "");
        // The second answer is queued only where the question is expected. For "1" on C the keys
        // are 1, Enter, 2, Enter, giving output data on drive C; for "3" on C they are just 3,
        // Enter.
        z.backend.type(std::string(c.answer) + "{Enter}" + (c.asked ? "2{Enter}" : ""));
        const Next next = utilityMenu(s);
        EXPECT_EQ(next.screen, Screen::DataSetNamePrompt) << c.answer << c.outputDrive;
        const auto& request = next.argument<ActionRequest>();
        EXPECT_EQ(asked, c.asked) << c.answer << c.outputDrive;
        EXPECT_EQ(actionWord(request.action), c.word);
        // The values of Action have to follow the menu numbers: '3' - '0' is 3, the copy action.
        // Renumbering either one alone breaks this.
        EXPECT_EQ(request.action, static_cast<Action>(c.answer[0] - '0'));
        // When the question is skipped the request still needs a kind and a drive, and gets input
        // data on C.
        EXPECT_EQ(request.kind, c.asked ? DataKind::Output : DataKind::Input);
        EXPECT_EQ(request.drive, c.asked ? c.outputDrive : "C");
        EXPECT_TRUE(z.console->armed(FKey::F3));
        // An answer left in the queue would mean that the question never read it.
        EXPECT_EQ(z.backend.keysLeft(), 0u);
    }
}

TEST(KindQuestion, LayoutColumnsAndAnswers) {
    struct Case {
        const char* answer;
        int column;
        const char* word;
    };
    // The columns fit a centred line, (80 - length) / 2 rounded down: with "print" the text has 44
    // characters, giving 18; with "view on the screen" it has 57, giving 11.
    const Case cases[] = {{"1", 18, "print"},
                          {"2", 11, "view on the screen"},
                          {"3", 18, "copy"},
                          {"4", 17, "delete"}};
    for (const auto& c : cases) {
        Zolan z;
        Session& s = *z.session;
        s.inputDrive = "A";
        s.outputDrive = "D";
        ScreenBuffer question;
        z.backend.when(
            [&](const ScreenBuffer& sc) {
                // Row 14 holds the option prompt, so the copy is taken with the question in place.
                // The checks below need that moment, not the screen left after the answers.
                if (sc.text(14, 18).rfind("Please select", 0) != 0) return false;
                question = sc;
                return true;
            },
            "");
        // a wrong kind first: beep, the question again
        z.backend.type(std::string(c.answer) + "{Enter}3{Enter}1{Enter}");
        const Next next = utilityMenu(s);
        EXPECT_EQ(next.screen, Screen::DataSetNamePrompt);
        const std::string text =
            "Will you " + std::string(c.word) + " an input or output data file?";
        EXPECT_EQ(question.text(9, c.column), text) << c.answer;
        // Blank up to the column before, so the text starts exactly there.
        EXPECT_EQ(question.text(9, 1, c.column - 1), "") << c.answer;
        EXPECT_EQ(question.text(25), "F2 <ENT> - Main Menu    F3 <ENT> - Utility Menu");
        // Unlike text(), rowText() keeps trailing blanks: 47 characters of key labels and 4 blanks
        // make the 51 compared.
        EXPECT_EQ(question.rowText(25).substr(0, 51),
                  "F2 <ENT> - Main Menu    F3 <ENT> - Utility Menu    ");
        EXPECT_EQ(question.text(10), "");
        EXPECT_EQ(question.text(11, 24), "(1) Input data   (from drive A)");
        EXPECT_EQ(question.text(12, 24), "(2) Output data  (from drive D)");
        EXPECT_EQ(z.backend.beeps, 1);
        EXPECT_EQ(next.argument<ActionRequest>().kind, DataKind::Input);
        EXPECT_EQ(next.argument<ActionRequest>().drive, "A");
    }
}

// Both numbers are cast to their enums without a check, so cases must keep to actions 1 to 4 and
// kinds 1 (input) and 2 (output).
struct PromptSetup {
    int action;
    int kind;
};

// The request as the UTILITY MENU hands it to the prompt, the action and the kind by their
// menu numbers.
ActionRequest setUpPrompt(Zolan& z, PromptSetup p, std::string drive = "C") {
    Session& s = *z.session;
    s.activity = Activity::Utilities;
    // Differs from the request's default drive C on purpose of the checks: a named data set keeps
    // the request's drive, while the last output comes back with this one.
    s.outputDrive = "D";
    z.tree.makeDrive('D');
    return {static_cast<Action>(p.action), Source::NamedDataSet, static_cast<DataKind>(p.kind),
            drive, ""};
}
Next prompt(const ActionRequest& request) {
    return {Screen::DataSetNamePrompt, request};
}

TEST(DataSetNamePrompt, LayoutAndTheLastOutputHint) {
    struct Case {
        int action;
        int kind;
        bool hint;
    };
    // The hint goes with print and view for output data only, with copy for both kinds, and with
    // delete for neither.
    const Case cases[] = {
        {1, 1, false}, {1, 2, true}, {2, 1, false}, {2, 2, true},
        {3, 1, true},  {3, 2, true}, {4, 1, false}, {4, 2, false},
    };
    for (const auto& c : cases) {
        Zolan z;
        const ActionRequest request = setUpPrompt(z, {c.action, c.kind});
        // With no keys the prompt is left waiting as first drawn. A false result means that the
        // program has not ended.
        EXPECT_FALSE(z.run("", prompt(request)));
        const std::string word =
            std::array{"print", "view on the screen", "copy", "delete"}[c.action - 1];
        EXPECT_EQ(z.text(25),
                  "F2 <ENT> - Main Menu  F3 <ENT> - Utility Menu   "
                  "F4 <ENT> - List Files on Drive C");
        EXPECT_EQ(z.text(7, 10), "What is the name of the data set you wish to " + word + "?");
        EXPECT_EQ(z.text(8, 10), c.hint ? "To " + word + " your last output, type LAST.OUTPUT" : "")
            << c.action << c.kind;
        EXPECT_EQ(z.text(9, 10), "For example: CHILD.DAT   ===>");
        // The file list goes back to the screen stored here, which is how F4 returns to this
        // prompt.
        EXPECT_EQ(z.session->listReturn.screen, Screen::DataSetNamePrompt);
        EXPECT_TRUE(z.console->armed(FKey::F4));
    }
}

TEST(DataSetNamePrompt, TheKeywordSelectsTheLastOutputInAnyCase) {
    struct Case {
        int action;
        const char* typed;
        Screen next;
    };
    const Case cases[] = {
        {1, "last.output", Screen::Printing},
        {2, "LAST.OUTPUT", Screen::Viewer},
        {3, " Last.Output ", Screen::CopyName},
    };
    for (const auto& c : cases) {
        Zolan z;
        // The request says input data, yet the keyword turns the kind into output. Case and
        // surrounding blanks in the typed word do not matter.
        const ActionRequest request = setUpPrompt(z, {c.action, 1});
        // The keyword is accepted only if this file can be opened, so it must exist before the
        // prompt runs.
        z.tree.write('C', "output.res", " results\r\n");
        z.backend.type(std::string(c.typed) + "{Enter}");
        Session& s = *z.session;
        const Next next = dataSetNamePrompt(s, request);
        EXPECT_EQ(next.screen, c.next) << c.typed;
        const auto& chosen = next.argument<ActionRequest>();
        EXPECT_EQ(chosen.source, Source::LastOutput);
        EXPECT_EQ(chosen.name, "output.res");
        EXPECT_EQ(chosen.kind, DataKind::Output);
        EXPECT_EQ(chosen.drive, "D");
        EXPECT_EQ(z.files->faults().count(FileStep::OpenRead), 1);  // the last output's probe
        EXPECT_FALSE(z.console->armed(FKey::F4));
        // The probe must leave no special error handling behind for the screen that follows.
        EXPECT_EQ(s.errors.mode, ErrorMode::Normal);
    }
}

TEST(DataSetNamePrompt, RefusalsOnRow12) {
    struct Case {
        int action;
        const char* typed;
        std::string_view message;
        int opens;
    };
    // The last number counts attempts to open a file. 0 means the name alone was enough to refuse
    // it, as with the .res extension in any case; 1 means the drive was tried first.
    const Case cases[] = {
        {1, "", shown::noName, 0},
        {1, "child.res", shown::reserved, 0},
        {3, "CHILD.rEs", shown::reserved, 0},
        {1, "NOSUCH.DAT", shown::noSuchDataSet, 1},
        {4, "last.output", shown::noSuchDataSet, 1},  // not a keyword for deleting
        {2, "a|b", shown::badName, 0},
    };
    for (const auto& c : cases) {
        Zolan z;
        const ActionRequest request = setUpPrompt(z, {c.action, 2});
        z.tree.write('C', "output.res", " results\r\n");
        EXPECT_FALSE(z.run(std::string(c.typed) + "{Enter}", prompt(request)));
        EXPECT_EQ(z.text(12), c.message) << c.typed;
        EXPECT_EQ(z.backend.beeps, 1) << c.typed;
        EXPECT_EQ(z.files->faults().count(FileStep::OpenRead), c.opens) << c.typed;
        EXPECT_EQ(z.text(9, 10), "For example: CHILD.DAT   ===>") << c.typed;  // asked again
    }
}

// The system's own files on the program drive belong to it: deleting the estimator would
// break every later run.
TEST(DataSetNamePrompt, TheSystemsFilesAreRefusedForDeleting) {
    struct Case {
        const char* typed;
        int action;
        char drive;
        std::string_view message;  // empty: accepted, the action goes on
    };
    // The drive, the action and the name decide together: y4 is refused only for deleting on C.
    // The .res names get the reserved message instead, even for deleting.
    const Case cases[] = {
        {"y4", 4, 'C', shown::systemFile},
        {"Y4", 4, 'C', shown::systemFile},
        {"mortrun.bat", 4, 'C', shown::systemFile},
        {"MORTRUN.BAT", 4, 'C', shown::systemFile},
        {"parm.res", 4, 'C', shown::reserved},
        {"e1-y4.res", 4, 'C', shown::reserved},
        {"y4", 2, 'C', ""},
        {"mortrun.bat", 1, 'C', ""},  // viewing and printing them is fine
        {"y4", 4, 'D', ""},           // a file of that name elsewhere is the user's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " action " + std::to_string(c.action) + " on " +
                     c.drive);
        Zolan z;
        const ActionRequest request = setUpPrompt(z, {c.action, 2}, std::string(1, c.drive));
        z.tree.write(c.drive, "y4", "program");
        z.tree.write(c.drive, "mortrun.bat", "C:y4\r\n");
        // The result is not checked, because accepted cases go on to different screens; row 9
        // tells whether the prompt was left.
        z.run(std::string(c.typed) + "{Enter}", prompt(request));
        if (c.message.empty()) {
            EXPECT_EQ(z.backend.beeps, 0) << z.dump();
            EXPECT_NE(z.text(9, 10), "For example: CHILD.DAT   ===>") << "gone on";
            continue;
        }
        EXPECT_EQ(z.text(9, 10), "For example: CHILD.DAT   ===>");  // asked again
        EXPECT_EQ(z.text(12), c.message);
        EXPECT_EQ(z.backend.beeps, 1);
        // The refused cases all use drive C, so the drive can be fixed here.
        EXPECT_TRUE(z.tree.exists('C', "y4"));
    }
}

TEST(DataSetNamePrompt, TheKeywordWithoutALastOutputIsRefusedNotFatal) {
    // Before any run there is no output.res: the action would stop the program.
    for (int action = 1; action <= 3; ++action) {
        Zolan z;
        const ActionRequest request = setUpPrompt(z, {action, 2});
        z.tree.write('D', "LAST.OUTPUT", "x\r\n");  // the keyword never names a data set
        EXPECT_FALSE(z.run("last.output{Enter}", prompt(request))) << action;
        EXPECT_EQ(z.text(12), shown::noSuchDataSet) << action;
        EXPECT_EQ(z.backend.beeps, 1) << action;
        EXPECT_EQ(z.text(9, 10), "For example: CHILD.DAT   ===>") << action;  // asked again
    }
}

TEST(DataSetNamePrompt, AnExistingNameOnTheSelectedDriveGoesOnByTheAction) {
    const Screen next[] = {Screen::Printing, Screen::Viewer, Screen::CopyName,
                           Screen::DeleteConfirm};
    for (int action = 1; action <= 4; ++action) {
        Zolan z;
        const ActionRequest request = setUpPrompt(z, {action, 1}, "D");
        z.tree.write('D', "CHILD.DAT", "x\r\n");
        z.backend.type("child.dat{Enter}");
        Session& s = *z.session;
        const Next chosen = dataSetNamePrompt(s, request);
        EXPECT_EQ(chosen.screen, next[action - 1]);
        // The file was written as CHILD.DAT, so the lookup ignores case, but the request carries
        // the typed spelling on.
        EXPECT_EQ(chosen.argument<ActionRequest>().name, "child.dat");  // as typed
        EXPECT_EQ(chosen.argument<ActionRequest>().source, Source::NamedDataSet);
        EXPECT_EQ(chosen.argument<ActionRequest>().drive, "D");
        EXPECT_EQ(s.errors.mode, ErrorMode::Normal);
        EXPECT_FALSE(z.console->armed(FKey::F4));
        EXPECT_EQ(z.backend.beeps, 0);
    }
}

TEST(DataSetNamePrompt, F3AndF4) {
    {
        Zolan z;
        // Print, then input data, leads to the name prompt; F3 takes effect with the Enter after
        // it, as its label says.
        EXPECT_FALSE(z.run("1{Enter}1{Enter}{F3}{Enter}", {Screen::UtilityMenu}));
        EXPECT_EQ(z.text(8, 34), "UTILITY MENU");
    }
    {
        Zolan z;
        z.session->outputDrive = "D";
        z.tree.write('D', "RESULT.OUT", "1x\r\n");
        bool listed = false;
        // The list is gone again when run() returns, so its title is caught while it shows.
        z.backend.when(
            [&](const ScreenBuffer& sc) {
                return listed = listed || sc.text(1) == "These are the files on drive D";
            },
            "");
        // The last blank leaves the file list. The prompt must then come back with its request
        // intact: still print, still output data with the hint, still drive D.
        EXPECT_FALSE(z.run("1{Enter}2{Enter}{F4}{Enter} ", {Screen::UtilityMenu}));
        EXPECT_TRUE(listed);
        EXPECT_EQ(z.text(7, 10), "What is the name of the data set you wish to print?");
        EXPECT_EQ(z.text(8, 10), "To print your last output, type LAST.OUTPUT");
        EXPECT_EQ(z.text(25, 49), "F4 <ENT> - List Files on Drive D");
    }
}

// Every cell of the screen: stray text anywhere shows as a difference.
TEST(UtilityMenu, TheWholeScreen) {
    Zolan z;
    // Reached by way of the main menu, so text left over from the screens before would show up
    // too.
    EXPECT_FALSE(z.run(std::string(Zolan::toMainMenu) + "3{Enter}"));
    testing::expectScreen(z, "utility_menu");
}

}  // namespace
}  // namespace zolan
