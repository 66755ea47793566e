/*
 * Checks that no two `Location` constants in the source tree claim the same number. The sources
 * are read as plain text: a regular expression picks out the declarations, which are then sorted
 * by number and compared for overlapping ranges. The first test runs those two helpers on small
 * made-up texts, so that silence from the second, which scans the real tree, means something.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zolan {
namespace {

// A location as a source file declares it: `constexpr Location locName{line}` or
// `{line, steps}` for one that stands for several steps.
struct Declared {
    std::string name;
    std::string file;
    int line = 0;
    int steps = 1;
};

std::vector<Declared> declaredIn(const std::string& text, const std::string& file) {
    // Only plain decimal literals match; a declaration with a named constant or an expression
    // between the braces is not seen here. For `{1200}` the third group stays unmatched, and the
    // caller gets 1 step.
    static const std::regex declaration(R"(Location\s+(\w+)\s*\{\s*(\d+)\s*(?:,\s*(\d+)\s*)?\})");
    std::vector<Declared> found;
    for (std::sregex_iterator m(text.begin(), text.end(), declaration), end; m != end; ++m)
        found.push_back(
            {(*m)[1], file, std::stoi((*m)[2]), (*m)[3].matched ? std::stoi((*m)[3]) : 1});
    return found;
}

// Every pair of locations that share a number, as "a (file) and b (file) share N".
std::vector<std::string> clashes(std::vector<Declared> all) {
    std::sort(all.begin(), all.end(),
              [](const Declared& a, const Declared& b) { return a.line < b.line; });
    std::vector<std::string> found;
    // A location covers `line` up to `line + steps - 1`. The list is sorted, so the inner loop may
    // stop at the first start beyond that range: `{1200, 5}` covers 1200 to 1204, so 1203 clashes
    // and 1205 would end the search.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size() && all[j].line < all[i].line + all[i].steps; ++j)
            found.push_back(all[i].name + " (" + all[i].file + ") and " + all[j].name + " (" +
                            all[j].file + ") share " + std::to_string(all[j].line));
    return found;
}

TEST(Locations, TheCheckFindsEveryNumberTakenTwice) {
    struct Case {
        const char* text;
        std::size_t clashes;
    };
    const Case cases[] = {
        {"constexpr Location locA{1200};\nconstexpr Location locB{1200};", 1},
        {"constexpr Location locA{1200, 2};\nconstexpr Location locB{1201};", 1},
        {"constexpr Location locA{1200, 2};\nconstexpr Location locB{1202};", 0},
        {"constexpr Location locB{1203};\nconstexpr Location locA{1200, 5};", 1},
        {"constexpr Location locA{1200};\nconstexpr Location locB{1201};", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clashes(declaredIn(c.text, "f.cpp")).size(), c.clashes) << c.text;
}

TEST(Locations, EveryStepOfTheProgramHasANumberOfItsOwn) {
    std::vector<Declared> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ZOLAN_SOURCE_SRC)) {
        const auto extension = entry.path().extension();
        if (extension != ".cpp" && extension != ".hpp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        for (Declared& d : declaredIn(text.str(), entry.path().filename().string()))
            all.push_back(std::move(d));
    }
    // The scan sees the declarations (a printer step, say), not an empty tree.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const Declared& d) {
        // Name, number and step count must all match, so renumbering this declaration means
        // changing this line too.
        return d.name == "locPrinterReset" && d.line == 1900 && d.steps == 2;
    }));
    // One failure for each pair, so that a single run lists the clashes together.
    for (const std::string& clash : clashes(all)) ADD_FAILURE() << clash;
}

}  // namespace
}  // namespace zolan
