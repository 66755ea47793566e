#include "zolan/estimator/detail/jackknife.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

#include "zolan/estimator/detail/brass.hpp"
#include "zolan/estimator/detail/families.hpp"
#include "zolan/estimator/detail/tables.hpp"

namespace zolan::estimator {

namespace {

constexpr double kZ95 = 1.96;

// What each group's replicates are compared on; the logits give the intervals.
enum Stat { kQ, kLogitQ, kQ1, kLogitQ1, kQ5, kLogitQ5, kLevel, kDate, kDead, kStats };
using Stats = std::array<double, kStats>;

double logit(double p) {
    return p > 0 && p < 1 ? std::log(p / (1 - p)) : kNoValue;
}

double expit(double x) {
    return 1 / (1 + std::exp(-x));
}

Stats statsOf(const GroupEstimate& g) {
    Stats s;
    s.fill(kNoValue);
    if (!g.given || g.noChildren) return s;
    s[kQ] = g.q;
    s[kLogitQ] = logit(g.q);
    s[kDate] = g.date;
    s[kDead] = g.D;
    if (g.impossible == Impossible::No && g.level.where == Where::Inside) {
        s[kQ1] = g.level.q1;
        s[kLogitQ1] = logit(g.level.q1);
        s[kQ5] = g.level.q5;
        s[kLogitQ5] = logit(g.level.q5);
        s[kLevel] = g.level.level;
    }
    return s;
}

// Clusters' sums added.
struct Sums {
    std::array<GroupSums, kGroups> groups{};
    double dateSum = 0, dateWeight = 0;
    void add(const std::array<GroupSums, kGroups>& g, double sum, double weight) {
        for (int i = 0; i < kGroups; ++i) groups[i] += g[i];
        dateSum += sum;
        dateWeight += weight;
    }
    void add(const ClusterSums& c) { add(c.groups, c.dateSum, c.dateWeight); }
    void add(const Sums& s) { add(s.groups, s.dateSum, s.dateWeight); }
    // These sums less a cluster's: their unweighted counts too.
    Sums without(const ClusterSums& c) const {
        Sums out = *this;
        for (int i = 0; i < kGroups; ++i) {
            GroupSums less = c.groups[i].scaled(-1);
            less.sampleWomen = -less.sampleWomen;
            out.groups[i] += less;
        }
        out.dateSum -= c.dateSum;
        out.dateWeight -= c.dateWeight;
        return out;
    }
    ClusterSums cluster() const {
        ClusterSums c;
        c.groups = groups;
        c.dateSum = dateSum;
        c.dateWeight = dateWeight;
        return c;
    }
};

// The sums of all the strata but one, for each one: the sums before it and after it, so that
// nothing is subtracted and the whole costs time in their number.
std::vector<Sums> allBut(const std::vector<Sums>& items) {
    std::vector<Sums> before(items.size()), out(items.size());
    Sums run;
    for (size_t i = 0; i < items.size(); ++i) {
        before[i] = run;
        run.add(items[i]);
    }
    Sums after;
    for (size_t i = items.size(); i-- > 0;) {
        out[i] = before[i];
        out[i].add(after);
        after.add(items[i]);
    }
    return out;
}

// The strata of a tally in the order they first appear, each its clusters; one of all where
// it has none.
std::vector<std::vector<size_t>> strataOf(const SurveyTally& t) {
    std::vector<std::vector<size_t>> strata;
    std::unordered_map<std::string, size_t> index;
    for (size_t c = 0; c < t.clusters.size(); ++c) {
        const std::string& name = t.hasStrata ? t.clusters[c].stratum : std::string();
        auto [at, added] = index.try_emplace(name, strata.size());
        if (added) strata.emplace_back();
        strata[at->second].push_back(c);
    }
    return strata;
}

// Each replicate's data set and its weight (n_h - 1) / n_h, given to `use`. A replicate is
// made of two sums: the other strata as they are, and the rest of its own stratum weighted
// up, so that surveyDataSet makes it in time independent of the clusters. The rest of a
// stratum is its sums less the cluster's: what that loses is of the order of the rounding of
// the stratum's sums, and nothing is held per cluster (a census of households has millions).
template <class Use>
void eachReplicate(const SurveyTally& t, const std::vector<std::vector<size_t>>& strata, Use use) {
    std::vector<Sums> stratumSums(strata.size());
    for (size_t h = 0; h < strata.size(); ++h)
        for (size_t c : strata[h]) stratumSums[h].add(t.clusters[c]);
    const std::vector<Sums> otherStrata = allBut(stratumSums);
    // The tally's own settings with two clusters, its own not copied.
    SurveyTally two;
    two.keys = t.keys;
    two.hasClusters = t.hasClusters;
    two.hasStrata = t.hasStrata;
    two.hasBirths = t.hasBirths;
    two.hasBySex = t.hasBySex;
    two.elBadry = t.elBadry;
    two.dateSum = t.dateSum;
    two.dateWeight = t.dateWeight;
    two.clusters.resize(2);
    for (size_t h = 0; h < strata.size(); ++h) {
        const double n = static_cast<double>(strata[h].size());
        if (n < 2) continue;
        two.clusters[0] = otherStrata[h].cluster();
        for (size_t c : strata[h]) {
            two.clusters[1] = stratumSums[h].without(t.clusters[c]).cluster();
            use(surveyDataSet(two, {1.0, n / (n - 1)}), (n - 1) / n);
        }
    }
}

// One run's centre, its models and the sums of its replicates' squared deviations.
struct RunErrors {
    Estimation* e = nullptr;
    std::vector<std::unique_ptr<LevelScale>> scales;  // per series
    std::vector<std::array<Stats, kGroups>> centre, squares;
    bool ownDate = false, ownMeanAge = false;
    bool needsMeanAge = false;

