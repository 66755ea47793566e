#pragma once
// A survey's sums by cluster estimated with their standard errors: one tally (from records
// or from a table of clusters) under each family, and tables of cluster tallies, which many
// offices hand out where they may not hand out the records.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/survey.hpp"
#include "zolan/estimator/detail/table.hpp"

namespace zolan::estimator {

// The data set of the tally at full precision, with `o` written in, checked and estimated
// under each of `families` (none: o's), keyed by the tally's keys; then, unless
// `samplingErrors` is false, the jackknife's errors of every estimate.
std::vector<Estimation> estimateTally(const SurveyTally& t, const Overrides& o, const Conversion& c,
                                      const std::vector<Family>& families,
                                      bool samplingErrors = true);

// A table of clusters: a CSV table with a column cluster (and optionally stratum) and one row
// per cluster and age group, its columns otherwise those of a table (women, born, dead or
// surviving, by sex, births; weighted or not).
bool isClusterTable(std::string_view csv);

struct ClusterTable {
    // One per combination of the `by` columns, in the order first seen.
    std::vector<SurveyTally> sets;
    std::vector<std::vector<Problem>> problems;  // of each set, in the table's terms
    std::vector<Overrides> own;       // each set's title, survey date ... from its own columns
    std::vector<std::string> unused;  // columns that nothing reads
};
ClusterTable readClusterTable(std::string_view csv, const std::vector<std::string>& by = {});

// Each set of a table of clusters estimated as estimateTableSets estimates a table's.
std::vector<TableSetEstimate> estimateClusterSets(const ClusterTable& table, const Overrides& o,
                                                  const Conversion& c,
                                                  const std::vector<Family>& families,
                                                  const std::optional<std::string>& title,
                                                  bool samplingErrors = true);

}  // namespace zolan::estimator
