#pragma once
// Bounds that the front end and the estimator keep alike.

#include <cstddef>
#include <string_view>

namespace zolan::exchange {

// The most of input.res the estimator reads: nothing that matters in a data set lies
// further in, so the front end stages no more than this of a data set either.
inline constexpr std::size_t inputLimit = std::size_t{1} << 20;

// The PDF of a report, which the estimator leaves beside output.res, and the report's last
// line, which names it relative to the report: a copy of both under another name, side by
// side, stays true line for line.
inline constexpr std::string_view pdfName = "output.pdf";
inline constexpr std::string_view pdfNotice =
    "This report, with charts, is also in the PDF of the same name beside this file.";

// The variable in the estimator's environment that names the data set staged as input.res
// ("C:CHILD.DAT"), so that its reports name it; code page 437 text, of which the estimator
// shows the printable characters, as many as fit on a line of its heading.
inline constexpr std::string_view dataSetVariable = "ZOLAN_DATASET";
inline constexpr std::size_t dataSetNameLimit = 59;

}  // namespace zolan::exchange
