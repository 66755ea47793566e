// A CSV table as y4 takes it from the command line: read, made a data set, estimated, and
// written in every output format (text, CSV, JSON, PDF).
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats.hpp"
#include "pdf_report.hpp"
#include "zolan/estimator.hpp"

namespace est = zolan::estimator;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    est::Overrides o;
    o.surveyDate = 1990.5;
    o.family = size % 2 ? est::Family::West : est::Family::Chilean;
    o.meanAge = 28;
    est::Estimation e = est::estimateTable(bytes, o);
    (void)est::dataSetBytes(e.lines);
    (void)est::plainReport(est::reportText(e));
    (void)est::csvRows(est::Run{"fuzz.csv", e});
    (void)est::jsonObject("fuzz.csv", {e});
    if (!e.refused()) (void)est::pdfReport({est::PdfInput{"fuzz.csv", {e}}}, zolan::Paper::A4);
    return 0;
}
