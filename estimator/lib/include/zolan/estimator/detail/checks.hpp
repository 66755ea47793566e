#pragma once
// What demographers look at before they trust a Brass estimate: whether the figures agree
// with themselves (DataCheck, in zolan/estimator.hpp). A check refuses nothing; one that
// fails is a warning that names its age groups, and the rows of those groups are marked.

#include <optional>
#include <string>
#include <vector>

#include "zolan/estimator/detail/brass.hpp"

namespace zolan::estimator {

// The proportion dead of an age group that falls below this share of the group given before
// it falls steeply: more than sampling and the young mothers' excess deaths make.
inline constexpr double kSteepFall = 0.75;

// The checks of one series' mean parities P(i) and proportions dead D(i) by age group,
// whatever they were counted from (a data set, a table, a survey's records); they mark that
// series' rows. A group without children (P(i) = 0) has no proportion dead to compare, and
// 15-19's is passed over: the children of the youngest mothers die more often than others.
std::vector<DataCheck> figureChecks(const SeriesInput& s);
// The q(x) of a series that are no probability, if any.
std::optional<DataCheck> probabilityCheck(const SeriesEstimate& s);
// Every check of an estimated data set: the mean parities of its first series (both sexes
// for counts by sex), which mark every series, then each series' proportions dead and q(x),
// whose texts name the series where there are several ("males: ...").
std::vector<DataCheck> dataChecks(const DataSet& d, const std::vector<SeriesEstimate>& series);

// The few words that mark the row of series `sex` and age group `group` ("mean parity
// falls; not a probability"), "" when no check names it.
std::string rowChecks(const std::vector<DataCheck>& checks, Sex sex, int group);

}  // namespace zolan::estimator