    void estimateInto(const DataSet& d, const std::vector<SeriesInput>& in,
                      std::vector<std::array<Stats, kGroups>>& out) const {
        const double date = ownDate && d.surveyDate > 0 ? d.surveyDate : e->data.surveyDate;
        const bool meanAgeMissing = ownMeanAge && d.meanAgeFrom != MeanAgeSource::Births;
        const double meanAge = ownMeanAge ? d.meanAge : e->data.meanAge;
        out.resize(in.size());
        for (size_t j = 0; j < in.size(); ++j) {
            const SeriesInput& s = in[j];
            // A replicate without the ratios the multipliers need gives no estimate.
            if (!s.given[1] || !s.given[2] || !(s.P[1] > 0) || !(s.P[2] > 0) ||
                (needsMeanAge && meanAgeMissing)) {
                for (Stats& g : out[j]) g.fill(kNoValue);
                continue;
            }
            const SeriesEstimate est = estimateSeries(s, e->data.family, *scales[j], date, meanAge);
            for (int g = 0; g < kGroups; ++g) out[j][g] = statsOf(est.groups[g]);
        }
    }
};

// The scale of the levels of a series, or its logit standard: the whole sample's (of the
// data's own level with --standard-e0 auto), so that every replicate is compared on the
// standard of the estimates shown.
std::unique_ptr<LevelScale> scaleOf(const Estimation& e, const SeriesEstimate& s) {
    const Conversion& c = e.conversion;
    if (!c.logit()) return levelScale(e.data.family, s.sex, e.data.sexRatio, c);
    const LevelScale::TablesE0 e0{s.standardE0OfMales,
                                  s.sex == Sex::Male ? s.standardE0OfMales : s.standardE0};
    return std::make_unique<LogitStandard>(e.data.family, s.sex, e.data.sexRatio, e0);
}

// The standard error of D(i) that a simple random sample of the same women would give,
// by linearisation of the ratio: W sum w (d - D b)^2 / ((n - 1) B^2).
double srsErrorOfDead(const GroupSums& s, double D) {
    const double born = s.born > 0 ? s.born : s.sonsBorn + s.daughtersBorn;
    if (s.sampleWomen < 2 || !(born > 0) || !(s.wBornSq > 0)) return kNoValue;
    const double squares = s.wDeadSq - 2 * D * s.wBornDead + D * D * s.wBornSq;
    const double n = static_cast<double>(s.sampleWomen);
    return std::sqrt(std::max(0.0, s.women * squares / ((n - 1) * born * born)));
}

void fillErrors(RunErrors& r, const std::array<GroupSums, kGroups>& whole, size_t replicates) {
    for (size_t j = 0; j < r.centre.size(); ++j) {
        SeriesEstimate& series = r.e->series[j];
        for (int g = 0; g < kGroups; ++g) {
            const Stats& c = r.centre[j][g];
            Stats se;
            for (int k = 0; k < kStats; ++k)
                se[k] = replicates == 0 ? kNoValue : std::sqrt(r.squares[j][g][k]);
            auto interval = [&](Stat value, Stat ofLogit) {
                const double L = logit(c[value]);
                return SamplingError{se[value], expit(L - kZ95 * se[ofLogit]),
                                     expit(L + kZ95 * se[ofLogit])};
            };
            GroupErrors& out = series.groups[g].errors;
            out = {};
            if (!series.groups[g].given) continue;
            out.q = interval(kQ, kLogitQ);
            out.q1 = interval(kQ1, kLogitQ1);
            out.q5 = interval(kQ5, kLogitQ5);
            out.levelSe = se[kLevel];
            out.dateSe = se[kDate];
            // The per-woman sums are of all children, so of the series of both sexes only.
            if (series.sex == Sex::Both) out.deft = se[kDead] / srsErrorOfDead(whole[g], c[kDead]);
        }
    }
}

std::string loneStrataWarning(const SurveyTally& t,
                              const std::vector<std::vector<size_t>>& strata) {
    std::string names;
    int lone = 0;
    for (const std::vector<size_t>& s : strata) {
        if (s.size() != 1) continue;
        if (++lone <= 5) names += (names.empty() ? "" : ", ") + t.clusters[s[0]].stratum;
    }
    if (lone == 0) return "";
    if (!t.hasStrata) return "one cluster only: no standard error can be found";
    if (lone > 5) names += ", ...";
    return lone == 1
               ? "stratum " + names + " has one cluster: it adds nothing to the standard errors"
               : std::to_string(lone) + " strata have one cluster (" + names +
                     "): they add nothing to the standard errors";
}

}  // namespace

std::string designWords(const SamplingDesign& d) {
    if (d.method == Replication::None) return "";
    std::string s = d.method == Replication::JKn ? "JKn, " : "JK1, ";
    s += std::to_string(d.clusters) + (d.clusters == 1 ? " cluster" : " clusters");
    if (d.method == Replication::JKn)
        s += " in " + std::to_string(d.strata) + (d.strata == 1 ? " stratum" : " strata");
    return s;
}

void addSamplingErrors(std::vector<Estimation>& runs, const SurveyTally& t, const Overrides& o) {
    if (!t.hasClusters || t.clusters.empty()) return;
    const std::vector<std::vector<size_t>> strata = strataOf(t);
    SamplingDesign design;
    design.method = t.hasStrata ? Replication::JKn : Replication::JK1;
    design.clusters = static_cast<int>(t.clusters.size());
    design.strata = static_cast<int>(strata.size());
    for (const auto& s : strata) design.loneStrata += s.size() == 1;
    const std::string lone = loneStrataWarning(t, strata);

    const DataSet whole = surveyDataSet(t);
    const std::vector<SeriesInput> wholeSeries = seriesOf(whole);
    std::vector<RunErrors> each;
    for (Estimation& e : runs) {
        if (e.refused() || e.series.size() != wholeSeries.size()) continue;
        e.design = design;
        if (!lone.empty()) e.warnings.push_back(Problem{0, 0, 0, "", lone});
        RunErrors& r = each.emplace_back();
        r.e = &e;
        r.ownDate = !o.surveyDate && whole.surveyDate > 0;
        r.ownMeanAge = !o.meanAge && e.data.meanAgeFrom == MeanAgeSource::Births;
        r.needsMeanAge = systemOf(e.data.family).needsMeanAge;
        for (const SeriesEstimate& s : e.series) r.scales.push_back(scaleOf(e, s));
        r.estimateInto(whole, wholeSeries, r.centre);
        r.squares.assign(wholeSeries.size(), {});
    }
    if (each.empty()) return;

    size_t replicates = 0;
    std::vector<std::array<Stats, kGroups>> estimates;
    eachReplicate(t, strata, [&](const DataSet& d, double weight) {
        ++replicates;
        const std::vector<SeriesInput> in = seriesOf(d);
        for (RunErrors& r : each) {
            r.estimateInto(d, in, estimates);
            for (size_t j = 0; j < in.size() && j < r.centre.size(); ++j)
                for (int g = 0; g < kGroups; ++g)
                    for (int k = 0; k < kStats; ++k) {
                        const double dev = estimates[j][g][k] - r.centre[j][g][k];
                        r.squares[j][g][k] += weight * dev * dev;
                    }
        }
    });
    const std::array<GroupSums, kGroups> sums = totals(t);
    for (RunErrors& r : each) fillErrors(r, sums, replicates);
}

}  // namespace zolan::estimator
