// Whole-program scenarios of the run and the utilities on the test console: each starts at
// the MAIN MENU and walks across screens, checking where every hand-over lands, which keys
// are armed there, the values it leaves behind, and the files and print jobs it makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "support/harness.hpp"

namespace zolan {
namespace {

namespace fs = std::filesystem;
using testing::Zolan;

// The bytes that must end each print job, also one stopped part way, so that condensed print does
// not stay on.
const std::string reset = "\x12\r\n";
// Opens the jobs that print output data. Jobs that print input data start with their text straight
// away.
const std::string condensed = "\x0f\r\n";

// A stand-in estimator: a script that answers with a known output of `lines` lines, so that
// its output cannot be mistaken for the run failure notice.
void installEstimator(Zolan& z, int lines = 5) {
    // The script takes the place of the program that a run starts on drive C, which mortrun.bat
    // names as C:y4.
    const fs::path y4 = z.tree.drive('C') / "y4";
    std::ofstream out(y4, std::ios::binary | std::ios::trunc);
    // The doubled backslashes leave \r\n for the shell's printf to turn into a line end. The first
    // character of each line is a print control character, here 1 or a blank, and the tests rely
    // on how viewing and printing drop it. output.res is a relative name, so it is made in the
    // directory the script runs in.
    out << "#!/bin/sh\n"
        << "{ printf '1FLOW ESTIMATES\\r\\n'\n"
        << "  i=1; while [ $i -le " << lines << " ]; do printf ' line %d\\r\\n' $i; i=$((i+1)); "
        << "done; } > output.res\n";
    // Closed before use, so that the whole script is on disk when the program starts it.
    out.close();
    fs::permissions(y4, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

std::string estimatorOutput(int lines = 5) {
    std::string s = "1FLOW ESTIMATES\r\n";
    for (int i = 1; i <= lines; ++i) s += " line " + std::to_string(i) + "\r\n";
    return s;
}

// Program drive C; input and output drives as given (made when missing).
void useDrives(Zolan& z, char input, char output) {
    z.tree.makeDrive(input);
    z.tree.makeDrive(output);
    // Sets the drives straight in the session, without going through the drive dialogue, so this
    // has to happen before the keys are run.
    z.session->inputDrive = std::string(1, input);
    z.session->outputDrive = std::string(1, output);
}

// Reads the raw stream of each print job, in order from number 1. It stops at the first number
// without a file, so an empty result means that nothing was printed.
std::vector<std::string> jobs(const Zolan& z) {
    std::vector<std::string> out;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "job-%04d.prn", n);
        std::ifstream in(z.tree.root() / "printer" / name, std::ios::binary);
        if (!in) return out;
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
}

// Searching backwards from position 0 can match only at the start of the text, so the rest is not
// scanned.
bool startsWith(const std::string& text, std::string_view prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Which screen the program stands on, told by the texts only that screen shows.
std::string where(const Zolan& z) {
    // The first match wins. Fixed titles are compared whole, while prompts are compared by their
    // beginning, because typed text may follow on the same row. A screen not listed here, such as
    // the worksheet, gives "?".
    if (z.text(6, 37) == "MAIN MENU") return "main menu";
    if (z.text(9, 25) == "Where would you like your output?") return "output menu";
    if (z.text(8, 34) == "UTILITY MENU") return "utility menu";
    if (startsWith(z.text(1), "These are the files on drive ")) return "file list";
    if (startsWith(z.text(7, 12), "What is the name of your input data file?")) return "run prompt";
    if (z.row(9).find("an input or output data file?") != std::string::npos) return "kind question";
    if (startsWith(z.text(7, 10), "What is the name of the data set you wish to"))
        return "name prompt";
    if (startsWith(z.text(9, 23), "How many copies would you like?")) return "copies prompt";
    if (startsWith(z.text(9, 20), "Now printing")) return "printing";
    // The name of the menu F3 leads to stands between these two parts and differs with the way the
    // viewer was reached, so it is left out of the comparison.
    if (startsWith(z.text(25), "F2 - Main Menu   F3 - ") &&
        z.text(25).find("   Use cursors to scroll") != std::string::npos)
        return "viewer";
    if (z.text(15, 10) == "(1) Choose a new name") return "replace question";
    if (z.text(8, 10) == "Where would you like to save your output?" ||
        startsWith(z.text(8, 10), "In what data set would you like to save the copy of"))
        return "copy name";
    if (z.row(8).find("Are you sure you want to delete") != std::string::npos)
        return "delete confirm";
    if (z.shows("press q to quit copying and return to Utility Menu")) return "copy retry";
    return "?";
}

// The road walked so far. A screen cannot be resumed once the script is used up, so every
// look at the road replays it from the MAIN MENU on a fresh program.
class Road {
  public:
    // The setup is kept because it runs again on each replay. It has to build the same starting
    // state every time and must not count on being called once.
    explicit Road(std::function<void(Zolan&)> setup) : setup_(std::move(setup)) {}
    // Adds keys to the road and runs all of it again: walk("a") and then walk("b") plays "ab" from
    // the MAIN MENU on a new program. The earlier program is destroyed, so a reference returned
    // before is dead after the next call, and anything still needed from it must be copied first.
    // Files and print jobs do not add up between walks, since each replay starts with its own
    // tree.
    Zolan& walk(std::string_view more) {
        keys_ += more;
        z_ = std::make_unique<Zolan>();
        setup_(*z_);
        z_->run(keys_, {Screen::MainMenu});
        return *z_;
    }

  private:
    std::function<void(Zolan&)> setup_;
    std::string keys_;
    std::unique_ptr<Zolan> z_;
};

// A run of CHILD.DAT from the MAIN MENU, ending at the output destination menu.
constexpr std::string_view runChild = "2{Enter}CHILD.DAT{Enter}";

void runDrives(Zolan& z, int lines = 5) {
    // The output drive differs from the program drive, so a saved copy cannot be confused with
    // output.res on C.
    useDrives(z, 'C', 'D');
    installEstimator(z, lines);
}

TEST(RunFlows, EachOutputDestinationLeavesByF3ToTheOutputMenuAndByF2ToTheMainMenu) {
    struct Case {
        const char* label;
        const char* choice;       // at the output destination menu
        const char* destination;  // the screen it leads to
        const char* key;          // typed there
        // Empty when the key is typed at the screen itself. Otherwise the key is pressed once the
        // printing screen appears, since typing it in the script could not time that.
        const char* busy;         // or typed ahead once printing shows
        const char* after;        // where the key leads
    };
    const Case cases[] = {
        {"printer, F3 at the copies prompt", "1{Enter}", "copies prompt", "{F3}{Enter}", "",
         "output menu"},
        {"printer, F2 at the copies prompt", "1{Enter}", "copies prompt", "{F2}{Enter}", "",
         "main menu"},
        {"printer, F3 while printing", "1{Enter}", "copies prompt", "{Enter}", "{F3}",
         "output menu"},
        {"printer, F2 while printing", "1{Enter}", "copies prompt", "{Enter}", "{F2}", "main menu"},
        {"viewer, F3", "2{Enter}", "viewer", "{F3}", "", "output menu"},
        {"viewer, F2", "2{Enter}", "viewer", "{F2}", "", "main menu"},
        {"copy, F3", "3{Enter}", "copy name", "{F3}{Enter}", "", "output menu"},
        {"copy, F2", "3{Enter}", "copy name", "{F2}{Enter}", "", "main menu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Road road([&](Zolan& z) {
            // 400 lines make the job long enough for the key to stop it part way. The last line's
            // absence is then the proof.
            runDrives(z, 400);
            // Registered on each replay, but it fires only on a walk that gets as far as printing.
            if (*c.busy) z.backend.whenShown("Now printing", c.busy);
        });
        Zolan& ran = road.walk(runChild);
        ASSERT_EQ(where(ran), "output menu") << ran.dump();
        EXPECT_EQ(ran.tree.read('C', "output.res"), estimatorOutput(400));
        EXPECT_TRUE(ran.console->armed(FKey::F2));
        // The output menu is where F3 leads back to, so the key is off there, and F4 is off
        // because the menu belongs to no drive.
        EXPECT_FALSE(ran.console->armed(FKey::F3));
        EXPECT_FALSE(ran.console->armed(FKey::F4));

        Zolan& chosen = road.walk(c.choice);
        ASSERT_EQ(where(chosen), c.destination) << chosen.dump();
        EXPECT_TRUE(chosen.console->armed(FKey::F2));
        EXPECT_TRUE(chosen.console->armed(FKey::F3));
        EXPECT_EQ(chosen.session->activity, Activity::Run);
        // The legend names the menu F3 leads back to.
        const std::string legend = chosen.text(25);
        // The prompts and the viewer word their legends differently, so either form will do.
        EXPECT_TRUE(legend.find("F3 <ENT> - Output Menu") != std::string::npos ||
                    legend.find("F3 - Output Menu    Use cursors") != std::string::npos)
            << legend;
        EXPECT_EQ(chosen.text(25).find("Utility"), std::string::npos) << chosen.text(25);

        Zolan& z = road.walk(c.key);
        EXPECT_EQ(where(z), c.after) << z.dump();
        EXPECT_EQ(z.session->activity, Activity::Run);
        std::vector<std::string> printed = jobs(z);
        if (*c.busy) {
            // Stopped part way, condensed print ended by the reset: one job, not the whole.
            ASSERT_EQ(printed.size(), 1u);
            EXPECT_TRUE(startsWith(printed[0], condensed));
            // The reset must be the very end of the job even though the text before it was cut
            // off.
            EXPECT_EQ(printed[0].substr(printed[0].size() - reset.size()), reset);
            EXPECT_EQ(printed[0].find("line 400"), std::string::npos);
        } else {
            // Leaving a prompt or the viewer must not send so much as a reset, which would come
            // out as a job of its own.
            EXPECT_TRUE(printed.empty()) << "a printer reset with nothing printed";
        }
        // Whichever way the screen is left, the line width has to be 80 again, or the next job
        // would wrap at the wrong column.
        EXPECT_EQ(z.printer->width(), 80);
        if (std::string(c.after) == "output menu") {
            EXPECT_TRUE(z.console->armed(FKey::F2));
            EXPECT_FALSE(z.console->armed(FKey::F3));
        } else {
            // The MAIN MENU takes no function keys, so none may stay armed from the screens before
            // it.
            for (FKey f : allFunctionKeys)
                EXPECT_FALSE(z.console->armed(f)) << "F" << static_cast<int>(f);
        }
        EXPECT_FALSE(z.tree.exists('D', "RESULT.OUT"));
    }
}

// A name longer than the cells after its prompt is read whole, at every prompt that names a
// data set: the run's, the edit name screen's, the utilities' and the copy's.
TEST(NameListFlows, ANameLongerThanItsPromptsRowIsReadWhole) {
    const std::string name(40, 'N');
    const std::string longName = name + ".DAT";  // 44 characters
    struct Case {
        const char* what;
        std::string keys;
        const char* ends;  // where(z) at the end
    };
    // A name cut short would not be found, which shows as a missing data set or as a new one. In
    // the last case the long name already exists as the target of the copy, so the replace
    // question proves that it was read whole, where a cut name would simply have been free.
    const Case cases[] = {
        {"run prompt", "2{Enter}" + longName + "{Enter}", "output menu"},
        {"edit name", "1{Enter}" + longName + "{Enter}", "worksheet"},
        {"utility name", "3{Enter}2{Enter}1{Enter}" + longName + "{Enter}", "viewer"},
        {"copy name", "3{Enter}3{Enter}1{Enter}CHILD.DAT{Enter}" + longName + "{Enter}",
         "replace question"},
    };
    for (const Case& c : cases) {
        Zolan z;
        runDrives(z);
        // Replaces the output drive D that runDrives has just set, so that this test works on
        // drive C alone.
        useDrives(z, 'C', 'C');
        z.tree.write('C', longName, z.tree.read('C', "CHILD.DAT"));
        z.run(c.keys, {Screen::MainMenu});
        EXPECT_FALSE(z.shows("This data set does not exist.")) << c.what << "\n" << z.dump();
        // the worksheet with the data set's own text, not a new one under a cut name
        const bool worksheet =
            z.text(1, 21, 33) == "ZOLAN WORKSHEET   -   PAGE 1 OF 2" && z.shows("SAMPLE DATA SET");
        EXPECT_EQ(worksheet ? "worksheet" : where(z), c.ends) << c.what << "\n" << z.dump();
    }
}

TEST(RunFlows, ASecondAndThirdOutputChoiceAfterTheFirst) {
    Road road([](Zolan& z) { runDrives(z); });
    Zolan& viewed = road.walk(std::string(runChild) + "2{Enter}");
    ASSERT_EQ(where(viewed), "viewer") << viewed.dump();
    EXPECT_EQ(viewed.text(1), "FLOW ESTIMATES");  // output data: the control character hidden

    // F3 back, then save on disk: the copy goes to the output drive, the menu comes back.
    Zolan& naming = road.walk("{F3}3{Enter}");
    // F3 led from the viewer to the output menu, and only there does "3" mean saving to disk.
    ASSERT_EQ(where(naming), "copy name") << naming.dump();
    EXPECT_EQ(naming.text(9, 10), "For example: CHILD.OUT   ===>");
    EXPECT_EQ(naming.text(25),
              "F2 <ENT> - Main Menu  F3 <ENT> - Output Menu    "
              "F4 <ENT> - List Files on Drive D");
    Zolan& saved = road.walk("RESULT.OUT{Enter}");
    ASSERT_EQ(where(saved), "output menu") << saved.dump();
    // The copy holds the raw output with its control characters, although the viewer hid the
    // leading 1.
    EXPECT_EQ(saved.tree.read('D', "RESULT.OUT"), estimatorOutput());
    EXPECT_FALSE(saved.tree.exists('C', "RESULT.OUT"));
    EXPECT_FALSE(saved.console->armed(FKey::F3));

    // Saving again under the same name offers the replace question on the output drive.
    Zolan& again = road.walk("3{Enter}result.out{Enter}");
    ASSERT_EQ(where(again), "replace question") << again.dump();
    // The name was typed in small letters and still matches RESULT.OUT, so names are compared
    // without regard to case. The message repeats it as typed.
    EXPECT_EQ(again.text(13, 10), "result.out already exists on drive D");
    // Answer 2 replaces the file, and the menu coming back shows that the copy went through
    // without another question.
    Zolan& replaced = road.walk("2{Enter}");
    ASSERT_EQ(where(replaced), "output menu") << replaced.dump();

    // Printed from the output menu: back to that menu, and F2 from there prints nothing more.
    Zolan& printed = road.walk("1{Enter}{Enter}");
    ASSERT_EQ(where(printed), "output menu") << printed.dump();
    ASSERT_EQ(jobs(printed).size(), 1u);
    EXPECT_EQ(jobs(printed)[0], condensed +
                                    "FLOW ESTIMATES\r\nline 1\r\nline 2\r\nline 3\r\nline 4\r\n"
                                    "line 5\r\n\x0c\r\n" +
                                    reset);
    EXPECT_EQ(printed.text(25), "F2 <ENT> - Main Menu");
    EXPECT_FALSE(printed.console->armed(FKey::F3));
    Zolan& left = road.walk("{F2}{Enter}");
    EXPECT_EQ(where(left), "main menu") << left.dump();
    // The count stays at 1, because the reset had already gone out with the job.
    EXPECT_EQ(jobs(left).size(), 1u) << "a printer reset after printing was over";
}

TEST(RunFlows, F9FromTheWorksheetGoesStraightToTheOutputMenu) {
    Road road([](Zolan& z) {
        // The input drive is A while the program stays on C, so the run has to carry the data set
        // across drives.
        useDrives(z, 'A', 'D');
        installEstimator(z);
        z.tree.write('A', "CHILD.DAT", z.tree.read('C', "CHILD.DAT"));
    });
    // No keys after F9: a prompt on the way would end the script before the menu.
    Zolan& z = road.walk("1{Enter}CHILD.DAT{Enter}{F9}");
    ASSERT_EQ(where(z), "output menu") << z.dump();
    EXPECT_EQ(z.session->activity, Activity::Run);
    // The run's input on the program drive must be the data set as it stands on drive A.
    EXPECT_EQ(z.tree.read('C', "input.res"), z.tree.read('A', "CHILD.DAT"));
    EXPECT_EQ(z.tree.read('C', "output.res"), estimatorOutput());
    EXPECT_EQ(z.tree.read('C', "mortrun.bat"), "C:y4\r\n");
    // and the output menu works as after a typed run
    Zolan& saved = road.walk("3{Enter}SAVED.OUT{Enter}");
    EXPECT_EQ(where(saved), "output menu") << saved.dump();
    EXPECT_EQ(saved.tree.read('D', "SAVED.OUT"), estimatorOutput());
}

// One known file for each kind of utility action: input data on C, output data on D, and a last
// output on C for the name LAST.OUTPUT. OLD.DAT is there to be hit by the replace question.
// CHILD.DAT is overwritten with two short lines, so a print job can be written out in full in the
// cases below.
void utilityFiles(Zolan& z) {
    useDrives(z, 'C', 'D');
    z.tree.write('C', "CHILD.DAT", "CHILD LINE 1\r\nCHILD LINE 2\r\n");
    z.tree.write('C', "OLD.DAT", "OLD\r\n");
    z.tree.write('D', "RUN1.OUT", "1RUN ONE\r\n");
    z.tree.write('C', "output.res", "1OUT\r\n one\r\n");
}

TEST(UtilityFlows, EveryScreenOfAnActionGoesByF3ToTheUtilityMenuAndByF2ToTheMainMenu) {
    struct Case {
        const char* label;
        const char* keys;  // from the UTILITY MENU
        const char* at;
        // An empty string means that the drive is not checked for that case.
        const char* drive;  // the drive that F4 lists there, if it has F4 or leads to it
        const char* f3;     // F3 as typed there
    };
    // LAST.OUTPUT is typed once in small letters, so it must be recognised either way. Copying it
    // goes to the output drive D even though input data was chosen in the question before.
    const Case cases[] = {
        {"print, kind question", "1{Enter}", "kind question", "", "{F3}{Enter}"},
        {"print, name prompt", "1{Enter}1{Enter}", "name prompt", "C", "{F3}{Enter}"},
        {"print, copies prompt", "1{Enter}1{Enter}CHILD.DAT{Enter}", "copies prompt", "",
         "{F3}{Enter}"},
        {"print, last output", "1{Enter}1{Enter}LAST.OUTPUT{Enter}", "copies prompt", "",
         "{F3}{Enter}"},
        {"view, input data", "2{Enter}1{Enter}CHILD.DAT{Enter}", "viewer", "", "{F3}"},
        {"view, output data", "2{Enter}2{Enter}RUN1.OUT{Enter}", "viewer", "", "{F3}"},
        {"view, last output", "2{Enter}1{Enter}last.output{Enter}", "viewer", "", "{F3}"},
        {"copy, kind question", "3{Enter}", "kind question", "", "{F3}{Enter}"},
        {"copy, name prompt", "3{Enter}2{Enter}", "name prompt", "D", "{F3}{Enter}"},
        {"copy, copy name", "3{Enter}1{Enter}CHILD.DAT{Enter}", "copy name", "C", "{F3}{Enter}"},
        {"copy, last output", "3{Enter}1{Enter}LAST.OUTPUT{Enter}", "copy name", "D",
         "{F3}{Enter}"},
        {"copy, replace question", "3{Enter}1{Enter}CHILD.DAT{Enter}OLD.DAT{Enter}",
         "replace question", "C", "{F3}{Enter}"},
        {"delete, kind question", "4{Enter}", "kind question", "", "{F3}{Enter}"},
        {"delete, name prompt", "4{Enter}2{Enter}", "name prompt", "D", "{F3}{Enter}"},
        {"delete, confirmation", "4{Enter}2{Enter}RUN1.OUT{Enter}", "delete confirm", "D",
         "{F3}{Enter}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Road road(utilityFiles);
        Zolan& at = road.walk(std::string("3{Enter}") + c.keys);
        ASSERT_EQ(where(at), c.at) << at.dump();
        EXPECT_EQ(at.session->activity, Activity::Utilities);
        // The selected drive is the one F4 would list, so it has to follow the kind of data and
        // not stay at an earlier choice.
        if (*c.drive) {
            EXPECT_EQ(at.session->selectedDrive, c.drive);
        }
        EXPECT_TRUE(at.console->armed(FKey::F2));
        EXPECT_TRUE(at.console->armed(FKey::F3));
        // Skips the four characters of "{F3}" and keeps what follows, so F2 is typed just as F3
        // is: with {Enter} at a prompt and without it in the viewer.
        const std::string f2 = std::string("{F2}") + (c.f3 + 4);
        for (const std::string& key : {std::string(c.f3), f2}) {
            // F3 and F2 are two ways out of the same place, so each gets a road of its own instead
            // of being added to one.
            Road again(utilityFiles);
            Zolan& z = again.walk(std::string("3{Enter}") + c.keys + key);
            EXPECT_EQ(where(z), key == f2 ? "main menu" : "utility menu") << key << z.dump();
            EXPECT_FALSE(z.console->armed(FKey::F3));
            EXPECT_FALSE(z.console->armed(FKey::F4));
            // Not even the copies prompt may leave a print job behind when it is left by a
            // function key.
            EXPECT_TRUE(jobs(z).empty());
            // These two files stand at the delete confirmation and the replace question. Leaving
            // by a function key must count as a no, so both keep their content.
            EXPECT_EQ(z.tree.read('D', "RUN1.OUT"), "1RUN ONE\r\n");
            EXPECT_EQ(z.tree.read('C', "OLD.DAT"), "OLD\r\n");
        }
    }
}

TEST(UtilityFlows, PrintingStoppedByF3GoesBackToTheUtilityMenuThroughTheReset) {
    Road road([](Zolan& z) {
        utilityFiles(z);
        std::string many;
        for (int i = 1; i <= 300; ++i) many += "line " + std::to_string(i) + "\r\n";
        z.tree.write('C', "MANY.DAT", many);
        z.backend.whenShown("Now printing", "{F3}");
    });
    // The last {Enter} takes the copies prompt as it stands, and printing then starts.
    Zolan& z = road.walk("3{Enter}1{Enter}1{Enter}MANY.DAT{Enter}{Enter}");
    ASSERT_EQ(where(z), "utility menu") << z.dump();
    std::vector<std::string> printed = jobs(z);
    // The stopped text and its reset must be one job, not two.
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].substr(printed[0].size() - reset.size()), reset);
    EXPECT_EQ(printed[0].find("line 300"), std::string::npos);
    EXPECT_EQ(z.printer->width(), 80);
    Zolan& left = road.walk("{F2}{Enter}");
    EXPECT_EQ(where(left), "main menu") << left.dump();
    // F2 after a stopped job must not send another reset, so there is still one job.
    EXPECT_EQ(jobs(left).size(), 1u);
}

TEST(UtilityFlows, EachActionOnANamedDataSetOrTheLastOutputEndsAtTheUtilityMenu) {
    struct Case {
        const char* label;
        const char* keys;  // from the UTILITY MENU to the end of the action
        char drive;        // where a file is made or removed
        const char* file;
        // For the print cases this is the unchanged source file, which shows that printing leaves
        // it alone.
        const char* content;  // expected there afterwards (nullptr: removed)
        const char* job;      // the print job (nullptr: none)
    };
    // The last output is asked for through the input data choice but is still treated as output:
    // it prints condensed, without its control characters, and its copy lands on D. A delete
    // accepts both "y" and "yes", and "n" keeps the file.
    const Case cases[] = {
        {"print input data", "1{Enter}1{Enter}CHILD.DAT{Enter}{Enter}", 'C', "CHILD.DAT",
         "CHILD LINE 1\r\nCHILD LINE 2\r\n", "CHILD LINE 1\r\nCHILD LINE 2\r\n\x0c\r\n\x12\r\n"},
        {"print the last output", "1{Enter}1{Enter}LAST.OUTPUT{Enter}{Enter}", 'C', "output.res",
         "1OUT\r\n one\r\n", "\x0f\r\nOUT\r\none\r\n\x0c\r\n\x12\r\n"},
        {"copy input data", "3{Enter}1{Enter}CHILD.DAT{Enter}NEW.DAT{Enter}", 'C', "NEW.DAT",
         "CHILD LINE 1\r\nCHILD LINE 2\r\n", nullptr},
        {"copy output data", "3{Enter}2{Enter}RUN1.OUT{Enter}RUN2.OUT{Enter}", 'D', "RUN2.OUT",
         "1RUN ONE\r\n", nullptr},
        {"copy the last output", "3{Enter}1{Enter}LAST.OUTPUT{Enter}KEEP.OUT{Enter}", 'D',
         "KEEP.OUT", "1OUT\r\n one\r\n", nullptr},
        {"delete input data", "4{Enter}1{Enter}CHILD.DAT{Enter}y{Enter}", 'C', "CHILD.DAT", nullptr,
         nullptr},
        {"delete output data", "4{Enter}2{Enter}RUN1.OUT{Enter}yes{Enter}", 'D', "RUN1.OUT",
         nullptr, nullptr},
        {"delete kept", "4{Enter}2{Enter}RUN1.OUT{Enter}n{Enter}", 'D', "RUN1.OUT", "1RUN ONE\r\n",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Road road(utilityFiles);
        Zolan& z = road.walk(std::string("3{Enter}") + c.keys);
        ASSERT_EQ(where(z), "utility menu") << z.dump();
        EXPECT_EQ(z.session->activity, Activity::Utilities);
        // No beep means that the program accepted each key of the script, so the action was not
        // reached by way of a rejected answer.
        EXPECT_EQ(z.backend.beeps, 0);
        if (c.content) {
            EXPECT_EQ(z.tree.read(c.drive, c.file), c.content);
        } else {
            EXPECT_FALSE(z.tree.exists(c.drive, c.file));
        }
        std::vector<std::string> printed = jobs(z);
        if (c.job) {
            ASSERT_EQ(printed.size(), 1u);
            EXPECT_EQ(printed[0], c.job);
        } else {
            EXPECT_TRUE(printed.empty());
        }
        // F2 from here: the MAIN MENU, and no second printer reset.
        Zolan& left = road.walk("{F2}{Enter}");
        EXPECT_EQ(where(left), "main menu") << left.dump();
        // Compared with the count before F2, so the check holds for the actions that print and for
        // those that do not.
        EXPECT_EQ(jobs(left).size(), printed.size());
    }
}

TEST(UtilityFlows, KindQuestionAndNamePromptFollowTheDrivesOfTheDriveDialogue) {
    struct Case {
        const char* action;
        const char* kind;
        const char* question;
        // The drive that F4 should list at the name prompt, which is A for input data and D for
        // output data.
        const char* listed;
    };
    const Case cases[] = {
        {"1{Enter}", "1{Enter}", "Will you print an input or output data file?", "A"},
        {"2{Enter}", "2{Enter}", "Will you view on the screen an input or output data file?", "D"},
        {"3{Enter}", "1{Enter}", "Will you copy an input or output data file?", "A"},
        {"4{Enter}", "2{Enter}", "Will you delete an input or output data file?", "D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        // Just the directory for D is made here. The drives themselves are chosen in the dialogue,
        // because the test is about its answers reaching the utilities.
        Road road([](Zolan& z) { z.tree.makeDrive('D'); });
        // program drive kept, input A, output D
        Zolan& set = road.walk("d{Enter}{Enter}a{Enter}d{Enter}yes{Enter}");
        ASSERT_EQ(where(set), "main menu") << set.dump();
        // Asserted, not merely expected: if the dialogue had not stored the drives, the checks
        // below would say nothing about the utilities.
        ASSERT_EQ(set.session->inputDrive, "A");
        ASSERT_EQ(set.session->outputDrive, "D");
        Zolan& asked = road.walk(std::string("3{Enter}") + c.action);
        ASSERT_EQ(where(asked), "kind question") << asked.dump();
        EXPECT_NE(asked.row(9).find(c.question), std::string::npos) << asked.row(9);
        // Both drives are named on the question before a kind is chosen, so the user can see where
        // each choice leads.
        EXPECT_EQ(asked.text(11, 24), "(1) Input data   (from drive A)");
        EXPECT_EQ(asked.text(12, 24), "(2) Output data  (from drive D)");
        Zolan& named = road.walk(c.kind);
        ASSERT_EQ(where(named), "name prompt") << named.dump();
        EXPECT_EQ(named.text(25), std::string("F2 <ENT> - Main Menu  F3 <ENT> - Utility Menu   "
                                              "F4 <ENT> - List Files on Drive ") +
                                      c.listed);
        // The legend and the drive kept in the session must agree, or F4 would list a drive other
        // than the one it promises.
        EXPECT_EQ(named.session->selectedDrive, c.listed);
    }
}

TEST(NameListFlows, F4ListsTheRightDriveAndReturnsToThePromptItCameFrom) {
    struct Case {
        const char* label;
        const char* keys;  // from the MAIN MENU to the prompt
        const char* prompt;
        char listed;
        bool f3Armed;  // F3 leads back to a menu from every prompt but the run's
    };
    // A copy goes to the input drive when input data is copied, but to the output drive for the
    // last output and after a run. F4 at the copy's prompt has to list that target drive.
    const Case cases[] = {
        {"run prompt", "2{Enter}", "run prompt", 'A', false},
        {"name prompt, input data", "3{Enter}2{Enter}1{Enter}", "name prompt", 'A', true},
        {"name prompt, output data", "3{Enter}1{Enter}2{Enter}", "name prompt", 'D', true},
        {"copy name, utility", "3{Enter}3{Enter}1{Enter}IN.DAT{Enter}", "copy name", 'A', true},
        {"copy name, utility, last output", "3{Enter}3{Enter}1{Enter}LAST.OUTPUT{Enter}",
         "copy name", 'D', true},
        {"copy name, after a run", "2{Enter}CHILD.DAT{Enter}3{Enter}", "copy name", 'D', true},
        {"replace question, after a run", "2{Enter}CHILD.DAT{Enter}3{Enter}THERE.OUT{Enter}",
         "replace question", 'D', true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Road road([](Zolan& z) {
            useDrives(z, 'A', 'D');
            installEstimator(z);
            z.tree.write('A', "IN.DAT", "IN\r\n");
            z.tree.write('A', "CHILD.DAT", z.tree.read('C', "CHILD.DAT"));
            // ONLYA and ONLYD each exist on one drive, so the list itself shows which drive was
            // read, whatever its heading says.
            z.tree.write('A', "ONLYA.DAT", "A\r\n");
            z.tree.write('D', "THERE.OUT", "1THERE\r\n");
            z.tree.write('D', "ONLYD.OUT", "1D\r\n");
            // Put in place beforehand, because the LAST.OUTPUT case never runs the estimator.
            z.tree.write('C', "output.res", estimatorOutput());
        });
        Zolan& at = road.walk(c.keys);
        ASSERT_EQ(where(at), c.prompt) << at.dump();
        // Copied out of the program, as the next walk destroys it. The legend ends with the letter
        // of the drive that F4 lists.
        const std::string legend = at.text(25);
        EXPECT_EQ(legend.substr(legend.size() - 1), std::string(1, c.listed));
        const Activity activity = at.session->activity;

        Zolan& list = road.walk("{F4}{Enter}");
        ASSERT_EQ(where(list), "file list") << list.dump();
        EXPECT_EQ(list.text(1), std::string("These are the files on drive ") + c.listed);
        // The two checks work as a pair: the marker of the listed drive has to be there and the
        // other one has to be missing.
        EXPECT_EQ(list.shows("ONLYA"), c.listed == 'A') << list.dump();
        EXPECT_EQ(list.shows("ONLYD"), c.listed == 'D') << list.dump();

        // Any key closes the file list, and here it is a blank.
        Zolan& z = road.walk(" ");
        // The prompt screen again (the replace question asks for a new name from the start).
        const std::string back =
            std::string(c.prompt) == "replace question" ? "copy name" : c.prompt;
        EXPECT_EQ(where(z), back) << z.dump();
        EXPECT_EQ(z.text(25), legend);
        // Looking at the list must not change what the user was doing, or F3 would lead to the
        // wrong menu afterwards.
        EXPECT_EQ(z.session->activity, activity);
        EXPECT_TRUE(z.console->armed(FKey::F2));
        EXPECT_TRUE(z.console->armed(FKey::F4));
        EXPECT_EQ(z.console->armed(FKey::F3), c.f3Armed);
    }
}

TEST(NameListFlows, F4IsNotArmedOnTheMenusAndQuestionsWithoutADrive) {
    struct Case {
        const char* label;
        const char* keys;
        const char* at;
    };
    const Case cases[] = {
        {"output menu", "2{Enter}CHILD.DAT{Enter}", "output menu"},
        {"copies prompt after a run", "2{Enter}CHILD.DAT{Enter}1{Enter}", "copies prompt"},
        {"viewer after a run", "2{Enter}CHILD.DAT{Enter}2{Enter}", "viewer"},
        {"utility menu", "3{Enter}", "utility menu"},
        {"kind question", "3{Enter}1{Enter}", "kind question"},
        {"copies prompt", "3{Enter}1{Enter}1{Enter}CHILD.DAT{Enter}", "copies prompt"},
        {"delete confirm", "3{Enter}4{Enter}1{Enter}CHILD.DAT{Enter}", "delete confirm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Road road([](Zolan& z) { runDrives(z); });
        Zolan& at = road.walk(c.keys);
        ASSERT_EQ(where(at), c.at) << at.dump();
        // Checks that the key is off, while the walk below types it all the same.
        EXPECT_FALSE(at.console->armed(FKey::F4));
        Zolan& z = road.walk("{F4}{Enter}");
        // Where the key does lead is left open. It is enough that no file list appears.
        EXPECT_NE(where(z), "file list") << z.dump();
    }
}

TEST(CopyRetryFlows, QuitGoesToTheUtilityMenuEvenAfterARunAndRetryBackToTheOutputMenu) {
    struct Case {
        const char* answer;
        const char* at;
        Activity activity;
        // Whether RESULT.OUT should be on drive D in the end.
        bool saved;
    };
    const Case cases[] = {{"q", "utility menu", Activity::Utilities, false},
                          {"c", "output menu", Activity::Run, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Road road([](Zolan& z) {
            runDrives(z);
            // The first Fsync on a file whose name contains RESULT fails with error 61, disk full,
            // and it fails once, so a retry goes through. Each replay sets the fault again, so
            // each walk meets the same failure.
            z.files->faults().fail(FileStep::Fsync, 61, 0, 1, "RESULT");
        });
        Zolan& failed = road.walk(std::string(runChild) + "3{Enter}RESULT.OUT{Enter}");
        ASSERT_EQ(where(failed), "copy retry") << failed.dump();
        // While the question stands, the activity is still the run. Just the answer q changes it.
        EXPECT_EQ(failed.session->activity, Activity::Run);
        // The answer is a single key with no {Enter}.
        Zolan& z = road.walk(c.answer);
        EXPECT_EQ(where(z), c.at) << z.dump();
        // Quitting changes the activity as well as the screen. If it still said Run, the utility
        // menu would be shown in the wrong state.
        EXPECT_EQ(z.session->activity, c.activity);
        // After q the failed copy must leave nothing under its final name.
        EXPECT_EQ(z.tree.exists('D', "RESULT.OUT"), c.saved);
        if (c.saved) {
            EXPECT_EQ(z.tree.read('D', "RESULT.OUT"), estimatorOutput());
        }
        EXPECT_TRUE(z.console->armed(FKey::F2));
        EXPECT_FALSE(z.console->armed(FKey::F3));
        // and the place reached works on: F2 to the MAIN MENU
        Zolan& left = road.walk("{F2}{Enter}");
        EXPECT_EQ(where(left), "main menu") << left.dump();
    }
}

TEST(PrintingFlows, AKeyPressedJustAsPrintingEndsSendsNoSecondReset) {
    struct Case {
        const char* label;
        const char* keys;  // from the MAIN MENU to the end of the printing
        const char* key;
        const char* after;
    };
    const Case cases[] = {
        {"output menu, F2", "2{Enter}CHILD.DAT{Enter}1{Enter}{Enter}", "{F2}", "main menu"},
        {"output menu, F3", "2{Enter}CHILD.DAT{Enter}1{Enter}{Enter}", "{F3}", "output menu"},
        {"utility menu, F2", "3{Enter}1{Enter}1{Enter}CHILD.DAT{Enter}{Enter}", "{F2}",
         "main menu"},
        {"utility menu, F3", "3{Enter}1{Enter}1{Enter}CHILD.DAT{Enter}{Enter}", "{F3}",
         "utility menu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Road road([&](Zolan& z) {
            runDrives(z);
            // The job is out and the printing screen still stands: the menu is drawn next.
            z.backend.when(
                [&z](const ScreenBuffer& sc) {
                    // This holds only in the short gap between the job being written and the menu
                    // being drawn, which a key in the script could not hit for certain.
                    return z.printer->jobsWritten() == 1 &&
                           sc.text(9).find("Now printing") != std::string::npos;
                },
                c.key);
        });
        Zolan& z = road.walk(c.keys);
        EXPECT_EQ(where(z), c.after) << z.dump();
        std::vector<std::string> printed = jobs(z);
        // A reset sent by the late key would appear as a second job.
        EXPECT_EQ(printed.size(), 1u) << "printing was over: nothing to reset";
        // the whole copy, its form feed, then the one reset
        const std::string end = "\x0c\r\n" + reset;
        // The length is checked before the end is cut out, so a job that is too short fails the
        // test instead of making substr throw. It must also be longer than the ending, which means
        // that some text was printed.
        EXPECT_TRUE(!printed.empty() && printed[0].size() > end.size() &&
                    printed[0].substr(printed[0].size() - end.size()) == end);
    }
}

TEST(CopyRetryFlows, F2AndF3StillActWhileTheCopyIsMadeAgain) {
    struct Case {
        const char* key;
        const char* after;
    };
    const Case cases[] = {{"{F2}", "main menu"}, {"{F3}", "output menu"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Road road([&](Zolan& z) {
            runDrives(z);
            // Failing once brings up the retry prompt and lets the second attempt run, and that
            // attempt is the one the key has to interrupt.
            z.files->faults().fail(FileStep::Fsync, 61, 0, 1, "RESULT");
            // pressed once the copy is started again after "c"
            auto retried = std::make_shared<bool>(false);
            // The progress line also shows during the first attempt, so it is not enough by
            // itself. The flag is set when the retry prompt has been seen, and the key is pressed
            // at the first progress line after that.
            z.backend.when(
                [retried](const ScreenBuffer& sc) {
                    // The flag is held through a shared pointer because the condition outlives
                    // this setup call and may be copied, and all copies must see the same flag.
                    if (sc.text(15, 10) == "press q to quit copying and return to Utility Menu")
                        *retried = true;
                    return *retried && sc.text(21, 25) == "----   Copy in progress   ----";
                },
                c.key);
        });
        // The script ends with "c", so whatever happens after the retry starts comes from the key
        // pressed by the condition above.
        Zolan& z = road.walk(std::string(runChild) + "3{Enter}RESULT.OUT{Enter}c");
        EXPECT_EQ(where(z), c.after) << z.dump();
        EXPECT_FALSE(z.tree.exists('D', "RESULT.OUT")) << "the copy was abandoned";
    }
}

}  // namespace
}  // namespace zolan
