#pragma once
// The Brass method with the multipliers of the chosen family (Trussell's, or Palloni and
// Heligman's), and the levels and common indices that the model life tables give to each
// estimate.

#include <array>
#include <memory>
#include <vector>

#include "zolan/estimator/detail/dataset.hpp"
#include "zolan/estimator/detail/tables.hpp"

namespace zolan::estimator {

struct SeriesInput {
    Sex sex = Sex::Both;
    std::array<bool, kGroups> given{};
    std::array<double, kGroups> P{}, D{};  // mean parity, proportion dead
};

// The scale of levels of a family for one series, or its logit standard.
std::unique_ptr<LevelScale> levelScale(Family family, Sex sex, double sexRatio,
                                       const Conversion& c = {});

// Needs P(2), P(3) above zero (P(1) may be 0); meanAge (M) is used by the UN families only. Both
// forms take the series, the family, the model (the sex ratio at birth that mixes the
// tables, with the conversion, or the scale itself), the survey date, then M.
SeriesEstimate estimateSeries(const SeriesInput& in, Family family, double sexRatio,
                              double surveyDate, double meanAge = 0, const Conversion& c = {});
SeriesEstimate estimateSeries(const SeriesInput& in, Family family, const LevelScale& scale,
                              double surveyDate, double meanAge = 0);

// The series of a checked data set: both sexes, and for data types 3 and 4 also males and
// females.
std::vector<SeriesInput> seriesOf(const DataSet& d);
std::vector<SeriesEstimate> estimate(const DataSet& d, const Conversion& c = {});

}  // namespace zolan::estimator
