// The answer taken from a typed line, and its value as a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "platform/console.hpp"

using namespace zolan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    // No answer is a valid outcome, but only for a line holding a comma or a quote: ABC must yield
    // one, while A,B may be refused.
    std::optional<std::string> answer = answerFromLine(line);
    if (answer) {
        if (answer->size() > line.size()) fuzz::failure("answer longer than its line");
        // An empty answer passes, since find locates an empty string at position 0.
        if (line.find(*answer) == std::string_view::npos)
            fuzz::failure("answer is not a piece of its line");
        if (std::isnan(numberFromAnswer(*answer))) fuzz::failure("number of the answer is NaN");
    } else if (line.find(',') == std::string_view::npos &&
               line.find('"') == std::string_view::npos) {
        fuzz::failure("Redo from start for a line with neither comma nor quote");
    }
    // The whole line is converted too, so text that gave no answer still reaches the number
    // conversion.
    if (std::isnan(numberFromAnswer(line))) fuzz::failure("number of the line is NaN");
    return 0;
}
