#pragma once
// The estimator y4 as a library: child mortality by the Brass method from the figures of a
// data set, as values in and values out. This header is the one a caller includes; the
// headers it pulls in hold the value types (DataSet, SeriesEstimate, ...), and every
// function takes its input first, then the choices that shape the result.
//
//   auto e = zolan::estimator::estimateData(bytesOfAFile);
//   if (e.refused()) for (auto& p : e.problems) puts(describe(p).c_str());
//   else for (auto& s : e.series) use(s.groups[3].q);  // q(5) from women 30-34

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zolan/estimator/detail/brass.hpp"
#include "zolan/estimator/detail/dataset.hpp"
#include "zolan/estimator/detail/frame.hpp"
#include "zolan/estimator/detail/table.hpp"
#include "zolan/estimator/detail/tables.hpp"

namespace zolan::estimator {

// "1.0": the version of the program and the library.
std::string_view version();

// The whole estimate of one data set: the figures as read, every problem found in them, and
// the series estimated (both sexes, and males and females for counts by sex). A refused data
// set has problems and no series.
struct Estimation {
    DataSet data;
    std::vector<Problem> problems;
    std::vector<SeriesEstimate> series;
    // The data set as estimated (with the overrides written in): what the worksheet would
    // open (see dataSetBytes). Empty when no data set could be made.
    std::vector<std::string> lines;
    Conversion conversion;  // how the levels (or alpha) and q(1), q(5) were found
    // A data set of a table split by columns (y4 --by): those columns and their values.
    std::vector<std::pair<std::string, std::string>> keys;
    // Said of the input, though nothing in it is refused (a row of totals that does not add up).
    std::vector<Problem> warnings;
    bool refused() const { return !problems.empty(); }
};

// What is wrong with the standard of a logit conversion ("115 is not an e0 of ..."), if
// anything: the extended tables give one only within standardE0Range().
std::optional<std::string> standardProblem(const Conversion& c);

// Each of these estimates with the conversion `c` (levels by default) and throws BadChoice
// when it has a standardProblem.
// The lines of a data set, read, checked and estimated.
Estimation estimateLines(std::vector<std::string> lines, const Conversion& c = {});
// The bytes of a data-set file (with the file rules of a data set), with `o` in place of
// its own line-1 and line-2 values.
Estimation estimateData(std::string_view bytes, const Overrides& o = {}, const Conversion& c = {});
// A CSV table (see readTable) with `o` for the values a table cannot hold (the survey
// date, the family ...); its problems are told by the table's lines and columns.
Estimation estimateTable(std::string_view csv, const Overrides& o = {}, const Conversion& c = {});
// The same for a table already read, as when one is estimated under several families.
Estimation estimateTable(const Table& table, const Overrides& o = {}, const Conversion& c = {});

// A table held in memory, estimated as y4 estimates a CSV table under the choices `c`: columns
// named as a table's (any order; case, blanks and underscores alike). Its problems name the
// rows of the frame (row 1 is the first) and its columns. Throws BadChoice.
Frame estimateColumns(const std::vector<Column>& table, const Choices& c);
// Inputs read from files, as y4 reads them (a table's title is its file's name), into one
// frame whose rows and problems are led by each input's name. Throws BadChoice.
Frame estimateInputs(const std::vector<InputFile>& inputs, const Choices& c);

// The keys of a data set of a split table in words: "region North, residence urban".
std::string keysText(const Estimation& e);
// The report of an estimation as the pages of output.res (see paginate).
std::string reportText(const Estimation& e);

// The family named in any case, with blanks, hyphens and underscores alike ("west",
// "Latin American", "far_eastern"), or by its code.
std::optional<Family> familyFromName(std::string_view name);
// The families of a list of names or codes (as familyFromName takes them), or "all" for the
// nine, each once in the order first named. Nullopt, with the name that is none in
// `unknown`, when one names no family.
std::optional<std::vector<Family>> familiesNamed(const std::vector<std::string>& names,
                                                 std::string& unknown);
// "North, South, ..., General": the names as a message lists them.
std::string familyNameList();
// What the level of an estimate means for a family: "CD level" (the Coale-Demeny level,
// 1 to 25) or "e0" (the life expectancy at birth of the matching table).
std::string_view levelMeaning(Family family);

}  // namespace zolan::estimator
