/*
 * Decodes UTF-8 one sequence at a time and looks each character up in the code page table; the
 * first bad sequence or character without a byte refuses the whole name.
 */
#include "platform/codepage.hpp"

namespace zolan {

const std::array<char16_t, 256> cp437 = codepage::kCp437;

std::optional<unsigned char> cp437Byte(char32_t c) {
    if (c < 128) return static_cast<unsigned char>(c);
    // The loop below stops short of 255, so the no-break space gets its byte here.
    if (c == 0x00A0) return 255;
    for (int b = 128; b < 255; ++b)
        if (cp437[static_cast<std::size_t>(b)] == c) return static_cast<unsigned char>(b);
    return std::nullopt;
}

int utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 could only begin overlong pairs, so the later overlong check needs only lengths 3
    // and 4.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

std::optional<std::string> cp437FromUtf8(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        int n = utf8Length(lead);
        if (n == 0 || i + static_cast<std::size_t>(n) > utf8.size()) return std::nullopt;
        // The mask drops the length bits: C3 A9 gives 3, then (3 << 6) | 29 hex = E9 hex.
        char32_t c = n == 1 ? lead : lead & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            auto b = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (b & 0x3F);
        }
        // Overlong forms and surrogates are not UTF-8.
        if ((n == 3 && c < 0x800) || (n == 4 && c < 0x10000) || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        auto byte = cp437Byte(c);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

}  // namespace zolan
