#pragma once
// Synthetic populations for checking the estimator: stationary mortality from a model life
// table, constant fertility, women spread evenly over each age group. Their mean parities
// and proportions dead come from integrating over the ages of mothers and children.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "zolan/estimator/detail/brass.hpp"
#include "zolan/estimator/detail/tables.hpp"

namespace zolan::estimator::sim {

// Brass's polynomial f(a) = (a - s)(s + 33 - a)^2 on s <= a <= s + 33 (its constant cancels
// from every ratio). G is its integral from s to age s + u, H the integral of G.
struct BrassFertility {
    double start;
    static double G(double u) {
        u = std::clamp(u, 0.0, 33.0);
        return 1089 * u * u / 2 - 22 * u * u * u + u * u * u * u / 4;
    }
    static double H(double u) {
        if (u <= 0) return 0;
        double v = std::min(u, 33.0);
        double h = 1089 * v * v * v / 6 - 5.5 * v * v * v * v + v * v * v * v * v / 20;
        return h + G(33) * (u - v);
    }
};

struct Survival {
    std::function<double(double)> l;
};

template <class Table>
Survival mixedSurvival(const Table& m, const Table& f, Sex sex, double sexRatio) {
    return {[=](double age) {
        if (sex == Sex::Male) return m.survival(age);
        if (sex == Sex::Female) return f.survival(age);
        return (sexRatio * m.survival(age) + f.survival(age)) / (1 + sexRatio);
    }};
}

// Coale-Demeny: level 1 to 25. UN: the tables of female e0 `level`.
inline Survival modelSurvival(Family family, Sex sex, double level, double sexRatio = 1.05) {
    if (isUnitedNations(family)) {
        double a1 = UnLevels(family, Sex::Female, sexRatio).a1AtE0(level);
        return mixedSurvival(UnModelTable(family, Sex::Male, a1),
                             UnModelTable(family, Sex::Female, a1), sex, sexRatio);
    }
    int whole = static_cast<int>(level);
    return mixedSurvival(ModelTable(family, Sex::Male, whole),
                         ModelTable(family, Sex::Female, whole), sex, sexRatio);
}

// The mean age of the mothers at childbearing as the estimator gets it: from the births of
// the last 12 months by age group, women now aged a having given birth at a - 0.5 on
// average.
inline double meanAgeFromBirths(const BrassFertility& fert) {
    DataSet d;
    d.dataType = DataType::Ratios;
    for (int i = 0; i < kGroups; ++i) {
        double a0 = 15 + 5 * i;
        d.groups[i].given = d.groups[i].hasBirths = true;
        d.groups[i].births =
            (BrassFertility::G(a0 + 4.5 - fert.start) - BrassFertility::G(a0 - 0.5 - fert.start)) /
            5;
    }
    return *zolan::estimator::meanAgeFromBirths(d);
}

// P(i) and D(i) of the population.
inline SeriesInput simulate(const BrassFertility& fert, const Survival& surv, Sex sex) {
    SeriesInput in;
    in.sex = sex;
    constexpr double h = 0.01;  // years; the integrands are smooth between yearly kinks
    for (int i = 0; i < kGroups; ++i) {
        double a0 = 15 + 5 * i;
        // Births of children now aged t to the women of the group, per woman.
        auto w = [&](double t) {
            return (BrassFertility::G(a0 + 5 - t - fert.start) -
                    BrassFertility::G(a0 - t - fert.start)) /
                   5;
        };
        double tmax = a0 + 5 - fert.start, born = 0, alive = 0;
        for (double t = h / 2; t < tmax; t += h) {
            double wt = w(t);
            born += wt * h;
            alive += wt * surv.l(t) * h;
        }
        in.given[i] = true;
        in.P[i] = (BrassFertility::H(a0 + 5 - fert.start) - BrassFertility::H(a0 - fert.start)) / 5;
        in.D[i] = 1 - alive / born;
    }
    return in;
}

// Relative error of each group's q(x) against the population's own q(x).
inline std::array<double, kGroups> relativeErrors(Family family, Sex sex, double level,
                                                  double start) {
    Survival surv = modelSurvival(family, sex, level);
    SeriesInput in = simulate({start}, surv, sex);
    // Only q(x) is compared; any scale of levels will do.
    static const LevelTables dummy(Family::West, Sex::Both, 1.05);
    SeriesEstimate e = estimateSeries(in, family, dummy, 2000.0, meanAgeFromBirths({start}));
    std::array<double, kGroups> err{};
    for (int i = 0; i < kGroups; ++i) err[i] = e.groups[i].q / (1 - surv.l(kAgeX[i])) - 1;
    return err;
}

}  // namespace zolan::estimator::sim
