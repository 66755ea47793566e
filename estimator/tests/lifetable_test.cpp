#include <gtest/gtest.h>

#include "zolan/estimator/detail/tables.hpp"

namespace zolan::estimator {
namespace {

const char* sexName(Sex s) {
    return s == Sex::Male ? "male" : s == Sex::Female ? "female" : "both";
}

TEST(ModelLifeTables, SurvivorshipFallsWithAgeAndRisesWithLevel) {
    for (Family f : kCoaleDemenyFamilies)
        for (Sex s : {Sex::Male, Sex::Female, Sex::Both}) {
            LevelTables t(f, s, 1.05);
            for (int level = 1; level <= kLevels; ++level) {
                SCOPED_TRACE(std::string(familyName(f)) + " " + sexName(s) + " level " +
                             std::to_string(level));
                double prev = 1;
                for (int xi : {0, 3, 4, 5, 6}) {  // l(1), l(5), l(10), l(15), l(20)
                    double l = 1 - t.q(level, xi);
                    EXPECT_LT(l, prev) << "x = " << kAgeX[xi];
                    EXPECT_GT(l, 0.3);
                    prev = l;
                    if (level > 1) {
                        EXPECT_GT(l, 1 - t.q(level - 1, xi)) << "x = " << kAgeX[xi];
                    }
                }
                // l(2) and l(3) between l(1) and l(5), as levels need q(x) for every x.
                EXPECT_LT(t.q(level, 0), t.q(level, 1));
                EXPECT_LT(t.q(level, 1), t.q(level, 2));
                EXPECT_LT(t.q(level, 2), t.q(level, 3));
            }
            // The extremes: about a third of births dead by age 5 at level 1, under 4 per
            // cent at level 25.
            EXPECT_GT(t.q(1, 3), 0.33);
            EXPECT_LT(t.q(1, 3), 0.65);
            EXPECT_LT(t.q(25, 3), 0.04);
            EXPECT_LT(t.q(25, 6), 0.05);
        }
}

TEST(ModelLifeTables, FemaleLifeExpectancyIsThatOfTheLevel) {
    // Level L has female e0 = 20 + 2.5 (L - 1). The tables stop at 80; the e0 rule used for
    // the UN levels (constant force within intervals, a Gompertz force beyond the table)
    // gives it within 0.3 years up to level 19 and within a year above, where l(80) nears
    // 0.6 at level 25 and the years beyond weigh most.
    for (Family f : kCoaleDemenyFamilies)
        for (int level = 1; level <= kLevels; ++level) {
            ModelTable m(f, Sex::Female, level);
            EXPECT_NEAR(m.lifeExpectancy(), 20 + 2.5 * (level - 1), level <= 19 ? 0.3 : 1.0)
                << familyName(f) << " level " << level;
        }
}

TEST(ModelLifeTables, EmbeddedDataCarriesTheCorrectedFigures) {
    EXPECT_DOUBLE_EQ(cdvCoefficients(Family::West, Sex::Male).a[16], 0.89876);
    EXPECT_DOUBLE_EQ(cdvCoefficients(Family::South, Sex::Female).b1[1], -0.05532);
    EXPECT_DOUBLE_EQ(cdvCoefficients(Family::East, Sex::Male).b1[2], -0.08076);
    EXPECT_DOUBLE_EQ(cdvCoefficients(Family::North, Sex::Male).e10[24], 71.52278);
    EXPECT_DOUBLE_EQ(trussell(Family::West)[3].a, 1.1720);
    // The South and East time coefficients as corrected from the printed tables.
    EXPECT_DOUBLE_EQ(trussell(Family::East)[6].g, 22.3005);
    EXPECT_DOUBLE_EQ(trussell(Family::South)[6].g, 21.7892);
    EXPECT_DOUBLE_EQ(trussell(Family::East)[4].f, -8.9693);
    for (Family f : kCoaleDemenyFamilies) EXPECT_TRUE(trussellSourced(f)) << familyName(f);
}

}  // namespace
}  // namespace zolan::estimator
