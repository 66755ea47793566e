#include "report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace zolan::estimator {
namespace {

std::vector<std::string> fileLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF";
        if (end == std::string::npos) break;
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

Block numbered(const std::string& tag, int n) {
    Block b;
    for (int i = 0; i < n; ++i) b.push_back(tag + std::to_string(i));
    return b;
}

TEST(Paginate, OpensEachPageWithOneAndKeepsBlocksTogether) {
    // 40 lines, then a block of 30 that does not fit on the rest of the page, then one of
    // 130 that no page holds and so runs over three.
    Block second = numbered("b", 30);
    second.insert(second.begin(), "");  // a blank line that is dropped at the top of a page
    std::string out = paginate({numbered("a", 40), second, numbered("c", 130)}, 60);
    auto lines = fileLines(out);
    ASSERT_EQ(lines.size(), 40u + 30 + 130);
    for (size_t i = 0; i < lines.size(); ++i) {
        bool pageStart = i == 0 || i == 40 || i == 70 || i == 130 || i == 190;
        EXPECT_EQ(lines[i][0], pageStart ? '1' : ' ') << i;
    }
    EXPECT_EQ(lines[40], "1b0");
    EXPECT_EQ(lines[70], "1c0");
    EXPECT_EQ(lines[130], "1c60");
}

TEST(Paginate, NeverExceedsEightyPrintableColumns) {
    std::string out = paginate({{std::string(100, 'x'), "trailing blanks   ", ""}});
    auto lines = fileLines(out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1" + std::string(80, 'x'));
    EXPECT_EQ(lines[1], " trailing blanks");
    EXPECT_EQ(lines[2], " ");
}

TEST(Wrap, BreaksAtBlanksAndIndentsTheRest) {
    auto lines = wrap("one two three four", 9, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"one two", "  three", "  four"}));
    EXPECT_EQ(wrap(std::string(12, 'x'), 5, 0).size(), 3u);
}

SeriesEstimate falling() {
    SeriesEstimate s;
    // q(5) falling from 0.20 (1960) to 0.14 (1975): group 7 oldest, group 1 latest.
    for (int g = 0; g < kGroups; ++g) {
        GroupEstimate& e = s.groups[g];
        e.given = true;
        e.date = 1975 - 2.5 * g;
        e.level.q5 = 0.14 + 0.01 * g;
        e.level.where = Where::Inside;
    }
    return s;
}

TEST(Q5Chart, PlotsEachGroupByDateAndLevel) {
    Block chart = q5Chart(falling());
    // Title, 2 x 6 + 1 rows for q(5) 0.14 to 0.20 in steps of 0.01, axis, years.
    ASSERT_EQ(chart.size(), 16u);
    // Dates 1960 to 1975 in three bands of 5 years, 10 columns each.
    EXPECT_EQ(chart[1], " 0.2000 |7");
    EXPECT_EQ(chart[3], " 0.1900 |     6");
    EXPECT_EQ(chart[13], " 0.1400 |" + std::string(30, ' ') + "1");
    EXPECT_EQ(chart[14], "        +---------+---------+---------+");
    EXPECT_EQ(chart[15], "      1960      1965      1970      1975   reference date");
    for (const std::string& line : chart) EXPECT_LE(line.size(), 80u);
    // Later groups lie further right and lower.
    auto where = [&](char mark) {
        for (size_t r = 1; r < chart.size(); ++r)
            if (auto c = chart[r].find(mark, 9); c != std::string::npos) return std::pair{r, c};
        return std::pair{size_t{0}, size_t{0}};
    };
    for (char m = '2'; m <= '7'; ++m) {
        EXPECT_LT(where(m).second, where(static_cast<char>(m - 1)).second) << m;
        EXPECT_LE(where(m).first, where(static_cast<char>(m - 1)).first) << m;
    }
}

TEST(Q5Chart, KeepsTheWholeDateAxisWithinTheWidth) {
    SeriesEstimate s = falling();
    // Dates 1966.2 to 1977.2 take six bands of two years, the widest chart there is.
    for (int g = 0; g < kGroups; ++g) s.groups[g].date = 1977.2 - 11.0 * g / 6;
    Block chart = q5Chart(s);
    bool labelled = false;
    for (const std::string& line : chart) {
        EXPECT_LE(line.size(), 80u) << line;
        labelled = labelled || line.find("reference date") != std::string::npos;
    }
    EXPECT_TRUE(labelled);
    EXPECT_NE(std::find(chart.begin(), chart.end(),
                        "      1966      1968      1970      1972      1974      1976      1978"),
              chart.end());
}

