#include "shell/numbered_menu.hpp"

#include <cmath>

#include "platform/console.hpp"

namespace zolan {

void showChoices(Console& c, const NumberedChoices& menu) {
    int row = menu.row;
    for (std::size_t k = 0; k < menu.choices.size(); ++k) {
        // Appended piece by piece: GCC 12 warns of a false overlap in "(" + a string.
        std::string choice(1, '(');
        choice += std::to_string(k + 1);
        choice += ") ";
        choice += menu.choices[k];
        c.printAt(row++, menu.column, choice);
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
