#pragma once
#include <source_location>
#include <string>
#include <string_view>

#include "platform/screen.hpp"
#include "support/harness.hpp"

namespace zolan::testing {

// Whole screens compared with golden files: tests/screens/NAME.txt holds the screen as the
// user sees it, 25 lines of 80 columns, blanks written out (code page 437 shown as UTF-8).
// On a difference the screen got is written beside it as NAME.got.txt, for a diff.
void expectScreen(const ScreenBuffer& screen, std::string_view name,
                  std::source_location where = std::source_location::current());
void expectScreen(const Zolan& z, std::string_view name,
                  std::source_location where = std::source_location::current());

// The screen as a golden file holds it.
std::string goldenText(const ScreenBuffer& screen);

}  // namespace zolan::testing
