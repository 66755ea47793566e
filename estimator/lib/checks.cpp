/*
 * Finds figures that can be read but look doubtful, and words the warnings about them. dataChecks
 * rebuilds the inputs with seriesOf, checks them with figureChecks, and adds what probabilityCheck
 * finds in the estimate at the same position. rowChecks then picks, for one row of a table, the
 * short words of the checks that name its group. The estimates themselves are not changed here.
 */
#include "zolan/estimator/detail/checks.hpp"

#include <algorithm>

#include "zolan/estimator/detail/report.hpp"

namespace zolan::estimator {

namespace {

std::string_view rowWords(CheckKind k) {
    switch (k) {
        case CheckKind::ParityFalls:
            return "mean parity falls";
        case CheckKind::DeadFallsSteeply:
            return "proportion dead falls";
        case CheckKind::NotProbability:
            return "not a probability";
        case CheckKind::ImplausibleParity:
            return "implausible parities";
        case CheckKind::BornNotItsParts:
            return "born not its parts";
    }
    return "";
}

// "from 1.3 at 20-24 to 0.003 at 25-29"
std::string fall(double from, int older, double to, int group) {
    return "from " + plainNumber(from) + " at " + ageGroupLabel(older) + " to " + plainNumber(to) +
           " at " + ageGroupLabel(group);
}

// An empty groups list marks the first entry, which takes no separator, so the group is added
// after the words. Text and groups grow together, and a check without groups found nothing.
void add(DataCheck& c, int group, const std::string& words, const char* between = "; ") {
    c.text += (c.groups.empty() ? "" : between) + words;
    c.groups.push_back(group);
}

}  // namespace

std::vector<DataCheck> figureChecks(const SeriesInput& s) {
    DataCheck parity{CheckKind::ParityFalls, s.sex, {}, ""};
    DataCheck dead{CheckKind::DeadFallsSteeply, s.sex, {}, ""};
    // The last group that had a figure, -1 before the first. Groups not given are passed over, so
    // 20-24 may be compared with 30-34.
    int lastP = -1, lastD = -1;
    for (int g = 0; g < kGroups; ++g) {
        if (!s.given[g]) continue;
        if (lastP >= 0 && s.P[g] < s.P[lastP]) add(parity, g, fall(s.P[lastP], lastP, s.P[g], g));
        // Moves on even after a fall, so each group is compared with the one before and not with
        // the highest: 1, 3, 2, 2.5 reports just the fall from 3 to 2.
        lastP = g;
        // The children of the youngest mothers die more often than others: a fall after 15-19
        // is the usual bias of that group, not a fault of the figures.
        if (!(s.P[g] > 0) || g == 0) continue;
        // A fall must go below kSteepFall times the earlier proportion, so small dips are not
        // reported.
        if (lastD >= 0 && s.D[g] < kSteepFall * s.D[lastD])
            add(dead, g, fall(s.D[lastD], lastD, s.D[g], g));
        lastD = g;
    }
    std::vector<DataCheck> out;
    if (!parity.groups.empty()) {
        // The heading is put in front only now, as add looks at the groups and not at the text.
        parity.text = "mean parity falls with age: " + parity.text;
        out.push_back(std::move(parity));
    }
    if (!dead.groups.empty()) {
        dead.text = "the proportion dead falls steeply with age: " + dead.text;
        out.push_back(std::move(dead));
    }
    return out;
}

// One check for all the groups at fault, or none when every q of the series lies within 0 to 1.
std::optional<DataCheck> probabilityCheck(const SeriesEstimate& s) {
    DataCheck c{CheckKind::NotProbability, s.sex, {}, ""};
    for (int g = 0; g < kGroups; ++g)
        if (s.groups[g].given && s.groups[g].impossible != Impossible::No)
            add(c, g, plainNumber(s.groups[g].q) + " at " + ageGroupLabel(g), ", ");
    if (c.groups.empty()) return std::nullopt;
    c.text =
        "q(x) = k(i) D(i) falls outside 0 to 1, so it is no probability and is left out: " + c.text;
    return c;
}

std::vector<DataCheck> dataChecks(const DataSet& d, const std::vector<SeriesEstimate>& series) {
    std::vector<DataCheck> out;
    const std::vector<SeriesInput> inputs = seriesOf(d);
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::vector<DataCheck> each = figureChecks(inputs[i]);
        // series may be shorter than the inputs, or empty; the figures are checked all the same.
        if (i < series.size())
            if (auto q = probabilityCheck(series[i])) each.push_back(std::move(*q));
        for (DataCheck& c : each) {
            if (c.kind == CheckKind::ParityFalls) {
                if (i > 0) continue;  // the parities of both sexes speak for every series
                // Without a sex the check belongs to every series, and rowChecks shows it in the
                // rows of each.
                c.sex.reset();
            } else if (inputs.size() > 1) {
                c.text = std::string(seriesWords(inputs[i].sex)) + ": " + c.text;
            }
            out.push_back(std::move(c));
        }
    }
    return out;
}

// Empty when no check touches the row. Checks are joined in the order of the list, as in "mean
// parity falls; not a probability".
std::string rowChecks(const std::vector<DataCheck>& checks, Sex sex, int group) {
    std::string out;
    for (const DataCheck& c : checks)
        if ((!c.sex || *c.sex == sex) &&
            std::find(c.groups.begin(), c.groups.end(), group) != c.groups.end())
            out += (out.empty() ? "" : "; ") + std::string(rowWords(c.kind));
    return out;
}

}  // namespace zolan::estimator
