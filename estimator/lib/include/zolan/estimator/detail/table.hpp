#pragma once
// A table from a spreadsheet (CSV) turned into the lines of a data set, and data-set lines
// written out as a file the worksheet opens.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zolan/estimator/detail/dataset.hpp"

namespace zolan::estimator {

// Line 1 and the line-2 fields that a caller sets in place of the data set's own. Each is
// written into its columns as the worksheet would hold it, so that it is checked by the
// same rules as a typed value; a number is rounded to the width of its field.
struct Overrides {
    std::optional<std::string> title;
    std::optional<double> surveyDate;
    std::optional<Family> family;
    std::optional<double> sexRatio;
    std::optional<double> meanAge;
    bool sets(FieldId id) const;  // whether the value of this field is given
};

// The number written in at most `width` characters: the shortest form that reads back as
// the same value, or else rounded to the decimals that fit; nullopt when even the whole
// part does not fit.
std::optional<std::string> fieldText(double value, int width);

// `lines` with the overrides written in (lines added only where a value needs one).
// False (and the field in `tooWide`) when a value cannot be written in its columns.
bool applyOverrides(std::vector<std::string>& lines, const Overrides& o, FieldId& tooWide);

// A CSV table of one data set: a header row naming the columns, then one row per age group
// of women. Columns are found by name in any order, with case, blanks and underscores
// alike: age_group, women, born, dead or surviving; born_male, born_female, dead_male,
// dead_female, surviving_male, surviving_female; parity, proportion_dead; births. The data
// type follows from the columns. Commas, semicolons or tabs separate the cells (whichever
// the header row uses); cells may be quoted.
struct Table {
    // The data set: title (blank), line 2 (the data type only), the seven age groups.
    std::vector<std::string> lines;
    std::array<int, kGroups> rowLine{};        // the table's line of each group, 0: absent
    std::array<std::string, 6> fieldColumn{};  // the table's column of each field, births last
    std::vector<Problem> problems;  // by the table's line numbers, column names as fields
};
Table readTable(std::string_view csv);

// The names of a data type's figures as the columns of a table, in the order of its fields:
// "women", "born", "dead" for data type 1 ... "parity", "proportion_dead" for 5.
std::span<const std::string_view> tableColumns(DataType type);

// A problem found in the data set made from a table, told by the table's own lines and
// columns. Problems of line 1 and 2 come back with line 0: they name a value the table
// does not hold (the title, the survey date, the family and so on).
Problem tableProblem(const Table& t, const Problem& p);

// The bytes of a data set as the worksheet saves it: each line 72 columns, CR LF.
std::string dataSetBytes(const std::vector<std::string>& lines);

}  // namespace zolan::estimator
