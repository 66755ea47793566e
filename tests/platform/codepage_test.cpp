/*
 * Checks the conversion between code page 437 and UTF-8 in both directions, and the input that has
 * none.
 */
#include "platform/codepage.hpp"

#include <gtest/gtest.h>

namespace zolan {
namespace {

TEST(CodePage437, EveryUpperByteGoesToUtf8AndBack) {
    for (int b = 128; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = utf8FromCp437(byte);
        EXPECT_GE(utf8.size(), 2u) << b;
        EXPECT_EQ(cp437FromUtf8(utf8), byte) << b;
    }
    EXPECT_EQ(utf8FromCp437("\x82.out"), "\xc3\xa9.out");
    EXPECT_EQ(cp437FromUtf8("plain.dat"), "plain.dat");
}

TEST(CodePage437, TextThatIsNotUtf8OrHasNoSuchLetterHasNoConversion) {
    // In order: Latin-1 bytes, a sequence cut short, a euro sign (valid UTF-8 but not in the code
    // page), an overlong slash and a surrogate.
    for (const char* text : {"\xe9t\xe9", "\xc3", "\xe2\x82\xac", "\xc0\xaf", "\xed\xa0\x80"})
        EXPECT_EQ(cp437FromUtf8(text), std::nullopt) << text;
}

}  // namespace
}  // namespace zolan
