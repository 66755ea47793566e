#pragma once
// Case in ASCII only, as names on a drive, options and column names compare: never by the
// locale, so that no byte of another code page changes.

#include <string>
#include <string_view>

namespace zolan::ascii {

constexpr char toUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char toLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool isLetter(char c) {
    return toLower(c) >= 'a' && toLower(c) <= 'z';
}

inline std::string upperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = toUpper(c);
    return out;
}

inline std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = toLower(c);
    return out;
}

constexpr bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (toLower(a[i]) != toLower(b[i])) return false;
    return true;
}

}  // namespace zolan::ascii
