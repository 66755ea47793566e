/*
 * Builds the strict conversion on the lossy one: a single lacking character refuses the whole
 * name.
 */
#include "platform/codepage.hpp"

namespace zolan {

const std::array<char16_t, 256> cp437 = codepage::kCp437;

std::optional<std::string> cp437FromUtf8(std::string_view utf8) {
    std::u32string lacking;
    std::string out = codepage::cp437FromUtf8Lossy(utf8, &lacking);
    if (!lacking.empty()) return std::nullopt;
    return out;
}

}  // namespace zolan
