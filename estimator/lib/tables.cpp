/*
 * Turns embedded tab-separated model life tables into survival curves, and turns an observed
 * probability of dying into a level of mortality. Each data set is parsed and checked on first use
 * and then kept in a function-local static, so bad data shows up as a TableError at the first call
 * that needs it. ModelTable and UnModelTable chain the group probabilities into l(x) and take ages
 * 2 and 3 from the extended tables through ages2And3. LevelTables, UnLevels and LogitStandard are
 * built on these tables, and their match() finds the level whose q(x) equals a given value.
 */
#include "zolan/estimator/detail/tables.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace zolan::estimator {

extern const char kCdvRegressionTsv[];
extern const char kTrussellTsv[];
extern const char kPalloniHeligmanTsv[];
extern const char kUnComponentsTsv[];
extern const char kExtendedTablesTsv[];

namespace {

// Empty fields are kept, so columns hold their positions: "a", two separators and "b" give three
// pieces, and an empty text gives one empty piece. The pieces are views into text, which must
// outlive them.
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
    // The first line that is neither blank nor a comment is dropped whatever it holds, so a file
    // without column names would lose its first data row.
    bool header = true;
    for (std::string_view line : split(text, '\n')) {
        // With CRLF line ends the last field would otherwise keep the '\r', and number() would
        // reject it.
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

// The whole field must be used up: "1.5x", a leading blank or an empty field throws instead of
// giving a partial value. from_chars ignores the locale, so the decimal point is always '.'.
double number(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        throw TableError("model table data: bad number '" + std::string(s) + "'");
    return v;
}

// The data files write a family's name with '_' for each blank.
std::optional<Family> familyNamed(std::string_view name) {
    // The match is exact, case included. Callers turn nullopt into a TableError, so an unknown
    // name stops the load.
    for (Family f : kFamilies) {
        std::string tsv(familyName(f));
        for (char& c : tsv)
            if (c == ' ') c = '_';
        if (tsv == name) return f;
    }
    return std::nullopt;
}

constexpr size_t kCoaleDemenyCount = kCoaleDemenyFamilies.size();
constexpr size_t kUnitedNationsCount = kUnitedNationsFamilies.size();

// Index of a family among those of its system.
size_t familyIndex(Family f) {
    // Both systems count from 0, so a UN family and a Coale-Demeny family can share an index. It
    // is meaningful only in arrays of the family's own system, which is why the accessors check
    // the system first. The span conversions give both arms of the conditional one type.
    const auto& list = isUnitedNations(f) ? std::span<const Family>(kUnitedNationsFamilies)
                                          : std::span<const Family>(kCoaleDemenyFamilies);
    return static_cast<size_t>(std::find(list.begin(), list.end(), f) - list.begin());
}

void needCoaleDemeny(Family f) {
    if (isUnitedNations(f)) throw TableError("no Coale-Demeny data for a UN family");
}

void needUnitedNations(Family f) {
    if (!isUnitedNations(f)) throw TableError("no UN data for a Coale-Demeny family");
}

struct Trussell {
    // Every row is assigned before use. (An initializer here crashes clang 14.)
    std::array<std::array<TrussellRow, kGroups>, kCoaleDemenyCount> rows;
    // Set as rows arrive; trussellData() refuses to return until every flag is true, so no
    // unassigned row can be read.
    std::array<std::array<bool, kGroups>, kCoaleDemenyCount> seen{};
};

const Trussell& trussellData() {
    // The initializer runs once even when several threads arrive together. If it throws, the
    // static stays uninitialized and the next call parses again.
    static const Trussell data = [] {
        Trussell t;
        for (const auto& row : dataRows(kTrussellTsv)) {
            if (row.size() != 12) throw TableError("Trussell data: a row without 12 columns");
            auto fam = familyNamed(row[0]);
            int i = static_cast<int>(number(row[2])) - 1;
            // The order of these tests matters: the family is tested before it is dereferenced,
            // and i is range-checked before it indexes kAgeX. Group numbers in the data start at
            // 1, so group 3 gives i = 2, whose label must read "25-29".
            if (!fam || isUnitedNations(*fam) || i < 0 || i >= kGroups ||
                ageGroupLabel(i) != row[1] || number(row[3]) != kAgeX[i])
                throw TableError("Trussell data: unexpected row " + std::string(row[0]));
            TrussellRow& r = t.rows[familyIndex(*fam)][i];
            r = {number(row[4]), number(row[5]), number(row[6]),       number(row[7]),
                 number(row[8]), number(row[9]), std::string(row[10]), std::string(row[11])};
            // A repeated row replaces the earlier one without an error; only a missing row is
            // caught, by the loop below.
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
    std::array<std::array<CdvCoefficients, 2>, kCoaleDemenyCount> coef{};
    // Bit k stands for entry k of kinds in cdvData(), so a complete family and sex has 1 + 2 + 4 +
    // 8 + 16 = 0x1f.
    std::array<std::array<int, 2>, kCoaleDemenyCount> seen{};  // one bit per row kind
};

const Cdv& cdvData() {
    static const Cdv data = [] {
        Cdv d;
        static constexpr std::array<std::string_view, 5> kinds = {"e10", "a", "b", "a1", "b1"};
        for (const auto& row : dataRows(kCdvRegressionTsv)) {
            auto fam = familyNamed(row.size() > 0 ? row[0] : "");
            // The size tests here and below let a short row end as "unexpected row" instead of
            // being read past its end.
            int sex = row.size() > 1 ? (row[1] == "male" ? 0 : row[1] == "female" ? 1 : -1) : -1;
            int kind = -1;
            for (int k = 0; k < 5; ++k)
                if (row.size() > 2 && row[2] == kinds[k]) kind = k;
            if (!fam || isUnitedNations(*fam) || sex < 0 || kind < 0)
                throw TableError("CDV data: unexpected row");
            // The expected length depends on the row kind: an "e10" row has one value per level,
            // the coefficient rows one per age group. It must be checked before the copy, which
            // trusts count for both the row and the target array.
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
        for (const auto& fam : d.seen)
            for (int bits : fam)
                if (bits != 0x1f) throw TableError("CDV data: a row is missing");
        return d;
    }();
    return data;
}

struct PalloniHeligman {
    std::array<std::array<Multipliers, kGroups>, kUnitedNationsCount> rows;
    std::array<std::array<bool, kGroups>, kUnitedNationsCount> seen{};
};

const PalloniHeligman& palloniHeligmanData() {
    static const PalloniHeligman data = [] {
        PalloniHeligman t;
        for (const auto& row : dataRows(kPalloniHeligmanTsv)) {
            if (row.size() != 11)
                throw TableError("Palloni-Heligman data: a row without 11 columns");
            auto fam = familyNamed(row[0]);
            int i = static_cast<int>(number(row[2])) - 1;
            if (!fam || !isUnitedNations(*fam) || i < 0 || i >= kGroups ||
                ageGroupLabel(i) != row[1] || number(row[3]) != kAgeX[i])
                throw TableError("Palloni-Heligman data: unexpected row " + std::string(row[0]));
            // The values are placed by position, so columns 4 to 10 must stay in the order of the
            // fields of Multipliers.
            t.rows[familyIndex(*fam)][i] = {number(row[4]), number(row[5]), number(row[6]),
                                            number(row[7]), number(row[8]), number(row[9]),
                                            number(row[10])};
            t.seen[familyIndex(*fam)][i] = true;
        }
        for (const auto& fam : t.seen)
            for (bool s : fam)
                if (!s) throw TableError("Palloni-Heligman data: a row is missing");
        return t;
    }();
    return data;
}

// The Trussell rows in the common form, d = 0.
const std::array<std::array<Multipliers, kGroups>, kCoaleDemenyCount>& trussellCommonForm() {
    // Built from trussellData() on first use, so a fault in the Trussell data surfaces here too.
    // The fourth coefficient is 0, which lets both systems share the Multipliers type.
    static const auto data = [] {
        std::array<std::array<Multipliers, kGroups>, kCoaleDemenyCount> m{};
        for (Family f : kCoaleDemenyFamilies)
            for (int i = 0; i < kGroups; ++i) {
                const TrussellRow& r = trussellData().rows[familyIndex(f)][i];
                m[familyIndex(f)][i] = {r.a, r.b, r.c, 0.0, r.e, r.f, r.g};
            }
        return m;
    }();
    return data;
}

struct UnData {
    // The emp pattern belongs to one family and sex, while v1 depends on sex alone and is copied
    // into every family.
    std::array<std::array<UnComponents, 2>, kUnitedNationsCount> comp{};
    std::array<std::array<bool, 2>, kUnitedNationsCount> seenEmp{};
    std::array<bool, 2> seenV1{};
};

const UnData& unData() {
    static const UnData data = [] {
        UnData d;
        // Held aside until all rows are read, because a V1 row may come before or after the EMP
        // rows that need it.
        std::array<std::array<double, kUnGroups>, 2> v1{};
        for (const auto& row : dataRows(kUnComponentsTsv)) {
            if (row.size() != 3 + kUnGroups) throw TableError("UN data: wrong number of values");
            int sex = row[2] == "male" ? 0 : row[2] == "female" ? 1 : -1;
            if (sex < 0) throw TableError("UN data: unexpected sex");
            std::array<double, kUnGroups> values{};
            // Parsed before the row kind is looked at, so a malformed number stops the load even
            // in a row that is then ignored.
            for (int j = 0; j < kUnGroups; ++j) values[j] = number(row[3 + j]);
            if (row[0] == "EMP") {
                auto fam = familyNamed(row[1]);
                if (!fam || !isUnitedNations(*fam)) throw TableError("UN data: unexpected family");
                d.comp[familyIndex(*fam)][sex].emp = values;
                d.seenEmp[familyIndex(*fam)][sex] = true;
            } else if (row[0] == "V1" && row[1] == "all") {
                v1[sex] = values;
                d.seenV1[sex] = true;
            }
            // V2 and V3 are not used by the one-parameter tables.
        }
        for (Family f : kUnitedNationsFamilies)
            for (int sex = 0; sex < 2; ++sex) {
                UnComponents& c = d.comp[familyIndex(f)][sex];
                // Family and sex travel with the components so that unQ() and UnModelTable can
                // call ages2And3() from a UnComponents alone.
                c.family = f;
                c.sex = sex == 0 ? Sex::Male : Sex::Female;
                c.v1 = v1[sex];
            }
        for (const auto& fam : d.seenEmp)
            for (bool s : fam)
                if (!s) throw TableError("UN data: a pattern is missing");
        if (!d.seenV1[0] || !d.seenV1[1]) throw TableError("UN data: a component is missing");
        return d;
    }();
    return data;
}

// 1 - nqx of group g of a UN table at a1.
double unSurvivalRatio(const UnComponents& c, int g, double a1) {
    // At a1 = 0 this is the family's empirical pattern; a1 moves each group along v1 on the logit
    // scale.
    return 1.0 - fromLogit(c.emp[g] + a1 * c.v1[g]);
}

// q(x) of a UN table at one of the Brass ages, computing only the groups it needs.
double unQ(const UnComponents& c, double a1, int xIndex) {
    double l1 = unSurvivalRatio(c, 0, a1);
    if (xIndex == 0) return 1 - l1;
    double l5 = l1 * unSurvivalRatio(c, 1, a1);
    // Ages 2 and 3 fall inside the group from 1 to 5, so they are interpolated from q(1) and q(5).
    if (xIndex == 1 || xIndex == 2) {
        auto [q2, q3] = ages2And3(c.family, c.sex, 1 - l1, 1 - l5);
        return xIndex == 1 ? q2 : q3;
    }
    double l = l5;
    // Group g covers the five years from age 5(g - 1), and the loop stops at the group that starts
    // at the wanted age. For age 20 it multiplies in groups 2, 3 and 4, which start at 5, 10 and
    // 15; for age 5 it does not run.
    for (int g = 2; 5 * (g - 1) < kAgeX[xIndex]; ++g) l *= unSurvivalRatio(c, g, a1);
    return 1 - l;
}

// l(age) of a table known at ages 0, 1, 5, 10, ... and also at 2 and 3, with a constant
// force of mortality between those ages; beyond the last age, l of the last.
double survivalAt(std::span<const double> l, double l2, double l3, double age) {
    if (age <= 0) return 1.0;
    // A constant force makes l a power of age: with l(1) = 0.81, l(0.5) is 0.9.
    if (age < 1) return std::pow(l[1], age);
    if (age < 5) {
        const double ages[] = {1, 2, 3, 5}, ls[] = {l[1], l2, l3, l[2]};
        int i = age < 2 ? 0 : age < 3 ? 1 : 2;
        // Geometric interpolation, which is what a constant force implies. At age 4, i is 2 and
        // the exponent is (4 - 3) / (5 - 3) = 0.5, so the result is the geometric mean of l(3) and
        // l(5).
        return ls[i] * std::pow(ls[i + 1] / ls[i], (age - ages[i]) / (ages[i + 1] - ages[i]));
    }
    // From age 5 on, l[i] belongs to age 5(i - 1). Age 12 gives i = 3, so x0 is 10 and the
    // exponent is 0.4.
    size_t i = static_cast<size_t>(age / 5) + 1;
    // This also covers the last age itself, where l[i + 1] would lie past the end.
    if (i >= l.size() - 1) return l.back();
    double x0 = 5.0 * static_cast<double>(i - 1);
    return l[i] * std::pow(l[i + 1] / l[i], (age - x0) / 5);
}

// The extended tables and, for each family and sex, the place of logit q(2) and q(3)
// between logit q(1) and logit q(5) in each table, by rising q(5).
struct Extended {
    // Indexed by the Family code minus 1, with both systems in one array, unlike the arrays that
    // use familyIndex().
    std::array<std::array<std::vector<ExtendedTable>, 2>, 9> tables;
    struct Shape {
        // w2 and w3 are fractions of the logit distance from q(1) to q(5): 0 would put the value
        // at q(1), 1 at q(5).
        double q5, w2, w3;
    };
    std::array<std::array<std::vector<Shape>, 2>, 9> shapes;
};

const Extended& extendedData() {
    static const Extended data = [] {
        Extended d;
        for (const auto& row : dataRows(kExtendedTablesTsv)) {
            if (row.size() != 4 + kGroups)
                throw TableError("extended tables: a row without 11 columns");
            std::string_view type = row[0];
            auto fam = familyNamed(type.size() > 3 ? type.substr(3) : "");
            // The three-letter prefix has to agree with the system of the family named after it,
            // so a family filed under the other system is rejected.
            std::string_view system = fam && isUnitedNations(*fam) ? "UN_" : "CD_";
            int sex = row[1] == "1" ? 0 : row[1] == "2" ? 1 : -1;
            if (!fam || type.substr(0, 3) != system || sex < 0)
                throw TableError("extended tables: unexpected row " + std::string(type));
            ExtendedTable t{number(row[2]), number(row[3]), {}};
            for (int i = 0; i < kGroups; ++i) t.q[i] = number(row[4 + i]);
            auto& list = d.tables[static_cast<size_t>(*fam) - 1][sex];
            // Life expectancy must rise and q(5) must fall strictly from row to row. The binary
            // searches in extendedTableAt() and ages2And3() rely on this order, and ties would
            // make their interpolation divide by zero.
            if (!list.empty() && (t.levelE0 <= list.back().levelE0 || t.q[3] >= list.back().q[3]))
                throw TableError("extended tables: rows out of order in " + std::string(type));
            list.push_back(t);
        }
        for (size_t f = 0; f < d.tables.size(); ++f)
            for (int sex = 0; sex < 2; ++sex) {
                const auto& list = d.tables[f][sex];
                if (list.size() < 2) throw TableError("extended tables: a family is missing");
                auto& shapes = d.shapes[f][sex];
                // Walked backwards because q(5) falls along the list, while the search in
                // ages2And3() needs it rising.
                for (auto t = list.rbegin(); t != list.rend(); ++t) {
                    // Where q(5) - q(1) is under 1e-4, the file's six decimals leave w(x)
                    // uncertain by more than 0.01: far beyond any model table built here.
                    if (t->q[3] - t->q[0] < 1e-4) continue;
                    double y1 = logitOf(t->q[0]), span = logitOf(t->q[3]) - y1;
                    shapes.push_back(
                        {t->q[3], (logitOf(t->q[1]) - y1) / span, (logitOf(t->q[2]) - y1) / span});
                }
            }
        return d;
    }();
    return data;
}

}  // namespace

std::string_view familyName(Family family) {
    auto code = static_cast<size_t>(family);
    // Codes start at 1; a code outside the names gives "?" instead of reading past the array.
    return code >= 1 && code <= kFamilyNames.size() ? kFamilyNames[code - 1] : "?";
}

std::string ageGroupLabel(int group) {
    int low = 15 + 5 * group;
    return std::to_string(low) + "-" + std::to_string(low + 4);
}

const std::array<TrussellRow, kGroups>& trussell(Family family) {
    needCoaleDemeny(family);
    return trussellData().rows[familyIndex(family)];
}

const std::array<Multipliers, kGroups>& trussellMultipliers(Family family) {
    needCoaleDemeny(family);
    return trussellCommonForm()[familyIndex(family)];
}

const std::array<Multipliers, kGroups>& palloniHeligmanMultipliers(Family family) {
    needUnitedNations(family);
    return palloniHeligmanData().rows[familyIndex(family)];
}

// One row with any other status, in either column, makes the whole family count as not sourced.
bool trussellSourced(Family family) {
    for (const TrussellRow& r : trussell(family))
        if (r.statusK != "sourced" || r.statusT != "sourced") return false;
    return true;
}

const CdvCoefficients& cdvCoefficients(Family family, Sex sex) {
    needCoaleDemeny(family);
    // Anything but Male picks the female set, so ModelTable and e10OfLevel() refuse Sex::Both
    // before they come here.
    return cdvData().coef[familyIndex(family)][sex == Sex::Male ? 0 : 1];
}

double cdvQ(const CdvCoefficients& c, int group, double e10) {
    // Two fits of the same probability: qa is linear in e10, ql is linear in its logarithm and
    // scaled by 10000. If the log fit's exponent is 2, ql is 100 / 10000 = 0.01; with qa = 0.03
    // the result is their mean, 0.02.
    double qa = c.a[group] + c.b[group] * e10;
    double ql = std::pow(10.0, c.a1[group] + c.b1[group] * e10) / 10000.0;
    if (qa > ql) return (qa + ql) / 2;
    // Where the linear fit lies below the log fit, the one with the gentler slope wins.
    double s = (c.b[group] / c.b1[group]) / (std::log(10.0) * ql);
    return s < 1 ? qa : ql;
}

// Expects l at ages 0, 1, 5, 10 and so on, with at least three values that fall strictly: two
// equal neighbours would give 0 / 0. The years after the last age are extrapolated with an
// exponentially growing force.
double lifeExpectancy(std::span<const double> l) {
    auto age = [](size_t i) {
        return i == 0 ? 0.0 : i == 1 ? 1.0 : 5.0 * static_cast<double>(i - 1);
    };
    size_t n = l.size();
    // With a constant force over an interval of h years, the years lived are
    // h (l0 - l1) / ln(l0 / l1).
    double years = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        double h = age(i + 1) - age(i);
        years += h * (l[i] - l[i + 1]) / std::log(l[i] / l[i + 1]);
    }
    // The force at the middle of the last two intervals, and its growth per year.
    double m1 = std::log(l[n - 3] / l[n - 2]) / 5, m2 = std::log(l[n - 2] / l[n - 1]) / 5;
    double growth = std::log(m2 / m1) / 5;
    double cumulative = 0, beyond = 0, force = m2;
    for (int t = 0; t < 100; ++t) {  // yearly steps, midpoint rule
        // m2 belongs to the middle of the last interval, 2.5 years before the last age, and the
        // middle of year t lies t + 0.5 years after it. The first step therefore uses m2 exp(3
        // growth).
        force = m2 * std::exp(growth * (t + 0.5 + 2.5));
        // Survival from the last age to the middle of this year: all the force of earlier years
        // plus half of this one. The sum is scaled by l[n - 1] only on return.
        double survival = std::exp(-(cumulative + force / 2));
        beyond += survival;
        cumulative += force;
        if (survival < 1e-9) return years + l[n - 1] * beyond;
    }
    // Past a century at the last force, only for tables whose force hardly rises.
    return years + l[n - 1] * (beyond + std::exp(-cumulative) / force);
}

std::span<const ExtendedTable> extendedTables(Family family, Sex sex) {
    if (sex == Sex::Both) throw TableError("extended tables: one sex at a time");
    return extendedData().tables[static_cast<size_t>(family) - 1][sex == Sex::Male ? 0 : 1];
}

std::optional<std::array<double, kGroups>> extendedTableAt(Family family, Sex sex, double e0) {
    std::span<const ExtendedTable> list = extendedTables(family, sex);
    // Written as a negated range test so that a NaN e0 also gives nullopt. It guarantees that the
    // search below finds a table.
    if (!(e0 >= list.front().levelE0 && e0 <= list.back().levelE0)) return std::nullopt;
    auto above = std::lower_bound(list.begin(), list.end(), e0,
                                  [](const ExtendedTable& t, double v) { return t.levelE0 < v; });
    std::array<double, kGroups> q = above->q;
    if (above->levelE0 == e0) return q;
    // A table precedes this one, since e0 equal to the first levelE0 has already returned. For e0
    // = 51 between tables at 50 and 54, f is 0.25, applied to the logits of q and not to q itself.
    const ExtendedTable& below = *(above - 1);
    double f = (e0 - below.levelE0) / (above->levelE0 - below.levelE0);
    for (int i = 0; i < kGroups; ++i) {
        double y0 = logitOf(below.q[i]);
        q[i] = fromLogit(y0 + f * (logitOf(above->q[i]) - y0));
    }
    return q;
}

// Only the relative position of q(2) and q(3) comes from the extended tables; the end points are
// the caller's own q1 and q5. With logits -3 and -2 and w2 = 0.4, logit q(2) is -2.6.
std::pair<double, double> ages2And3(Family family, Sex sex, double q1, double q5) {
    const auto& shapes =
        extendedData().shapes[static_cast<size_t>(family) - 1][sex == Sex::Male ? 0 : 1];
    auto above = std::lower_bound(shapes.begin(), shapes.end(), q5,
                                  [](const Extended::Shape& s, double v) { return s.q5 < v; });
    double w2, w3;
    // Beyond the tabulated q(5) the nearest shape is held constant rather than extrapolated.
    if (above == shapes.begin() || above == shapes.end()) {
        const Extended::Shape& edge = above == shapes.end() ? shapes.back() : shapes.front();
        w2 = edge.w2;
        w3 = edge.w3;
    } else {
        const Extended::Shape& below = *(above - 1);
        double f = (q5 - below.q5) / (above->q5 - below.q5);
        w2 = below.w2 + f * (above->w2 - below.w2);
        w3 = below.w3 + f * (above->w3 - below.w3);
    }
    double y1 = logitOf(q1), span = logitOf(q5) - y1;
    return {fromLogit(y1 + w2 * span), fromLogit(y1 + w3 * span)};
}

namespace {

double e10OfLevel(Family family, Sex sex, int level) {
    // Levels count from 1, so the range must be checked before level - 1 is used as an index.
    if (sex == Sex::Both || level < 1 || level > kLevels)
        throw TableError("model table: no single-sex table for that level");
    return cdvCoefficients(family, sex).e10[level - 1];
}

}  // namespace

ModelTable::ModelTable(Family family, Sex sex, int level)
    : ModelTable(family, sex, E10{e10OfLevel(family, sex, level)}) {}

ModelTable ModelTable::atE10(Family family, Sex sex, double e10) {
    // Wrapping the value in E10 selects the other constructor; a plain double would convert to int
    // and be taken for a level.
    return ModelTable(family, sex, E10{e10});
}

ModelTable::ModelTable(Family family, Sex sex, E10 e10) {
    if (sex == Sex::Both) throw TableError("model table: no single-sex table for both sexes");
    const CdvCoefficients& c = cdvCoefficients(family, sex);
    l_[0] = 1.0;
    for (int g = 0; g < kCdvGroups; ++g) l_[g + 1] = l_[g] * (1.0 - cdvQ(c, g, e10.value));
    // Needs l_[1] and l_[2], the survivors to ages 1 and 5, so it must follow the loop.
    auto [q2, q3] = ages2And3(family, sex, 1 - l_[1], 1 - l_[2]);
    l2_ = 1 - q2;
    l3_ = 1 - q3;
}

double ModelTable::survival(double age) const {
    return survivalAt(l_, l2_, l3_, age);
}

namespace {

// Survivorship of a family's single-sex tables at the Brass ages, by level: the same for
// every data set, so worked out once (a run over many data sets spends its time here).
using BrassSurvival = std::array<std::array<double, kGroups>, kLevels>;
struct LevelCache {
    std::once_flag once;
    std::array<BrassSurvival, 2> l;                 // male, female
    std::array<std::array<double, kLevels>, 2> e0;  // of each table, computed
};
const LevelCache& levelCache(Family family) {
    // Static and filled in place, since a once_flag can be neither copied nor moved. Each family
    // has its own flag, so filling one does not hold up callers of another.
    static std::array<LevelCache, 16> caches;
    LevelCache& c = caches.at(static_cast<size_t>(family));
    // Concurrent callers wait until the slot is filled. If building a table throws, as it does for
    // a UN family, the flag stays unset and a later call tries again.
    std::call_once(c.once, [&] {
        for (int s = 0; s < 2; ++s)
            for (int level = 1; level <= kLevels; ++level) {
                ModelTable m(family, s == 0 ? Sex::Male : Sex::Female, level);
                for (int xi = 0; xi < kGroups; ++xi) c.l[s][level - 1][xi] = m.survival(kAgeX[xi]);
                c.e0[s][level - 1] = m.lifeExpectancy();
            }
    });
    return c;
}

}  // namespace

LevelScale::TablesE0 LevelScale::tablesE0(const Level&) const {
    // NaN says that the scale gives no life expectancies; LevelTables and UnLevels compute theirs.
    return {NAN, NAN};
}

LevelTables::LevelTables(Family family, Sex sex, double sexRatio)
    : maleE0_(levelCache(family).e0[0]) {
    const LevelCache& cache = levelCache(family);
    const BrassSurvival& male = cache.l[0];
    const BrassSurvival& female = cache.l[1];
    for (int level = 1; level <= kLevels; ++level) {
        for (int xi = 0; xi < kGroups; ++xi) {
            double lm = male[level - 1][xi], lf = female[level - 1][xi];
            // For both sexes, survivors are weighted by sexRatio males to one female. With 1.05,
            // lm = 0.80 and lf = 0.84 this is 1.68 / 2.05, about 0.820, so q is about 0.180.
            double l = sex == Sex::Male     ? lm
                       : sex == Sex::Female ? lf
                                            : (sexRatio * lm + lf) / (1 + sexRatio);
            q_[level - 1][xi] = 1 - l;
        }
    }
}

Level LevelTables::levelOf(int xIndex, double value) const {
    // Mortality falls as the level rises, so a value above q at level 1 lies below the scale, and
    // one that no pair of levels brackets lies above it.
    if (value > q(1, xIndex)) return {Where::Below};
    for (int level = 1; level < kLevels; ++level) {
        double hi = q(level, xIndex), lo = q(level + 1, xIndex);
        // The first bracketing pair wins. With q = 0.20 at level 10 and 0.18 at level 11, a value
        // of 0.195 gives 10 + 0.005 / 0.02 = 10.25. Equal neighbours return the lower level to
        // avoid dividing by zero.
        if (value <= hi && value >= lo)
            return {Where::Inside, hi == lo ? level : level + (hi - value) / (hi - lo)};
    }
    return {Where::Above};
}

Level LevelTables::match(int xIndex, double value) const {
    Level l = levelOf(xIndex, value);
    // Off the scale there is no level to read q(1) and q(5) from, so both keep their defaults.
    if (l.where == Where::Inside) {
        l.q1 = qAtLevel(0, l.level);
        l.q5 = qAtLevel(3, l.level);
    }
    return l;
}

LevelScale::TablesE0 LevelTables::tablesE0(const Level& l) const {
    double level = l.where == Where::Inside  ? std::clamp(l.level, 1.0, double(kLevels))
                   : l.where == Where::Below ? 1
                                             : kLevels;
    // Capped one short of the top so that maleE0_[whole] exists; at the top level frac is then 1.
    int whole = std::min(static_cast<int>(std::floor(level)), kLevels - 1);
    double frac = level - whole;
    // The male value is interpolated between computed tables, while the second follows the fixed
    // spacing of the levels: level 13 gives 20 + 2.5 * 12 = 50.
    return {maleE0_[whole - 1] + frac * (maleE0_[whole] - maleE0_[whole - 1]),
            20 + 2.5 * (level - 1)};
}

// Linear like levelOf(), so it undoes that step: level 10.25 between 0.20 and 0.18 gives back
// 0.195. Levels outside the scale take the nearest end.
double LevelTables::qAtLevel(int xIndex, double level) const {
    int whole = static_cast<int>(std::floor(level));
    if (whole >= kLevels) return q(kLevels, xIndex);
    if (whole < 1) return q(1, xIndex);
    double frac = level - whole;
    return q(whole, xIndex) + frac * (q(whole + 1, xIndex) - q(whole, xIndex));
}

const UnComponents& unComponents(Family family, Sex sex) {
    needUnitedNations(family);
    if (sex == Sex::Both) throw TableError("UN model table: no single-sex table for both sexes");
    return unData().comp[familyIndex(family)][sex == Sex::Male ? 0 : 1];
}

UnModelTable::UnModelTable(Family family, Sex sex, double a1)
    : UnModelTable(unComponents(family, sex), a1) {}

UnModelTable::UnModelTable(const UnComponents& c, double a1) {
    l_[0] = 1.0;
    for (int g = 0; g < kUnGroups; ++g) l_[g + 1] = l_[g] * unSurvivalRatio(c, g, a1);
    auto [q2, q3] = ages2And3(c.family, c.sex, 1 - l_[1], 1 - l_[2]);
    l2_ = 1 - q2;
    l3_ = 1 - q3;
}

double UnModelTable::survival(double age) const {
    return survivalAt(l_, l2_, l3_, age);
}

UnLevels::UnLevels(Family family, Sex sex, double sexRatio)
    : male_(unComponents(family, Sex::Male)),
      female_(unComponents(family, Sex::Female)),
      sex_(sex),
      sexRatio_(sexRatio),
      a1Low_(a1AtE0(kHighestE0)),
      a1High_(a1AtE0(kLowestE0)) {}

double UnLevels::q(int xIndex, double a1) const {
    if (sex_ == Sex::Male) return unQ(male_, a1, xIndex);
    if (sex_ == Sex::Female) return unQ(female_, a1, xIndex);
    double qm = unQ(male_, a1, xIndex), qf = unQ(female_, a1, xIndex);
    // Weighting q gives the same result as weighting survivors, because the weights add up to 1.
    return (sexRatio_ * qm + qf) / (1 + sexRatio_);
}

double UnLevels::e0(double a1) const {
    // For both sexes together the female table stands for the level, so a level from match() is
    // then a female life expectancy.
    return UnModelTable(sex_ == Sex::Male ? male_ : female_, a1).lifeExpectancy();
}

double UnLevels::a1AtE0(double target) const {
    // e0 falls as a1 rises (every V1 is positive).
    double lo = -6, hi = 6;
    for (int i = 0; i < 60 && hi - lo > 1e-12; ++i) {
        double mid = (lo + hi) / 2;
        (e0(mid) > target ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

Level UnLevels::match(int xIndex, double value) const {
    // q(x) rises with a1.
    if (value > q(xIndex, a1High_)) return {Where::Below};
    if (value < q(xIndex, a1Low_)) return {Where::Above};
    double lo = a1Low_, hi = a1High_;
    for (int i = 0; i < 60 && hi - lo > 1e-12; ++i) {
        double mid = (lo + hi) / 2;
        (q(xIndex, mid) < value ? lo : hi) = mid;
    }
    double a1 = (lo + hi) / 2;
    // The level here is a life expectancy, not a table number; tablesE0() turns it back into a1
    // with a1AtE0().
    return {Where::Inside, e0(a1), q(0, a1), q(3, a1)};
}

LevelScale::TablesE0 UnLevels::tablesE0(const Level& l) const {
    double a1 = l.where == Where::Inside  ? a1AtE0(l.level)
                : l.where == Where::Below ? a1High_
                                          : a1Low_;
    return {UnModelTable(male_, a1).lifeExpectancy(), UnModelTable(female_, a1).lifeExpectancy()};
}

// The e0 values that every family and sex can serve: the highest of the first levels and the
// lowest of the last usable ones. If the lists started at 20 and 22, low would be 22.
std::pair<double, double> standardE0Range() {
    static const std::pair<double, double> range = [] {
        double low = 0, high = 1e9;
        for (Family f : kFamilies)
            for (Sex s : {Sex::Male, Sex::Female}) {
                std::span<const ExtendedTable> list = extendedTables(f, s);
                low = std::max(low, list.front().levelE0);
                auto usable = [](const ExtendedTable& t) {
                    return std::all_of(t.q.begin(), t.q.end(), [](double q) { return q > 0; });
                };
                // The search stops at the first table with a q of zero, which has no finite logit,
                // and the table before it sets the limit. This needs the first table of each list
                // to be usable.
                auto last = std::find_if_not(list.begin(), list.end(), usable);
                high = std::min(high, (last == list.end() ? list.back() : *(last - 1)).levelE0);
            }
        return std::pair{low, high};
    }();
    return range;
}

LogitStandard::LogitStandard(Family family, Sex sex, double sexRatio, double e0)
    : LogitStandard(family, sex, sexRatio, {e0, e0}) {}

LogitStandard::LogitStandard(Family family, Sex sex, double sexRatio, LevelScale::TablesE0 e0) {
    auto [low, high] = standardE0Range();
    for (double e : {e0.male, e0.female})
        if (!(e >= low && e <= high))
            throw std::invalid_argument("no standard at e0 " + std::to_string(e));
    std::array<double, kGroups> male = *extendedTableAt(family, Sex::Male, e0.male),
                                female = *extendedTableAt(family, Sex::Female, e0.female);
    for (int i = 0; i < kGroups; ++i) {
        // The sexes are combined as probabilities before the logit is taken; averaging logits
        // would give a different standard.
        double q = sex == Sex::Male     ? male[i]
                   : sex == Sex::Female ? female[i]
                                        : (sexRatio * male[i] + female[i]) / (1 + sexRatio);
        ys_[i] = logitOf(q);
    }
}

Level LogitStandard::match(int xIndex, double q) const {
    // Probabilities of 0 and 1 have no finite logit, so they are placed off the scale: no deaths
    // above it, certain death below it.
    if (q <= 0) return {Where::Above};
    if (q >= 1) return {Where::Below};
    // The level is a shift of the whole standard on the logit scale, so a larger one means heavier
    // mortality, the reverse of the other scales. If the standard has -1.2 at this age and q has
    // -1.0, alpha is 0.2, and the same 0.2 is added at ages 1 and 5.
    double alpha = logitOf(q) - ys_[xIndex];
    return {Where::Inside, alpha, fromLogit(alpha + ys_[0]), fromLogit(alpha + ys_[3])};
}

}  // namespace zolan::estimator
