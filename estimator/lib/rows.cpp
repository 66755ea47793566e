#include "zolan/estimator/detail/rows.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zolan::estimator {

namespace {

// The CSV columns, and the keys of a JSON estimate; rowCells gives them in this order.
constexpr std::array<std::string_view, 20> kColumns = {"file",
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
                                                       "q1",
                                                       "q5",
                                                       "M",
                                                       "M_source"};

static_assert(kColumns.size() == kRowCells);

// The columns that hold words; every other one holds a number (or nothing).
constexpr std::array<std::string_view, 8> kTextColumns = {
    "file", "title", "family", "series", "age_group", "level_meaning", "level_note", "M_source"};

// Why a row has no level: its q(x) is no probability, or lies beyond the family's levels.
std::string levelNote(const GroupEstimate& e, Family family) {
    bool un = isUnitedNations(family);
    if (e.impossible != Impossible::No) return "impossible";
    switch (e.level.where) {
        case Where::Inside:
            return "";
        case Where::Below:
            return un ? "below 35" : "below 1";
        case Where::Above:
            return un ? "above 75" : "above 25";
    }
    return "";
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
    std::vector<std::string> shown;
    for (const Estimation& e : runs)
        for (const Problem& p : e.problems) {
            std::string line = text(p);
            bool everywhere = std::all_of(runs.begin(), runs.end(), [&](const Estimation& r) {
                return std::any_of(r.problems.begin(), r.problems.end(),
                                   [&](const Problem& q) { return describe(q) == describe(p); });
            });
            if (!everywhere)
                line = "family " + std::string(familyName(e.data.family)) + ": " + line;
            if (std::find(shown.begin(), shown.end(), line) == shown.end())
                shown.push_back(std::move(line));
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
    setNumber(v[13], inside ? e.level.level : NAN);
    v[14] = levelMeaning(d.family);
    v[15] = levelNote(e, d.family);
    setNumber(v[16], inside ? e.level.q1 : NAN);
    setNumber(v[17], inside ? e.level.q5 : NAN);
    setNumber(v[18], usesM ? d.meanAge : NAN);
    v[19] = usesM ? meanAgeSourceName(d.meanAgeFrom) : "";
}

}  // namespace zolan::estimator
