// y4's options: the man page and the help name the options of the one table, and the
// command line is read by its rows.

#include "options.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_io.hpp"

namespace est = zolan::estimator;

namespace {

std::multiset<std::string> tableNames() {
    std::multiset<std::string> names;
    for (const est::OptionRow& row : est::optionTable()) {
        names.insert(row.name);
        if (!row.shortName.empty()) names.insert(row.shortName);
    }
    return names;
}

// The option names at the start of a line ("-o, --output FILE": -o and --output).
void addNamesOf(std::string line, std::multiset<std::string>& names) {
    static const std::regex option("^(--?[A-Za-z0-9][A-Za-z0-9-]*)([ ,]+|$)");
    std::smatch m;
    while (std::regex_search(line, m, option)) {
        names.insert(m[1]);
        line = m.suffix();
    }
}

// The names of the items of the man page's OPTIONS section, each the line after a .TP.
std::multiset<std::string> manPageNames(const std::string& page) {
    std::multiset<std::string> names;
    std::istringstream in(page);
    bool inOptions = false, item = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0) inOptions = line == ".SH OPTIONS";
        if (!inOptions) continue;
        if (item) {
            // ".BR \-o \", \" \-\-output ..." as "-o, --output ..."
            std::string plain = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            plain = std::regex_replace(plain, std::regex(R"(^\.[BIR]+ |")"), "");
            addNamesOf(plain, names);
        }
        item = line == ".TP";
    }
    return names;
}

TEST(Options, TheManPageAndTheHelpNameExactlyTheOptionsOfTheTable) {
    const std::multiset<std::string> table = tableNames();
    ASSERT_TRUE(table.count("--format") && table.count("-o") && table.count("--pdf"));
    EXPECT_EQ(manPageNames(zolan::testing::readFile(ZOLAN_Y4_MAN)), table);

    std::multiset<std::string> help;
    std::istringstream in(est::usage());
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  -", 0) == 0) addNamesOf(line.substr(2), help);
    EXPECT_EQ(help, table);
}

TEST(Options, ValuesInlineOrNextAndFlags) {
    struct Case {
        std::vector<std::string> args;
        std::string error;   // the usage error, or none
        std::string output;  // -o's file when read
    };
    const Case cases[] = {
        {{"--output=x.csv", "a.dat"}, "", "x.csv"},
        {{"-o", "x.csv", "a.dat"}, "", "x.csv"},
        {{"--output", "--x=y", "a.dat"}, "", "--x=y"},           // a value may look like an option
        {{"-o=x.csv", "a.dat"}, "unknown option -o=x.csv", ""},  // "=" is a long option's
        {{"--to-dataset=yes", "a.dat"}, "--to-dataset takes no value", ""},
        {{"-V=1"}, "unknown option -V=1", ""},
        {{"a.dat", "--pdf"}, "--pdf needs a value", ""},
        {{"--outputs=x", "a.dat"}, "unknown option --outputs", ""},
        {{"--", "-o", "x.csv"}, "", ""},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("y4")};
        std::string line;
        for (const std::string& a : c.args) {
            argv.push_back(const_cast<char*>(a.c_str()));
            line += a + " ";
        }
        try {
            est::Options o = est::parse(static_cast<int>(argv.size()), argv.data());
            EXPECT_EQ(c.error, "") << line;
            EXPECT_EQ(o.output.value_or(""), c.output) << line;
        } catch (const est::UsageError& u) {
            EXPECT_EQ(u.what, c.error) << line;
        }
    }
}

TEST(Options, AFileFormatGivenTwiceWritesTheLastFile) {
    const char* args[] = {"y4", "--pdf=a.pdf", "--pdf", "b.pdf", "a.dat"};
    est::Options o = est::parse(5, const_cast<char**>(args));
    ASSERT_EQ(o.fileFormats.size(), 1u);
    EXPECT_EQ(o.fileFormats[0].path, "b.pdf");
    EXPECT_EQ(o.format, nullptr);  // a file format is the result: standard output gets none
}

}  // namespace
