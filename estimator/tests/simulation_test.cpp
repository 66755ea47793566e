#include "simulation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace zolan::estimator {
namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct FamilyErrors {
    std::array<double, kGroups> signedMedian{}, absoluteMedian{};
};

// The levels of the grid: Coale-Demeny 5 to 23 (female e0 30 to 75); UN female e0 35 to 75
// by 2.5, the range of their published tables.
std::vector<double> levelsOf(Family f) {
    std::vector<double> levels;
    if (isUnitedNations(f))
        for (double e0 = 35; e0 <= 75; e0 += 2.5) levels.push_back(e0);
    else
        for (int level = 5; level <= 23; ++level) levels.push_back(level);
    return levels;
}

// Over the levels, both sexes and each sex, fertility starting at ages 12 to 17.
FamilyErrors errorsOf(Family f) {
    std::array<std::vector<double>, kGroups> errs;
    for (Sex s : {Sex::Both, Sex::Male, Sex::Female})
        for (double level : levelsOf(f))
            for (int start = 12; start <= 17; ++start) {
                auto e = sim::relativeErrors(f, s, level, start);
                for (int i = 0; i < kGroups; ++i) errs[i].push_back(e[i]);
            }
    FamilyErrors out;
    for (int i = 0; i < kGroups; ++i) {
        out.signedMedian[i] = median(errs[i]);
        std::vector<double> a = errs[i];
        for (double& x : a) x = std::fabs(x);
        out.absoluteMedian[i] = median(a);
    }
    return out;
}

TEST(Simulation, SimulatedPopulationHasTheParitiesOfItsSchedule) {
    // With no deaths, D is 0; the parity of women 45-49 with fertility from 12 is G(33).
    sim::Survival immortal{[](double) { return 1.0; }};
    SeriesInput in = sim::simulate({12}, immortal, Sex::Female);
    EXPECT_NEAR(in.D[3], 0, 1e-12);
    EXPECT_NEAR(in.P[6], sim::BrassFertility::G(33), 1e-9);
    // With q(x) the same at every age (everyone dies at birth with probability 0.1), every
    // D is 0.1 and the estimator sees k D.
    sim::Survival flat{[](double) { return 0.9; }};
    EXPECT_NEAR(sim::simulate({14}, flat, Sex::Female).D[4], 0.1, 1e-9);
}

// The estimator's q(x) against the true q(x) of synthetic populations. The thresholds are
// those the method is expected to meet with populations other than those its multipliers
// were fitted to: Trussell fitted them to the 1966 tables and Coale-Trussell fertility,
// these are the 1983 tables and Brass's polynomial; groups 2 and 3 depend more on the
// shape of mortality under age 5. Group 1 is left out: its error (-14 to -22 per cent
// here) comes from the shape of infant mortality, which the regression tables do not give.
// The UN families use Palloni and Heligman's multipliers with M from the births of the
// last 12 months, and their own one-parameter tables.
TEST(Simulation, EstimatesMatchTheTrueMortalityForEveryFamily) {
    std::map<Family, FamilyErrors> all;
    for (Family f : kFamilies) all[f] = errorsOf(f);
    std::printf("median relative error of q(x), per cent: signed (absolute)\n%-14s", "");
    for (int i = 0; i < kGroups; ++i) std::printf(" %13s", ageGroupLabel(i).c_str());
    std::printf("\n");
    for (Family f : kFamilies) {
        std::printf("%-14s", std::string(familyName(f)).c_str());
        for (int i = 0; i < kGroups; ++i)
            std::printf(" %+6.2f (%4.2f)", 100 * all[f].signedMedian[i],
                        100 * all[f].absoluteMedian[i]);
        std::printf("\n");
    }
    for (Family f : kFamilies) {
        SCOPED_TRACE(familyName(f));
        for (int i = 1; i < kGroups; ++i) {
            double limit = i < 3 ? 0.10 : 0.05;
            EXPECT_LT(all[f].absoluteMedian[i], limit) << ageGroupLabel(i);
            // A slip in one figure of a coefficient row shows as a departure from West.
            // One cell departs by more with the published coefficients: Latin American 40-44
            // (about -0.05 per cent against West's +2.66, between +1.21 at 35-39 and +2.54 at
            // 45-49). The figures are kept as published; the cell is held to its own bound
            // so that any further change still shows.
            bool known = f == Family::LatinAmerican && i == 5;
            if (i >= 3) {
                EXPECT_LT(std::fabs(all[f].signedMedian[i] - all[Family::West].signedMedian[i]),
                          known ? 0.03 : 0.02)
                    << ageGroupLabel(i);
            }
        }
    }
}

}  // namespace
}  // namespace zolan::estimator
