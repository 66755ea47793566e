/*
 * Turns two tab-separated texts compiled into the program into coefficient arrays, and computes
 * model mortality from them. Each text is parsed on first use into a function-local static, and a
 * malformed or missing row throws TableError, so the later lookups index complete arrays without
 * further checks. ModelTable chains the values of cdvQ into survivorship at one level,
 * brassSurvival keeps the results for a whole family at the ages in kAgeX, and LevelTables mixes
 * the sexes and converts between q(x) and a fractional level in both directions.
 */
#include "tables.hpp"

#include <charconv>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace zolan::estimator {

extern const char kCdvRegressionTsv[];
extern const char kTrussellTsv[];

namespace {

// The pieces are views into the text, which must outlive them. Empty pieces are kept, so "a", two
// tabs and "b" give three columns and the column counts checked later are exact.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t end = text.find(sep, start);
        if (end == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The data lines of a table file: comments (#) and the column-name line left out.
std::vector<std::vector<std::string_view>> dataRows(std::string_view text) {
    std::vector<std::vector<std::string_view>> rows;
    bool header = true;
    for (std::string_view line : split(text, '\n')) {
        // The carriage return goes before the test for an empty line, so a line holding nothing
        // else counts as blank and the last column does not keep it.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        rows.push_back(split(line, '\t'));
    }
    return rows;
}

double number(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use, so the end pointer is compared too:
    // "1.5x" is refused rather than read as 1.5.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        throw TableError("model table data: bad number '" + std::string(s) + "'");
    return v;
}

std::optional<Family> familyNamed(std::string_view name) {
    for (Family f : kFamilies)
        if (familyName(f) == name) return f;
    return std::nullopt;
}

// Family codes start at 1 and the arrays at 0: West, code 4, uses slot 3.
int familyIndex(Family f) {
    return static_cast<int>(f) - 1;
}

struct Trussell {
    // Every row is assigned before use. (An initializer here crashes clang 14.)
    std::array<std::array<TrussellRow, kGroups>, 4> rows;
    std::array<std::array<bool, kGroups>, 4> seen{};
};

const Trussell& trussellData() {
    // The language runs this initializer once even with several threads. If it throws, nothing is
    // stored and the next call parses again.
    static const Trussell data = [] {
        Trussell t;
        for (const auto& row : dataRows(kTrussellTsv)) {
            if (row.size() != 12) throw TableError("Trussell data: a row without 12 columns");
            auto fam = familyNamed(row[0]);
            int i = static_cast<int>(number(row[2])) - 1;
            // The range tests come first, so kAgeX is indexed only with 0 to 6. The label and the
            // age must agree with the number: 4 gives i = 3, which needs "30-34" and age 5.
            if (!fam || i < 0 || i >= kGroups || ageGroupLabel(i) != row[1] ||
                number(row[3]) != kAgeX[i])
                throw TableError("Trussell data: unexpected row " + std::string(row[0]));
            TrussellRow& r = t.rows[familyIndex(*fam)][i];
            r = {number(row[4]), number(row[5]), number(row[6]),       number(row[7]),
                 number(row[8]), number(row[9]), std::string(row[10]), std::string(row[11])};
            t.seen[familyIndex(*fam)][i] = true;
        }
        for (const auto& fam : t.seen)
            for (bool s : fam)
                if (!s) throw TableError("Trussell data: a row is missing");
        return t;
    }();
    return data;
}

struct Cdv {
    std::array<std::array<CdvCoefficients, 2>, 4> coef{};
    std::array<std::array<int, 2>, 4> seen{};  // one bit per row kind
};

const Cdv& cdvData() {
    static const Cdv data = [] {
        Cdv d;
        static constexpr std::array<std::string_view, 5> kinds = {"e10", "a", "b", "a1", "b1"};
        for (const auto& row : dataRows(kCdvRegressionTsv)) {
            // Absent columns become an empty name or -1, so a short row fails the check below
            // instead of being read past its end.
            auto fam = familyNamed(row.size() > 0 ? row[0] : "");
            int sex = row.size() > 1 ? (row[1] == "male" ? 0 : row[1] == "female" ? 1 : -1) : -1;
            int kind = -1;
            for (int k = 0; k < 5; ++k)
                if (row.size() > 2 && row[2] == kinds[k]) kind = k;
            if (!fam || sex < 0 || kind < 0) throw TableError("CDV data: unexpected row");
            // An e10 row holds one value per level, 3 + 25 = 28 columns; the other kinds one per
            // regression age, 3 + 17 = 20.
            size_t count = kind == 0 ? kLevels : kCdvGroups;
            if (row.size() != 3 + count) throw TableError("CDV data: wrong number of values");
            CdvCoefficients& c = d.coef[familyIndex(*fam)][sex];
            double* target = kind == 0   ? c.e10.data()
                             : kind == 1 ? c.a.data()
                             : kind == 2 ? c.b.data()
                             : kind == 3 ? c.a1.data()
                                         : c.b1.data();
            for (size_t j = 0; j < count; ++j) target[j] = number(row[3 + j]);
            d.seen[familyIndex(*fam)][sex] |= 1 << kind;
        }
        // The five kinds set bits 0 to 4, which make 0x1f together. Without its "b1" row a table
        // stops at 0x0f.
        for (const auto& fam : d.seen)
            for (int bits : fam)
                if (bits != 0x1f) throw TableError("CDV data: a row is missing");
        return d;
    }();
    return data;
}

}  // namespace

std::string_view familyName(Family family) {
    switch (family) {
        case Family::North:
            return "North";
        case Family::South:
            return "South";
        case Family::East:
            return "East";
        case Family::West:
            return "West";
    }
    return "?";
}

std::string ageGroupLabel(int group) {
    int low = 15 + 5 * group;
    return std::to_string(low) + "-" + std::to_string(low + 4);
}

const std::array<TrussellRow, kGroups>& trussell(Family family) {
    return trussellData().rows[familyIndex(family)];
}

bool trussellSourced(Family family) {
    for (const TrussellRow& r : trussell(family))
        if (r.statusK != "sourced" || r.statusT != "sourced") return false;
    return true;
}

const CdvCoefficients& cdvCoefficients(Family family, Sex sex) {
    return cdvData().coef[familyIndex(family)][sex == Sex::Male ? 0 : 1];
}

// Two fits in e10 are compared, a linear one and a log10 one scaled by 10000: an exponent of 3
// gives 0.1. With 0.12 from the linear fit and 0.10 from the log fit the result is their mean,
// 0.11.
double cdvQ(const CdvCoefficients& c, int group, double e10) {
    double qa = c.a[group] + c.b[group] * e10;
    double ql = std::pow(10.0, c.a1[group] + c.b1[group] * e10) / 10000.0;
    if (qa > ql) return (qa + ql) / 2;
    // Where the linear fit lies below the log fit, the one with the gentler slope wins.
    double s = (c.b[group] / c.b1[group]) / (std::log(10.0) * ql);
    return s < 1 ? qa : ql;
}

ModelTable::ModelTable(Family family, Sex sex, int level) {
    if (sex == Sex::Both || level < 1 || level > kLevels)
        throw TableError("model table: no single-sex table for that level");
    const CdvCoefficients& c = cdvCoefficients(family, sex);
    double e10 = c.e10[level - 1];
    l_[0] = 1.0;
    // Survivors are carried from point to point: death probabilities of 0.1 and then 0.05 give l =
    // 1, 0.9, 0.855.
    for (int g = 0; g < kCdvGroups; ++g) l_[g + 1] = l_[g] * (1.0 - cdvQ(c, g, e10));
}

double ModelTable::survival(double age) const {
    if (age <= 0) return 1.0;
    // i is the last tabulated point at or below the age: 3 gives 1 (age 1), 12 gives 3 (age 10).
    // From 80 on, the next line returns l(80), as there is no point after it.
    int i = age < 1 ? 0 : age < 5 ? 1 : static_cast<int>(age / 5) + 1;
    if (i >= kPoints - 1) return l_[kPoints - 1];
    double x0 = pointAge(i), x1 = pointAge(i + 1);
    // Geometric interpolation: for age 3 the exponent is (3 - 1) / (5 - 1) = 0.5, so l(1) = 0.9
    // and l(5) = 0.8 give about 0.849.
    return l_[i] * std::pow(l_[i + 1] / l_[i], (age - x0) / (x1 - x0));
}

namespace {

// Survivorship of a family's single-sex tables at the Brass ages, by level: the same for
// every data set, so worked out once (a run over many data sets spends its time here).
using BrassSurvival = std::array<std::array<double, kGroups>, kLevels>;
const BrassSurvival& brassSurvival(Family family, Sex sex) {
    struct Cache {
        std::once_flag once;
        std::array<BrassSurvival, 2> l;  // male, female
    };
    static std::array<Cache, 16> caches;
    Cache& c = caches.at(static_cast<size_t>(family));
    // Threads that arrive during the first computation wait for it. An exception leaves the flag
    // unset, so a later call tries again. Both sexes are filled together because LevelTables asks
    // for both.
    std::call_once(c.once, [&] {
        for (int s = 0; s < 2; ++s)
            for (int level = 1; level <= kLevels; ++level) {
                ModelTable m(family, s == 0 ? Sex::Male : Sex::Female, level);
                for (int xi = 0; xi < kGroups; ++xi) c.l[s][level - 1][xi] = m.survival(kAgeX[xi]);
            }
    });
    return c.l[sex == Sex::Male ? 0 : 1];
}

}  // namespace

LevelTables::LevelTables(Family family, Sex sex, double sexRatio) {
    const BrassSurvival& male = brassSurvival(family, Sex::Male);
    const BrassSurvival& female = brassSurvival(family, Sex::Female);
    for (int level = 1; level <= kLevels; ++level) {
        for (int xi = 0; xi < kGroups; ++xi) {
            double lm = male[level - 1][xi], lf = female[level - 1][xi];
            // With a ratio of 1.05, 0.90 for males and 0.92 for females mix to (0.945 + 0.92) /
            // 2.05, about 0.910.
            double l = sex == Sex::Male     ? lm
                       : sex == Sex::Female ? lf
                                            : (sexRatio * lm + lf) / (1 + sexRatio);
            q_[level - 1][xi] = 1 - l;
        }
    }
}

// The search relies on q(x) falling as the level rises. If levels 12 and 13 have 0.10 and 0.08, a
// value of 0.095 gives 12.25. Equal neighbours return the lower level, which avoids a division by
// zero.
LevelTables::Level LevelTables::levelOf(int xIndex, double value) const {
    if (value > q(1, xIndex)) return {Where::BelowLevel1, 0};
    for (int level = 1; level < kLevels; ++level) {
        double hi = q(level, xIndex), lo = q(level + 1, xIndex);
        if (value <= hi && value >= lo)
            return {Where::Inside, hi == lo ? level : level + (hi - value) / (hi - lo)};
    }
    return {Where::AboveLevel25, 0};
}

// The inverse of levelOf: 12.25 gives 0.095 back in that example. Levels outside 1 to 25 take the
// value at the nearer end, so q is not asked for a level 0 or 26.
double LevelTables::qAtLevel(int xIndex, double level) const {
    int whole = static_cast<int>(std::floor(level));
    if (whole >= kLevels) return q(kLevels, xIndex);
    if (whole < 1) return q(1, xIndex);
    double frac = level - whole;
    return q(whole, xIndex) + frac * (q(whole + 1, xIndex) - q(whole, xIndex));
}

}  // namespace zolan::estimator
