// A CSV table as y4 takes it from the command line: read, made a data set, estimated, and
// written by the writer of every output format (text, CSV, JSON, PDF).
#include <cstddef>
#include <cstdint>
#include <string>

#include "writers.hpp"
#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/table.hpp"

namespace est = zolan::estimator;

namespace {

class Discard final : public est::Destination {
  public:
    void write(std::string_view bytes) override { size += bytes.size(); }
    void fail(std::string) override {}
    size_t size = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    est::Overrides o;
    o.surveyDate = 1990.5;
    o.family = size % 2 ? est::Family::West : est::Family::Chilean;
    o.meanAge = 28;
    est::Input in{"fuzz.csv", {est::estimateTable(bytes, o)}, {}};
    (void)est::dataSetBytes(in.runs.front().lines);
    for (const est::OutputFormat& f : est::outputFormats()) {
        Discard out;
        auto writer = f.make({zolan::Paper::A4, {}});
        writer->begin(out);
        writer->add(in, out);
        writer->end(out);
    }
    return 0;
}
