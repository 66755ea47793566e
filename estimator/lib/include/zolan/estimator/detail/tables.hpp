#pragma once
// The multipliers (Trussell's for the Coale-Demeny families, Palloni and Heligman's for the
// United Nations ones) and the model life tables of both systems, read once from the data
// compiled into the program.

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "zolan/estimator.hpp"

namespace zolan::estimator {

// The families of each system (see families.hpp), and all of them in the order of their codes.
inline constexpr std::array<Family, 4> kCoaleDemenyFamilies = {Family::North, Family::South,
                                                               Family::East, Family::West};
inline constexpr std::array<Family, 5> kUnitedNationsFamilies = {
    Family::LatinAmerican, Family::Chilean, Family::SouthAsian, Family::FarEastern,
    Family::General};
inline constexpr std::array<Family, 9> kFamilies = {
    Family::North,   Family::South,      Family::East,       Family::West,   Family::LatinAmerican,
    Family::Chilean, Family::SouthAsian, Family::FarEastern, Family::General};
static_assert(kFamilies.size() == kCoaleDemenyFamilies.size() + kUnitedNationsFamilies.size());
// The names, by code less 1.
inline constexpr std::array<std::string_view, kFamilies.size()> kFamilyNames = {
    "North",   "South",       "East",        "West",   "Latin American",
    "Chilean", "South Asian", "Far Eastern", "General"};
inline constexpr bool isUnitedNations(Family f) {
    for (Family u : kUnitedNationsFamilies)
        if (u == f) return true;
    return false;
}

struct TrussellRow {
    double a, b, c;  // multiplier k = a + b P1/P2 + c P2/P3
    double e, f, g;  // time reference t = e + f P1/P2 + g P2/P3
    std::string statusK, statusT;
};
const std::array<TrussellRow, kGroups>& trussell(Family family);  // families 1 to 4
// True when every coefficient row of the family was copied from a cited source.
bool trussellSourced(Family family);

// The multipliers of any family: k = a + b P1/P2 + c P2/P3 + d M, t = e + f P1/P2 + g P2/P3,
// with M the mean age of the mothers at childbearing (d is 0 for Trussell's).
struct Multipliers {
    double a, b, c, d;
    double e, f, g;
};
const std::array<Multipliers, kGroups>& multipliers(Family family);  // by the family's system
// The multipliers of each system: Trussell's in this form (d = 0), and Palloni and Heligman's.
const std::array<Multipliers, kGroups>& trussellMultipliers(Family family);
const std::array<Multipliers, kGroups>& palloniHeligmanMultipliers(Family family);

// e0 of a life table given as l(x) at ages 0, 1, 5, 10, ...: within each age interval the
// force of mortality is constant; beyond the last age it goes on rising as a Gompertz curve
// through the forces of the last two 5-year intervals.
double lifeExpectancy(std::span<const double> l);

inline constexpr int kLevels = 25;
// Regression ages: 0 (1q0), 1 (4q1), 5, 10, ..., 75 (5q75).
inline constexpr int kCdvGroups = 17;
struct CdvCoefficients {
    std::array<double, kLevels> e10;
    std::array<double, kCdvGroups> a, b, a1, b1;
};
const CdvCoefficients& cdvCoefficients(Family family, Sex sex);  // Male or Female

// nqx of regression group `group` at life expectancy e10, by the rule of the data file.
double cdvQ(const CdvCoefficients& c, int group, double e10);

// One model life table: l(x) at ages 0, 1, 5, 10, ..., 80.
class ModelTable {
  public:
    static constexpr int kPoints = kCdvGroups + 1;
    static double pointAge(int i) { return i == 0 ? 0.0 : i == 1 ? 1.0 : 5.0 * (i - 1); }

    ModelTable(Family family, Sex sex, int level);  // sex Male or Female, level 1..25
    // The table of any expectation of life at age 10, as between two levels.
    static ModelTable atE10(Family family, Sex sex, double e10);
    double lAtPoint(int i) const { return l_[i]; }
    // e0 of the abridged table (ages 0, 1, 5, ...).
    double lifeExpectancy() const { return estimator::lifeExpectancy(l_); }
    // Survivorship at any age up to 80: l(2) and l(3) by ages2And3, and a constant force of
    // mortality between the ages where l is known.
    double survival(double age) const;

  private:
    struct E10 {
        double value;
    };
    ModelTable(Family family, Sex sex, E10 e10);
    std::array<double, kPoints> l_{};
    double l2_ = 0, l3_ = 0;
};

// The model tables of one family, sex and sex ratio at birth as a scale of levels.
class LevelScale {
  public:
    virtual ~LevelScale() = default;
    virtual Level match(int xIndex, double q) const = 0;
    // The e0 of the male and of the female model table at the level of a match (one a1 of
    // the UN tables, one level number of the Coale-Demeny ones); beyond the levels, those of
    // the limit passed. NaN for a scale that is no family's tables.
    struct TablesE0 {
        double male, female;
    };
    virtual TablesE0 tablesE0(const Level& l) const;
};

// The q(x) for the Brass ages of one series, levels 1..25; both sexes mix the male and
// female tables as (SRB l_m(x) + l_f(x)) / (1 + SRB).
class LevelTables : public LevelScale {
  public:
    LevelTables(Family family, Sex sex, double sexRatio);  // families 1 to 4

    double q(int level, int xIndex) const { return q_[level - 1][xIndex]; }

