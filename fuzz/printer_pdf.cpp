// The printer stream renderer: a print job's raw bytes to a PDF page image.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "platform/pdf.hpp"

using namespace zolan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Jobs are printouts of data sets and outputs; beyond this the renderer is only slower.
    if (size > 16384) return 0;
    const std::string_view job(reinterpret_cast<const char*>(data), size);
    Paper paper = size % 2 ? Paper::Letter : Paper::A4;
    std::optional<std::string> pdf = renderPdf(job, paper);
    if (pdf && pdf->rfind("%PDF-", 0) != 0) fuzz::failure("not a PDF document");
    return 0;
}
