#pragma once
// A table held in memory, as an R or pandas data frame holds it, and the estimates as typed
// columns under the names and in the order of y4's CSV columns (see estimateColumns). The R
// and Python packages are these and a conversion of their own types.

#include <stdexcept>
#include <string>
#include <vector>

#include "zolan/estimator/detail/brass.hpp"
#include "zolan/estimator/detail/table.hpp"

namespace zolan::estimator {

// One column: numbers (NaN where there is none) or words ("" where there is none).
struct Column {
    std::string name;
    bool numeric = false;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    size_t size() const { return numeric ? numbers.size() : texts.size(); }
};

// What shapes the estimates besides the figures, as y4's options do. The names in problems
// are the callers' own: a problem of the survey date says "survey date (date)".
struct Choices {
    std::vector<std::string> families;  // names or codes, or "all"; none: each input's own
    Overrides overrides;
    Conversion conversion;
    std::vector<std::string> by;  // the columns that split a table into data sets (y4 --by)
};

// The estimates: one row per input, data set, family, series and age group given, with the
// columns of the `by` keys first. The problems are those of every input, data set and
// family refused, each once: led by the input's name and the data set's keys ("region
// North: "), and one that only some of the families have by "family <name>: ". A frame
// without rows but with problems is a refusal; with both, the rows are what could be
// estimated. The warnings refuse nothing (a column that nothing reads, a row of totals that
// does not add up).
struct Frame {
    std::vector<Column> columns;
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
    size_t rows() const { return columns.empty() ? 0 : columns.front().size(); }
};

// A choice that makes no estimate at all, as a usage error of y4 does: a family that does
// not exist, columns of different lengths.
struct BadChoice : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// An input read from a file: a data set as the worksheet saves it, or a CSV table when its
// name ends in .csv.
struct InputFile {
    std::string name;
    std::string bytes;
};

}  // namespace zolan::estimator
