// The terminal back end without the program around it, for the terminal tests: shows every
// code page 437 byte, and the code of each key it decodes ("E77" for extended 77, "C13"
// for the character 13). Runs until a signal ends it. With KEYECHO_FAIL set to "throw" or
// "abort", the first key typed ends it that way instead.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/console.hpp"
#include "platform/terminal.hpp"

int main() {
    using namespace zolan;
    const char* fail = std::getenv("KEYECHO_FAIL");
    const std::string failure = fail ? fail : "";
    return runOnTerminal([&](TerminalBackend& terminal) -> int {
        Console console(terminal);
        console.color(15, 0);
        console.printAt(1, 1, "KEYS");
        console.color(7, 0);
        for (int b = 0; b < 256; ++b) {
            console.locate(10 + b / 32, 1 + b % 32);
            console.print(std::string(1, static_cast<char>(b)));
        }
        console.color(0, 7);
        console.printAt(20, 1, "CURSOR");
        console.color(7, 0);
        std::string codes, typed;
        for (;;) {
            console.locate(3, 1 + static_cast<int>(typed.size()));
            Key key = console.waitKey();
            if (failure == "throw") throw std::logic_error("a fault no screen knows");
            if (failure == "abort") std::abort();
            if (!codes.empty()) codes += ' ';
            codes += (key.extended ? "E" : "C") + std::to_string(key.code);
            if (codes.size() > 80) codes.erase(0, codes.find(' ', codes.size() - 80) + 1);
            console.printAt(2, 1, codes + std::string(80 - codes.size(), ' '));
            if (!key.extended && key.code >= 32) {
                typed += static_cast<char>(key.code);
                if (typed.size() > 79) typed.erase(0, 1);
                console.printAt(3, 1, typed);
            }
        }
    });
}
