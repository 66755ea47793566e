/*
 * Turns a survey's tally, kept as sums by cluster and age group, into a data set, checks it and
 * runs the estimates on it. The clusters are added up under an optional factor for each, the count
 * of women is corrected for unstated parity where the tally asks for it, and the caller's
 * overrides are laid on top. The result is also written as fixed-column lines and read back, so
 * that readDataSet judges it and its problems can be retold in the records' terms. Only a data set
 * without problems is estimated, once for each model family asked for.
 */
#include "zolan/estimator/detail/survey.hpp"

#include <algorithm>
#include <cstdio>

#include "zolan/estimator/detail/brass.hpp"
#include "zolan/estimator/detail/checks.hpp"
#include "zolan/estimator/detail/jackknife.hpp"
#include "zolan/estimator/detail/table.hpp"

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
    childless += o.childless;
    unstated += o.unstated;
    return *this;
}

GroupSums GroupSums::scaled(double factor) const {
    GroupSums s = *this;
    // sampleWomen is not in this list, so a scaled copy keeps it as counted, while operator+= adds
    // it like the rest. A new field that follows the weights must be added in both places.
    for (double* v :
         {&s.women, &s.born, &s.dead, &s.births, &s.sonsBorn, &s.sonsDead, &s.daughtersBorn,
          &s.daughtersDead, &s.wBornSq, &s.wDeadSq, &s.wBornDead, &s.childless, &s.unstated})
        *v *= factor;
    return s;
}

// An empty factor counts each cluster once; otherwise it is indexed by cluster and must hold an
// entry for each.
std::array<GroupSums, kGroups> totals(const SurveyTally& t, const std::vector<double>& factor) {
    std::array<GroupSums, kGroups> sum{};
    for (size_t c = 0; c < t.clusters.size(); ++c) {
        const double f = factor.empty() ? 1.0 : factor[c];
        // Skipping is not the same as scaling by 0: scaled() would leave the cluster's sampleWomen
        // in the sum.
        if (f == 0) continue;
        for (int g = 0; g < kGroups; ++g)
            sum[g] += f == 1.0 ? t.clusters[c].groups[g] : t.clusters[c].groups[g].scaled(f);
    }
    return sum;
}

}  // namespace zolan::estimator

