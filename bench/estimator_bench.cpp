// The estimator's time: finding levels in the model tables of a Coale-Demeny and of a UN
// family, and a whole estimate of the sample with its report, as y4 does it in one run.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "zolan/estimator/detail/brass.hpp"
#include "zolan/estimator/detail/dataset.hpp"
#include "zolan/estimator/detail/report.hpp"
#include "zolan/estimator/detail/tables.hpp"

namespace est = zolan::estimator;

namespace {

// Seven estimates of q(x) of one series, a level for each: the work of one series.
template <class Scale>
void levels(benchmark::State& state, est::Family family) {
    const double q[] = {0.08, 0.11, 0.13, 0.15, 0.18, 0.21, 0.24};
    for (auto _ : state) {
        Scale scale(family, est::Sex::Both, 1.05);
        for (int i = 0; i < est::kGroups; ++i) benchmark::DoNotOptimize(scale.match(i, q[i]));
    }
}

void CoaleDemenyLevels(benchmark::State& state) {
    levels<est::LevelTables>(state, est::Family::West);
}
void UnitedNationsLevels(benchmark::State& state) {
    levels<est::UnLevels>(state, est::Family::SouthAsian);
}
BENCHMARK(CoaleDemenyLevels)->Unit(benchmark::kMicrosecond);
BENCHMARK(UnitedNationsLevels)->Unit(benchmark::kMicrosecond);

// The sample (data type 3: three series) as y4 estimates and reports it.
void WholeEstimate(benchmark::State& state, est::Family family) {
    std::ifstream in(ZOLAN_EST_SAMPLE, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto lines = est::splitLines(bytes);
    std::string code = std::to_string(static_cast<int>(family));
    lines[1].replace(19, 2, std::string(2 - code.size(), ' ') + code);
    lines[1].replace(38, 6, "  27.9");
    for (auto _ : state) {
        est::ReadResult r = est::readDataSet(lines);
        benchmark::DoNotOptimize(
            est::paginate(est::resultsReport(r.data, est::estimate(r.data)), r.data.title));
    }
}
void WholeEstimateWest(benchmark::State& state) {
    WholeEstimate(state, est::Family::West);
}
void WholeEstimateSouthAsian(benchmark::State& state) {
    WholeEstimate(state, est::Family::SouthAsian);
}
BENCHMARK(WholeEstimateWest)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeEstimateSouthAsian)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
