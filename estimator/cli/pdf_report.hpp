#pragma once
// The report as a PDF: the text set in a proportional font, and for each series a vector
// chart of q(5) against the reference date, one line per family estimated.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "writers.hpp"
#include "zolan/estimator.hpp"
#include "zolan/paper.hpp"

namespace zolan::estimator {

// One input's estimations, one for each family asked for (the same data set).
struct PdfInput {
    std::string file;
    std::vector<Estimation> byFamily;
    // The front end's run: its data set is told in the worksheet's terms.
    bool worksheet = false;
};

// The document, or nothing when the PDF library fails. Each input starts a page.
std::optional<std::string> pdfReport(const std::vector<PdfInput>& inputs, Paper paper);

// The writer of --pdf: the inputs read, in one document made at the end.
std::unique_ptr<FormatWriter> pdfWriter(const WriterSettings& settings);

}  // namespace zolan::estimator
