// The model tables that the estimator builds, held against the UN Population Division's
// extended model life tables (q(x) at the child ages, for checking only).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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
    return s == Sex::Male ? "male" : "female";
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
            // l(2) and l(3) lie on a constant force of mortality from 1 to 5, as for the
            // Coale-Demeny tables; the force falls steeply over those years, so q(2) and
            // q(3) come out low by up to about 0.08 in logit.
            EXPECT_LE(between, 0.1);
            EXPECT_LE(std::fabs(e0), 1.0);
        }
    EXPECT_EQ(compared, 10 * 14);
}

// The Coale-Demeny table of one sex at any e10, and its e0.
struct CdTable {
    std::array<double, ModelTable::kPoints> l{};
    CdTable(Family f, Sex s, double e10) {
        const CdvCoefficients& c = cdvCoefficients(f, s);
        l[0] = 1;
        for (int g = 0; g < kCdvGroups; ++g) l[g + 1] = l[g] * (1 - cdvQ(c, g, e10));
    }
    double survival(double age) const {
        int i = age < 1 ? 0 : age < 5 ? 1 : static_cast<int>(age / 5) + 1;
        if (i >= ModelTable::kPoints - 1) return l.back();
        double x0 = ModelTable::pointAge(i), x1 = ModelTable::pointAge(i + 1);
        return l[i] * std::pow(l[i + 1] / l[i], (age - x0) / (x1 - x0));
    }
    double e0() const { return lifeExpectancy(l); }
};

TEST(ReferenceTables, CoaleDemenyTablesAgainstTheExtendedTables) {
    auto refs = references();
    std::printf(
        "Coale-Demeny tables against the extended tables (each sex by its own e0), "
        "ages 1 to 20:\nlargest |logit difference| over e0 35 to 67.5, and over the "
        "whole range of levels 1 to 25 (where), largest |q(x) difference|\n");
    for (Family f : kCoaleDemenyFamilies)
        for (Sex s : {Sex::Male, Sex::Female}) {
            const CdvCoefficients& c = cdvCoefficients(f, s);
            double worst = 0, worstMid = 0, worstQ = 0, at = 0;
            int atX = 0;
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
                    double lo = c.e10[0], hi = c.e10[kLevels - 1];
                    if (r.e0 < CdTable(f, s, lo).e0() || r.e0 > CdTable(f, s, hi).e0()) continue;
                    for (int i = 0; i < 80; ++i) {
                        double mid = (lo + hi) / 2;
                        (CdTable(f, s, mid).e0() < r.e0 ? lo : hi) = mid;
                    }
                    e10 = (lo + hi) / 2;
                }
                CdTable t(f, s, e10);
                for (int xi = 0; xi < kGroups; ++xi) {
                    double q = 1 - t.survival(kAgeX[xi]);
                    double d = std::fabs(logit(q) - logit(r.q[xi]));
                    if (d > worst) worst = d, at = r.levelE0, atX = kAgeX[xi];
                    if (r.levelE0 >= 35 && r.levelE0 <= 67.5) worstMid = std::max(worstMid, d);
                    worstQ = std::max(worstQ, std::fabs(q - r.q[xi]));
                }
            }
            std::printf("  %-6s %-6s %.4f  %.4f (e0 %.1f, x = %d)  %.4f\n",
                        std::string(familyName(f)).c_str(), sexName(s), worstMid, worst, at, atX,
                        worstQ);
            // Reported, not tuned: a gross fault in building the tables shows here.
            EXPECT_LT(worstMid, 0.15) << familyName(f) << " " << sexName(s);
        }
}

}  // namespace
}  // namespace zolan::estimator