TEST(Q5Chart, SaysWhatItCannotPlot) {
    SeriesEstimate s = falling();
    s.groups[0].level.where = Where::Above;
    s.groups[3].given = false;
    s.groups[5].date = s.groups[6].date;
    s.groups[5].level.q5 = s.groups[6].level.q5;
    Block chart = q5Chart(s);
    EXPECT_EQ(chart.back(), "* = two or more groups at one point. Not plotted (no level): 15-19.");
    bool star = false;
    for (const std::string& l : chart) star = star || l.find('*', 9) != std::string::npos;
    EXPECT_TRUE(star);
    for (auto& g : s.groups) g.level.where = Where::Below;
    chart = q5Chart(s);
    ASSERT_EQ(chart.size(), 2u);
    EXPECT_NE(chart[1].find("No point to plot"), std::string::npos);
}

// The blank-separated words of the results row that begins with `label`.
std::vector<std::string> rowWords(const std::vector<std::string>& lines, const std::string& label) {
    bool results = false;  // past the input echo, whose rows begin with the same labels
    for (const std::string& l : lines) {
        results = results || l.substr(1) == "BOTH SEXES";
        if (results && l.rfind(" " + label, 0) == 0) {
            std::istringstream in(l);
            std::vector<std::string> words;
            for (std::string w; in >> w;) words.push_back(w);
            return words;
        }
    }
    return {};
}

TEST(ResultsReport, KeepsABlankBetweenTheFiguresOfARow) {
    DataSet d;
    d.title = "T";
    d.surveyDate = 2000;
    for (auto& g : d.groups) {
        g.given = true;
        g.text = {"1000", "2000", "100"};
    }
    SeriesEstimate s;
    for (auto& e : s.groups) {
        e = {true, 2.5, 0.05, 1.01, 0.0505, 6.5, 1993.5, Impossible::No, {}};
        e.level = {Where::Inside, 20.5, 0.04, 0.05};
    }
    // Mortality lower than level 25's: no level, and the words say so after the date.
    s.groups[0].level.where = Where::Above;
    s.groups[0].date = 1998.7;
    // Figures that fill their fields from wild data must not run into their neighbours.
    s.groups[1].P = 123.4567;
    s.groups[2].t = -123.4;
    s.groups[3].date = 123456.7;
    auto lines = fileLines(paginate(resultsReport(d, {s})));
    EXPECT_EQ(rowWords(lines, "15-19*"),
              (std::vector<std::string>{"15-19*", "2.5000", "0.0500", "1.0100", "1", "0.0505",
                                        "6.5", "1998.7", "above", "25"}));
    for (const char* label : {"20-24*", "25-29", "30-34"}) {
        auto words = rowWords(lines, label);
        ASSERT_EQ(words.size(), 11u) << label;
        EXPECT_EQ(words[0], label);
    }
    EXPECT_EQ(rowWords(lines, "45-49")[1], "2.5000");
}

TEST(ResultsReport, SaysWhichGroupsAreLeftOut) {
    DataSet d;
    d.title = "T";
    SeriesEstimate s;
    for (int g = 0; g < 5; ++g) {
        d.groups[g].given = s.groups[g].given = true;
        s.groups[g].level.where = Where::Below;
    }
    auto lines = fileLines(paginate(resultsReport(d, {s})));
    EXPECT_EQ(rowWords(lines, "35-39").size(), 10u);
    EXPECT_TRUE(rowWords(lines, "40-44").empty());
    EXPECT_TRUE(rowWords(lines, "45-49").empty());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " Not given, so left out: 40-44, 45-49."), 1);
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), " 40-44     not given: left out of the results"), 1);
}

TEST(RefusalReport, ListsEveryProblemWithinTheWidth) {
    DataSet d;
    d.title = "T";
    std::vector<Problem> problems{
        {2, 17, 17, "data type", "\"9\" is not a data type from 1 to 5"},
        {4, 1, 10, "women", std::string(120, 'w')},
        {9, 21, 30, "children dead", "missing"},
    };
    auto lines = fileLines(paginate(refusalReport(d, problems)));
    std::string all;
    for (const auto& l : lines) {
        EXPECT_LE(l.size(), 81u);
        all += l + "\n";
    }
    // Each names the field as the worksheet shows it, and where it is there.
    EXPECT_NE(all.find(" Line 2, column 17 (data type): \"9\" is not a data type from 1 to 5\n"
                       "     On the worksheet: page 1, data type.\n"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find(" Line 9, columns 21-30 (children dead): missing\n"
                       "     On the worksheet: page 2, women 45-49.\n"),
              std::string::npos)
        << all;
    // A word too long for a line goes to the next and is cut there.
    EXPECT_NE(all.find(" Line 4, columns 1-10 (women):\n     www"), std::string::npos) << all;
    EXPECT_NE(all.find("REFUSED"), std::string::npos);
}

}  // namespace
}  // namespace zolan::estimator
