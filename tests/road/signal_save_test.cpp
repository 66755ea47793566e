// A terminate or hangup signal that arrives while the worksheet is being saved: the data set
// stays whole (old or new), the terminal is given back, and the next start leaves no
// temporary file behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>

#include <iostream>

#include "road_pty.hpp"

namespace {

using namespace zolan::road;

struct SignalCase {
    const char* name;
    int sig;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class SignalDuringSave : public ::testing::TestWithParam<SignalCase> {};

// Holds the program still now and then after F10 until its save is under way (a temporary of
// it is on the drive) or over (the data set changed), and sends the signal then. True when it
// went in during the save.
bool signalWhileSaving(Terminal& t, const fs::path& root, const fs::path& dataSet,
                       const std::string& old, int sig) {
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        kill(t.pid(), SIGSTOP);
        int status = 0;
        waitpid(t.pid(), &status, WUNTRACED);
        const bool during = !temporaries(root).empty();
        if (during || readFile(dataSet) != old || std::chrono::steady_clock::now() > giveUp) {
            kill(t.pid(), sig);  // taken as the program goes on
            kill(t.pid(), SIGCONT);
            return during;
        }
        kill(t.pid(), SIGCONT);
        timespec pause{0, 20'000L};
        nanosleep(&pause, nullptr);
    }
}

TEST_P(SignalDuringSave, LeavesTheDataSetWholeAndTheTerminalRestored) {
    DriveTree tree;
    const fs::path dataSet = tree.root() / "C" / "CHILD.DAT";
    // In every other try the signal follows F10 after a growing delay, so that some arrive
    // before the save and some after it; in the others it is sent while the save runs.
    constexpr int tries = 8;
    int duringSave = 0;
    const fs::path recovery = tree.root() / "C" / ".zolan-rcv-CHILD.DAT";
    int sawOld = 0, sawNew = 0, leftTemporary = 0, keptRecovery = 0;
    for (int i = 0; i < tries; ++i) {
        SCOPED_TRACE("try " + std::to_string(i));
        Terminal t(ZOLAN_BINARY, tree.root());
        ASSERT_NO_FATAL_FAILURE(reachMainMenu(t));
        EXPECT_EQ(temporaries(tree.root()), std::vector<std::string>{});
        ASSERT_TRUE(expectScreen(t, mainMenuPrompt, "1\r"));
        ASSERT_TRUE(expectScreen(t, "Which data set do you wish to edit?", "CHILD.DAT\r"));
        ASSERT_TRUE(expectScreen(t, "PAGE 1 OF 2"));
        t.key(VTERM_KEY_PAGEDOWN);
        ASSERT_TRUE(expectScreen(t, "PAGE 2 OF 2"));
        t.key(VTERM_KEY_END, VTERM_MOD_CTRL);
        const std::string figure = std::to_string(3000 + i);
        t.send(figure);
        ASSERT_TRUE(t.waitText(8, 9, "[" + figure + "      ]")) << t.screenText();
        t.settle(50ms);
        const std::string old = readFile(dataSet);
        ASSERT_EQ(old.size(), 9u * 74);
        std::string edited = old;
        edited.replace(2 * 74, 10, "      " + figure);

        t.key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)));
        if (i % 2 == 1) {
            duringSave += signalWhileSaving(t, tree.root(), dataSet, old, GetParam().sig);
        } else {
            timespec delay{0, i * 700'000L};
            nanosleep(&delay, nullptr);
            kill(t.pid(), GetParam().sig);
        }
        auto status = t.waitExit();
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam().sig);
        EXPECT_FALSE(t.altScreen());
        EXPECT_TRUE(lineModes(t.modes()));

        const std::string now = readFile(dataSet);
        EXPECT_TRUE(now == old || now == edited) << "a data set of " << now.size() << " bytes";
        sawOld += now == old;
        sawNew += now == edited;
        leftTemporary += !temporaries(tree.root()).empty();
        // Ended before the save was through: the work is kept beside the data set, typed
        // (not yet right-justified) or as the save writes it.
        EXPECT_TRUE(now == edited || fs::exists(recovery)) << "the typing was lost";
        if (fs::exists(recovery)) {
            std::string typed = edited;
            typed.replace(2 * 74, 10, figure + "      ");
            const std::string kept = readFile(recovery);
            EXPECT_TRUE(kept == edited || kept == typed) << kept;
            ++keptRecovery;
            fs::remove(recovery);
        }
    }
    {
        Terminal t(ZOLAN_BINARY, tree.root());
        ASSERT_NO_FATAL_FAILURE(reachMainMenu(t));
        EXPECT_EQ(temporaries(tree.root()), std::vector<std::string>{});
    }
    EXPECT_GT(duringSave, 0) << "no signal came while the save ran";
    std::cout << GetParam().name << " after F10, " << tries << " tries (" << duringSave
              << " while saving): the old data set " << sawOld << " times, the new one " << sawNew
              << " times; a temporary left by " << leftTemporary
              << " (removed at the next start); a recovery copy kept " << keptRecovery
              << " times\n";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringSave,
                         ::testing::Values(SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"Hangup", SIGHUP}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
