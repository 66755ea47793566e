#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "zolan/codepage437.hpp"

namespace zolan {

// Code page 437: the bytes the system stores, and what each looks like in Unicode.
// 0 and 255 show as blanks.
extern const std::array<char16_t, 256> cp437;

// The byte a character is stored as. Only the upper half is looked up: a character below
// 128 is ASCII (Ctrl+A is 1, not the smiling face).
using codepage::cp437Byte;

// The bytes of a name as UTF-8, and back. A name that is not UTF-8, or has a character
// that code page 437 lacks, has no conversion.
using codepage::utf8FromCp437;
std::optional<std::string> cp437FromUtf8(std::string_view utf8);

using codepage::appendUtf8;

// Length of the UTF-8 sequence that begins with this byte; 0 when it cannot begin one.
using codepage::utf8Length;

}  // namespace zolan
