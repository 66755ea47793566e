// Standard errors by the jackknife over a survey's clusters, against formulas worked out
// apart from the program's own (the DHS pseudo-values, estimates of tables without a cluster).

#include "zolan/estimator/detail/jackknife.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulated_clusters.hpp"
#include "survey_simulation.hpp"
#include "test_io.hpp"
#include "zolan/estimator/detail/clusters.hpp"

namespace est = zolan::estimator;
namespace sim = zolan::estimator::sim;
using est::Family;
using est::kGroups;

namespace {

std::string whole(double v) {
    return std::to_string(static_cast<long>(v));
}

// The sums of the clusters but `left` as a CSV table.
std::string tableWithout(const est::SurveyTally& t, size_t left) {
    std::string csv = "age_group,women,born,dead,births\n";
    for (int g = 0; g < kGroups; ++g) {
        double women = 0, born = 0, dead = 0, births = 0;
        for (size_t c = 0; c < t.clusters.size(); ++c) {
            if (c == left) continue;
            const est::GroupSums& s = t.clusters[c].groups[g];
            women += s.women, born += s.born, dead += s.dead, births += s.births;
        }
        csv += est::ageGroupLabel(g) + "," + whole(women) + "," + whole(born) + "," + whole(dead) +
               "," + whole(births) + "\n";
    }
    return csv;
}

double q1Of(const est::GroupEstimate& g) {
    return g.level.q1;
}
double q5Of(const est::GroupEstimate& g) {
    return g.level.q5;
}

}  // namespace

// Without strata, the jackknife is the DHS final reports' formula: SE^2 = 1 / (k (k - 1))
// sum (r_i - r)^2 with the pseudo-values r_i = k r - (k - 1) r_(i), r_(i) the estimate of
// the survey without cluster i (made here as the table of the other clusters).
TEST(Jackknife, WithoutStrataItIsTheDhsPseudoValueFormula) {
    const est::SurveyTally t = sim::simulatedClusters({9}, false);
    const double k = static_cast<double>(t.clusters.size());
    for (Family family : {Family::West, Family::LatinAmerican}) {
        est::Overrides o;
        o.surveyDate = 2010.5;
        o.family = family;
        std::vector<est::Estimation> runs = est::estimateTally(t, o, {}, {});
        ASSERT_EQ(runs.size(), 1u);
        ASSERT_FALSE(runs[0].refused()) << est::describe(runs[0].problems[0]);
        const est::SeriesEstimate& whole = runs[0].series[0];
        EXPECT_EQ(runs[0].design.method, est::Replication::JK1);
        EXPECT_EQ(runs[0].design.clusters, 9);

        std::vector<est::SeriesEstimate> without;
        for (size_t i = 0; i < t.clusters.size(); ++i) {
            est::Estimation e = est::estimateTable(tableWithout(t, i), o);
            ASSERT_FALSE(e.refused()) << est::describe(e.problems[0]);
            without.push_back(e.series[0]);
        }
        for (int g = 1; g < kGroups; ++g) {
            const est::GroupEstimate& full = whole.groups[g];
            auto pseudoValueError = [&](auto of) {
                double sum = 0;
                for (const est::SeriesEstimate& s : without) {
                    const double pseudo = k * of(full) - (k - 1) * of(s.groups[g]);
                    sum += (pseudo - of(full)) * (pseudo - of(full));
                }
                return std::sqrt(sum / (k * (k - 1)));
            };
            const std::string row =
                std::string(est::familyName(family)) + " " + est::ageGroupLabel(g);
            const double q = pseudoValueError([](const est::GroupEstimate& e) { return e.q; });
            EXPECT_NEAR(full.errors.q.se, q, 1e-12 * q) << row;
            EXPECT_GT(q, 0.002) << row;  // a real spread, not a formula of zeros
            EXPECT_NEAR(full.errors.q1.se, pseudoValueError(q1Of), 1e-12 * q) << row;
            EXPECT_NEAR(full.errors.q5.se, pseudoValueError(q5Of), 1e-12 * q) << row;
            const double date =
                pseudoValueError([](const est::GroupEstimate& e) { return e.date; });
            EXPECT_NEAR(full.errors.dateSe, date, 1e-9 * date) << row;
        }
    }
}

