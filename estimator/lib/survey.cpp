#include "zolan/estimator/detail/survey.hpp"

namespace zolan::estimator {

GroupSums& GroupSums::operator+=(const GroupSums& o) {
    women += o.women;
    born += o.born;
    dead += o.dead;
    births += o.births;
    sonsBorn += o.sonsBorn;
    sonsDead += o.sonsDead;
    daughtersBorn += o.daughtersBorn;
    daughtersDead += o.daughtersDead;
    sampleWomen += o.sampleWomen;
    wBornSq += o.wBornSq;
    wDeadSq += o.wDeadSq;
    wBornDead += o.wBornDead;
    return *this;
}

GroupSums GroupSums::scaled(double factor) const {
    GroupSums s = *this;
    for (double* v : {&s.women, &s.born, &s.dead, &s.births, &s.sonsBorn, &s.sonsDead,
                      &s.daughtersBorn, &s.daughtersDead, &s.wBornSq, &s.wDeadSq, &s.wBornDead})
        *v *= factor;
    return s;
}

std::array<GroupSums, kGroups> totals(const SurveyTally& t, const std::vector<double>& factor) {
    std::array<GroupSums, kGroups> sum{};
    for (size_t c = 0; c < t.clusters.size(); ++c) {
        const double f = factor.empty() ? 1.0 : factor[c];
        if (f == 0) continue;
        for (int g = 0; g < kGroups; ++g)
            sum[g] += f == 1.0 ? t.clusters[c].groups[g] : t.clusters[c].groups[g].scaled(f);
    }
    return sum;
}

}  // namespace zolan::estimator
