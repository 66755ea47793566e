// A terminate or hangup signal that arrives while the worksheet is being saved: the data set
// stays whole (old or new), the terminal is given back, and the next start leaves no
// temporary file behind.
#include <gtest/gtest.h>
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

TEST_P(SignalDuringSave, LeavesTheDataSetWholeAndTheTerminalRestored) {
    DriveTree tree;
    const fs::path dataSet = tree.root() / "C" / "CHILD.DAT";
    // The signal follows F10 after a growing delay, so that some arrive before the save,
    // some while it runs and some after it.
    constexpr int tries = 8;
    const fs::path recovery = tree.root() / "C" / ".zolan-rcv-CHILD.DAT";
    int sawOld = 0, sawNew = 0, leftTemporary = 0, keptRecovery = 0;
    for (int i = 0; i < tries; ++i) {
        SCOPED_TRACE("try " + std::to_string(i));
        Terminal t(ZOLAN_BINARY, tree.root());
        reachMainMenu(t);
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
        timespec delay{0, i * 700'000L};
        nanosleep(&delay, nullptr);
        kill(t.pid(), GetParam().sig);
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
        reachMainMenu(t);
        EXPECT_EQ(temporaries(tree.root()), std::vector<std::string>{});
    }
    std::cout << GetParam().name << " after F10, " << tries << " tries: the old data set " << sawOld
              << " times, the new one " << sawNew << " times; a temporary left by " << leftTemporary
              << " (removed at the next start); a recovery copy kept " << keptRecovery
              << " times\n";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringSave,
                         ::testing::Values(SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"Hangup", SIGHUP}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
