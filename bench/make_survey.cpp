// A synthetic survey's women's file for the benchmarks: the project's simulation of a
// population, written in a preset's layout. Usage: make_survey dhs|mics|ipums WOMEN FILLER FILE
// [PER_CLUSTER] (FILE's extension chooses .dta, .sav or .csv; FILLER more variables that no
// role reads; PER_CLUSTER the women of each cluster, 25 unless given).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "survey_simulation.hpp"

namespace sim = zolan::estimator::sim;

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: make_survey dhs|mics|ipums WOMEN FILLER FILE [PER_CLUSTER]\n");
        return 2;
    }
    const std::string layout = argv[1], file = argv[4];
    sim::SurveyDesign design;
    design.regions = 4;
    design.womenPerCluster = argc == 6 ? std::max(1, std::atoi(argv[5])) : 25;
    const long women = std::atol(argv[2]);
    design.clustersPerStratum =
        static_cast<int>(std::max(1L, women / (8L * design.womenPerCluster)));
    const sim::Layout l = layout == "mics"    ? sim::Layout::Mics
                          : layout == "ipums" ? sim::Layout::Ipums
                                              : sim::Layout::Dhs;
    const auto vars = sim::recordVariables(sim::simulateSurvey(design), l, std::atoi(argv[3]));
    const std::string ext = file.substr(file.find_last_of('.') + 1);
    const bool ok = ext == "csv"   ? sim::writeCsvRecords(vars, file)
                    : ext == "sav" ? sim::writeStatRecords(vars, file, sim::StatFormat::Sav)
                                   : sim::writeStatRecords(vars, file, sim::StatFormat::Dta);
    if (!ok) std::fprintf(stderr, "make_survey: cannot write %s\n", file.c_str());
    return ok ? 0 : 1;
}
