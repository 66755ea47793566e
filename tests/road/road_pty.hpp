// Helpers for driving the built program through whole screens in a pseudo-terminal.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pty_terminal.hpp"
#include "support/test_io.hpp"

namespace zolan::road {

using namespace zolan::pty;

using zolan::testing::readFile;

inline bool shows(const Terminal& t, std::string_view text) {
    return t.screenText().find(text) != std::string::npos;
}

// Waits for a text anywhere on the screen; then types the answer, if any.
inline ::testing::AssertionResult expectScreen(Terminal& t, std::string_view text,
                                               std::string_view answer = {},
                                               Clock::duration bound = screenBound) {
    if (!t.waitUntil([&] { return shows(t, text); }, bound))
        return ::testing::AssertionFailure() << "no \"" << text << "\" on\n" << t.screenText();
    t.settle(100ms);  // the screen is updated cell by cell: let the rest of it arrive
    if (!answer.empty()) t.send(answer);
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult expectFile(Terminal& t, const fs::path& p,
                                             std::string_view content) {
    if (t.waitUntil([&] { return fs::exists(p) && readFile(p) == content; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << p << " holds \"" << readFile(p) << "\"";
}

inline std::vector<std::string> temporaries(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().filename().string().starts_with(".zolan-tmp-"))
            found.push_back(e.path().string());
    return found;
}

inline void reachMainMenu(Terminal& t) {
    ASSERT_TRUE(expectScreen(t, "Press any key to continue", "\r", startupBound));
    ASSERT_TRUE(t.waitText(6, 37, "MAIN MENU")) << t.screenText();
}

}  // namespace zolan::road
