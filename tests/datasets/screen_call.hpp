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

inline Outcome callScreen(Zolan& z, Next (*screen)(Session&), std::string_view keys = {}) {
    z.backend.type(keys);
    try {
        return {false, false, screen(*z.session)};
    } catch (const Transfer& t) {
        return {false, true, nextFor(t.target)};
    } catch (const ScriptExhausted&) {
        return {true, false, {}};
    }
}

// Temporary files that the file layer may have left on a drive.
inline int temporaries(const Zolan& z, char drive) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(z.tree.drive(drive)))
        if (e.path().filename().string().rfind(FileSystem::temporaryPrefix, 0) == 0) ++n;
    return n;
}

}  // namespace zolan::testing
