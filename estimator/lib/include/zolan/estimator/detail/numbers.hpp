#pragma once
// The numbers of a table as spreadsheets write them: with a decimal point (1234.5), or with
// a decimal comma and points between thousands (1.234,5). A table holds one convention,
// found from its numbers that can be read only one way; a number that reads both ways with
// two values is never guessed at.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zolan::estimator {

// A cell holding a number, where it stands in its table.
struct NumberCell {
    int line = 0;
    std::string column;  // as the header names it
    std::string text;    // without the blanks around it
};

enum class Convention { DecimalPoint, DecimalComma };

struct NumberConvention {
    Convention convention = Convention::DecimalPoint;
    // Whether a number of the table reads only this way; `sign` is the first that does.
    bool settled = false;
    NumberCell sign;
};

// A table parted by commas leaves no comma to its numbers: decimal points. Else the
// convention of most of the numbers that read only one way (of the first on a tie); with
// none, decimal points, and a number that reads both ways is refused.
NumberConvention numberConvention(std::span<const NumberCell> cells, bool commaAllowed);

// The value of a cell by the convention, or nullopt and, in `why` when given, what is wrong
// with it, to follow the quoted cell ("could be 1020 ... or 1.02 ...").
std::optional<double> readNumber(std::string_view text, const NumberConvention& c,
                                 std::string* why = nullptr);

// The convention in a line of its own, "" for decimal points: "numbers read with a decimal
// comma and points between thousands, as \"1.300,0\" on line 3, column born has them".
std::string conventionNote(const NumberConvention& c);

// A cell quoted in a message: a long one is cut, so that one stray cell cannot fill the
// screen, and control characters are shown as '?'.
std::string quotedCell(std::string_view text);

}  // namespace zolan::estimator
