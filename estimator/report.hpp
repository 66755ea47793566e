#pragma once
// The text of output.res: the results, or the problems that stopped them, laid out in
// printed pages of at most 80 columns.

#include <string>
#include <vector>

#include "brass.hpp"
#include "dataset.hpp"

namespace zolan::estimator {

inline constexpr int kReportWidth = 80;
// 60 lines to the page: a 66-line form (11 inches at 6 lines per inch) less three lines of
// margin at top and bottom; it fits A4 (about 70 lines) as well.
inline constexpr int kPageLines = 60;

// Lines that should stay on one page when they fit there.
using Block = std::vector<std::string>;

std::vector<Block> resultsReport(const DataSet& d, const std::vector<SeriesEstimate>& series);
std::vector<Block> refusalReport(const DataSet& d, const std::vector<Problem>& problems);

// The chart of q(5) against the reference date for one series.
Block q5Chart(const SeriesEstimate& s);

// The bytes of output.res: every line starts with its carriage-control character ("1"
// opens a page, a blank otherwise) and ends with CR LF.
std::string paginate(const std::vector<Block>& blocks, int pageLines = kPageLines);

// Words of `text` in lines of at most `width` characters; later lines indented.
std::vector<std::string> wrap(const std::string& text, size_t width, size_t indent);

}  // namespace zolan::estimator
