/*
 * Feeds hand-made figures to the checks for implausible data and compares their sentences and row
 * marks letter for letter. The first test gives figureChecks one series of parities and
 * proportions dead at a time. The second passes a data set and three series to dataChecks, then
 * asks rowChecks which mark a sex and age group gets. Age groups count from 0 here, 0 for 15-19 up
 * to 6 for 45-49, and a check on a fall names the later group of the pair.
 */
#include "zolan/estimator/detail/checks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolan::estimator {
namespace {

// D must be at least as long as P, since the loop runs over P and reads both. The -1 itself is
// stored as well, so only the given flag keeps the group out of a comparison.
SeriesInput series(std::vector<double> P, std::vector<double> D) {
    SeriesInput s;
    for (size_t g = 0; g < P.size(); ++g) {
        s.given[g] = P[g] >= 0;  // -1: the group is not given
        s.P[g] = P[g];
        s.D[g] = D[g];
    }
    return s;
}

TEST(DataChecks, FindParitiesThatFallAndProportionsDeadThatFallSteeply) {
    // texts and groups run in parallel, one entry for each check expected; two empty lists mean
    // that nothing may be found.
    struct Case {
        const char* name;
        SeriesInput s;
        std::vector<std::string> texts;
        std::vector<std::vector<int>> groups;
    };
    const std::vector<double> rising = {0.2, 1.3, 2.5, 3.4, 4, 4.5, 4.8};
    // The step from 0.1 to 0.09 keeps 90 per cent. A fall is steep below 75: 0.0824 after 0.11 is
    // 74.9 per cent and is told, 0.09 after 0.12 is exactly 75 and is not.
    const std::vector<double> dead = {0.1, 0.09, 0.1, 0.11, 0.12, 0.13, 0.15};
    const Case cases[] = {
        {"plausible figures, with the usual dip of 20-24", series(rising, dead), {}, {}},
        {"parity falls twice",
         series({0.2, 1.3, 0.003, 3.4, 4, 4.5, 4.4}, dead),
         {"mean parity falls with age: from 1.3 at 20-24 to 0.003 at 25-29; from 4.5 at 40-44 "
          "to 4.4 at 45-49"},
         {{2, 6}}},
        {"a group not given: the next is compared with the one before it",
         series({0.2, 1.3, 2.5, -1, 2.4, 4.5, 4.8}, dead),
         {"mean parity falls with age: from 2.5 at 25-29 to 2.4 at 35-39"},
         {{4}}},
        {"the proportion dead under three quarters of the group's before",
         series(rising, {0.1, 0.09, 0.1, 0.11, 0.0824, 0.13, 0.15}),
         {"the proportion dead falls steeply with age: from 0.11 at 30-34 to 0.082 at 35-39"},
         {{4}}},
        {"a quarter less is not yet steep",
         series(rising, {0.1, 0.09, 0.1, 0.12, 0.09, 0.1, 0.11}),
         {},
         {}},
        {"the children of the youngest mothers die more often: 15-19 is passed over",
         series(rising, {0.2, 0.09, 0.1, 0.11, 0.12, 0.13, 0.15}),
         {},
         {}},
        {"a group without children has no proportion dead",
         series({0, 1.3, 2.5, 3.4, 4, 4.5, 4.8}, {0, 0.09, 0.1, 0.11, 0.12, 0.13, 0.15}),
         {},
         {}},
    };
    for (const Case& c : cases) {
        // The count must match before the loop, because texts and groups are indexed by the checks
        // found.
        std::vector<DataCheck> found = figureChecks(c.s);
        ASSERT_EQ(found.size(), c.texts.size()) << c.name;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].text, c.texts[i]) << c.name;
            EXPECT_EQ(found[i].groups, c.groups[i]) << c.name;
        }
    }
}

TEST(DataChecks, MarkTheRowsOfTheirSeriesAndGroups) {
    // Counts by sex: the parities of both sexes mark every series, the rest their own.
    DataSet d;
    d.dataType = DataType::DeadBySex;
    // Each row is women, born male, born female, dead male, dead female. Parity is 1300/1000 = 1.3
    // at 20-24 and 1200/1000 = 1.2 at 25-29. Girls dead go from 200/1700 = 0.118 to 150/2000 =
    // 0.075, while both sexes together go from 0.115 to 0.1, which is not steep.
    const double counts[7][5] = {{1000, 100, 100, 10, 10},     {1000, 650, 650, 60, 60},
                                 {1000, 600, 600, 60, 60},     {1000, 1700, 1700, 190, 200},
                                 {1000, 2000, 2000, 250, 150}, {1000, 2250, 2250, 300, 290},
                                 {1000, 2400, 2400, 350, 340}};
    for (int g = 0; g < kGroups; ++g) {
        d.groups[g].given = true;
        for (int i = 0; i < 5; ++i) d.groups[g].value[i] = counts[g][i];
    }
    std::vector<SeriesEstimate> est(3);
    est[1].sex = Sex::Male;
    est[2].sex = Sex::Female;
    for (SeriesEstimate& s : est)
        for (GroupEstimate& g : s.groups) g.given = true;
    // The impossible q(x) is set by hand, since no estimate is run here; the check must take the
    // flag and the figure from the series.
    est[1].groups[0].impossible = Impossible::AboveOne;
    est[1].groups[0].q = 1.25;
    std::vector<DataCheck> checks = dataChecks(d, est);
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].text, "mean parity falls with age: from 1.3 at 20-24 to 1.2 at 25-29");
    EXPECT_EQ(checks[1].text,
              "males: q(x) = k(i) D(i) falls outside 0 to 1, so it is no probability and is left "
              "out: 1.25 at 15-19");
    EXPECT_EQ(checks[2].text,
              "females: the proportion dead falls steeply with age: from 0.118 at 30-34 to 0.075 "
              "at 35-39");
    EXPECT_EQ(rowChecks(checks, Sex::Female, 2), "mean parity falls");
    EXPECT_EQ(rowChecks(checks, Sex::Male, 0), "not a probability");
    EXPECT_EQ(rowChecks(checks, Sex::Both, 0), "");
    EXPECT_EQ(rowChecks(checks, Sex::Female, 4), "proportion dead falls");
    EXPECT_EQ(rowChecks(checks, Sex::Both, 4), "");
}

}  // namespace
}  // namespace zolan::estimator
