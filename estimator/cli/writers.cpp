/*
 * Ties each format's name to its channel, its help text and the function that makes its writer, in
 * one constant table handed out as a view.
 */
#include "writers.hpp"

#include <array>

#include "formats.hpp"
#include "pdf_report.hpp"

namespace zolan::estimator {

namespace {

const std::array<OutputFormat, 4> kOutputFormats = {{
    {"text", Channel::StandardOutput, true, "the report of each input", textWriter},
    {"csv", Channel::StandardOutput, false, "one CSV row per input, series and age group",
     csvWriter},
    {"json", Channel::StandardOutput, false, "a JSON array, one object per input", jsonWriter},
    {"pdf", Channel::OwnFile, false,
     "write the reports to FILE as a PDF, with a chart of q(5) by reference date for each "
     "series",
     pdfWriter},
}};

}  // namespace

// The span points into the constant array above, so callers may keep it without owning anything.
std::span<const OutputFormat> outputFormats() {
    return kOutputFormats;
}

}  // namespace zolan::estimator
