#include "zolan/estimator/detail/report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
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
    // 20 lines; a block of 10 (after a blank) that does not fit on the rest of the first
    // screen; one of 30 that no screen holds but that does not fit on the rest of the page;
    // one of 100 that no page holds and so runs over three.
    Block second = numbered("b", 10);
    second.insert(second.begin(), "");  // a blank line that is dropped at the top of a screen
    std::string out =
        paginate({numbered("a", 20), second, numbered("c", 30), numbered("d", 100)}, "SURVEY");
    auto lines = fileLines(out);
    // Pages of two screens of 23 lines, each opening with the title and its number.
    const std::vector<size_t> heads = {0, 46, 92, 138, 184};
    ASSERT_EQ(lines.size(), 198u);
    for (size_t i = 0; i < lines.size(); ++i) {
        bool head = std::find(heads.begin(), heads.end(), i) != heads.end();
        EXPECT_EQ(lines[i][0], head ? '1' : ' ') << i;
        if (head) {
            std::string page = "Page " + std::to_string(i / 46 + 1) + " of 5";
            EXPECT_EQ(lines[i], "1SURVEY" + std::string(80 - 6 - page.size(), ' ') + page);
            EXPECT_EQ(lines[i + 1], " ");
        }
    }
    EXPECT_EQ(lines[2], " a0");
    EXPECT_EQ(lines[22], " ");    // the rest of the first screen is left blank
    EXPECT_EQ(lines[23], " b0");  // so that b stands whole on the second
    EXPECT_EQ(lines[32], " b9");
    EXPECT_EQ(lines[45], " ");
    EXPECT_EQ(lines[48], " c0");
    EXPECT_EQ(lines[94], " d0");
    EXPECT_EQ(lines[140], " d44");
    EXPECT_EQ(lines[197], " d99");
}

// A block that opens a page stays under the page's head, even where it does not fit on the
// rest of that screen: the viewer never opens a page on a screen of blank lines.
TEST(Paginate, APageOpensWithItsFirstBlock) {
    Block guide = numbered("g", 22);
    guide.insert(guide.begin(), {"", ""});
    auto lines = fileLines(paginate({numbered("a", 44), guide}, "SURVEY"));
    ASSERT_EQ(lines.size(), 46u + 24);
    EXPECT_EQ(lines[46][0], '1');
    EXPECT_EQ(lines[48], " g0");
    EXPECT_EQ(lines[69], " g21");
}

TEST(Paginate, NeverExceedsEightyPrintableColumns) {
    std::string out =
        paginate({{std::string(100, 'x'), "trailing blanks   ", ""}}, std::string(90, 'T'));
    auto lines = fileLines(out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "1" + std::string(67, 'T') + "  Page 1 of 1");
    EXPECT_EQ(lines[2], " " + std::string(80, 'x'));
    EXPECT_EQ(lines[3], " trailing blanks");
    EXPECT_EQ(lines[4], " ");
    // Without a title the page number stands alone.
    EXPECT_EQ(fileLines(paginate({{"x"}}))[0], "1" + std::string(69, ' ') + "Page 1 of 1");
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
    // Title, 2 x 5 + 1 rows for q(5) 0.10 to 0.20 in steps of 0.02 (the axis reaches down
    // to half its top at least), axis, years.
    ASSERT_EQ(chart.size(), 14u);
    // Dates 1960 to 1975 in three bands of 5 years, 10 columns each; a point of 1960 stands
    // on the axis itself, in the column of its tick.
    EXPECT_EQ(chart[1], " 0.2000 7");
    EXPECT_EQ(chart[2], "        |    6");
    EXPECT_EQ(chart[7], " 0.1400 |" + std::string(29, ' ') + "1");
    EXPECT_EQ(chart[11], " 0.1000 |");
    EXPECT_EQ(chart[12], "        +---------+---------+---------+");
    EXPECT_EQ(chart[13], "      1960      1965      1970      1975   reference date");
    for (const std::string& line : chart) EXPECT_LE(line.size(), 80u);
    // Each point in the column of its date: 1965 under the second tick, 1975 under the last.
    auto where = [&](char mark) {
        for (size_t r = 1; r < chart.size(); ++r)
            if (auto c = chart[r].find(mark, 8); c != std::string::npos) return std::pair{r, c};
        return std::pair{size_t{0}, size_t{0}};
    };
    EXPECT_EQ(where('5').second, chart[12].find('+', 9));
    EXPECT_EQ(where('1').second, chart[12].rfind('+'));
    // Later groups lie further right and lower.
    for (char m = '2'; m <= '7'; ++m) {
        EXPECT_LT(where(m).second, where(static_cast<char>(m - 1)).second) << m;
        EXPECT_LE(where(m).first, where(static_cast<char>(m - 1)).first) << m;
    }
    // Nothing shared, nothing left out: no legend under the years.
    EXPECT_EQ(chart.back().find("reference date"), 43u);
}

