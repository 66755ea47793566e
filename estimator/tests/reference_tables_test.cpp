// The model tables that the estimator builds, held against the UN Population Division's
// extended model life tables (q(x) at the child ages, for checking only).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "zolan/estimator/detail/brass.hpp"
#include "zolan/estimator/detail/tables.hpp"

namespace zolan::estimator {
namespace {

struct Reference {
    std::string type;  // CD_West, UN_South_Asian, ...
    Sex sex;
    double levelE0, e0;
    std::array<double, kGroups> q;
};

std::vector<Reference> references() {
    std::ifstream in(ZOLAN_EST_EXTENDED_MLT);
    std::vector<Reference> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("type", 0) == 0) continue;
        std::istringstream f(line);
        Reference r;
        int sex = 0;
        f >> r.type >> sex >> r.levelE0 >> r.e0;
        for (double& q : r.q) f >> q;
        r.sex = sex == 1 ? Sex::Male : Sex::Female;
        if (f) out.push_back(r);
    }
    return out;
}

double logit(double q) {
    return 0.5 * std::log(q / (1 - q));
}

std::string tsvName(Family f) {
    std::string s(familyName(f));
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}

const char* sexName(Sex s) {
    return s == Sex::Male ? "male" : s == Sex::Female ? "female" : "both";
}

// The a1 of the one-parameter table nearest (least squares in logit) to the reference at
// the ages of the table itself: 1, 5, 10, 15, 20.
double fitA1(Family f, const Reference& r) {
    auto misfit = [&](double a1) {
        UnModelTable t(f, r.sex, a1);
        double sum = 0;
        for (int xi : {0, 3, 4, 5, 6}) {
            double d = logit(1 - t.survival(kAgeX[xi])) - logit(r.q[xi]);
            sum += d * d;
        }
        return sum;
    };
    double lo = -6, hi = 6;
    for (int i = 0; i < 200; ++i) {
        double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (misfit(m1) < misfit(m2) ? hi : lo) = misfit(m1) < misfit(m2) ? m2 : m1;
    }
    return (lo + hi) / 2;
}

