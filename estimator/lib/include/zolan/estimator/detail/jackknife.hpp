#pragma once
// Standard errors of every estimate by the delete-one-cluster jackknife: within strata where
// the survey has them (JKn), else over all its clusters (JK1). Each replicate leaves one
// cluster out and weights the others of its stratum up by n_h / (n_h - 1); its estimates are
// made again from its own totals, which come from the per-cluster sums in time proportional
// to the clusters, so the whole costs clusters x estimates and never a second pass over
// the records.

#include <vector>

#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/survey.hpp"

namespace zolan::estimator {

// Fills the design and every group's errors of the runs estimated from the tally `t` (one
// per family), centred on the estimates of the whole tally at full precision. The survey
// date and M of a replicate are its own, unless `o` gives them (or the tally holds no
// dates, or M was not made from the births). A stratum of one cluster adds nothing, and a
// warning of each run says so. Refused runs and a tally without clusters are left alone.
void addSamplingErrors(std::vector<Estimation>& runs, const SurveyTally& t, const Overrides& o);

// "JKn, 400 clusters in 25 strata": the method in words, for the reports.
std::string designWords(const SamplingDesign& d);

}  // namespace zolan::estimator