TEST(Q5Chart, AFlatSeriesStaysFlat) {
    SeriesEstimate s = falling();
    for (int g = 0; g < kGroups; ++g) s.groups[g].level.q5 = 0.150 + 0.001 * (g % 3 - 1);
    Block chart = q5Chart(s);
    // The points span 0.149 to 0.151; the axis runs from 0.06 to 0.16, so all stand on
    // one row.
    EXPECT_EQ(chart[1].substr(0, 8), " 0.1600 ");
    EXPECT_EQ(chart[11].substr(0, 8), " 0.0600 ");
    int rowsWithPoints = 0;
    for (size_t r = 1; r + 2 < chart.size(); ++r)
        rowsWithPoints += chart[r].find_first_of("1234567", 8) != std::string::npos;
    EXPECT_EQ(rowsWithPoints, 1);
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
    for (const std::string& l : chart) star = star || l.find('*', 8) != std::string::npos;
    EXPECT_TRUE(star);
    // The legend of * only where one is drawn.
    s.groups[5].date += 5;
    EXPECT_EQ(q5Chart(s).back(), "Not plotted (no level): 15-19.");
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

TEST(ResultsReport, EchoesTheBirthsThatGiveTheMeanAge) {
    // Counts by sex, the widest input table, with the births of each group.
    std::vector<std::string> lines = {"T", "1990.5          4  7                  27.5"};
    for (int g = 0; g < kGroups; ++g) {
        char line[80];
        std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d%10d", 1000, 100 + g, 90 + g, 80, 70,
                      50 - g);
        lines.push_back(line);
    }
    ReadResult in = readDataSet(lines);
    ASSERT_TRUE(in.problems.empty()) << describe(in.problems[0]);
    auto out = fileLines(paginate(resultsReport(in.data, estimate(in.data))));
    auto has = [&](const std::string& l) { return std::count(out.begin(), out.end(), l) == 1; };
    EXPECT_TRUE(
        has(" Age                      Born,       Born,  Surviving,  Surviving,     Births,"));
    EXPECT_TRUE(
        has(" group        Women        male      female        male      female   12 months"));
    EXPECT_TRUE(
        has(" 15-19         1000         100          90          80          70          50"));
    EXPECT_TRUE(
        has(" Total         7000         721         651         560         490         329"));
    // Without births, no such column.
    for (GroupFigures& f : in.data.groups) {
        f.hasBirths = false;
        f.birthsText.clear();
    }
    out = fileLines(paginate(resultsReport(in.data, estimate(in.data))));
    for (const std::string& l : out) EXPECT_EQ(l.find("12 months"), std::string::npos) << l;
}

