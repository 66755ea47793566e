#include "zolan/estimator/detail/rows.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace zolan::estimator {

namespace {

// The CSV columns, and the keys of a JSON estimate; rowCells gives them in this order.
constexpr std::array<std::string_view, 21> kColumns = {"file",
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
                                                       "q1",
                                                       "q5",
                                                       "M",
                                                       "M_source"};

static_assert(kColumns.size() == kRowCells);

// The columns that hold words; every other one holds a number (or nothing).
constexpr std::array<std::string_view, 7> kTextColumns = {
    "title", "family", "series", "age_group", "level_meaning", "level_note", "M_source"};

// Why a row has no level (or alpha): its q(x) is no probability, or lies beyond the
// family's levels.
std::string levelNote(const GroupEstimate& e, Family family, const Conversion& c) {
    if (e.impossible != Impossible::No) return "impossible";
    if (e.level.where == Where::Inside) return "";
    return std::string(outsideWords(family, c, e.level.where));
}

void setNumber(std::string& cell, double v) {
    cell.clear();
    if (!std::isfinite(v)) return;
    if (v == 0) v = 0;  // no "-0"
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec == std::errc()) cell.append(buf, end);
}

}  // namespace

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

bool numericColumn(std::string_view name) {
    return std::find(kTextColumns.begin(), kTextColumns.end(), name) == kTextColumns.end();
}

void eachRow(const Run& r, const std::function<void(const RowCells&)>& use) {
    RowCells v;
    for (const SeriesEstimate& s : r.estimation.series)
        for (int g = 0; g < kGroups; ++g) {
            if (!s.groups[g].given) continue;
            rowCells(r, s, g, v);
            use(v);
        }
}

std::vector<std::string> problemLines(const std::vector<Estimation>& runs,
                                      const std::function<std::string(const Problem&)>& text) {
    // How many runs have each problem: counted once, so that many problems take time in
    // proportion to their number.
    std::unordered_map<std::string, size_t> runsWith;
    for (const Estimation& e : runs) {
        std::unordered_set<std::string> seen;
        for (const Problem& p : e.problems)
            if (std::string d = describe(p); seen.insert(d).second) ++runsWith[d];
    }
    std::vector<std::string> shown;
    std::unordered_set<std::string> told;
    for (const Estimation& e : runs)
        for (const Problem& p : e.problems) {
            std::string line = text(p);
            if (runsWith[describe(p)] != runs.size())
                line = "family " + std::string(familyName(e.data.family)) + ": " + line;
            if (told.insert(line).second) shown.push_back(std::move(line));
        }
    return shown;
}

// The values of one row, in the order of kColumns, into cells that keep their storage from
// row to row (a run over many data sets writes millions of them).
void rowCells(const Run& r, const SeriesEstimate& s, int g, RowCells& v) {
    const DataSet& d = r.estimation.data;
    const GroupEstimate& e = s.groups[g];
    bool inside = e.impossible == Impossible::No && e.level.where == Where::Inside;
    bool usesM = isUnitedNations(d.family);
    v[0] = r.file;
    v[1] = d.title;
    setNumber(v[2], d.surveyDate);
    v[3] = familyName(d.family);
    v[4] = seriesWords(s.sex);
    v[5] = ageGroupLabel(g);
    setNumber(v[6], e.P);
    setNumber(v[7], e.D);
    setNumber(v[8], e.k);
    setNumber(v[9], kAgeX[g]);
    setNumber(v[10], e.q);
    setNumber(v[11], e.t);
    setNumber(v[12], e.date);
    // The logit conversion gives alpha in place of the level.
    bool logit = r.estimation.conversion.logit();
    setNumber(v[13], inside && !logit ? e.level.level : NAN);
    v[14] = logit ? "" : levelMeaning(d.family);
    v[15] = levelNote(e, d.family, r.estimation.conversion);
    setNumber(v[16], inside && logit ? e.level.level : NAN);
    setNumber(v[17], inside ? e.level.q1 : NAN);
    setNumber(v[18], inside ? e.level.q5 : NAN);
    setNumber(v[19], usesM ? d.meanAge : NAN);
    v[20] = usesM ? meanAgeSourceName(d.meanAgeFrom) : "";
}

}  // namespace zolan::estimator
