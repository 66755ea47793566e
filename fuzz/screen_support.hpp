#pragma once
#include <array>
#include <string>
#include <string_view>

namespace zolan::fuzz {

// Fuzz bytes as a key script: bytes from 0xE0 up are the extended and function keys, the
// others (but 0) are typed as they stand.
inline std::string keyScript(std::string_view bytes, std::size_t most = 48) {
    static constexpr std::array<std::string_view, 24> named{
        "{Enter}", "{Tab}", "{BS}",   "{Esc}",  "{Home}", "{Up}",  "{PgUp}",     "{Left}",
        "{Right}", "{End}", "{Down}", "{PgDn}", "{Ins}",  "{Del}", "{ShiftTab}", "{CtrlEnd}",
        "{F1}",    "{F2}",  "{F3}",   "{F4}",   "{F5}",   "{F9}",  "{F10}",      "{F6}"};
    std::string script;
    for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0) continue;
        if (b >= 0xE0)
            script += named[(b - 0xE0) % named.size()];
        else
            script += "{#" + std::to_string(b) + "}";
    }
    return script;
}

// Splits at the first "\0\0": what is before, and what is after (empty when there is none).
inline std::pair<std::string_view, std::string_view> splitAtDoubleZero(std::string_view bytes) {
    auto at = bytes.find(std::string_view("\0\0", 2));
    if (at == std::string_view::npos) return {bytes, {}};
    return {bytes.substr(0, at), bytes.substr(at + 2)};
}

}  // namespace zolan::fuzz
