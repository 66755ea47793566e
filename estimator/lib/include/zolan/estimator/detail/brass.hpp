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

// Why a q(x) cannot be a probability; such an estimate gets no level.
enum class Impossible {
    No,
    AllChildrenDead,  // D(i) = 1 and k(i) above 1
    AboveOne,         // k(i) D(i) above 1
    BelowZero,        // a negative multiplier
};

struct GroupEstimate {
    bool given = false;
    double P = 0, D = 0, k = 0, q = 0, t = 0, date = 0;
    Impossible impossible = Impossible::No;
    Level level;  // with the common indices q(1) and q(5) when inside
    // Given, but no child ever born to the group (P(i) = 0): no estimate, only P(i).
    bool noChildren = false;
};

struct SeriesEstimate {
    Sex sex = Sex::Both;
    std::array<GroupEstimate, kGroups> groups;
};

// How each q(x) is turned into the common indices q(1) and q(5): through the levels of the
// family's model tables, or through the relational logit model on a standard of the family
// (see LogitStandard), whose alpha then stands in place of the level.
enum class ConversionKind { Level, Logit };
struct Conversion {
    ConversionKind kind = ConversionKind::Level;
    double standardE0 = 60;  // logit: the e0 of the standard
    bool logit() const { return kind == ConversionKind::Logit; }
};

// The scale of levels of a family for one series, or its logit standard.
std::unique_ptr<LevelScale> levelScale(Family family, Sex sex, double sexRatio,
                                       const Conversion& c = {});

// Needs P(2), P(3) above zero (P(1) may be 0); meanAge (M) is used by the UN families only. Both
// forms take the series, the family, the model (the sex ratio at birth that mixes the
// tables, or the scale itself), the survey date, then M.
SeriesEstimate estimateSeries(const SeriesInput& in, Family family, double sexRatio,
                              double surveyDate, double meanAge = 0);
SeriesEstimate estimateSeries(const SeriesInput& in, Family family, const LevelScale& scale,
                              double surveyDate, double meanAge = 0);

// The series of a checked data set: both sexes, and for data types 3 and 4 also males and
// females.
std::vector<SeriesInput> seriesOf(const DataSet& d);
std::vector<SeriesEstimate> estimate(const DataSet& d, const Conversion& c = {});

}  // namespace zolan::estimator