namespace zolan::estimator {

namespace {

void putField(std::string& line, const FieldSpec& f, std::string_view text) {
    auto first = static_cast<size_t>(f.firstColumn - 1), width = static_cast<size_t>(f.width());
    // Without the blanks, replace() would throw for a field that begins past the end of the line.
    if (line.size() < first + width) line.resize(first + width, ' ');
    // Numbers stand at the right of their field, as the worksheet keeps them.
    std::string cell(width, ' ');
    // Text wider than the field leaves it blank; untested, the subtraction would wrap around.
    // "1234" in a field of 10 columns starts at offset 6.
    if (text.size() <= width) cell.replace(width - text.size(), text.size(), text);
    line.replace(first, width, cell);
}

}  // namespace

// Fits U = alpha + beta * Z by least squares, each age group counting alike whatever its size. Z
// is the share childless and U the share not stated, both of all women. Alpha is then taken as the
// share truly not stated, and what U has above it as childless women left unrecorded.
ElBadryFit elBadryFit(const std::array<GroupSums, kGroups>& groups) {
    ElBadryFit fit;
    std::vector<std::pair<double, double>> points;  // (Z, U)
    bool anyUnstated = false;
    for (const GroupSums& g : groups) {
        const double all = g.women + g.unstated;
        if (all <= 0) continue;
        points.emplace_back(g.childless / all, g.unstated / all);
        anyUnstated = anyUnstated || g.unstated > 0;
    }
    if (!anyUnstated) {
        fit.usable = true;  // nothing to correct
        return fit;
    }
    // Two points lie on a line exactly, so r squared could not tell a good fit from a bad one.
    if (points.size() < 3) {
        fit.why = "it needs women in three age groups or more";
        return fit;
    }
    double mz = 0, mu = 0;
    for (auto [z, u] : points) mz += z, mu += u;
    mz /= static_cast<double>(points.size());
    mu /= static_cast<double>(points.size());
    double szz = 0, suu = 0, szu = 0;
    for (auto [z, u] : points) {
        szz += (z - mz) * (z - mz);
        suu += (u - mu) * (u - mu);
        szu += (z - mz) * (u - mu);
    }
    if (szz <= 0) {
        fit.why = "the share of childless women is the same in every age group";
        return fit;
    }
    // Z of 0.8, 0.4 and 0.2 with U of 0.09, 0.05 and 0.03 give beta 0.1, alpha 0.01 and r squared
    // 1.
    fit.beta = szu / szz;
    fit.alpha = mu - fit.beta * mz;
    // Equal shares not stated would divide by 0 here; beta is 0 then, so the next test refuses the
    // fit whatever r squared says.
    fit.rSquared = suu > 0 ? szu * szu / (szz * suu) : 1;
    char r2[32];
    std::snprintf(r2, sizeof r2, "%.2f", fit.rSquared);
    if (fit.beta <= 0)
        fit.why =
            "the share of women whose parity is not stated does not rise with the share "
            "childless";
    else if (fit.rSquared < kElBadryLeastRSquared)
        fit.why = std::string(
                      "the shares not stated lie on no line against the shares childless "
                      "(r squared ") +
                  r2 + ", below 0.8)";
    else if (fit.alpha < 0)
        fit.why =
            "the line gives alpha below 0: more childless women than those recorded so and "
            "those not stated";
    fit.usable = fit.why.empty();
    return fit;
}

DataSet surveyDataSet(const SurveyTally& t, const std::vector<double>& factor) {
    DataSet d;
    d.dataType = t.hasBySex ? DataType::DeadBySex : DataType::Dead;
    std::array<GroupSums, kGroups> sum = totals(t, factor);
    if (t.elBadry) {
        // The line is fitted to the totals under this call's factor, so another factor gets its
        // own alpha. A fit that is not usable leaves the women as counted.
        const ElBadryFit fit = elBadryFit(sum);
        if (fit.usable)
            for (GroupSums& g : sum) {
                const double all = g.women + g.unstated;
                // With 910 women stated, 90 not stated and alpha 0.01, the group gains (0.09 -
                // 0.01) * 1000 = 80 and has 990. A group whose share is below alpha loses none.
                if (all > 0) g.women += std::max(0.0, g.unstated / all - fit.alpha) * all;
            }
    }
    for (int g = 0; g < kGroups; ++g) {
        const GroupSums& s = sum[g];
        GroupFigures& f = d.groups[g];
        if (s.women <= 0) continue;
        f.given = true;
        // The order must be that of groupField for the data type, since dataSetLines writes
        // value[i] into field i.
        f.value = t.hasBySex ? std::array<double, 5>{s.women, s.sonsBorn, s.daughtersBorn,
                                                     s.sonsDead, s.daughtersDead}
                             : std::array<double, 5>{s.women, s.born, s.dead, 0, 0};
        if (t.hasBirths) {
            f.hasBirths = true;
            f.births = s.births;
        }
    }
    double dateSum = 0, dateWeight = 0;
    for (size_t c = 0; c < t.clusters.size(); ++c) {
        const double w = factor.empty() ? 1.0 : factor[c];
        dateSum += w * t.clusters[c].dateSum;
        dateWeight += w * t.clusters[c].dateWeight;
    }
    // The tally's own date serves only when the clusters carry no weight. Sums of 20100 over 10
    // and 60330 over 30 give 80430 / 40 = 2010.75.
    if (dateWeight <= 0) dateSum = t.dateSum, dateWeight = t.dateWeight;
    if (dateWeight > 0) d.surveyDate = dateSum / dateWeight;
    // This comes last because meanAgeFromBirths works from the data set filled above.
    if (auto m = t.hasBirths ? meanAgeFromBirths(d) : std::nullopt) {
        d.meanAge = *m;
        d.meanAgeFrom = MeanAgeSource::Births;
    }
    return d;
}

std::vector<std::string> dataSetLines(const DataSet& d, bool withFamily) {
    std::vector<std::string> lines(static_cast<size_t>(dataset::kLines));
    lines[0] = d.title.substr(0, static_cast<size_t>(dataset::kLineWidth));
    putField(lines[1], dataset::headerField(FieldId::DataType),
             std::to_string(static_cast<int>(d.dataType)));
    Overrides o;
    if (d.surveyDate > 0) o.surveyDate = d.surveyDate;
    if (withFamily) o.family = d.family;
    if (d.sexRatio != 1.05) o.sexRatio = d.sexRatio;
    if (d.meanAgeFrom == MeanAgeSource::Given) o.meanAge = d.meanAge;
    // Not looked at afterwards: applyOverrides writes a value too wide as text that is no number,
    // which shows when the lines are read.
    FieldId tooWide = FieldId::None;
    applyOverrides(lines, o, tooWide);
    for (int g = 0; g < kGroups; ++g) {
        const GroupFigures& f = d.groups[g];
        if (!f.given) continue;
        std::string& line = lines[static_cast<size_t>(dataset::kFirstGroupLine - 1 + g)];
        for (int i = 0; i < fieldCount(d.dataType); ++i) {
            const FieldSpec& spec = groupField(d.dataType, i);
            // fieldText gives nothing for a figure that is not finite or cannot fit; "?" keeps it
            // from passing as blank or as another number.
            putField(line, spec, fieldText(f.value[i], spec.width()).value_or("?"));
        }
        if (f.hasBirths) {
            const FieldSpec& spec = birthsField(d.dataType);
            putField(line, spec, fieldText(f.births, spec.width()).value_or("?"));
        }
    }
    return lines;
}

}  // namespace zolan::estimator

