// A file of women's records as y4 --records takes it: the same bytes read as CSV and as a
// Stata, SPSS and SAS file (through ReadStat and the reader's own buffer), and as whatever
// their first bytes say, then tabulated and estimated.
#include "zolan/estimator/detail/records.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zolan/estimator.hpp"

namespace est = zolan::estimator;

namespace {

// A scratch folder of the process, for the files the readers open by name.
const std::string& scratch() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/zolan-fuzz-records-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        if (!made) std::abort();
        return std::string(made);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    est::RecordRoles roles;
    roles.preset = size % 3 == 0 ? "dhs" : size % 3 == 1 ? "mics" : "ipums";
    roles.by = {"v024"};
    roles.elBadry = size % 2 == 0;
    est::Overrides o;
    o.surveyDate = 2010;
    o.family = est::Family::West;
    for (const char* as : {".csv", ".dta", ".sav", ".por", ".sas7bdat", ".xpt", ".bin"}) {
        const std::string path = scratch() + "/records" + as;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
        est::RecordsRead read = est::readRecordFile(path, path, roles);
        (void)est::estimateRecordSets(read, o, {}, {}, false);
        ::unlink(path.c_str());
    }
    return 0;
}
