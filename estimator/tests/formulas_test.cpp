#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zolan/estimator/detail/brass.hpp"
#include "zolan/estimator/detail/tables.hpp"

namespace zolan::estimator {
namespace {

TEST(CdvRegression, TakesTheLinearOrTheLogFitOrTheirMean) {
    const CdvCoefficients& c = cdvCoefficients(Family::West, Sex::Female);
    // Level 1, 1q0, e10 = 21.40549:
    //   qa = 0.53774 - 0.008044 * 21.40549 = 0.365554
    //   ql = 10^(5.8992 - 0.05406 * 21.40549) / 10000 = 10^4.742019 / 10000 = 5.5210
    //   qa <= ql and s = (0.008044 / 0.05406) / (ln 10 * 5.5210) = 0.0117 < 1: qa.
    EXPECT_NEAR(cdvQ(c, 0, c.e10[0]), 0.365554, 1e-6);
    // Level 25, 1q0, e10 = 78.62273:
    //   qa = 0.53774 - 0.008044 * 78.62273 = -0.094701
    //   ql = 10^(5.8992 - 0.05406 * 78.62273) / 10000 = 10^1.648875 / 10000 = 0.0044551
    //   qa <= ql and s = 0.148798 / (ln 10 * 0.0044551) = 14.5 >= 1: ql.
    EXPECT_NEAR(cdvQ(c, 0, c.e10[24]), 0.0044551, 1e-7);
    // Level 13, 4q1, e10 = 52.08187:
    //   qa = 0.39368 - 0.006162 * 52.08187 = 0.072752
    //   ql = 10^(7.4576 - 0.08834 * 52.08187) / 10000 = 10^2.856688 / 10000 = 0.071893
    //   qa > ql: (qa + ql) / 2 = 0.0723223.
    EXPECT_NEAR(cdvQ(c, 1, c.e10[12]), 0.0723223, 1e-6);
}

TEST(ModelTable, ChainsTheGroupsAndShapesAges2And3AsTheExtendedTables) {
    ModelTable m(Family::West, Sex::Female, 13);
    const CdvCoefficients& c = cdvCoefficients(Family::West, Sex::Female);
    double l1 = 1 - cdvQ(c, 0, c.e10[12]);
    double l5 = l1 * (1 - cdvQ(c, 1, c.e10[12]));
    EXPECT_DOUBLE_EQ(m.lAtPoint(1), l1);
    EXPECT_DOUBLE_EQ(m.lAtPoint(2), l5);
    // q(1) = 0.1187934, q(5) = 0.1825244: Y(1) = -1.001953, Y(5) = -0.749669. The CD_West
    // female tables of e0 50 (q(5) 0.183216) and 52.5 (0.160148) bracket this q(5), at
    // 0.970017 of the way from the second to the first. Their w(2) = (Y(2) - Y(1)) /
    // (Y(5) - Y(1)) are 0.481326 and 0.471166, w(3) 0.744078 and 0.735652, so w(2) =
    // 0.481021 and w(3) = 0.743825: q(2) = Y^-1(-1.001953 + 0.481021 * 0.252284) = 0.1466404
    // and q(3) = 0.1640229. A constant force would give q(2) 0.1351775.
    EXPECT_NEAR(1 - m.survival(2), 0.1466404, 2e-7);
    EXPECT_NEAR(1 - m.survival(3), 0.1640229, 2e-7);
    // Between the known ages the force is constant.
    EXPECT_NEAR(m.survival(2.5), std::sqrt(m.survival(2) * m.survival(3)), 1e-12);
    EXPECT_NEAR(m.survival(4), std::sqrt(m.survival(3) * l5), 1e-12);
    EXPECT_NEAR(m.survival(0.5), std::sqrt(l1), 1e-12);
    EXPECT_DOUBLE_EQ(m.survival(0), 1.0);
    EXPECT_DOUBLE_EQ(m.survival(5), l5);
    EXPECT_DOUBLE_EQ(m.survival(80), m.lAtPoint(17));
    EXPECT_DOUBLE_EQ(m.survival(95), m.lAtPoint(17));
}

TEST(ModelTable, Ages2And3AtAndBeyondTheExtendedTables) {
    auto tables = extendedTables(Family::General, Sex::Male);
    // At a table's own q(1) and q(5), its own q(2) and q(3).
    const ExtendedTable& mid = tables[12];
    auto [q2, q3] = ages2And3(Family::General, Sex::Male, mid.q[0], mid.q[3]);
    EXPECT_NEAR(q2, mid.q[1], 1e-12);
    EXPECT_NEAR(q3, mid.q[2], 1e-12);
    // Above the highest q(5) of the file, the shape of its first table (e0 20).
    const ExtendedTable& first = tables.front();
    double w2 =
        (logitOf(first.q[1]) - logitOf(first.q[0])) / (logitOf(first.q[3]) - logitOf(first.q[0]));
    EXPECT_NEAR(ages2And3(Family::General, Sex::Male, 0.5, 0.7).first,
                fromLogit(logitOf(0.5) + w2 * (logitOf(0.7) - logitOf(0.5))), 1e-12);
    // Below the lowest, a shape still: the file's last tables, printed as a few millionths,
    // give none.
    for (Family f : kFamilies)
        for (Sex s : {Sex::Male, Sex::Female}) {
            auto [low2, low3] = ages2And3(f, s, 1e-5, 1.2e-5);
            EXPECT_TRUE(low2 > 1e-5 && low2 < low3 && low3 < 1.2e-5)
                << familyName(f) << " " << low2 << " " << low3;
        }
}

TEST(LevelTables, MixesTheSexesByTheSexRatioAtBirth) {
    LevelTables both(Family::West, Sex::Both, 1.05);
    ModelTable m(Family::West, Sex::Male, 10), f(Family::West, Sex::Female, 10);
    // q(5) = 1 - (1.05 l_m(5) + l_f(5)) / 2.05
    EXPECT_NEAR(both.q(10, 3), 1 - (1.05 * m.survival(5) + f.survival(5)) / 2.05, 1e-12);
    LevelTables males(Family::West, Sex::Male, 1.05);
    EXPECT_NEAR(males.q(10, 0), 1 - m.survival(1), 1e-12);
}

TEST(LevelTables, InterpolatesLevelsAndCommonIndicesLinearly) {
    LevelTables t(Family::North, Sex::Female, 1.05);
    // Halfway in q(3) between levels 10 and 11 is level 10.5; a quarter of the way 10.25.
    double q10 = t.q(10, 2), q11 = t.q(11, 2);
    auto half = t.levelOf(2, (q10 + q11) / 2);
    ASSERT_EQ(half.where, Where::Inside);
    EXPECT_NEAR(half.level, 10.5, 1e-12);
    EXPECT_NEAR(t.levelOf(2, q10 - 0.25 * (q10 - q11)).level, 10.25, 1e-12);
    EXPECT_NEAR(t.qAtLevel(0, 10.25), t.q(10, 0) + 0.25 * (t.q(11, 0) - t.q(10, 0)), 1e-12);
    EXPECT_NEAR(t.levelOf(6, t.q(1, 6)).level, 1, 1e-12);
    EXPECT_NEAR(t.levelOf(6, t.q(25, 6)).level, 25, 1e-12);
    EXPECT_EQ(t.levelOf(6, t.q(1, 6) + 1e-6).where, Where::Below);
    EXPECT_EQ(t.levelOf(6, t.q(25, 6) - 1e-6).where, Where::Above);
    EXPECT_EQ(t.levelOf(0, -0.01).where, Where::Above);
}

TEST(Brass, MultiplierQAndTimeReferenceOfOneGroup) {
    // West; P(1) = 0.2, P(2) = 1.4, P(3) = 2.8: P1/P2 = 0.142857, P2/P3 = 0.5.
    // Group 20-24, D(2) = 0.1:
    //   k = 1.2563 - 0.5381 * 0.142857 - 0.2637 * 0.5 = 1.2563 - 0.076871 - 0.13185 = 1.047579
    //   q(2) = 1.047579 * 0.1 = 0.1047579
    //   t = 1.3062 + 5.5677 * 0.142857 + 0.2962 * 0.5 = 1.3062 + 0.795386 + 0.1481 = 2.249686
    //   date = 1980.0 - 2.249686 = 1977.750314
    SeriesInput in;
    in.sex = Sex::Female;
    in.given = {true, true, true, false, false, false, false};
    in.P = {0.2, 1.4, 2.8};
    in.D = {0.05, 0.1, 0.12};
    SeriesEstimate e = estimateSeries(in, Family::West, 1.05, 1980.0);
    const GroupEstimate& g = e.groups[1];
    EXPECT_NEAR(g.k, 1.047579, 1e-6);
    EXPECT_NEAR(g.q, 0.1047579, 1e-7);
    EXPECT_NEAR(g.t, 2.249686, 1e-6);
    EXPECT_NEAR(g.date, 1977.750314, 1e-6);
    EXPECT_FALSE(e.groups[3].given);

    // Its level in the West female tables, and the common indices there.
    LevelTables t(Family::West, Sex::Female, 1.05);
    ASSERT_EQ(g.level.where, Where::Inside);
    int L = static_cast<int>(g.level.level);
    EXPECT_GE(g.q, t.q(L + 1, 1));
    EXPECT_LE(g.q, t.q(L, 1));
    EXPECT_NEAR(g.level.level, L + (t.q(L, 1) - g.q) / (t.q(L, 1) - t.q(L + 1, 1)), 1e-12);
    EXPECT_NEAR(g.level.q5, t.qAtLevel(3, g.level.level), 1e-12);
}

TEST(Brass, SeriesFromTheCountsOfEachDataType) {
    DataSet d;
    d.surveyDate = 1980;
    d.family = Family::South;
    for (auto& g : d.groups) g.given = true;
    d.groups[0].value = {100, 60, 40, 6, 3};  // women, born m, born f, dead or surviving m, f
    d.groups[1].value = {100, 110, 90, 50, 40};
    d.groups[2].value = {100, 150, 140, 80, 70};
    d.dataType = DataType::SurvivingBySex;
    auto series = seriesOf(d);
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0].sex, Sex::Both);
    EXPECT_DOUBLE_EQ(series[0].P[0], 1.0);                  // (60 + 40) / 100
    EXPECT_DOUBLE_EQ(series[0].D[0], (54.0 + 37.0) / 100);  // (60 - 6 + 40 - 3) / 100
    EXPECT_DOUBLE_EQ(series[1].P[1], 1.1);
    EXPECT_DOUBLE_EQ(series[1].D[1], 60.0 / 110);
    EXPECT_DOUBLE_EQ(series[2].D[2], 70.0 / 140);
    d.dataType = DataType::DeadBySex;
    series = seriesOf(d);
    EXPECT_DOUBLE_EQ(series[2].D[0], 3.0 / 40);
    d.dataType = DataType::Surviving;
    d.sex = Sex::Male;
    series = seriesOf(d);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].sex, Sex::Male);
    EXPECT_DOUBLE_EQ(series[0].P[0], 0.6);
    EXPECT_DOUBLE_EQ(series[0].D[0], 20.0 / 60);  // born 60, surviving 40
    d.dataType = DataType::Ratios;
    series = seriesOf(d);
    EXPECT_DOUBLE_EQ(series[0].P[1], 100);
    EXPECT_DOUBLE_EQ(series[0].D[1], 110);
}

}  // namespace
}  // namespace zolan::estimator

