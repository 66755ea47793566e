// The estimator's input.res: lines, fields, the estimate and the report, as y4 runs them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zolan/estimator/detail/brass.hpp"
#include "zolan/estimator/detail/dataset.hpp"
#include "zolan/estimator/detail/report.hpp"

namespace est = zolan::estimator;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    est::ReadResult input = est::readDataSet(est::splitLines(bytes));
    std::string report = est::paginate(
        input.problems.empty() ? est::resultsReport(input.data, est::estimate(input.data))
                               : est::refusalReport(input.data, input.problems));
    (void)report;
    return 0;
}
