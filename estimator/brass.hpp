#pragma once
// The Brass method with Trussell's multipliers, and the levels and common indices that the
// model life tables give to each estimate.

#include <array>
#include <vector>

#include "dataset.hpp"
#include "tables.hpp"

namespace zolan::estimator {

struct SeriesInput {
    Sex sex = Sex::Both;
    std::array<bool, kGroups> given{};
    std::array<double, kGroups> P{}, D{};  // mean parity, proportion dead
};

struct GroupEstimate {
    bool given = false;
    double P = 0, D = 0, k = 0, q = 0, t = 0, date = 0;
    LevelTables::Level level;
    double q1 = 0, q5 = 0;  // common indices, meaningful when the level is inside 1..25
};

struct SeriesEstimate {
    Sex sex = Sex::Both;
    std::array<GroupEstimate, kGroups> groups;
};

// Needs P(1), P(2), P(3) above zero. Both forms take the series, the family, the model
// (the sex ratio at birth that mixes the tables, or the tables themselves), then the date.
SeriesEstimate estimateSeries(const SeriesInput& in, Family family, double sexRatio,
                              double surveyDate);
SeriesEstimate estimateSeries(const SeriesInput& in, Family family, const LevelTables& tables,
                              double surveyDate);

// The series of a checked data set: both sexes, and for data types 3 and 4 also males and
// females.
std::vector<SeriesInput> seriesOf(const DataSet& d);
std::vector<SeriesEstimate> estimate(const DataSet& d);

}  // namespace zolan::estimator
