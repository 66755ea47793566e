#pragma once
// Tables of the sums of a survey's women by cluster, which many offices hand out where they
// may not hand out the records: read into tallies and estimated with their standard errors.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/survey.hpp"
#include "zolan/estimator/detail/table.hpp"

namespace zolan::estimator {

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
    NumberConvention numbers;         // how the table writes its numbers
};
ClusterTable readClusterTable(std::string_view csv, const std::vector<std::string>& by = {});

// Each set of a table of clusters estimated as estimateTableSets estimates a table's.
std::vector<TableSetEstimate> estimateClusterSets(const ClusterTable& table, const Overrides& o,
                                                  const Conversion& c,
                                                  const std::vector<Family>& families,
                                                  const std::optional<std::string>& title,
                                                  bool samplingErrors = true);

// A CSV table read once and estimated, a table of clusters with its standard errors (unless
// `samplingErrors` is false): its data sets, and what is told of the table as a whole.
struct TableEstimate {
    std::vector<std::string> unused;
    NumberConvention numbers;
    std::vector<TableSetEstimate> sets;
};
TableEstimate estimateAnyTable(std::string_view csv, const std::vector<std::string>& by,
                               const Overrides& o, const Conversion& c,
                               const std::vector<Family>& families,
                               const std::optional<std::string>& title, bool samplingErrors);

}  // namespace zolan::estimator