namespace zolan::estimator {
namespace {

// A field right-justified to end in column `last` of a line of blanks.
void put(std::string& line, int last, const std::string& text) {
    if (line.size() < static_cast<size_t>(last)) line.resize(static_cast<size_t>(last), ' ');
    line.replace(static_cast<size_t>(last) - text.size(), text.size(), text);
}

// Bangladesh 1974 Retrospective Survey, South family: the published worked example, read
// through the data-set reader as a user would key it.
TEST(Brass, ReproducesTheBangladeshWorkedExample) {
    struct Row {
        const char *women, *ceb, *dead;
        double k, q, t;
    };
    const Row rows[] = {
        {"3014706", "1160919", "215365", 0.9170244, 0.1701195, 1.179512},
        {"2653155", "4901382", "997384", 0.9954643, 0.2025674, 2.573340},
        {"2607009", "9085852", "1937955", 0.9906944, 0.2113089, 4.591300},
        {"2015663", "9910256", "2261196", 1.0075009, 0.2298787, 6.972056},
        {"1771680", "10384001", "2490168", 1.0293505, 0.2468466, 9.601908},
        {"1479575", "9164329", "2415023", 1.0094877, 0.2660245, 12.426746},
        {"1135129", "6905673", "1959544", 0.9972749, 0.2829853, 15.521768},
    };
    std::vector<std::string> lines{"BANGLADESH 1974 RETROSPECTIVE SURVEY", ""};
    put(lines[1], 7, "1974.3");
    put(lines[1], 17, "1");
    put(lines[1], 21, "2");
    for (const Row& r : rows) {
        std::string line;
        put(line, 10, r.women);
        put(line, 20, r.ceb);
        put(line, 30, r.dead);
        lines.push_back(line);
    }
    ReadResult in = readDataSet(lines);
    ASSERT_TRUE(in.problems.empty()) << describe(in.problems[0]);
    ASSERT_EQ(in.data.family, Family::South);
    std::vector<SeriesEstimate> out = estimate(in.data);
    ASSERT_EQ(out.size(), 1u);
    for (int i = 0; i < kGroups; ++i) {
        SCOPED_TRACE(ageGroupLabel(i));
        const GroupEstimate& g = out[0].groups[i];
        // To the printed digits: 7 decimals for k and q, 6 for t.
        EXPECT_NEAR(g.k, rows[i].k, 5e-8);
        EXPECT_NEAR(g.q, rows[i].q, 5e-8);
        EXPECT_NEAR(g.t, rows[i].t, 5e-7);
        EXPECT_NEAR(g.date, 1974.3 - rows[i].t, 5e-7);
    }
}

}  // namespace
}  // namespace zolan::estimator

