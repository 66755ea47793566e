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

// The problem of one field, at its line (the line of an age group for lines 3 to 9).
Problem fieldProblem(const FieldSpec& f, std::string what, int line = 0);
// A figure as a problem quotes it: a whole number whole, else six significant digits.
std::string figure(double v);
// Text from outside (a file's name, a key of a table, a column's name) as a terminal or a
// text report may show it: each control character escaped ("\n", "\x1b", "\u009b" for one
// of UTF-8), so that none can move the cursor, set the terminal's title or forge a line.
std::string visible(std::string_view s);

// A field read by its columns: blank (missing), a number, or something else.
struct Field {
    enum class Kind { Blank, Number, Malformed } kind = Kind::Blank;
    double value = 0;
    std::string text;  // the field with its surrounding blanks removed
};
// Columns counted from 1; a line shorter than the field reads as blanks.
Field readField(std::string_view line, int firstColumn, int lastColumn);

inline bool bySex(DataType t) {
    return t == DataType::DeadBySex || t == DataType::SurvivingBySex;
}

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
