#pragma once
// The data set in input.res: its lines, its fields by column, and every problem in it.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zolan/dataset_layout.hpp"
#include "zolan/estimator/detail/tables.hpp"

namespace zolan::estimator {

// The lines of a data-set file: a carriage return ends a line and a line feed right after
// it is dropped; any other line feed is part of the line; bytes 0 are dropped; a byte 26
// ends the file; a last line without a line end still counts.
std::vector<std::string> splitLines(std::string_view bytes);

using dataset::FieldId;
using dataset::FieldSpec;

struct Problem {
    Problem() = default;
    Problem(int n, int first, int last, std::string name, std::string text,
            FieldId of = FieldId::None)
        : line(n),
          firstColumn(first),
          lastColumn(last),
          field(std::move(name)),
          what(std::move(text)),
          id(of) {}
    int line = 0;
    int firstColumn = 0, lastColumn = 0;  // 0: the whole line
    std::string field;                    // the field's name, or the table's column
    std::string what;
    FieldId id = FieldId::None;  // the field, when the problem is of one
    // Told in the terms of a CSV table: its line, the row ("age group 20-24", "Total") and
    // the column named by `field`.
    bool inTable = false;
    std::string row;
};
// The problem of one field, at its line (the line of an age group for lines 3 to 9).
Problem fieldProblem(const FieldSpec& f, std::string what, int line = 0);
// A figure as a problem quotes it: a whole number whole, else six significant digits.
std::string figure(double v);
// "Line n, columns a-b (field name): what is wrong"; for a table
// "line n (age group 20-24), column dead: what is wrong".
std::string describe(const Problem& p);
// Where the field is on the worksheet: "page 1, model family", "page 2, women 45-49".
std::string worksheetPlace(const Problem& p);

// A field read by its columns: blank (missing), a number, or something else.
struct Field {
    enum class Kind { Blank, Number, Malformed } kind = Kind::Blank;
    double value = 0;
    std::string text;  // the field with its surrounding blanks removed
};
// Columns counted from 1; a line shorter than the field reads as blanks.
Field readField(std::string_view line, int firstColumn, int lastColumn);

enum class DataType { Dead = 1, Surviving = 2, DeadBySex = 3, SurvivingBySex = 4, Ratios = 5 };
std::string_view dataTypeWords(DataType type);
inline bool bySex(DataType t) {
    return t == DataType::DeadBySex || t == DataType::SurvivingBySex;
}

struct GroupFigures {
    bool given = false;
    // By data type: women, born, dead or surviving (1, 2); women, born male, born female,
    // dead or surviving male, female (3, 4); mean parity, proportion dead (5).
    std::array<double, 5> value{};
    std::array<std::string, 5> text;  // as typed, for the echo
    // Births in the last 12 months (per woman for data type 5), when given.
    bool hasBirths = false;
    double births = 0;
    std::string birthsText;
};

// Where the mean age of the mothers at childbearing came from.
enum class MeanAgeSource { None, Given, Births };

struct DataSet {
    std::string title;
    std::string name;  // the data set's own name where its file is not it ("C:CHILD.DAT")
    double surveyDate = 0;
    DataType dataType = DataType::Dead;
    Family family = Family::West;
    Sex sex = Sex::Both;  // the children counted, for data types 1, 2 and 5
    double sexRatio = 1.05;
    bool everMarried = false;
    double meanAge = 0;  // M, in years; used by the UN families
    MeanAgeSource meanAgeFrom = MeanAgeSource::None;
    std::array<GroupFigures, kGroups> groups;
};

// M = sum(mid(i) f(i)) / sum(f(i)) - 0.5 with f(i) the births per woman of the groups given
// and mid(i) = 17.5, 22.5, ..., 47.5: a woman counted at age a was on average half a year
// younger at the birth. Nullopt when no group has births.
std::optional<double> meanAgeFromBirths(const DataSet& d);

inline constexpr double kLowestMeanAge = 20, kHighestMeanAge = 40;

// The age-group lines of a data type (see zolan/dataset_layout.hpp).
const dataset::DataTypeLayout& layoutOf(DataType type);
int fieldCount(DataType type);
const FieldSpec& groupField(DataType type, int field);
// The optional births column of lines 3 to 9.
const FieldSpec& birthsField(DataType type);

struct ReadResult {
    DataSet data;  // complete only when there are no problems; the title is always there
    std::vector<Problem> problems;
};
ReadResult readDataSet(const std::vector<std::string>& lines);
// What is wrong with a data set whose lines end in a line feed alone.
inline constexpr std::string_view kLineFeedOnly =
    "missing; the lines of the data set end in a line feed (LF) alone, where carriage return "
    "and line feed (CR LF) are needed";

}  // namespace zolan::estimator