TEST(ReferenceTables, OneParameterUnTablesReproduceTheExtendedTables) {
    auto refs = references();
    ASSERT_EQ(refs.size(), 18u * 39u);
    std::printf(
        "UN one-parameter tables against the extended tables, e0 35 to 67.5:\n"
        "largest |logit difference| at ages 1,5,10,15,20 / at 2,3; largest e0 "
        "difference (ours - theirs)\n");
    int compared = 0;
    for (Family f : kUnitedNationsFamilies)
        for (Sex s : {Sex::Male, Sex::Female}) {
            double table = 0, between = 0, e0 = 0;
            for (const Reference& r : refs) {
                if (r.type != "UN_" + tsvName(f) || r.sex != s) continue;
                if (r.levelE0 < 35 || r.levelE0 > 67.5) continue;
                ++compared;
                double a1 = fitA1(f, r);
                UnModelTable t(f, s, a1);
                for (int xi = 0; xi < kGroups; ++xi) {
                    double d = std::fabs(logit(1 - t.survival(kAgeX[xi])) - logit(r.q[xi]));
                    double& worst = (xi == 1 || xi == 2) ? between : table;
                    worst = std::max(worst, d);
                }
                double de = t.lifeExpectancy() - r.e0;
                if (std::fabs(de) > std::fabs(e0)) e0 = de;
            }
            std::printf("  %-14s %-6s %.4f / %.4f  %+.2f years\n",
                        std::string(familyName(f)).c_str(), sexName(s), table, between, e0);
            SCOPED_TRACE(std::string(familyName(f)) + " " + sexName(s));
            EXPECT_LE(table, 0.01);
            EXPECT_LE(between, 0.01);
            EXPECT_LE(std::fabs(e0), 1.0);
        }
    EXPECT_EQ(compared, 10 * 14);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

TEST(ReferenceTables, CoaleDemenyTablesAgainstTheExtendedTables) {
    auto refs = references();
    std::printf(
        "Coale-Demeny tables against the extended tables (each sex by its own e0): "
        "|logit difference| at each age,\nmedian / largest over e0 35 to 67.5, and "
        "largest over levels 1 to 25\n%-13s",
        "");
    for (int x : kAgeX) std::printf("  %-18s", ("x = " + std::to_string(x)).c_str());
    std::printf("\n");
    for (Family f : kCoaleDemenyFamilies)
        for (Sex s : {Sex::Male, Sex::Female}) {
            const CdvCoefficients& c = cdvCoefficients(f, s);
            std::array<std::vector<double>, kGroups> mid;
            std::array<double, kGroups> whole{};
            for (const Reference& r : refs) {
                if (r.type != "CD_" + tsvName(f) || r.sex != s) continue;
                double e10 = 0;
                if (s == Sex::Female) {
                    // Level L has female e0 20 + 2.5 (L - 1) by definition.
                    double level = (r.levelE0 - 20) / 2.5 + 1;
                    if (level < 1 || level > kLevels) continue;
                    e10 = c.e10[static_cast<size_t>(std::lround(level)) - 1];
                } else {
                    // The e10 whose male table has the reference's e0, within levels 1 to 25.
                    auto e0At = [&](double e) {
                        return ModelTable::atE10(f, s, e).lifeExpectancy();
                    };
                    double lo = c.e10[0], hi = c.e10[kLevels - 1];
                    if (r.e0 < e0At(lo) || r.e0 > e0At(hi)) continue;
                    for (int i = 0; i < 80; ++i) {
                        double m = (lo + hi) / 2;
                        (e0At(m) < r.e0 ? lo : hi) = m;
                    }
                    e10 = (lo + hi) / 2;
                }
                ModelTable t = ModelTable::atE10(f, s, e10);
                for (int xi = 0; xi < kGroups; ++xi) {
                    double d = std::fabs(logit(1 - t.survival(kAgeX[xi])) - logit(r.q[xi]));
                    whole[xi] = std::max(whole[xi], d);
                    if (r.levelE0 >= 35 && r.levelE0 <= 67.5) mid[xi].push_back(d);
                }
            }
            std::printf("  %-6s %-6s", std::string(familyName(f)).c_str(), sexName(s));
            for (int xi = 0; xi < kGroups; ++xi) {
                double worstMid = *std::max_element(mid[xi].begin(), mid[xi].end());
                std::printf("  %.3f/%.3f (%.3f)", median(mid[xi]), worstMid, whole[xi]);
                // Reported, not tuned: a gross fault in building the tables shows here.
                EXPECT_LT(worstMid, 0.15)
                    << familyName(f) << " " << sexName(s) << " x = " << kAgeX[xi];
            }
            std::printf("\n");
        }
}

// The q(x) of a population whose mortality is that of the extended tables of the family,
// at the level that the series' scale gives: for the UN families the e0 of the series'
// sex, for Coale-Demeny the level (female e0 20 + 2.5 (L - 1)). Both sexes mix each sex's
// table by the sex ratio at birth, the males' at the e0 that our male table has at the
// same level (the UN tables share a1, the Coale-Demeny ones the level number).
std::array<double, kGroups> populationAt(Family f, Sex s, double level) {
    bool un = isUnitedNations(f);
    double femaleE0 = un ? level : 20 + 2.5 * (level - 1);
    double maleE0 = un ? UnModelTable(f, Sex::Male, UnLevels(f, Sex::Female, 1.05).a1AtE0(level))
                             .lifeExpectancy()
                       : ModelTable(f, Sex::Male, static_cast<int>(level)).lifeExpectancy();
    if (un && s == Sex::Male) maleE0 = level;
    auto female = extendedTableAt(f, Sex::Female, femaleE0);
    auto male = extendedTableAt(f, Sex::Male, maleE0);
    if (!female || !male) throw std::out_of_range("no extended table at that e0");
    if (s == Sex::Female) return *female;
    if (s == Sex::Male) return *male;
    std::array<double, kGroups> q{};
    for (int i = 0; i < kGroups; ++i) q[i] = (1.05 * (*male)[i] + (*female)[i]) / 2.05;
    return q;
}

// A population with a model's own mortality gets one level from every age group: each
// q(x), fed to the family's scale, finds the same level. Ages 2 and 3 built with a
// constant force of mortality from 1 to 5 put the 20-24 and 25-29 rows apart.
TEST(ReferenceTables, AModelsOwnMortalityGivesOneLevelInEveryRow) {
    struct Case {
        const char* name;
        double cdLevel, unE0;  // female e0 30, 50, 70 for Coale-Demeny
    };
    const Case cases[] = {{"low", 5, 40}, {"middle", 13, 55}, {"high", 21, 70}};
    std::printf("Levels from each age group of a model population: largest spread (where)\n");
    for (Family f : kFamilies) {
        bool un = isUnitedNations(f);
        double limit = un ? 0.5 : 0.2, widest = 0;
        std::string where;
        for (Sex s : {Sex::Both, Sex::Male, Sex::Female})
            for (const Case& c : cases) {
                std::string name = std::string(familyName(f)) + " " + sexName(s) + " " + c.name;
                SCOPED_TRACE(name);
                auto q = populationAt(f, s, un ? c.unE0 : c.cdLevel);
                auto scale = levelScale(f, s, 1.05);
                double lo = 1e9, hi = -1e9;
                for (int i = 0; i < kGroups; ++i) {
                    Level l = scale->match(i, q[i]);
                    ASSERT_EQ(l.where, Where::Inside) << ageGroupLabel(i);
                    lo = std::min(lo, l.level);
                    hi = std::max(hi, l.level);
                }
                EXPECT_LE(hi - lo, limit) << "levels " << lo << " to " << hi;
                double level = un ? c.unE0 : c.cdLevel;
                EXPECT_LE(std::max(hi - level, level - lo), limit)
                    << "levels " << lo << " to " << hi << " for " << level;
                if (hi - lo > widest) widest = hi - lo, where = name;
            }
        std::printf("  %-14s %.2f (%s)\n", std::string(familyName(f)).c_str(), widest,
                    where.c_str());
    }
}

}  // namespace
}  // namespace zolan::estimator

