#include "shell/numbered_menu.hpp"

#include <cmath>

#include "platform/console.hpp"

namespace zolan {

void showChoices(Console& c, const NumberedChoices& menu) {
    int row = menu.row;
    for (std::size_t k = 0; k < menu.choices.size(); ++k) {
        // Built by appending: GCC 12 at -O3 warns, wrongly, of an overlap in the sum.
        std::string line = "(";
        line += std::to_string(k + 1);
        line += ") ";
        line += menu.choices[k];
        c.printAt(row++, menu.column, line);
    }
}

int readChoice(Console& c, std::string_view prompt, int count) {
    const double answer = c.readNumber(prompt);
    if (answer >= 1 && answer <= count && answer == std::floor(answer))
        return static_cast<int>(answer);
    c.beep();
    return 0;
}

}  // namespace zolan
