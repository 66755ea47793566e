#pragma once
// A survey's women summed by cluster and age group: what a file of records (or a table of
// cluster tallies) is reduced to in one pass, and all that the estimates and their
// jackknife standard errors need afterwards. Memory grows with the clusters, never with
// the women.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "zolan/estimator.hpp"

namespace zolan::estimator {

// One cluster's women of one age group. The sums are weighted unless named otherwise.
struct GroupSums {
    double women = 0, born = 0, dead = 0, births = 0;
    double sonsBorn = 0, sonsDead = 0, daughtersBorn = 0, daughtersDead = 0;
    long sampleWomen = 0;  // unweighted count
    // Per-woman products for the design effect of D = dead / born by linearisation:
    // sums of w b^2, w d^2, w b d (w the weight, b born, d dead of each woman).
    double wBornSq = 0, wDeadSq = 0, wBornDead = 0;

    GroupSums& operator+=(const GroupSums& o);
    GroupSums scaled(double factor) const;  // every weighted sum times factor
};

struct ClusterSums {
    std::string stratum;  // "" where the records have no strata
    std::string cluster;
    std::array<GroupSums, kGroups> groups{};
};

// One data set's women (one combination of the --by keys), cluster by cluster.
struct SurveyTally {
    std::vector<std::pair<std::string, std::string>>
        keys;                           // --by: variable (or its label), value label
    std::vector<ClusterSums> clusters;  // one row with cluster "" where the records have none
    bool hasClusters = false, hasStrata = false;
    bool hasBirths = false, hasBySex = false;
    // Weighted mean interview date (decimal year) and its weight; 0 where no date was read.
    double dateSum = 0, dateWeight = 0;
};

// The sums of every cluster, cluster c's times factor[c] (factor empty: all 1).
std::array<GroupSums, kGroups> totals(const SurveyTally& t, const std::vector<double>& factor = {});

}  // namespace zolan::estimator