    // The level whose q(x) equals `value`, by linear interpolation between the two integer
    // levels that bracket it (q1 and q5 not set).
    Level levelOf(int xIndex, double value) const;
    // q(x) of the model at a fractional level, interpolated the same way.
    double qAtLevel(int xIndex, double level) const;
    // The level with the common indices at it.
    Level match(int xIndex, double q) const override;
    // Females: the e0 that defines the level, 20 + 2.5 (L - 1); males: that of the male
    // table, computed. Linear between the integer levels, as q(x) is.
    TablesE0 tablesE0(const Level& l) const override;

  private:
    std::array<std::array<double, kGroups>, kLevels> q_{};
    const std::array<double, kLevels>& maleE0_;
};

// United Nations (1982) model life tables: logit(nqx) = EMP(x) + a1 V1(x) + a2 V2(x) +
// a3 V3(x), logit(q) = 0.5 ln(q / (1 - q)), for 1q0, 4q1, 5q5, ..., 5q80.
inline constexpr int kUnGroups = 18;
struct UnComponents {
    Family family;
    Sex sex;
    std::array<double, kUnGroups> emp, v1;
};
const UnComponents& unComponents(Family family, Sex sex);  // families 5 to 9; Male or Female

// One one-parameter UN table (a2 = a3 = 0): l(x) at ages 0, 1, 5, ..., 85.
class UnModelTable {
  public:
    static constexpr int kPoints = kUnGroups + 1;
    static double pointAge(int i) { return i == 0 ? 0.0 : i == 1 ? 1.0 : 5.0 * (i - 1); }

    UnModelTable(Family family, Sex sex, double a1);
    UnModelTable(const UnComponents& components, double a1);
    double lAtPoint(int i) const { return l_[i]; }
    // l(2) and l(3) and the force between ages as for Coale-Demeny.
    double survival(double age) const;
    // e0 of the whole abridged table, by lifeExpectancy() above.
    double lifeExpectancy() const { return estimator::lifeExpectancy(l_); }

  private:
    std::array<double, kPoints> l_{};
    double l2_ = 0, l3_ = 0;
};

// The one-parameter tables of a UN family as a scale: the level of a q(x) is the a1 whose
// table has that q(x) (both sexes: one a1 for the male and the female table, mixed by the
// sex ratio at birth), given as the e0 of the table of the series' sex (female for both
// sexes, as the Coale-Demeny levels are indexed by female e0). Levels run from e0 35 to 75.
class UnLevels : public LevelScale {
  public:
    static constexpr double kLowestE0 = 35, kHighestE0 = 75;

    UnLevels(Family family, Sex sex, double sexRatio);
    Level match(int xIndex, double q) const override;
    TablesE0 tablesE0(const Level& l) const override;

    // q(x) (x = kAgeX[xIndex]) of the series at a1, and the e0 that indexes the level.
    double q(int xIndex, double a1) const;
    double e0(double a1) const;
    // The a1 at which e0 is `e0` (within a1 -6 to 6).
    double a1AtE0(double e0) const;

  private:
    const UnComponents &male_, &female_;
    Sex sex_;
    double sexRatio_;
    double a1Low_, a1High_;  // a1 of e0 75 and of e0 35
};

// Y(q) = 0.5 ln(q / (1 - q)), the logit of the model tables, and its inverse.
inline double logitOf(double q) {
    return 0.5 * std::log(q / (1 - q));
}
inline double fromLogit(double y) {
    return 1 / (1 + std::exp(-2 * y));
}

// The UN Population Division's extended model life tables of one family (Coale-Demeny or
// UN) and sex at the Brass ages, in rising e0 (20 to 115 by 2.5); each sex's tables are
// indexed by that sex's own e0.
struct ExtendedTable {
    double levelE0, e0;             // the nominal e0 of the table, and its computed e0
    std::array<double, kGroups> q;  // q(x) at x = kAgeX
};
std::span<const ExtendedTable> extendedTables(Family family, Sex sex);  // Male or Female
// The q(x) of the extended tables at level e0 `e0`, linear in logit between two tables;
// nullopt outside the e0 the tables cover.
std::optional<std::array<double, kGroups>> extendedTableAt(Family family, Sex sex, double e0);
// q(2) and q(3) of a model table of one sex from its q(1) and q(5): logit q(x) lies the same
// fraction of the way from logit q(1) to logit q(5) as in the extended table of the family
// and sex with that q(5) (linear in q(5) between tables; the first or last table beyond).
// Mortality falls too steeply from 1 to 5 for a constant force between them.
std::pair<double, double> ages2And3(Family family, Sex sex, double q1, double q5);

// The relational logit conversion of the IUSSP's Tools for Demographic Estimation, in place
// of a family's levels: alpha(x) = Y(q(x)) - Ys(x) on a standard Ys, and q(1), q(5) those
// of the standard moved by alpha. The standard is the family's extended table at e0 E of the
// series' sex; for both sexes the male and female tables at E mixed by the sex ratio at
// birth. The level of a match is alpha; a q(x) of 0 or 1 has none (Above, Below).
class LogitStandard : public LevelScale {
  public:
    // Throws std::invalid_argument when E lies outside standardE0Range().
    LogitStandard(Family family, Sex sex, double sexRatio, double e0);
    // The male table at one e0, the female at another (both sexes at their own level).
    LogitStandard(Family family, Sex sex, double sexRatio, LevelScale::TablesE0 e0);
    Level match(int xIndex, double q) const override;
    double standardQ(int xIndex) const { return fromLogit(ys_[xIndex]); }

  private:
    std::array<double, kGroups> ys_{};
};
// The e0 at which the extended tables of every family and sex give a standard: those they
// cover, but for the last tables, whose q(x) are printed as 0.
std::pair<double, double> standardE0Range();

// Thrown when the compiled-in data cannot be read; it means a broken build.
struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace zolan::estimator
