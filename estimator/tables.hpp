#pragma once
// Trussell's multipliers and the Coale-Demeny-Vaughan model life tables, read once from the
// data compiled into the program.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zolan::estimator {

enum class Family { North = 1, South = 2, East = 3, West = 4 };
enum class Sex { Both, Male, Female };

inline constexpr std::array<Family, 4> kFamilies = {Family::North, Family::South, Family::East,
                                                    Family::West};
std::string_view familyName(Family family);

// Age groups of women 15-19 ... 45-49, and the age x to which each one's q(x) refers.
inline constexpr int kGroups = 7;
inline constexpr std::array<int, kGroups> kAgeX = {1, 2, 3, 5, 10, 15, 20};
std::string ageGroupLabel(int group);  // 0-based: 0 -> "15-19"

struct TrussellRow {
    double a, b, c;  // multiplier k = a + b P1/P2 + c P2/P3
    double e, f, g;  // time reference t = e + f P1/P2 + g P2/P3
    std::string statusK, statusT;
};
const std::array<TrussellRow, kGroups>& trussell(Family family);
// True when every coefficient row of the family was copied from a cited source.
bool trussellSourced(Family family);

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
    double lAtPoint(int i) const { return l_[i]; }
    // Survivorship at any age up to 80, with a constant force of mortality between the
    // tabulated ages (so l(2) and l(3) lie on the constant-force curve between 1 and 5).
    double survival(double age) const;

  private:
    std::array<double, kPoints> l_{};
};

// The q(x) for the Brass ages of one series, levels 1..25; both sexes mix the male and
// female tables as (SRB l_m(x) + l_f(x)) / (1 + SRB).
class LevelTables {
  public:
    LevelTables(Family family, Sex sex, double sexRatio);

    double q(int level, int xIndex) const { return q_[level - 1][xIndex]; }

    enum class Where { Inside, BelowLevel1, AboveLevel25 };
    struct Level {
        Where where = Where::Inside;
        double level = 0;  // fractional level when inside
    };
    // The level whose q(x) equals `value`, by linear interpolation between the two integer
    // levels that bracket it.
    Level levelOf(int xIndex, double value) const;
    // q(x) of the model at a fractional level, interpolated the same way.
    double qAtLevel(int xIndex, double level) const;

  private:
    std::array<std::array<double, kGroups>, kLevels> q_{};
};

// Thrown when the compiled-in data cannot be read; it means a broken build.
struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace zolan::estimator
