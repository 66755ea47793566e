#pragma once
// A survey's women summed by cluster and age group: what a file of records (or a table of
// cluster tallies) is reduced to in one pass, and all that the estimates and their
// jackknife standard errors need afterwards. Memory grows with the clusters, never with
// the women.

#include <array>
#include <deque>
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
    // For the El-Badry correction: the women recorded childless, and those whose children
    // ever born are not stated (who are in no other sum).
    double childless = 0, unstated = 0;

    GroupSums& operator+=(const GroupSums& o);
    GroupSums scaled(double factor) const;  // every weighted sum times factor
};

struct ClusterSums {
    std::string stratum;  // "" where the records have no strata
    std::string cluster;
    std::array<GroupSums, kGroups> groups{};
    // The cluster's women's interview dates (decimal years) times their weights, and those
    // weights: a replicate's survey date is its own women's mean.
    double dateSum = 0, dateWeight = 0;
};

// One data set's women (one combination of the --by keys), cluster by cluster.
struct SurveyTally {
    std::vector<std::pair<std::string, std::string>>
        keys;  // --by: variable (or its label), value label
    // One row with cluster "" where the records have none. A deque grows without moving what
    // it holds: a file of many clusters never holds its sums twice while it is read.
    std::deque<ClusterSums> clusters;
    bool hasClusters = false, hasStrata = false;
    bool hasBirths = false, hasBySex = false;
    // Women whose parity is not stated are counted by the El-Badry correction (surveyDataSet
    // fits it anew for each replicate).
    bool elBadry = false;
    // Weighted mean interview date (decimal year) and its weight; 0 where no date was read.
    double dateSum = 0, dateWeight = 0;
};

// The sums of every cluster, cluster c's times factor[c] (factor empty: all 1).
std::array<GroupSums, kGroups> totals(const SurveyTally& t, const std::vector<double>& factor = {});

// The El-Badry fit U = alpha + beta Z across the age groups (Z the share of the women recorded
// childless, U of those whose parity is not stated): usable only where it is linear; else
// `why` says why not.
struct ElBadryFit {
    bool usable = false;
    double alpha = 0, beta = 0, rSquared = 0;
    std::string why;
};
inline constexpr double kElBadryLeastRSquared = 0.8;
ElBadryFit elBadryFit(const std::array<GroupSums, kGroups>& groups);

// The data set of the totals (cluster c's sums times factor[c]), at full precision: data type
// 1 (3 where the records count sons and daughters), every group with women, the births where
// the records have them (and M from them), and the survey date the weighted mean interview
// date, of the clusters' own dates where they have them, else of the tally's (0 where no
// date was read). With t.elBadry and a usable fit, the women of each group are those of stated
// parity and the share U - alpha of all as childless. The title, family and sex ratio are the
// defaults: the caller sets them.
DataSet surveyDataSet(const SurveyTally& t, const std::vector<double>& factor = {});

// The data set of a tally's totals under the overrides `o` (title, survey date, family, sex
// ratio, M), at full precision; the family of `o`, else none (data.family is then West, and
// dataSetLines gives no family).
DataSet surveyDataSet(const SurveyTally& t, const Overrides& o,
                      const std::vector<double>& factor = {});

// A tally estimated under each of `families` (none: that of `o`), as a table's data set is:
// checked by the rules of a data set's fields (a survey date, a family, the groups 15-19 to
// 25-29 ...), its problems told by age group and field, with the option that gave a value;
// estimated from surveyDataSet at full precision. `lines` are the data set's, as --to-dataset
// writes them; `keys` the tally's. With `samplingErrors`, each estimate's jackknife errors
// over the tally's clusters.
std::vector<Estimation> estimateTally(const SurveyTally& t, const Overrides& o, const Conversion& c,
                                      const std::vector<Family>& families,
                                      bool samplingErrors = true);

// The lines of a data set as the worksheet would hold its figures, each in the width of its
// field (rounded to the decimals that fit): the same lines a CSV table of those figures
// makes. The survey date is written where it is above 0, M where it is given.
std::vector<std::string> dataSetLines(const DataSet& d, bool withFamily = true);

}  // namespace zolan::estimator
