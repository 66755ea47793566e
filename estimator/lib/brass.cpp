/*
 * Turns the figures of each age group into a probability of dying, a reference date and a level.
 * seriesOf reduces every data type to mean parity P and proportion dead D, and estimate runs each
 * series through estimateSeries. The version taking a Conversion chooses the scale; the one taking
 * a LevelScale does the arithmetic. With an automatic standard a series is estimated twice: first
 * by level, to find its own e0, then against the logit standard at that e0.
 */
#include "zolan/estimator/detail/brass.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "zolan/estimator/detail/families.hpp"

namespace zolan::estimator {

std::unique_ptr<LevelScale> levelScale(Family family, Sex sex, double sexRatio,
                                       const Conversion& c) {
    if (c.logit()) return std::make_unique<LogitStandard>(family, sex, sexRatio, c.standardE0);
    return systemOf(family).scale(family, sex, sexRatio);
}

namespace {

// Takes a copy because it sorts. It needs at least one value: 50, 54 and 60 give 54, while 50 and
// 54 give 52.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The standard at a series' own level: for each sex, the median e0 of the model tables at the
// levels of the rows of women 25-29 to 35-39 (a row beyond the levels counts at the limit it
// passes), or of every row when none of those has an estimate. To a tenth of a year, so that
// the e0 shown, given as the standard, gives the same estimates.
std::optional<LevelScale::TablesE0> ownStandardE0(const SeriesEstimate& byLevel,
                                                  const LevelScale& levels) {
    // Both lists are filled in the same step, so testing one for emptiness answers for both.
    auto e0s = [&](int first, int last) {
        std::vector<double> male, female;
        for (int g = first; g <= last; ++g) {
            const GroupEstimate& e = byLevel.groups[g];
            if (!e.given || e.noChildren || e.impossible != Impossible::No) continue;
            LevelScale::TablesE0 t = levels.tablesE0(e.level);
            male.push_back(t.male);
            female.push_back(t.female);
        }
        return std::pair{male, female};
    };
    // Group 0 is women 15-19, so groups 2 to 4 are 25-29 to 35-39.
    auto [male, female] = e0s(2, 4);
    if (male.empty()) std::tie(male, female) = e0s(0, kGroups - 1);
    if (male.empty()) return std::nullopt;
    // clang 14 cannot capture a structured binding in a lambda.
    const auto range = standardE0Range();
    auto tenth = [&](const std::vector<double>& v) {
        // Clamped after rounding, since rounding can carry a value just past a limit. A median of
        // 54.27 becomes 54.3.
        return std::clamp(std::round(median(v) * 10) / 10, range.first, range.second);
    };
    return LevelScale::TablesE0{tenth(male), tenth(female)};
}

}  // namespace

SeriesEstimate estimateSeries(const SeriesInput& in, Family family, double sexRatio,
                              double surveyDate, double meanAge, const Conversion& c) {
    if (!c.logit())
        return estimateSeries(in, family, *levelScale(family, in.sex, sexRatio), surveyDate,
                              meanAge);
    // The conversion's own e0 is the start, and it stays in use when the series has no group from
    // which to find one.
    LevelScale::TablesE0 e0{c.standardE0, c.standardE0};
    if (c.autoStandard) {
        auto levels = levelScale(family, in.sex, sexRatio);
        e0 = ownStandardE0(estimateSeries(in, family, *levels, surveyDate, meanAge), *levels)
                 .value_or(e0);
    }
    SeriesEstimate out = estimateSeries(in, family, LogitStandard(family, in.sex, sexRatio, e0),
                                        surveyDate, meanAge);
    // For both sexes together this holds the female value, so the male one is recorded beside it.
    out.standardE0 = in.sex == Sex::Male ? e0.male : e0.female;
    out.standardE0OfMales = e0.male;
    return out;
}

// Estimates each given group by itself, apart from the two parity ratios, which all share. Groups
// not given keep the defaults of GroupEstimate.
SeriesEstimate estimateSeries(const SeriesInput& in, Family family, const LevelScale& scale,
                              double surveyDate, double meanAge) {
    SeriesEstimate out;
    out.sex = in.sex;
    const auto& coef = multipliers(family);
    // These come from the three youngest groups and enter k and t of every group, so a change in
    // one early parity moves the whole series.
    double r12 = in.P[0] / in.P[1], r23 = in.P[1] / in.P[2];
    for (int i = 0; i < kGroups; ++i) {
        GroupEstimate& g = out.groups[i];
        g.given = in.given[i];
        if (!g.given) continue;
        const Multipliers& c = coef[i];
        g.P = in.P[i];
        // Without births there is no proportion dead: seriesOf would have divided by zero for D.
        // The group is left before D is read.
        if (g.P == 0) {
            g.noChildren = true;
            g.level = {Where::Above};
            continue;
        }
        g.D = in.D[i];
        g.k = c.a + c.b * r12 + c.c * r23 + c.d * meanAge;
        // With k 1.05 and D 0.12, q is 0.126; with t 4.2, a survey at 2000.5 gives the date
        // 1996.3.
        g.q = g.k * g.D;
        g.t = c.e + c.f * r12 + c.g * r23;
        g.date = surveyDate - g.t;
        // Beyond every model table too, so that a reader of the level alone finds none.
        if (g.q > 1) {
            // D 0.9 with k 1.2 gives 1.08, AboveOne; a D of 1 means that no child survived. A q of
            // exactly 0 or 1 is not caught here and goes on to be matched.
            g.impossible = g.D >= 1 ? Impossible::AllChildrenDead : Impossible::AboveOne;
            g.level = {Where::Below};
        } else if (g.q < 0) {
            g.impossible = Impossible::BelowZero;
            g.level = {Where::Above};
        } else {
            g.level = scale.match(i, g.q);
        }
    }
    return out;
}

// Reduces the counts to P and D. With 200 women, 500 children born and 60 dead, P is 2.5 and D
// 0.12; 440 surviving give the same D.
std::vector<SeriesInput> seriesOf(const DataSet& d) {
    std::vector<SeriesInput> series;
    auto add = [&](Sex sex, auto parityAndDead) {
        SeriesInput s;
        s.sex = sex;
        for (int g = 0; g < kGroups; ++g) {
            const GroupFigures& f = d.groups[g];
            s.given[g] = f.given;
            if (f.given) {
                auto [P, D] = parityAndDead(f.value);
                s.P[g] = P;
                s.D[g] = D;
            }
        }
        series.push_back(s);
    };
    using V = std::array<double, 5>;
    switch (d.dataType) {
        case DataType::Dead:
            add(d.sex, [](const V& v) { return std::pair{v[1] / v[0], v[2] / v[1]}; });
            break;
        case DataType::Surviving:
            add(d.sex, [](const V& v) { return std::pair{v[1] / v[0], (v[1] - v[2]) / v[1]}; });
            break;
        case DataType::Ratios:
            add(d.sex, [](const V& v) { return std::pair{v[0], v[1]}; });
            break;
        case DataType::DeadBySex:
        case DataType::SurvivingBySex: {
            bool dead = d.dataType == DataType::DeadBySex;
            // Dead children of one sex: the count given, or born less surviving.
            auto deadOf = [dead](const V& v, int s) {
                // v holds women, sons born, daughters born, then sons and daughters dead or
                // surviving; s is 0 for sons and 1 for daughters.
                return dead ? v[3 + s] : v[1 + s] - v[3 + s];
            };
            // Both sexes come first: dataChecks takes the parities of the first series to speak
            // for the rest. The counts are pooled, not the proportions averaged: 12 dead of 120
            // sons and 9 of 110 daughters give 21 / 230.
            add(Sex::Both, [&](const V& v) {
                double born = v[1] + v[2];
                return std::pair{born / v[0], (deadOf(v, 0) + deadOf(v, 1)) / born};
            });
            add(Sex::Male, [&](const V& v) { return std::pair{v[1] / v[0], deadOf(v, 0) / v[1]}; });
            add(Sex::Female, [&](const V& v) {
                return std::pair{v[2] / v[0], deadOf(v, 1) / v[2]};
            });
            break;
        }
    }
    return series;
}

// Keeps the order of seriesOf, since dataChecks pairs inputs and estimates by position.
std::vector<SeriesEstimate> estimate(const DataSet& d, const Conversion& c) {
    std::vector<SeriesEstimate> out;
    for (const SeriesInput& s : seriesOf(d))
        out.push_back(estimateSeries(s, d.family, d.sexRatio, d.surveyDate, d.meanAge, c));
    return out;
}

}  // namespace zolan::estimator
