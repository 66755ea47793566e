#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace zolan {

// A key as the system sees it: one character, or an extended key (a zero byte followed by
// its keyboard scan code).
struct Key {
    bool extended = false;
    unsigned char code = 0;

    static constexpr Key character(unsigned char c) { return Key{false, c}; }
    static constexpr Key scan(unsigned char s) { return Key{true, s}; }
    constexpr bool operator==(const Key&) const = default;

    // 1 to 10 for F1 to F10, 0 for any other key.
    constexpr int functionNumber() const {
        return extended && code >= 59 && code <= 68 ? code - 58 : 0;
    }
};

namespace scan {
inline constexpr unsigned char F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
                               F8 = 66, F9 = 67, F10 = 68;
inline constexpr unsigned char Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79,
                               Down = 80, PgDn = 81, Ins = 82, Del = 83, ShiftTab = 15,
                               CtrlEnd = 117;
}  // namespace scan

namespace ascii {
inline constexpr unsigned char Backspace = 8, Tab = 9, Enter = 13, Escape = 27;
}

// The ten function keys that a screen can arm.
enum class FKey { F1 = 1, F2, F3, F4, F5, F6, F7, F8, F9, F10 };

inline constexpr FKey allFunctionKeys[] = {FKey::F1, FKey::F2, FKey::F3, FKey::F4, FKey::F5,
                                           FKey::F6, FKey::F7, FKey::F8, FKey::F9, FKey::F10};

inline constexpr Key functionKey(int n) {
    return Key::scan(static_cast<unsigned char>(58 + n));
}
inline constexpr Key functionKey(FKey f) {
    return functionKey(static_cast<int>(f));
}

// Parses a key script such as "1{Enter}CHILD.DAT{Enter}{F2}" into keys. Names in braces:
// Enter Tab BS Esc F1..F10 Home Up PgUp Left Right End Down PgDn Ins Del ShiftTab CtrlEnd,
// and {#n} for the character with code n. Used by tests and benchmarks.
std::vector<Key> parseKeyScript(std::string_view script);

}  // namespace zolan
