#pragma once
// The estimates as rows, as every writer of them gives them (y4's CSV and JSON, the frames of
// the R and Python packages): the columns in order and the cells of each row, numbers at
// full precision (the shortest text that reads back as the same double).

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zolan/estimator.hpp"

namespace zolan::estimator {

// One row of estimates, a series and an age group, as every writer shows it: the text report
// and the PDF with their decimals, the CSV, the JSON and the frames at full precision.
struct EstimateRow {
    Sex sex = Sex::Both;
    int group = 0;        // 0: women 15-19
    bool biased = false;  // women 15-19 and 20-24: shown, but usually biased
    double P = 0, D = 0, k = 0;
    int x = 0;
    double q = 0, t = 0, date = 0;
    bool hasLevel = false;                   // a probability within the levels of the family
    double level = 0, q1 = 0, q5 = 0;        // with a level
    bool alpha = false;                      // the level is alpha, of the logit conversion
    bool noChildren = false;                 // no child born to the group: P alone, no estimate
    Impossible impossible = Impossible::No;  // why q(x) is no probability, when it is none
    std::string note;  // why there is none: "impossible", "below 1", "no children born" ...
};
// The row of age group `g` (given) of a series estimated with `family` and conversion `c`.
EstimateRow estimateRow(const SeriesEstimate& s, int g, Family family, const Conversion& c = {});

// The estimates of one input under one family.
struct Run {
    std::string file;
    Estimation estimation;
};

inline constexpr size_t kRowCells = 42;
using RowCells = std::array<std::string, kRowCells>;

// The columns in order ("file", "title", ..., "M_source"), and whether one holds numbers
// (else words).
std::span<const std::string_view> csvColumns();
bool numericColumn(std::string_view name);
// The column of the key `by` of a split table: its name, or "by_" and its name when it is
// the name of one of the columns above ("by_family").
std::string keyColumn(const std::string& by);

// The cells of the row of series `s` and age group `g` ("" where there is no value), and of
// each row of a run: one per series and age group given.
void rowCells(const Run& r, const SeriesEstimate& s, int g, RowCells& cells);
void eachRow(const Run& r, const std::function<void(const RowCells&)>& use);

std::string number(double v);             // shortest round-trip form; "" when not finite
std::string csvCell(std::string_view s);  // quoted when it must be
void appendCell(std::string& out, std::string_view s);  // the same, onto `out`
std::string_view meanAgeSourceName(MeanAgeSource s);    // "given", "births" or ""

// The problems of one input estimated under several families, each once and in `text`'s
// words; one that only some of the families have is led by "family <name>: ". A problem
// whose words are "" is left out.
std::vector<std::string> problemLines(const std::vector<Estimation>& runs,
                                      const std::function<std::string(const Problem&)>& text);
// The checks of the data of one input estimated under several families, likewise.
std::vector<std::string> checkLines(const std::vector<Estimation>& runs);

}  // namespace zolan::estimator
