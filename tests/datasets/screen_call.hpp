#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "support/harness.hpp"

namespace zolan::testing {

// How one screen function ended when called directly with a key script.
struct Outcome {
    bool waiting = false;      // it asked for more keys than the script had
    bool transferred = false;  // an armed function key left it
    Next next;
};

template <class ScreenFunction>
Outcome callScreen(Zolan& z, ScreenFunction screen, std::string_view keys = {}) {
    z.backend.type(keys);
    try {
        return {false, false, screen(*z.session)};
    } catch (const Transfer& t) {
        return {false, true, nextFor(t)};
    } catch (const ScriptExhausted&) {
        return {true, false, {}};
    }
}

// A screen that may take a run request (the save after F9).
inline Outcome callScreen(Zolan& z, Next (*screen)(Session&, const RunRequest*),
                          std::string_view keys = {}, const RunRequest* run = nullptr) {
    return callScreen(
        z, [&](Session& s) { return screen(s, run); }, keys);
}

// Temporary files that the file layer may have left on a drive.
inline int temporaries(const Zolan& z, char drive) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(z.tree.drive(drive)))
        if (e.path().filename().string().rfind(FileSystem::temporaryPrefix, 0) == 0) ++n;
    return n;
}

}  // namespace zolan::testing