namespace zolan::estimator {
namespace {

TEST(UnLevels, FindsTheTableWithTheEstimateAndGivesItsLifeExpectancy) {
    for (Family f : kUnitedNationsFamilies)
        for (Sex s : {Sex::Both, Sex::Male, Sex::Female}) {
            SCOPED_TRACE(std::string(familyName(f)) + " " + std::to_string(static_cast<int>(s)));
            UnLevels levels(f, s, 1.05);
            UnModelTable male(f, Sex::Male, 0.8), female(f, Sex::Female, 0.8);
            // q(5) of the series at a1 = 0.8: one a1 for both tables, mixed by the sex ratio.
            double lm = male.survival(5), lf = female.survival(5);
            double q5 = s == Sex::Male     ? 1 - lm
                        : s == Sex::Female ? 1 - lf
                                           : 1 - (1.05 * lm + lf) / 2.05;
            EXPECT_NEAR(levels.q(3, 0.8), q5, 1e-12);
            Level l = levels.match(3, q5);
            ASSERT_EQ(l.where, Where::Inside);
            // Both sexes are indexed by the female table's e0.
            EXPECT_NEAR(l.level, (s == Sex::Male ? male : female).lifeExpectancy(), 1e-6);
            EXPECT_NEAR(l.q5, q5, 1e-9);
            EXPECT_NEAR(l.q1, levels.q(0, 0.8), 1e-9);
            // The same table from any age's q(x).
            EXPECT_NEAR(levels.match(6, levels.q(6, 0.8)).level, l.level, 1e-6);
            // Outside e0 35 to 75 there is no level.
            double lowest = levels.q(3, levels.a1AtE0(35)),
                   highest = levels.q(3, levels.a1AtE0(75));
            EXPECT_NEAR(levels.match(3, lowest * 0.9999 + highest * 0.0001).level, 35, 0.01);
            EXPECT_EQ(levels.match(3, lowest * 1.001).where, Where::Below);
            EXPECT_EQ(levels.match(3, highest * 0.999).where, Where::Above);
            EXPECT_EQ(levels.match(3, 0).where, Where::Above);
        }
    // Life expectancy falls as a1 rises; e0 35 to 75 lies well within a1 -6 to 6.
    UnLevels general(Family::General, Sex::Female, 1.05);
    EXPECT_GT(general.e0(-1), general.e0(1));
    EXPECT_NEAR(general.e0(general.a1AtE0(50)), 50, 1e-6);
    EXPECT_GT(general.e0(-6), 75);
    EXPECT_LT(general.e0(6), 35);
}

TEST(LifeExpectancy, ConstantForceWithinIntervalsAndGompertzBeyond) {
    // l(x) = exp(-0.02 x) at 0, 1, 5, ..., 85: constant force 0.02 everywhere, so e0 = 50
    // when the force stays flat beyond the table (the Gompertz growth is then zero).
    std::array<double, 19> l{};
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = std::exp(-0.02 * UnModelTable::pointAge(static_cast<int>(i)));
    EXPECT_NEAR(lifeExpectancy(l), 50, 1e-3);
}

TEST(Brass, PalloniHeligmanMultipliersUseTheMeanAgeAtChildbearing) {
    // South Asian, group 30-34: a 0.7694, b 0.0548, c -0.0934, d 0.0108; e 2.1808,
    // f -2.7219, g 9.3705. P = 0.2, 1.4, 2.8 (P1/P2 = 0.142857, P2/P3 = 0.5), M = 27.5:
    //   k = 0.7694 + 0.0548 * 0.142857 - 0.0934 * 0.5 + 0.0108 * 27.5
    //     = 0.7694 + 0.007829 - 0.0467 + 0.297 = 1.027529
    //   t = 2.1808 - 2.7219 * 0.142857 + 9.3705 * 0.5 = 6.477207
    SeriesInput in;
    in.sex = Sex::Female;
    in.given = {true, true, true, true, false, false, false};
    in.P = {0.2, 1.4, 2.8, 3.6};
    in.D = {0.05, 0.1, 0.12, 0.13};
    SeriesEstimate e = estimateSeries(in, Family::SouthAsian, 1.05, 1990.0, 27.5);
    EXPECT_NEAR(e.groups[3].k, 1.027529, 1e-6);
    EXPECT_NEAR(e.groups[3].q, 0.13 * 1.027529, 1e-6);
    EXPECT_NEAR(e.groups[3].t, 6.477207, 1e-6);
    ASSERT_EQ(e.groups[3].level.where, Where::Inside);
    UnLevels levels(Family::SouthAsian, Sex::Female, 1.05);
    EXPECT_NEAR(e.groups[3].level.level, levels.match(3, e.groups[3].q).level, 1e-9);
}

TEST(Brass, AnImpossibleProbabilityGetsNoLevel) {
    SeriesInput in;
    in.sex = Sex::Both;
    in.given = {true, true, true, false, false, false, true};
    in.P = {0.5, 0.6, 2.8, 0, 0, 0, 6};
    in.D = {0.1, 0.1, 0.1, 0, 0, 0, 1.0};
    SeriesEstimate e = estimateSeries(in, Family::North, 1.05, 1990.0);
    // 15-19: P1/P2 = 0.83 makes k = 1.1119 - 2.9287 * 0.8333 + 0.8507 * 0.2143 < 0.
    EXPECT_LT(e.groups[0].k, 0);
    EXPECT_EQ(e.groups[0].impossible, Impossible::BelowZero);
    EXPECT_NE(e.groups[0].level.where, Where::Inside);
    // 45-49: every child dead, and k above 1.
    EXPECT_GT(e.groups[6].k, 1);
    EXPECT_EQ(e.groups[6].impossible, Impossible::AllChildrenDead);
    EXPECT_NE(e.groups[6].level.where, Where::Inside);
    EXPECT_EQ(e.groups[2].impossible, Impossible::No);
    in.D[6] = 0.99;
    EXPECT_EQ(estimateSeries(in, Family::North, 1.05, 1990.0).groups[6].impossible,
              Impossible::AboveOne);
}

}  // namespace
}  // namespace zolan::estimator

