#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zolan {

class Console;

// The choices of a numbered menu, "(1) Print" and on, one to a row from the first choice's
// row, at its column.
struct NumberedChoices {
    int row;
    int column;
    std::vector<std::string> choices;  // without their numbers
};

void showChoices(Console& c, const NumberedChoices& menu);

// Reads the answer to the prompt at the cursor: the number of a choice (1 to count), or 0
// after a beep for any other answer, a number that is not whole among them.
int readChoice(Console& c, std::string_view prompt, int count);

}  // namespace zolan
