#include "zolan/estimator/detail/rows.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "zolan/ascii_case.hpp"
#include "zolan/estimator/detail/checks.hpp"
#include "zolan/estimator/detail/families.hpp"
#include "zolan/estimator/detail/report.hpp"

namespace zolan::estimator {

namespace {

// The CSV columns, and the keys of a JSON estimate; rowCells gives them in this order.
constexpr std::array<std::string_view, kRowCells> kColumns = {"file",
                                                              "title",
                                                              "survey_date",
                                                              "family",
                                                              "series",
                                                              "age_group",
                                                              "P",
                                                              "D",
                                                              "k",
                                                              "x",
                                                              "q",
                                                              "t",
                                                              "reference_date",
                                                              "level",
                                                              "level_meaning",
                                                              "level_note",
                                                              "alpha",
                                                              "standard_e0",
                                                              "q1",
                                                              "q5",
                                                              "M",
                                                              "M_source",
                                                              "women",
                                                              "born",
                                                              "dead",
                                                              "births",
                                                              "sample_women",
                                                              "clusters",
                                                              "check",
                                                              "q_se",
                                                              "q_low",
                                                              "q_high",
                                                              "q1_se",
                                                              "q1_low",
                                                              "q1_high",
                                                              "q5_se",
                                                              "q5_low",
                                                              "q5_high",
                                                              "level_se",
                                                              "alpha_se",
                                                              "reference_date_se",
                                                              "deft"};

static_assert(kColumns.size() == kRowCells);

// The columns that hold words; every other one holds a number (or nothing).
constexpr std::array<std::string_view, 9> kTextColumns = {
    "file",          "title",      "family",   "series", "age_group",
    "level_meaning", "level_note", "M_source", "check"};

// NAN and infinity leave the cell empty, which is how callers write "no value". std::to_chars
// gives the shortest text that reads back as the same double, whatever the locale, so 0.1 stays
// "0.1". clear() is used rather than a new string so that the cell keeps its storage.
void setNumber(std::string& cell, double v) {
    cell.clear();
    if (!std::isfinite(v)) return;
    if (v == 0) v = 0;  // no "-0"
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec == std::errc()) cell.append(buf, end);
}

}  // namespace

// g indexes s.groups and kAgeX without a check, so it must lie from 0 to kGroups - 1. level, q1
// and q5 are filled only when hasLevel is set, so read that flag first.
EstimateRow estimateRow(const SeriesEstimate& s, int g, Family family, const Conversion& c) {
    const GroupEstimate& e = s.groups[g];
    EstimateRow r;
    r.sex = s.sex;
    r.group = g;
    // The mark goes by position alone, not by the figures: the two youngest groups get it.
    r.biased = g < 2;
    r.P = e.P;
    r.D = e.D;
    r.k = e.k;
    r.x = kAgeX[g];
    r.q = e.q;
    r.t = e.t;
    r.date = e.date;
    // Both tests are needed: q must be a possible probability, and the level found from it must
    // lie inside the family's range.
    r.hasLevel = e.impossible == Impossible::No && e.level.where == Where::Inside;
    if (r.hasLevel) {
        r.level = e.level.level;
        r.q1 = e.level.q1;
        r.q5 = e.level.q5;
    }
    // One setting of the conversion holds for the whole run; with it set, r.level is an alpha, and
    // rowCells moves it to the other column.
    r.alpha = c.logit();
    r.noChildren = e.noChildren;
    r.impossible = e.impossible;
    // Why there is no level: no child born, a q(x) that is no probability, or one beyond the
    // family's levels.
    r.note = e.noChildren                     ? "no children born"
             : e.impossible != Impossible::No ? "impossible"
                                              : outsideWords(family, c, e.level.where);
    return r;
}

// None falls through to the empty text, so the M_source cell stays blank.
std::string_view meanAgeSourceName(MeanAgeSource s) {
    switch (s) {
        case MeanAgeSource::Given:
            return "given";
        case MeanAgeSource::Births:
            return "births";
        case MeanAgeSource::None:
            break;
    }
    return "";
}