namespace zolan::estimator {
namespace {

TEST(LogitConversion, ReproducesCasesWorkedByHandFromTheExtendedTables) {
    // South Asian females, standard e0 60 (a row of the file): Ys(1) = Y(0.093139) =
    // -1.137948, Ys(5) = Y(0.141416) = -0.901789. q(5) = 0.15 from women 30-34:
    // alpha = Y(0.15) - Ys(5) = -0.867301 + 0.901789 = 0.034489,
    // q(1) = Y^-1(0.034489 - 1.137948) = 0.0991309, q(5) = 0.15.
    LogitStandard females(Family::SouthAsian, Sex::Female, 1.05, 60);
    Level l = females.match(3, 0.15);
    ASSERT_EQ(l.where, Where::Inside);
    EXPECT_NEAR(l.level, 0.034489, 1e-6);
    EXPECT_NEAR(l.q1, 0.0991309, 1e-7);
    EXPECT_NEAR(l.q5, 0.15, 1e-12);
    // West, both sexes, standard e0 61.25: halfway in logit between the rows of e0 60 and
    // 62.5, q(2) = 0.070624 for males and 0.077296 for females, mixed 1.05 : 1 = 0.073879
    // (q(1) 0.064364, q(5) 0.088097). q(2) = 0.09 from women 20-24:
    // alpha = Y(0.09) - Y(0.073879) = -1.156817 + 1.264291 = 0.107473,
    // q(1) = 0.0785853, q(5) = 0.1069629.
    LogitStandard both(Family::West, Sex::Both, 1.05, 61.25);
    l = both.match(1, 0.09);
    EXPECT_NEAR(l.level, 0.107473, 1e-6);
    EXPECT_NEAR(l.q1, 0.0785853, 1e-7);
    EXPECT_NEAR(l.q5, 0.1069629, 1e-7);
    EXPECT_NEAR(both.standardQ(3), 0.088097, 1e-6);
    // A q(x) of 0 (no child dead) has no logit, so no alpha.
    EXPECT_EQ(both.match(3, 0).where, Where::Above);
    // The standard exists only where the extended tables give one.
    EXPECT_THROW(LogitStandard(Family::West, Sex::Both, 1.05, 19.9), std::invalid_argument);
    EXPECT_THROW(LogitStandard(Family::East, Sex::Male, 1.05, 115), std::invalid_argument);
    EXPECT_NO_THROW(LogitStandard(Family::East, Sex::Male, 1.05, standardE0Range().second));
}

TEST(LogitConversion, LeavesQAndTheTimesAsTheLevelsHaveThem) {
    SeriesInput in;
    in.sex = Sex::Male;
    in.given = {true, true, true, true, true, true, true};
    in.P = {0.3, 1.5, 2.9, 4.0, 4.8, 5.2, 5.4};
    in.D = {0.08, 0.1, 0.11, 0.12, 0.13, 0.14, 0.15};
    SeriesEstimate byLevel = estimateSeries(in, Family::North, 1.05, 1990.0);
    Conversion logit{ConversionKind::Logit, 55};
    SeriesEstimate byLogit = estimateSeries(
        in, Family::North, *levelScale(Family::North, Sex::Male, 1.05, logit), 1990.0);
    LogitStandard standard(Family::North, Sex::Male, 1.05, 55);
    for (int i = 0; i < kGroups; ++i) {
        SCOPED_TRACE(ageGroupLabel(i));
        EXPECT_EQ(byLogit.groups[i].q, byLevel.groups[i].q);
        EXPECT_EQ(byLogit.groups[i].date, byLevel.groups[i].date);
        EXPECT_NEAR(byLogit.groups[i].level.level,
                    logitOf(byLevel.groups[i].q) - logitOf(standard.standardQ(i)), 1e-12);
    }
}

}  // namespace
}  // namespace zolan::estimator
