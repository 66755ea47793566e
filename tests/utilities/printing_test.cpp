#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/actions.hpp"
#include "shell/names.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "support/harness.hpp"
#include "support/test_io.hpp"
#include "utilities/utilities.hpp"

namespace zolan {
namespace {

namespace fs = std::filesystem;
using testing::Zolan;

const std::string reset = "\x12\r\n";
const std::string formFeed = "\x0c\r\n";
const std::string condensed = "\x0f\r\n";

// A data set of input data: an 85-character line is cut to 80, an empty one prints as a
// blank.
const std::string inputData = "TITLE\r\n\r\n" + std::string(80, 'a') + "bcdef\r\n";
const std::string inputCopy = "TITLE\r\n \r\n" + std::string(80, 'a') + "\r\n" + formFeed;

// An output: "1" on the first line starts no page, a later one does; a line of its
// carriage-control character alone, or empty, prints as a blank; 133 characters at most.
const std::string outputData =
    "1HEAD\r\n \r\n\r\n " + std::string(132, 'x') + "yz\r\n" + "1PAGE TWO\r\n1\r\n0DOUBLE\r\n";
const std::string outputCopy = "HEAD\r\n \r\n \r\n" + std::string(132, 'x') + "\r\n" + formFeed +
                               "PAGE TWO\r\n" + formFeed + " \r\nDOUBLE\r\n" + formFeed;

std::string job(const Zolan& z, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "job-%04d.prn", n);
    std::ifstream in(z.tree.root() / "printer" / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int jobCount(const Zolan& z) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(z.tree.root() / "printer", ec))
        if (e.path().extension() == ".prn") ++n;
    return n;
}

// Printing a named data set of the utilities.
Next setUpNamed(Zolan& z, DataKind kind, const std::string& bytes,
                Activity activity = Activity::Utilities) {
    z.session->activity = activity;
    z.tree.write('D', "CHILD.DAT", bytes);
    return {Screen::Printing,
            ActionRequest{Action::Print, Source::NamedDataSet, kind, "D", "child.dat"}};
}

// Printing the last output.
Next setUpLast(Zolan& z, Activity activity) {
    z.session->activity = activity;
    z.tree.write('C', "output.res", outputData);
    // The drive is where a copy would go; printing reads the program drive.
    return {Screen::Printing,
            ActionRequest{Action::Print, Source::LastOutput, DataKind::Output, "D", "output.res"}};
}

TEST(Printing, InputDataByteForByte) {
    Zolan z;
    const Next printJob = setUpNamed(z, DataKind::Input, inputData);
    z.backend.type("3{Enter}");
    EXPECT_EQ(printing(*z.session, printJob.argument<ActionRequest>()).screen, Screen::UtilityMenu);
    EXPECT_EQ(job(z, 1), inputCopy + inputCopy + inputCopy + reset);
    EXPECT_EQ(jobCount(z), 1);
    EXPECT_EQ(z.printer->width(), 80);
    EXPECT_EQ(z.text(9, 20), "Now printing  3  copies of child.dat");
    EXPECT_EQ(z.text(25), "F2 - Main Menu    F3 - Utility Menu");
}

TEST(Printing, OutputDataByteForByte) {
    Zolan z;
    const Next printJob = setUpLast(z, Activity::Run);
    z.backend.type("2{Enter}");
    EXPECT_EQ(printing(*z.session, printJob.argument<ActionRequest>()).screen, Screen::OutputMenu);
    EXPECT_EQ(job(z, 1), condensed + outputCopy + outputCopy + reset);
    EXPECT_EQ(z.text(9, 20), "Now printing  2  copies of your output");
}

TEST(Printing, CopyCountsAndTheNowPrintingLine) {
    struct Case {
        const char* typed;
        Activity activity;
        bool last;  // the last output chosen at the utilities
        const char* line;
        int copies;
    };
    const Case cases[] = {
        {"", Activity::Utilities, false, "Now printing 1 copy of child.dat", 1},
        {" 1 ", Activity::Utilities, false, "Now printing 1 copy of child.dat", 1},
        {"2.5", Activity::Utilities, false, "Now printing  2.5  copies of child.dat", 2},
        {"0.5", Activity::Utilities, false, "", 0},
        {"1", Activity::Run, true, "Now printing 1 copy of your output", 1},
        {"", Activity::Utilities, true, "Now printing 1 copy of output.res", 1},
        {"3x", Activity::Utilities, false, "Now printing  3  copies of child.dat", 3},
    };
    for (const auto& c : cases) {
        Zolan z;
        const Next printJob = c.last ? setUpLast(z, c.activity)
                                     : setUpNamed(z, DataKind::Input, inputData, c.activity);
        z.backend.type(std::string(c.typed) + "{Enter}");
        const Screen back = c.activity == Activity::Run ? Screen::OutputMenu : Screen::UtilityMenu;
        EXPECT_EQ(printing(*z.session, printJob.argument<ActionRequest>()).screen, back) << c.typed;
        EXPECT_EQ(z.text(9), c.line[0] ? std::string(19, ' ') + c.line : "") << c.typed;
        std::string expected = c.last ? condensed : "";
        for (int i = 0; i < c.copies; ++i) expected += c.last ? outputCopy : inputCopy;
        EXPECT_EQ(job(z, 1), expected + reset) << c.typed;
        EXPECT_EQ(z.backend.beeps, 0);
    }
}

TEST(Printing, TheCopiesPromptProposesOneAndRefusesNoCopies) {
    for (const char* typed : {"", "0", "-2", "abc", "0.0"}) {
        Zolan z;
        const Next printJob = setUpNamed(z, DataKind::Input, inputData);
        z.console->arm(FKey::F4, to(Screen::FileList));
        const bool refused = typed[0] != 0;
        EXPECT_FALSE(z.run(refused ? std::string(typed) + "{Enter}" : "", printJob));
        EXPECT_EQ(z.backend.beeps, refused ? 1 : 0) << typed;
        EXPECT_EQ(z.text(25), "F2 <ENT> - Main Menu    F3 <ENT> - Utility Menu");
        EXPECT_EQ(z.text(1, 8, 26), std::string(26, '-'));
        // the proposed 1 is under the cursor, the old answer wiped
        EXPECT_EQ(z.text(9, 23), "How many copies would you like? 1") << typed;
        EXPECT_EQ(z.screen().cursorRow, 9);
        EXPECT_EQ(z.screen().cursorCol, 55);
        EXPECT_FALSE(z.console->armed(FKey::F4));
        EXPECT_EQ(jobCount(z), 0);
    }
}

TEST(Printing, F2AndF3StopThePrintingThroughThePrinterReset) {
    struct Case {
        const char* key;
        Activity activity;
        int row;
        int col;
        const char* shows;
    };
    const Case cases[] = {
        {"{F2}", Activity::Utilities, 6, 37, "MAIN MENU"},
        {"{F2}", Activity::Run, 6, 37, "MAIN MENU"},
        {"{F3}", Activity::Utilities, 8, 34, "UTILITY MENU"},
        {"{F3}", Activity::Run, 9, 25, "Where would you like your output?"},
    };
    for (const auto& c : cases) {
        Zolan z;
        std::string many;
        for (int i = 1; i <= 200; ++i) many += "line " + std::to_string(i) + "\r\n";
        const Next printJob = setUpNamed(z, DataKind::Input, many, c.activity);
        z.console->arm(FKey::F3,
                       to(c.activity == Activity::Run ? Screen::OutputMenu : Screen::UtilityMenu));
        // pressed once ten lines are out
        int steps = 0;
        z.backend.when(
            [&](const ScreenBuffer& sc) {
                if (sc.text(9).find("Now printing") == std::string::npos) return false;
                return ++steps > 10;
            },
            c.key);
        EXPECT_FALSE(z.run("{Enter}", printJob));
        EXPECT_EQ(z.text(c.row, c.col), c.shows) << c.key << c.activity;
        const std::string printed = job(z, 1);
        EXPECT_EQ(printed.substr(0, 14), "line 1\r\nline 2");
        EXPECT_LT(printed.size(), many.size() / 2);
        EXPECT_EQ(printed.substr(printed.size() - 3), reset) << c.key << c.activity;
        EXPECT_EQ(z.printer->width(), 80);
        EXPECT_EQ(jobCount(z), 1);
    }
}

// Ctrl+C ends the program as X does; what was printed by then is a whole job all the same.
TEST(Printing, CtrlCEndsTheProgramWithTheJobPrintedSoFar) {
    Zolan z;
    std::string many;
    for (int i = 1; i <= 200; ++i) many += "line " + std::to_string(i) + "\r\n";
    const Next printJob = setUpNamed(z, DataKind::Input, many);
    int steps = 0;
    z.backend.when(
        [&](const ScreenBuffer& sc) {
            return sc.text(9).find("Now printing") != std::string::npos && ++steps > 10;
        },
        "{#3}");
    auto end = z.run("{Enter}", printJob);
    ASSERT_TRUE(end.has_value()) << z.dump();
    EXPECT_EQ(end->exitStatus, 0);
    ASSERT_EQ(jobCount(z), 1);
    const std::string printed = job(z, 1);
    EXPECT_EQ(printed.substr(0, 14), "line 1\r\nline 2");
    EXPECT_LT(printed.size(), many.size() / 2);
    EXPECT_EQ(printed.substr(printed.size() - 3), reset);
}

TEST(Printing, AtTheEndBackByTheActivityCode) {
    {
        Zolan z;
        const Next printJob = setUpLast(z, Activity::Run);
        EXPECT_FALSE(z.run("{Enter}", printJob));
        EXPECT_EQ(z.text(9, 25), "Where would you like your output?");
    }
    {
        Zolan z;
        const Next printJob = setUpNamed(z, DataKind::Output, outputData, Activity::Utilities);
        EXPECT_FALSE(z.run("{Enter}", printJob));
        EXPECT_EQ(z.text(8, 34), "UTILITY MENU");
        EXPECT_EQ(job(z, 1), condensed + outputCopy + reset);
    }
}

// The menu after printing says on row 21 where the job went, once.
TEST(Printing, TheMenuThatFollowsSaysWhereTheJobWent) {
    // The note's rows joined; none of them reaches column 80.
    auto noteShown = [](const Zolan& z) {
        std::string note;
        for (int r = 21; r <= 24; ++r) {
            EXPECT_LE(z.row(r).find_last_not_of(' ') + 1, 79u) << r;
            const std::string text = z.text(r);
            note += text.substr(std::min(text.find_first_not_of(' '), text.size()));
        }
        return note;
    };
    {
        Zolan z;
        const Next printJob = setUpLast(z, Activity::Run);
        const std::string job = (z.tree.root() / "printer" / "job-0001.pdf").string();
        EXPECT_FALSE(z.run("{Enter}", printJob));
        EXPECT_EQ(z.text(9, 25), "Where would you like your output?");
        // the whole path, over the rows below when it is too long for one
        EXPECT_EQ(noteShown(z), "The print job went to " + job);
        EXPECT_EQ(z.text(17, 19), "Please select option number and press ENTER:");
        EXPECT_EQ(std::pair(z.screen().cursorRow, z.screen().cursorCol), std::pair(17, 64));
        EXPECT_FALSE(z.run("9{Enter}", {Screen::OutputMenu}));  // the menu drawn again
        EXPECT_EQ(z.text(21), "");
        EXPECT_EQ(z.text(22), "");
    }
    {
        // a printer directory named from where the program was started is told whole
        Zolan z;
        const Next printJob = setUpLast(z, Activity::Run);
        const std::string job = (z.tree.root() / "printer" / "job-0001.pdf").string();
        const auto here = std::filesystem::current_path();
        std::filesystem::current_path(z.tree.root());
        *z.printer = Printer("printer", "");
        std::filesystem::current_path(here);
        EXPECT_FALSE(z.run("{Enter}", printJob));
        EXPECT_EQ(noteShown(z), "The print job went to " + job);
    }
    {
        Zolan z;
        const Next printJob = setUpNamed(z, DataKind::Input, inputData);
        *z.printer = Printer((z.tree.root() / "printer").string(), "cat");
        z.printer->setWidth(80);
        EXPECT_FALSE(z.run("2{Enter}", printJob));
        EXPECT_EQ(z.text(8, 34), "UTILITY MENU");
        EXPECT_EQ(z.text(21, 18), "The print job went to the printer command cat");
    }
    {
        // A long command is moved left to be shown whole.
        Zolan z;
        const Next printJob = setUpNamed(z, DataKind::Input, inputData);
        *z.printer =
            Printer((z.tree.root() / "printer").string(), "dd of=/dev/null status=none bs=512");
        z.printer->setWidth(80);
        EXPECT_FALSE(z.run("2{Enter}", printJob));
        EXPECT_EQ(
            z.text(21),
            "   The print job went to the printer command dd of=/dev/null status=none bs=512");
    }
}

// A printer command that takes nothing and never ends (a stuck spooler): the keys of the
// printing stay live while the program waits for it, before and after it has the whole job,
// and leaving stops the command rather than hand it the end of a part. Without the wait the
// program would block until the command ends after 4 seconds, then end with error 25.
TEST(Printing, ACommandThatNeverTakesTheJobLeavesTheKeysLiveAndIsStopped) {
    struct Case {
        const char* key;
        const char* shows;  // empty: the program has ended
    } const cases[] = {
        {"{F2}", "MAIN MENU"},
        {"{F3}", "UTILITY MENU"},
        {"{#3}", ""},
    };
    // All of a small job fits the pipe: the wait is for the command to end. A large one
    // fills it: the wait is for the command to take more.
    const std::string small = inputData;
    std::string large;
    while (large.size() < 300000) large += std::string(70, 'l') + "\r\n";
    for (const auto& c : cases)
        for (const std::string* data : {&small, static_cast<const std::string*>(&large)}) {
            SCOPED_TRACE(std::string(c.key) +
                         (data == &small ? " after the whole job" : " mid-job"));
            Zolan z;
            const Next printJob = setUpNamed(z, DataKind::Input, *data);
            const fs::path script = z.tree.root() / "stuck-printer";
            testing::writeFile(script, "#!/bin/sh\necho $$ > " + (z.tree.root() / "pid").string() +
                                           "\nexec sleep 4\n");
            ::chmod(script.c_str(), 0755);
            z.printToCommand(script.string());
            // the key comes once the program waits for the command, which has started
            const fs::path pidFile = z.tree.root() / "pid";
            z.backend.whenWaiting(
                [&](const ScreenBuffer& sc) {
                    return sc.text(9).find("Now printing") != std::string::npos &&
                           !testing::readFile(pidFile).empty();
                },
                c.key);
            const auto started = std::chrono::steady_clock::now();
            auto end = z.run("{Enter}", printJob);
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
            if (*c.shows) {
                ASSERT_FALSE(end) << z.dump();
                EXPECT_TRUE(z.shows(c.shows)) << z.dump();
            } else {
                ASSERT_TRUE(end) << z.dump();
                EXPECT_EQ(end->exitStatus, 0);
            }
            EXPECT_FALSE(z.printer->jobPending());
            const pid_t pid = std::stoi(testing::readFile(pidFile));
            EXPECT_NE(::kill(pid, 0), 0) << "the printer command still runs";
        }
}

// F2 while a job goes to a command that takes it: the command is killed, never handed an end
// of input that would make the part a whole job; files are not written either.
TEST(Printing, F2StopsAPrinterCommandWithoutEndingItsInput) {
    Zolan z;
    std::string many;
    for (int i = 1; i <= 200; ++i) many += "line " + std::to_string(i) + "\r\n";
    const Next printJob = setUpNamed(z, DataKind::Input, many);
    const fs::path script = z.tree.root() / "spooler";
    const fs::path ended = z.tree.root() / "ended";
    testing::writeFile(script, "#!/bin/sh\ncat > /dev/null && touch " + ended.string() + "\n");
    ::chmod(script.c_str(), 0755);
    z.printToCommand(script.string());
    int steps = 0;
    z.backend.when(
        [&](const ScreenBuffer& sc) {
            return sc.text(9).find("Now printing") != std::string::npos && ++steps > 10;
        },
        "{F3}");
    EXPECT_FALSE(z.run("{Enter}", printJob));
    EXPECT_TRUE(z.shows("UTILITY MENU")) << z.dump();
    EXPECT_EQ(z.text(21, 18), "The print job was cancelled: nothing was printed.");
    usleep(200000);
    EXPECT_FALSE(fs::exists(ended)) << "the command took the part for a whole job";
    EXPECT_FALSE(fs::exists(z.tree.root() / "printer" / "job-0001.prn"));
}

TEST(Printing, APrinterThatCannotTakeTheJobEndsTheProgram) {
    Zolan z;
    const Next printJob = setUpNamed(z, DataKind::Input, inputData);
    *z.printer = Printer((z.tree.root() / "printer").string(), "false");
    auto end = z.run("{Enter}", printJob);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 1);
    EXPECT_NE(end->fatalReport.find("error code  25 ."), std::string::npos) << end->fatalReport;
}

TEST(Printing, AJobAbandonedThroughTheErrorScreenEndsWithTheResetAtTheMainMenu) {
    Zolan z;
    const Next printJob = setUpNamed(z, DataKind::Output, outputData);
    z.files->faults().fail(FileStep::OpenRead, 70, 0, 1, "child");
    z.run("{Enter} ", printJob);
    ASSERT_EQ(z.text(6, 37), "MAIN MENU") << z.dump();
    EXPECT_EQ(jobCount(z), 1);
    EXPECT_EQ(job(z, 1), condensed + reset);  // condensed print is ended, not run on
    EXPECT_FALSE(z.printer->jobPending());
}

}  // namespace
}  // namespace zolan