// The 95% interval of a probability is taken on the logit scale: it stays within 0 and 1
// even where q(x) less 1.96 standard errors would be below 0, and holds q(x).
TEST(Jackknife, IntervalsStayWithinZeroAndOne) {
    est::SurveyTally t = sim::simulatedClusters({2, 2, 3}, true);
    // Few children in most clusters, and one whose children mostly died: wide intervals.
    for (est::ClusterSums& c : t.clusters)
        for (est::GroupSums& s : c.groups) s.dead = std::floor(s.dead / 8);
    for (est::GroupSums& s : t.clusters[0].groups) s.dead = std::round(0.6 * s.born);
    est::Overrides o;
    o.surveyDate = 2010.5;
    o.family = Family::West;
    std::vector<est::Estimation> runs = est::estimateTally(t, o, {}, {});
    ASSERT_FALSE(runs[0].refused());
    bool symmetricWouldFail = false;
    for (int g = 1; g < kGroups; ++g) {
        const est::GroupEstimate& e = runs[0].series[0].groups[g];
        const std::string row = est::ageGroupLabel(g);
        ASSERT_TRUE(std::isfinite(e.errors.q.se)) << row;
        EXPECT_GT(e.errors.q.low, 0) << row;
        EXPECT_LT(e.errors.q.low, e.q) << row;
        EXPECT_GT(e.errors.q.high, e.q) << row;
        EXPECT_LT(e.errors.q.high, 1) << row;
        symmetricWouldFail = symmetricWouldFail || e.q - 1.96 * e.errors.q.se < 0;
        // On the logit scale the interval is that of ln(q / (1 - q)) turned back.
        const double L = std::log(e.q / (1 - e.q));
        const double s = std::log(e.errors.q.high / (1 - e.errors.q.high)) - L;
        EXPECT_NEAR(std::log(e.errors.q.low / (1 - e.errors.q.low)), L - s, 1e-9) << row;
    }
    EXPECT_TRUE(symmetricWouldFail) << "no row tests the logit scale";
}

// A stratum of one cluster has no replicate (it keeps its weight in every other one), is
// told, and the design counts it; the errors are those of the survey's other strata alone.
TEST(Jackknife, AStratumOfOneClusterAddsNothingAndIsTold) {
    est::SurveyTally t = sim::simulatedClusters({3, 1, 4}, true);
    est::Overrides o;
    o.surveyDate = 2010.5;
    o.family = Family::West;
    std::vector<est::Estimation> runs = est::estimateTally(t, o, {}, {});
    ASSERT_FALSE(runs[0].refused());
    EXPECT_EQ(runs[0].design.strata, 3);
    EXPECT_EQ(runs[0].design.loneStrata, 1);
    ASSERT_EQ(runs[0].warnings.size(), 1u);
    EXPECT_EQ(est::describe(runs[0].warnings[0]),
              "stratum s2 has one cluster: it adds nothing to the standard errors");
    // Its cluster moved into another stratum makes a replicate more: the errors change.
    est::SurveyTally moved = t;
    moved.clusters[3].stratum = "s1";
    std::vector<est::Estimation> more = est::estimateTally(moved, o, {}, {});
    EXPECT_TRUE(more[0].warnings.empty());
    EXPECT_NE(more[0].series[0].groups[3].errors.q.se, runs[0].series[0].groups[3].errors.q.se);

    // Only one cluster in all: nothing to compare it with, and no standard error.
    est::SurveyTally one = sim::simulatedClusters({1}, false);
    runs = est::estimateTally(one, o, {}, {});
    ASSERT_EQ(runs[0].warnings.size(), 1u);
    EXPECT_EQ(est::describe(runs[0].warnings[0]),
              "one cluster only: no standard error can be found");
    EXPECT_TRUE(std::isnan(runs[0].series[0].groups[3].errors.q.se));
}