// Women 15-19 without children, as small samples have them: that row gives no estimate, the
// others theirs with P(1)/P(2) = 0, and a note says why the first row is empty.
TEST(ResultsReport, WomenWithoutChildrenGiveNoEstimateAndTheOthersTheirs) {
    struct Case {
        const char* name;
        std::string type, group1;     // line 2's data type, and line 3
        std::vector<bool> childless;  // by series: both sexes, then males and females
    };
    const Case cases[] = {
        {"counts", "1", "       500         0         0", {true}},
        {"ratios", "5", "         0       0.1", {true}},
        {"no boys born",
         "3",
         "       500         0        30         0         1",
         {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = {"T", "1990.5          " + c.type + "  2", c.group1};
        for (int g = 1; g < kGroups; ++g) {
            char line[80];
            if (c.type == "5")
                std::snprintf(line, sizeof line, "%10.1f%10.2f", 0.8 * g, 0.1 + 0.01 * g);
            else if (c.type == "1")
                std::snprintf(line, sizeof line, "%10d%10d%10d", 500, 400 * g, 50 * g);
            else
                std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d", 500, 200 * g, 190 * g,
                              30 * g, 25 * g);
            lines.push_back(line);
        }
        ReadResult in = readDataSet(lines);
        ASSERT_TRUE(in.problems.empty()) << describe(in.problems[0]);
        std::vector<SeriesEstimate> out = estimate(in.data);
        ASSERT_EQ(out.size(), c.childless.size());
        for (size_t s = 0; s < out.size(); ++s) {
            const GroupEstimate& first = out[s].groups[0];
            EXPECT_EQ(first.noChildren, c.childless[s]) << seriesWords(out[s].sex);
            if (!c.childless[s]) continue;
            // P(1)/P(2) = 0 in the multipliers of the other rows.
            const Multipliers& m = multipliers(Family::South)[1];
            EXPECT_NEAR(out[s].groups[1].k, m.a + m.c * out[s].groups[1].P / out[s].groups[2].P,
                        1e-12);
            EXPECT_EQ(out[s].groups[1].level.where, Where::Inside);
        }
        std::vector<std::string> report = fileLines(paginate(resultsReport(in.data, out)));
        std::string text;
        for (const std::string& l : report) text += l + "\n";
        EXPECT_NE(text.find(" 15-19*  0.0000 no children born\n"), std::string::npos) << text;
        EXPECT_NE(text.find("no children born: the women 15-19 have no children"),
                  std::string::npos);
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
        EXPECT_EQ(text.find("below 1, above 25"), std::string::npos) << "no level, but not beyond";
    }
    // An older group without children: its row alone is empty, and P(1)/P(2) is as fitted.
    {
        std::vector<std::string> lines = {"T", "1990.5          1  2"};
        for (int g = 0; g < kGroups; ++g) {
            char line[80];
            std::snprintf(line, sizeof line, "%10d%10d%10d", 500, g == 4 ? 0 : 300 * g + 100,
                          g == 4 ? 0 : 30 * g + 5);
            lines.push_back(line);
        }
        ReadResult in = readDataSet(lines);
        ASSERT_TRUE(in.problems.empty()) << describe(in.problems[0]);
        std::vector<SeriesEstimate> out = estimate(in.data);
        for (int g = 0; g < kGroups; ++g)
            EXPECT_EQ(out[0].groups[g].noChildren, g == 4) << ageGroupLabel(g);
        EXPECT_EQ(out[0].groups[5].level.where, Where::Inside);
        std::string text;
        for (const std::string& l : fileLines(paginate(resultsReport(in.data, out))))
            text += l + "\n";
        EXPECT_NE(text.find(" 35-39   0.0000 no children born\n"), std::string::npos) << text;
        EXPECT_NE(text.find("no children born: the women 35-39 have no children"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("P(1) = 0"), std::string::npos) << text;
    }
    // Groups 2 and 3 still need children: P(2) and P(3) divide.
    std::vector<std::string> lines = {"T", "1990.5          1  2", "       500        10         1",
                                      "       500         0         0",
                                      "       500       300        10"};
    ReadResult in = readDataSet(lines);
    ASSERT_EQ(in.problems.size(), 1u);
    EXPECT_EQ(describe(in.problems[0]),
              "Line 4, columns 11-20 (children ever born): 0: no children ever born");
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

// A refused data set of a UN family is not described by the Coale-Demeny method, nor one
// of the logit conversion by the tables of the levels.
TEST(RefusalReport, NamesTheMethodOfTheDataSetsFamily) {
    std::vector<Problem> problems{{9, 21, 30, "children dead", "missing"}};
    const Conversion logit{ConversionKind::Logit};
    struct Case {
        Family family;
        Conversion conversion;
        const char* method;
    };
    for (const Case& c :
         {Case{Family::West, {}, "Trussell's multipliers, Coale-Demeny (1983) model life tables"},
          Case{Family::SouthAsian, {}, "Palloni-Heligman multipliers, UN (1982) model life tables"},
          Case{Family::West, logit, "Trussell's multipliers, UN extended model life tables"}}) {
        DataSet d;
        d.title = "T";
        d.family = c.family;
        const std::string all = paginate(refusalReport(d, problems, "", c.conversion));
        EXPECT_NE(all.find(c.method), std::string::npos) << all;
    }
}

}  // namespace
}  // namespace zolan::estimator

namespace zolan::estimator {
namespace {

std::vector<std::string> sampleLines() {
    std::ifstream in(ZOLAN_EST_SAMPLE, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return splitLines(bytes);
}

// The whole report of the sample in each family, as output.res holds it and the viewer
// shows it, 23 lines to the screen.
TEST(ResultsReport, EveryTableStandsWholeOnOneScreenAndEveryPageIsHeaded) {
    for (Family f : kFamilies) {
        SCOPED_TRACE(familyName(f));
        auto lines = sampleLines();
        std::string code = std::to_string(static_cast<int>(f));
        lines[1].replace(19, 2, std::string(2 - code.size(), ' ') + code);
        lines[1].replace(38, 6, "  27.9");
        ReadResult in = readDataSet(lines);
        ASSERT_TRUE(in.problems.empty()) << describe(in.problems[0]);
        auto out = fileLines(
            paginate(resultsReport(in.data, estimate(in.data), "2026-12-24"), in.data.title));
        EXPECT_LT(out.size(), 250u);  // the viewer holds 250 lines
        int pages = 0, tables = 0;
        for (const std::string& l : out) pages += l[0] == '1';
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i][0] == '1') {
                EXPECT_EQ(i % 23, 0u) << "a page opens at the top of a screen";
                EXPECT_EQ(out[i].rfind("1" + in.data.title, 0), 0u) << out[i];
                EXPECT_NE(out[i].find(" of " + std::to_string(pages)), std::string::npos);
            }
            if (out[i].rfind(" Age       P(i)", 0) == 0) {
                ++tables;
                // The heading above it, the header and its seven rows on one screen.
                EXPECT_EQ((i - 2) / 23, (i + 7) / 23) << "table at line " << i;
                EXPECT_NE(out[i - 2].find("SEXES") + out[i - 2].find("MALES"),
                          2 * std::string::npos);
                // Families 5 to 9 are the United Nations ones, with e0 as their level.
                EXPECT_EQ(out[i].find(code >= "5" ? "Date      e0" : "Date   Level"), 53u);
            }
        }
        EXPECT_EQ(tables, 3);
        EXPECT_EQ(std::count(out.begin(), out.end(), " Estimated on:        2026-12-24"), 1);
    }
}

// The table of sampling errors: a figure whose replicates gave no interval, or no error, is
// told, and a q(x) that is no probability has no error shown at all.
TEST(ResultsReport, SaysWhyASamplingErrorOrIntervalIsMissing) {
    DataSet d;
    d.title = "T";
    SeriesEstimate s;
    for (int g = 0; g < 4; ++g) {
        d.groups[g].given = s.groups[g].given = true;
        s.groups[g].q = 0.1 + 0.01 * g;
        s.groups[g].level = {Where::Inside, 12.0, 0.1, 0.15};
        s.groups[g].errors.q = s.groups[g].errors.q1 = s.groups[g].errors.q5 = {0.02, 0.05, 0.2};
    }
    s.groups[0].errors.q = s.groups[0].errors.q1 = s.groups[0].errors.q5 = {0.05, NAN, NAN};
    // (a replicate's q(x) of 0)
    s.groups[1].errors.q = {NAN, NAN, NAN};  // a replicate with no estimate
    s.groups[2].q = 33.28;
    s.groups[2].impossible = Impossible::AboveOne;
    SamplingDesign design;
    design.method = Replication::JKn;
    design.clusters = 24;
    design.strata = 4;
    std::string all;
    for (const auto& l : fileLines(paginate(resultsReport(d, {s}, {}, {}, {}, {}, design))))
        all += l.substr(1) + "\n";
    const size_t at = all.find("Sampling errors, both sexes, by the jackknife");
    ASSERT_NE(at, std::string::npos) << all;
    const std::string block = all.substr(at, all.find("q(5) by reference date", at) - at);
    EXPECT_NE(block.find("\n15-19*  0.1000 0.0500\n"), std::string::npos) << block;
    EXPECT_NE(block.find("A blank interval: some replicate gave that figure none"),
              std::string::npos)
        << block;
    EXPECT_NE(block.find("No sampling error at 20-24: some replicate has no estimate there."),
              std::string::npos)
        << block;
    EXPECT_EQ(block.find("33.2800"), std::string::npos) << block;
    EXPECT_NE(block.find("\n30-34   0.1300 0.0200 0.0500-0.2000"), std::string::npos) << block;
}

TEST(ResultsReport, SaysWhyAnImpossibleEstimateHasNoLevel) {
    DataSet d;
    d.title = "T";
    SeriesEstimate s;
    for (int g = 0; g < 3; ++g) {
        d.groups[g].given = s.groups[g].given = true;
        s.groups[g].level = {Where::Inside, 12.0, 0.1, 0.15};
    }
    s.groups[2].D = 1;
    s.groups[2].k = 1.02;
    s.groups[2].q = 1.02;
    s.groups[2].impossible = Impossible::AllChildrenDead;
    s.groups[2].level.where = Where::Below;
    auto lines = fileLines(paginate(resultsReport(d, {s})));
    auto words = rowWords(lines, "25-29");
    // No figure for q(x), its time location or its date: the row says why instead.
    ASSERT_EQ(words.size(), 9u);
    EXPECT_EQ(words[5], "-");
    EXPECT_EQ(words[6], "-");
    EXPECT_EQ(words[7], "-");
    EXPECT_EQ(words[8], "impossible");
    std::string all;
    for (const auto& l : lines) all += l.substr(1) + " ";
    EXPECT_NE(all.find("(25-29: all the children born have died, and k(i) is above 1)"),
              std::string::npos)
        << all;
    // The chart leaves it out too.
    EXPECT_NE(all.find("Not plotted (no level): 25-29."), std::string::npos);
}

}  // namespace
}  // namespace zolan::estimator