namespace zolan::estimator {
namespace {

// A model population's own q(x), as the estimates of a data set: D(i) = q(x) / k(i) on
// parities of a usual shape, so that k(i) D(i) gives back q(x).
SeriesInput seriesOfOwnMortality(Family f, Sex s, const std::array<double, kGroups>& q,
                                 double meanAge) {
    SeriesInput in;
    in.sex = s;
    in.given.fill(true);
    in.P = {0.3, 1.5, 2.8, 3.9, 4.7, 5.2, 5.5};
    const auto& m = multipliers(f);
    for (int i = 0; i < kGroups; ++i) {
        double k =
            m[i].a + m[i].b * in.P[0] / in.P[1] + m[i].c * in.P[1] / in.P[2] + m[i].d * meanAge;
        in.D[i] = q[i] / k;
    }
    return in;
}

// The logit conversion gives a population the q(1) and q(5) of its own tables when the
// standard is at its level: with the standard set by the data, in every row; with the
// default standard of e0 60, only near e0 60. Above e0 70 the model tables that set the
// level depart from the extended tables (by 0.03 to 0.04 in logit at e0 75), and so does
// the standard: reported, not held to the same bound.
TEST(LogitConversion, AnAutomaticStandardGivesAModelsOwnInfantAndChildMortality) {
    const Conversion fixed{ConversionKind::Logit, 60}, own{ConversionKind::Logit, 60, true};
    std::printf(
        "Logit conversion of the extended tables' own q(x): largest relative error of q(1), "
        "q(5) over every row and sex\n  %-14s %-20s %-20s %s\n",
        "", "standard 60, e0 35-70", "auto, e0 35-70", "auto, e0 72.5-75");
    for (Family f : kFamilies) {
        bool un = isUnitedNations(f);
        double worstFixed = 0, worstOwn = 0, worstHigh = 0;
        for (Sex s : {Sex::Both, Sex::Male, Sex::Female})
            for (double e0 = 35; e0 <= 75; e0 += 2.5) {
                std::string name =
                    std::string(familyName(f)) + " " + sexName(s) + " e0 " + std::to_string(e0);
                SCOPED_TRACE(name);
                auto q = populationAt(f, s, un ? e0 : (e0 - 20) / 2.5 + 1);
                SeriesInput in = seriesOfOwnMortality(f, s, q, 27);
                SeriesEstimate byFixed = estimateSeries(in, f, 1.05, 1990, 27, fixed);
                SeriesEstimate byOwn = estimateSeries(in, f, 1.05, 1990, 27, own);
                for (int i = 0; i < kGroups; ++i) {
                    for (const SeriesEstimate* e : {&byFixed, &byOwn}) {
                        const Level& l = e->groups[i].level;
                        ASSERT_EQ(l.where, Where::Inside) << ageGroupLabel(i);
                        double error =
                            std::max(std::fabs(l.q1 / q[0] - 1), std::fabs(l.q5 / q[3] - 1));
                        double& worst = e == &byFixed ? worstFixed : e0 > 70 ? worstHigh : worstOwn;
                        if (e == &byFixed && e0 > 70) continue;
                        worst = std::max(worst, error);
                        if (e == &byOwn && e0 <= 70) {
                            EXPECT_LE(error, 0.005)
                                << ageGroupLabel(i) << " on a standard of e0 " << byOwn.standardE0;
                        }
                    }
                }
            }
        std::printf("  %-14s %5.1f%%               %5.2f%%               %5.2f%%\n",
                    std::string(familyName(f)).c_str(), 100 * worstFixed, 100 * worstOwn,
                    100 * worstHigh);
    }
}

}  // namespace
}  // namespace zolan::estimator