std::string number(double v) {
    std::string s;
    setNumber(s, v);
    return s;
}

// Adds to out without clearing it and writes no separator, so a caller can build a whole line in
// one string. Quotes are put on only where a comma, quote or line end asks for them: a,b becomes
// "a,b" in quotes, and each quote inside a quoted cell is doubled.
void appendCell(std::string& out, std::string_view s) {
    bool plain = std::none_of(
        s.begin(), s.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
    if (plain) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string csvCell(std::string_view s) {
    std::string out;
    appendCell(out, s);
    return out;
}

std::span<const std::string_view> csvColumns() {
    return kColumns;
}

// A key column named like an output column would give two columns of one name, so it gets a
// prefix: "Title" becomes "by_Title". The comparison ignores case, but the caller's spelling is
// kept.
std::string keyColumn(const std::string& by) {
    for (std::string_view c : csvColumns())
        if (sameIgnoringCase(by, c)) return "by_" + by;
    return by;
}

// Any name not listed in kTextColumns counts as numeric, and the match is exact in case. A new
// column of words must therefore be added to that list as well as to kColumns.
bool numericColumn(std::string_view name) {
    return std::find(kTextColumns.begin(), kTextColumns.end(), name) == kTextColumns.end();
}

// The same RowCells object serves each call, so the callback must copy whatever it wants to keep
// past its return.
void eachRow(const Run& r, const std::function<void(const RowCells&)>& use) {
    RowCells v;
    for (const SeriesEstimate& s : r.estimation.series)
        for (int g = 0; g < kGroups; ++g) {
            if (!s.groups[g].given) continue;
            rowCells(r, s, g, v);
            use(v);
        }
}

namespace {

// The lines of `items` of each run (its problems, its checks) in `text`'s words, each once;
// one that only some of the runs have is led by "family <name>: ".
// With `estimatedOnly`, a line is of all the runs when every estimated one has it.
template <class Items, class Text>
std::vector<std::string> linesOfRuns(const std::vector<Estimation>& runs, Items items, Text text,
                                     bool estimatedOnly = false) {
    // How many runs have each line: counted once, so that many lines take time in proportion
    // to their number.
    std::unordered_map<std::string, size_t> runsWith;
    size_t among = 0;
    for (const Estimation& e : runs) {
        if (estimatedOnly && e.refused()) continue;
        ++among;
        std::unordered_set<std::string> seen;
        for (const auto& item : items(e))
            if (std::string d = text(item); seen.insert(d).second) ++runsWith[d];
    }
    std::vector<std::string> shown;
    std::unordered_set<std::string> told;
    for (const Estimation& e : runs)
        for (const auto& item : items(e)) {
            std::string line = text(item);
            if (line.empty()) continue;  // told otherwise by the caller
            if (runsWith[line] != among)
                line = "family " + std::string(familyName(e.data.family)) + ": " + line;
            if (told.insert(line).second) shown.push_back(std::move(line));
        }
    return shown;
}

}  // namespace

std::vector<std::string> problemLines(const std::vector<Estimation>& runs,
                                      const std::function<std::string(const Problem&)>& text) {
    return linesOfRuns(
        runs, [](const Estimation& e) -> const std::vector<Problem>& { return e.problems; }, text);
}

std::vector<std::string> checkLines(const std::vector<Estimation>& runs) {
    return linesOfRuns(
        runs, [](const Estimation& e) -> const std::vector<DataCheck>& { return e.checks; },
        [](const DataCheck& c) { return c.text; }, true);
}

// The values of one row, in the order of kColumns, into cells that keep their storage from
// row to row (a run over many data sets writes millions of them).
void rowCells(const Run& r, const SeriesEstimate& s, int g, RowCells& v) {
    const DataSet& d = r.estimation.data;
    const EstimateRow row = estimateRow(s, g, d.family, r.estimation.conversion);
    const FamilySystem& system = systemOf(d.family);
    v[0] = r.file;
    v[1] = d.title;
    setNumber(v[2], d.surveyDate);
    v[3] = familyName(d.family);
    v[4] = seriesWords(s.sex);
    v[5] = ageGroupLabel(g);
    // Of a group without children, only P; a q(x) that is no probability has no time location
    // or date either.
    const double none = row.noChildren ? NAN : 0;
    const double noProbability = row.impossible != Impossible::No ? NAN : none;
    setNumber(v[6], row.P);
    setNumber(v[7], row.D + none);
    setNumber(v[8], row.k + none);
    setNumber(v[9], row.x);
    setNumber(v[10], row.q + noProbability);
    setNumber(v[11], row.t + noProbability);
    setNumber(v[12], row.date + noProbability);
    // The logit conversion gives alpha in place of the level.
    setNumber(v[13], row.hasLevel && !row.alpha ? row.level : NAN);
    v[14] = row.alpha ? "" : system.levelMeaning;
    v[15] = row.note;
    setNumber(v[16], row.hasLevel && row.alpha ? row.level : NAN);
    // The standard of the series, on every row of it, alpha or none.
    setNumber(v[17], row.alpha ? s.standardE0 : NAN);
    setNumber(v[18], row.hasLevel ? row.q1 : NAN);
    setNumber(v[19], row.hasLevel ? row.q5 : NAN);
    setNumber(v[20], system.needsMeanAge ? d.meanAge : NAN);
    v[21] = system.needsMeanAge ? meanAgeSourceName(d.meanAgeFrom) : "";
    // The counts the row is estimated from, of its series: a weighting for whoever pools
    // the estimates. Data type 5 holds no counts.
    const GroupFigures& f = d.groups[g];
    const auto& n = f.value;
    double born = NAN, dead = NAN, women = NAN;
    switch (d.dataType) {
        case DataType::Dead:
        case DataType::Surviving:
            women = n[0];
            born = n[1];
            dead = d.dataType == DataType::Dead ? n[2] : n[1] - n[2];
            break;
        case DataType::DeadBySex:
        case DataType::SurvivingBySex: {
            women = n[0];
            double bornMale = n[1], bornFemale = n[2];
            bool dies = d.dataType == DataType::DeadBySex;
            double deadMale = dies ? n[3] : n[1] - n[3], deadFemale = dies ? n[4] : n[2] - n[4];
            born = s.sex == Sex::Male     ? bornMale
                   : s.sex == Sex::Female ? bornFemale
                                          : bornMale + bornFemale;
            dead = s.sex == Sex::Male     ? deadMale
                   : s.sex == Sex::Female ? deadFemale
                                          : deadMale + deadFemale;
            break;
        }
        case DataType::Ratios:
            break;
    }
    setNumber(v[22], women);
    setNumber(v[23], born);
    setNumber(v[24], dead);
    setNumber(v[25], f.hasBirths ? f.births : NAN);
    // Of a data set made from records: the women behind the row, and their clusters.
    const auto& survey = r.estimation.survey;
    setNumber(v[26], survey ? static_cast<double>(survey->sampleWomen[g]) : NAN);
    setNumber(v[27],
              survey && survey->hasClusters ? static_cast<double>(survey->clusters[g]) : NAN);
    v[28] = rowChecks(r.estimation.checks, s.sex, g);
    // The sampling errors, where the input has clusters.
    // A q(x) that is no probability, and its date, are not shown: nor are their errors.
    const GroupErrors& err = s.groups[g].errors;
    const SamplingError missing;
    size_t at = 29;
    for (const SamplingError* e :
         {std::isnan(noProbability) ? &missing : &err.q, &err.q1, &err.q5}) {
        setNumber(v[at++], e->se);
        setNumber(v[at++], e->low);
        setNumber(v[at++], e->high);
    }
    setNumber(v[at++], row.alpha ? NAN : err.levelSe);
    setNumber(v[at++], row.alpha ? err.levelSe : NAN);
    setNumber(v[at++], err.dateSe + noProbability);
    setNumber(v[at++], err.deft);
}

}  // namespace zolan::estimator