namespace zolan::estimator {

DataSet surveyDataSet(const SurveyTally& t, const Overrides& o, const std::vector<double>& factor) {
    // The overrides follow the computed values, so a date or mean age that is given replaces the
    // one from the records.
    DataSet d = surveyDataSet(t, factor);
    if (o.title) d.title = *o.title;
    if (o.surveyDate) d.surveyDate = *o.surveyDate;
    if (o.family) d.family = *o.family;
    if (o.sexRatio) d.sexRatio = *o.sexRatio;
    if (o.meanAge) {
        d.meanAge = *o.meanAge;
        d.meanAgeFrom = MeanAgeSource::Given;
    }
    return d;
}

namespace {

// A problem of the data set told without its lines and columns: by age group and field, and
// by the option that gave a value of line 1 or 2.
Problem tallyProblem(Problem p, const Overrides& o, bool familyGiven) {
    const dataset::FieldSpec* f = dataset::fieldSpec(p.id);
    if (p.line >= dataset::kFirstGroupLine && p.line < dataset::kFirstGroupLine + kGroups) {
        std::string group = "age group " + ageGroupLabel(p.line - dataset::kFirstGroupLine);
        p.field = p.id == FieldId::None ? group : group + ", " + p.field;
    } else if (f && !f->option.empty()) {
        bool given = p.id == FieldId::Family ? familyGiven : o.sets(p.id);
        p.field += " (" + std::string(f->option) + ")";
        // This and the replacements below match the wording of readDataSet's problems; a phrase
        // changed there must be changed here too, or it passes through untranslated.
        if (p.id == FieldId::SurveyDate && !given && p.what.rfind("missing", 0) == 0)
            p.what = "no date of interview was read; give --date";
        else if (p.id == FieldId::Family && !given && p.what.rfind("missing", 0) == 0)
            p.what = "missing; give --family";
    }
    // The records have no pages: the births are theirs.
    for (auto [page, records] :
         {std::pair<std::string_view, std::string_view>{
              "blank, and no births on page 2",
              "not given, and the records have no births in the last 12 "
              "months"},
          {"blank, and the births on page 2 add up to 0", "not given, and the births add up to 0"},
          {"blank; computed from the births on page 2 it is",
           "not given; computed from the births it is"}})
        if (size_t at = p.what.find(page); at != std::string::npos)
            p.what.replace(at, page.size(), records);
    // Cleared only now, as the age group was found from p.line above.
    p.line = 0;
    p.firstColumn = p.lastColumn = 0;
    p.inTable = true;  // told in the records' terms: they have no place on the worksheet
    return p;
}

Estimation estimateTallyUnder(const SurveyTally& t, const Overrides& o, const Conversion& c) {
    Estimation e;
    e.conversion = c;
    e.keys = t.keys;
    // A tally comes from a table of clusters or from records, never from a data set's lines.
    e.fromTable = true;
    e.meanAgeByCaller = o.meanAge.has_value();
    DataSet d = surveyDataSet(t, o);
    e.lines = dataSetLines(d, o.family.has_value());
    // The fields are checked as they would be written; the estimates use the sums themselves.
    ReadResult read = readDataSet(e.lines);
    for (const Problem& p : read.problems)
        e.problems.push_back(tallyProblem(p, o, o.family.has_value()));
    // When the reader settles on no mean age, the one worked out from the sums is dropped too, so
    // the estimates agree with what was checked.
    if (read.data.meanAgeFrom == MeanAgeSource::None) {
        d.meanAge = 0;
        d.meanAgeFrom = MeanAgeSource::None;
    }
    d.everMarried = read.data.everMarried;
    // The echo of the figures as the data set's fields hold them.
    for (int g = 0; g < kGroups; ++g) {
        d.groups[g].text = read.data.groups[g].text;
        d.groups[g].birthsText = read.data.groups[g].birthsText;
    }
    e.data = std::move(d);
    if (e.problems.empty()) {
        e.series = estimate(e.data, c);
        e.checks = dataChecks(e.data, e.series);
    } else {
        // Lines are handed on only for a data set that passed.
        e.lines.clear();
    }
    return e;
}

}  // namespace

std::vector<Estimation> estimateTally(const SurveyTally& t, const Overrides& o, const Conversion& c,
                                      const std::vector<Family>& families, bool samplingErrors) {
    std::vector<Estimation> runs;
    // Without a list there is one run, under the family in o if it has one; with a list, each
    // entry replaces that family and the runs keep the list's order.
    if (families.empty()) runs.push_back(estimateTallyUnder(t, o, c));
    for (Family f : families) {
        Overrides each = o;
        each.family = f;
        runs.push_back(estimateTallyUnder(t, each, c));
    }
    if (samplingErrors) addSamplingErrors(runs, t, o);
    return runs;
}

}  // namespace zolan::estimator
