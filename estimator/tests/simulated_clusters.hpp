#pragma once
// A survey's clusters for the tests of standard errors: each cluster its own mortality and
// fertility, its figures from the population simulation; and the table of clusters of them.

#include <cmath>
#include <string>
#include <vector>

#include "simulation.hpp"
#include "zolan/estimator/detail/survey.hpp"

namespace zolan::estimator::sim {

// Births in the last year per woman of each age group, for a total fertility of 5.5.
inline double birthsPerWoman(int group, double start) {
    const double a0 = 15 + 5 * group;
    return 5.5 * (BrassFertility::G(a0 + 4.5 - start) - BrassFertility::G(a0 - 0.5 - start)) /
           (5 * BrassFertility::G(33));
}

// A survey's clusters, `sizes[h]` in stratum h: each cluster its own level of mortality and
// start of childbearing, as a survey's clusters differ; its women, born, dead and births
// from the population simulation, in whole numbers.
inline SurveyTally simulatedClusters(const std::vector<int>& sizes, bool strata) {
    SurveyTally t;
    t.hasClusters = true;
    t.hasStrata = strata;
    t.hasBirths = true;
    int c = 0;
    for (size_t h = 0; h < sizes.size(); ++h)
        for (int k = 0; k < sizes[h]; ++k, ++c) {
            ClusterSums cluster;
            cluster.stratum = "s" + std::to_string(h + 1);
            cluster.cluster = std::to_string(c + 1);
            const double level = 12 + (c * 7) % 11, start = 14.5 + 0.75 * (c % 4);
            const SeriesInput in =
                simulate({start}, modelSurvival(Family::West, Sex::Both, level), Sex::Both);
            for (int g = 0; g < kGroups; ++g) {
                GroupSums& s = cluster.groups[g];
                s.women = 18 + (c * 13 + g * 5) % 15;
                s.sampleWomen = static_cast<long>(s.women);
                s.born = std::round(s.women * in.P[g]);
                s.dead = std::round(s.born * in.D[g]);
                s.births = std::round(s.women * birthsPerWoman(g, start));
            }
            t.clusters.push_back(cluster);
        }
    return t;
}

// The tally as a table of clusters (stratum, cluster, age group, women, born, dead, births).
inline std::string clusterTable(const SurveyTally& t) {
    std::string csv = "stratum,cluster,age_group,women,born,dead,births\n";
    auto whole = [](double v) { return std::to_string(static_cast<long>(v)); };
    for (const ClusterSums& c : t.clusters)
        for (int g = 0; g < kGroups; ++g) {
            const GroupSums& s = c.groups[g];
            csv += c.stratum + "," + c.cluster + "," + ageGroupLabel(g) + "," + whole(s.women) +
                   "," + whole(s.born) + "," + whole(s.dead) + "," + whole(s.births) + "\n";
        }
    return csv;
}

}  // namespace zolan::estimator::sim