// deft compares the jackknife with a simple random sample of the same women: a survey whose
// every woman is a cluster of her own gives about 1; women alike within their clusters give
// more.
TEST(Jackknife, DeftIsNearOneWithoutClusteringAndAboveItWithIt) {
    std::mt19937 random(7);
    auto uniform = [&] { return static_cast<double>(random()) / 4294967296.0; };
    const std::array<double, kGroups> parity = {0.3, 1.5, 2.8, 3.9, 4.7, 5.3, 5.7};
    auto survey = [&](int clusters, int perCluster) {
        est::SurveyTally t;
        t.hasClusters = true;
        for (int c = 0; c < clusters; ++c) {
            est::ClusterSums cluster;
            cluster.cluster = std::to_string(c);
            const double risk = 0.01 + 0.39 * uniform();  // shared by the cluster's women
            for (int w = 0; w < perCluster; ++w) {
                const int g = (c * perCluster + w) % kGroups;
                const double weight = 0.5 + uniform();
                const int born = static_cast<int>(2 * parity[g] * uniform() + 0.5);
                int dead = 0;
                for (int i = 0; i < born; ++i) dead += uniform() < risk;
                est::GroupSums& s = cluster.groups[g];
                s.women += weight;
                s.born += weight * born;
                s.dead += weight * dead;
                s.sampleWomen += 1;
                s.wBornSq += weight * born * born;
                s.wDeadSq += weight * dead * dead;
                s.wBornDead += weight * born * dead;
            }
            t.clusters.push_back(cluster);
        }
        est::Overrides o;
        o.surveyDate = 2010.5;
        o.family = Family::West;
        std::vector<est::Estimation> runs = est::estimateTally(t, o, {}, {});
        EXPECT_FALSE(runs[0].refused());
        return runs[0].series.at(0);
    };
    const est::SeriesEstimate alone = survey(2800, 1), together = survey(100, 28);
    for (int g = 2; g < kGroups; ++g) {
        const std::string row = est::ageGroupLabel(g);
        EXPECT_NEAR(alone.groups[g].errors.deft, 1, 0.06) << row;
        EXPECT_GT(together.groups[g].errors.deft, 1.2) << row;
    }
}

