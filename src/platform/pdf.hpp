#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace zolan {

enum class Paper { A4, Letter };

// ZOLAN_PAPER (a4 or letter) if set, else the paper of the locale's LC_PAPER; A4 when
// neither says.
Paper paperFromEnvironment();

// Renders a print job's raw bytes as a dot-matrix printer would print them: Courier at
// 10 characters per inch, 80 columns, condensed print (code 15 on, 18 off) fitting 132
// columns in the same width, 6 lines per inch, a new sheet at code 12 (and when a sheet
// is full). Returns the PDF document, or nothing when it cannot be made.
std::optional<std::string> renderPdf(std::string_view job, Paper paper);

}  // namespace zolan