// A table of clusters made from a survey's records gives what the records give: the same
// estimates, standard errors and intervals (within the rounding of a table's ten-digit
// fields), JKn over the same clusters in the same strata.
TEST(ClusterTable, EqualsTheRecordsItCameFrom) {
    sim::SurveyDesign design;
    design.regions = 3;
    design.clustersPerStratum = 4;
    design.seed = 11;
    const std::vector<sim::Woman> women = sim::simulateSurvey(design);
    const std::string dir = ::testing::TempDir();
    const std::string records = dir + "jackknife-records.csv";
    ASSERT_TRUE(sim::writeCsvRecords(sim::recordVariables(women, sim::Layout::Dhs), records));

    std::string table =
        "stratum,cluster,age_group,women,born_male,born_female,dead_male,dead_female,births\n";
    char line[300];
    for (int cluster = 1;; ++cluster) {
        std::vector<sim::Woman> own;
        for (const sim::Woman& w : women)
            if (w.cluster == cluster) own.push_back(w);
        if (own.empty()) break;
        const auto sums = sim::tabulate(own);
        for (int g = 0; g < kGroups; ++g) {
            const est::GroupSums& s = sums[g];
            if (s.sampleWomen == 0) continue;
            std::snprintf(line, sizeof line, "%d,%d,%s,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n",
                          own[0].stratum, cluster, est::ageGroupLabel(g).c_str(), s.women,
                          s.sonsBorn, s.daughtersBorn, s.sonsDead, s.daughtersDead, s.births);
            table += line;
        }
    }
    est::Choices c;
    c.families = {"West", "General"};
    c.overrides.surveyDate = 2014.25;
    est::RecordChoices preset;
    preset.preset = "dhs";
    const est::Frame fromRecords = est::estimateRecords(records, preset, c);
    const est::Frame fromTable = est::estimateInputs({{"clusters.csv", table}}, c);
    ASSERT_TRUE(fromRecords.problems.empty()) << fromRecords.problems.front();
    ASSERT_TRUE(fromTable.problems.empty()) << fromTable.problems.front();
    ASSERT_EQ(fromRecords.rows(), fromTable.rows());
    ASSERT_EQ(fromRecords.rows(), 2u * 3 * kGroups);  // two families, both sexes and each
    auto column = [](const est::Frame& f, const std::string& name) -> const std::vector<double>& {
        for (const est::Column& col : f.columns)
            if (col.name == name) return col.numbers;
        throw std::out_of_range(name);
    };
    int compared = 0;
    for (const char* name : {"q", "q_se", "q_low", "q_high", "q1_se", "q1_high", "q5_se", "q5_low",
                             "level_se", "reference_date_se"}) {
        const std::vector<double>& a = column(fromRecords, name);
        const std::vector<double>& b = column(fromTable, name);
        for (size_t r = 0; r < a.size(); ++r) {
            if (std::isnan(b[r])) {
                EXPECT_TRUE(std::isnan(a[r])) << name << " row " << r;
                continue;
            }
            EXPECT_NEAR(a[r], b[r], 1e-6 * std::fabs(b[r])) << name << " row " << r;
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
    std::remove(records.c_str());
}

// The survey that the R package's tests compare with R's survey package: DHS records of the
// population simulation, in strata of 2, 3 and 5 clusters and one of a single cluster. The
// weights are in quarters, so that every weighted sum of a replicate (weighted up by 2, 3/2 or
// 5/4) is exact in the ten digits of a table's field, and the package's brass() on a
// replicate's table reads the very sums y4 uses. The file in the package's tests must be this
// one: ZOLAN_WRITE_FIXTURES=1 writes it anew.
TEST(PackageFixtures, TheSurveyOfTheRTestsIsTheSimulations) {
    sim::SurveyDesign design;
    design.regions = 4;
    design.clustersPerStratum = 5;
    design.womenPerCluster = 30;
    design.seed = 29;
    const int keep[] = {2, 3, 5, 2, 3, 5, 1, 5};
    std::vector<sim::Woman> women;
    for (sim::Woman w : sim::simulateSurvey(design)) {
        if ((w.cluster - 1) % design.clustersPerStratum >= keep[w.stratum - 1]) continue;
        w.weight = std::max(0.25, std::round(4 * w.weight) / 4);
        women.push_back(w);
    }
    const std::string made = ::testing::TempDir() + "survey-women.csv";
    ASSERT_TRUE(sim::writeCsvRecords(sim::recordVariables(women, sim::Layout::Dhs), made));
    const std::string fixture = std::string(ZOLAN_R_TESTS) + "/survey-women.csv";
    if (std::getenv("ZOLAN_WRITE_FIXTURES"))
        zolan::testing::writeFile(fixture, zolan::testing::readFile(made));
    EXPECT_EQ(zolan::testing::readFile(made), zolan::testing::readFile(fixture))
        << "ZOLAN_WRITE_FIXTURES=1 makes " << fixture << " anew";
    std::remove(made.c_str());
}

// The logit conversion's replicates are compared on the whole sample's standard, of e0 given
// or of the data's own level (--standard-e0 auto): the errors are of the alpha, q(1) and q(5)
// shown, their intervals centred on them, and a standard put elsewhere changes them.
TEST(Jackknife, TheLogitConversionKeepsTheWholeSamplesStandard) {
    const est::SurveyTally t = sim::simulatedClusters({3, 4, 3}, true);
    est::Overrides o;
    o.surveyDate = 2010.5;
    o.family = Family::West;
    auto estimated = [&](est::Conversion c) {
        std::vector<est::Estimation> runs = est::estimateTally(t, o, c, {});
        EXPECT_FALSE(runs[0].refused());
        return runs[0].series.at(0);
    };
    est::Conversion own{est::ConversionKind::Logit};
    own.autoStandard = true;
    const est::SeriesEstimate automatic = estimated(own);
    ASSERT_NE(automatic.standardE0, 60);
    const est::SeriesEstimate atSixty = estimated(est::Conversion{est::ConversionKind::Logit});
    auto logit = [](double p) { return std::log(p / (1 - p)); };
    for (const est::SeriesEstimate* s : {&automatic, &atSixty})
        for (int g = 2; g < kGroups; ++g) {
            const est::GroupEstimate& e = s->groups[g];
            const std::string row =
                "e0 " + std::to_string(s->standardE0) + " " + est::ageGroupLabel(g);
            ASSERT_TRUE(std::isfinite(e.errors.q1.se)) << row;
            for (auto [shown, error] :
                 {std::pair{e.level.q1, e.errors.q1}, std::pair{e.level.q5, e.errors.q5}})
                EXPECT_NEAR((logit(error.low) + logit(error.high)) / 2, logit(shown), 1e-9) << row;
            if (s == &automatic) {
                EXPECT_NE(e.errors.q1.se, atSixty.groups[g].errors.q1.se) << row;
            }
        }
}
