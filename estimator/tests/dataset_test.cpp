/*
 * Checks how a fixed-column data set is cut into lines, read field by field and turned into
 * figures or a list of problems. The first two tests call splitLines and readField alone; the
 * later ones hand readDataSet a vector of lines, so no file is needed. Many of them start from the
 * sound data set built by typeThree, overwrite single fields with put and compare the problems
 * found, as text from describe. Each test builds its own lines, so none depends on another or on
 * the order they run in.
 */
#include "zolan/estimator/detail/dataset.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolan::estimator {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitLines, FollowsTheDataSetFileRules) {
    struct Case {
        std::string bytes;
        Lines lines;
    };
    // The case with zero bytes needs an explicit length, since a string built from the bare
    // literal would stop at the first zero. Its 8 bytes include the literal's own closing zero,
    // which must be dropped too; the zero between CR and LF must not keep them from counting as
    // one line end. In the last case the literal is split because "\x1aabc" would be read as one
    // long hex escape.
    const Case cases[] = {
        {"", {}},
        {"\r\n", {""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},          // a last line without a line end
        {"a\rb\r", {"a", "b"}},          // a lone CR ends a line
        {"a\nb\r\n", {"a\nb"}},          // a LF alone is part of the line
        {"a\n\rb\r\n", {"a\n\rb"}},      // and so is a CR right after it
        {"a\r\n\nb\r\n", {"a", "\nb"}},  // only the LF right after CR is dropped
        {"a\r\r\nb", {"a", "", "b"}},
        {std::string("a\0b\r\0\nc", 8), {"ab", "c"}},  // bytes 0 are dropped
        {"a\r\nb\x1a\r\nc\r\n", {"a", "b"}},           // byte 26 ends the file
        {"\x1a"
         "abc",
         {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitLines(c.bytes), c.lines) << c.bytes;
}

TEST(ReadField, ReadsNumbersByColumns) {
    struct Case {
        std::string line;
        int first, last;
        Field::Kind kind;
        double value;
    };
    using K = Field::Kind;
    // Columns count from 1 and both ends belong to the field. Blanks around a number are allowed,
    // but a blank inside it, a comma, an exponent or a tab makes the field malformed. A field
    // wholly past the end of the line is blank, not an error. In "1976.7  3" the 3 stands in
    // column 9, so a field ending at column 7 must not see it.
    const Case cases[] = {
        {"      1234", 1, 10, K::Number, 1234},
        {"   12.5   ", 1, 10, K::Number, 12.5},
        {"        +3", 1, 10, K::Number, 3},
        {"        -3", 1, 10, K::Number, -3},
        {"        .5", 1, 10, K::Number, 0.5},
        {"        5.", 1, 10, K::Number, 5},
        {"      0012", 1, 10, K::Number, 12},
        {"          ", 1, 10, K::Blank, 0},
        {"", 1, 10, K::Blank, 0},
        {"12345", 11, 20, K::Blank, 0},
        {"       1 2", 1, 10, K::Malformed, 0},
        {"     1,234", 1, 10, K::Malformed, 0},
        {"       1e3", 1, 10, K::Malformed, 0},
        {"         -", 1, 10, K::Malformed, 0},
        {"         .", 1, 10, K::Malformed, 0},
        {"      12a4", 1, 10, K::Malformed, 0},
        {"        \t5", 1, 10, K::Malformed, 0},
        {"1976.7  3", 1, 7, K::Number, 1976.7},
        {"12345678901234", 11, 20, K::Number, 1234},  // a field cut short by the line end
    };
    for (const Case& c : cases) {
        Field f = readField(c.line, c.first, c.last);
        EXPECT_EQ(f.kind, c.kind) << '"' << c.line << '"';
        // The value is compared for numbers only; the 0 in the other rows is just a filler.
        if (c.kind == K::Number) {
            EXPECT_DOUBLE_EQ(f.value, c.value) << c.line;
        }
    }
}

// Puts `text` right-justified into columns first..last of a line, as the worksheet does.
void put(Lines& lines, int line, int first, int last, const std::string& text) {
    // Lines count from 1, as in the messages, and the line must already exist: put lengthens a
    // line but never adds one.
    std::string& l = lines[line - 1];
    // A short line is filled with blanks up to the last column first, so that the replacement
    // below stays within it.
    if (l.size() < static_cast<size_t>(last)) l.resize(static_cast<size_t>(last), ' ');
    int width = last - first + 1;
    // The text must fit the field: the subtraction is unsigned, so a longer text would ask for a
    // huge run of blanks. An empty text gives an all-blank field, which is how the tests remove a
    // value. "1980.5" in columns 1-7 becomes one blank and six characters.
    std::string field = std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
    // As many characters go in as come out, so the columns to the right keep their places.
    l.replace(static_cast<size_t>(first - 1), static_cast<size_t>(width), field);
}

Lines typeThree() {
    Lines lines(9, std::string(72, ' '));
    lines[0].replace(0, 14, "TEST DATA SET ");
    put(lines, 2, 1, 7, "1980.5");
    put(lines, 2, 17, 17, "3");
    put(lines, 2, 20, 21, "4");
    const int figures[7][5] = {{1000, 110, 100, 10, 8},      {1000, 700, 680, 80, 70},
                               {1000, 1500, 1450, 190, 170}, {1000, 2200, 2100, 300, 270},
                               {1000, 2700, 2600, 400, 360}, {1000, 3000, 2900, 480, 440},
                               {1000, 3200, 3050, 540, 500}};
    // Each figure takes ten columns: the fourth one (f = 3) goes to columns 31-40.
    for (int g = 0; g < 7; ++g)
        for (int f = 0; f < 5; ++f)
            put(lines, 3 + g, 10 * f + 1, 10 * f + 10, std::to_string(figures[g][f]));
    return lines;
}

TEST(ReadDataSet, ReadsAGoodDataSetOfEachKind) {
    ReadResult r = readDataSet(typeThree());
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(r.problems.empty()) << describe(r.problems.front());
    // The blanks that fill the title line are expected to be trimmed from its end.
    EXPECT_EQ(r.data.title, "TEST DATA SET");
    EXPECT_DOUBLE_EQ(r.data.surveyDate, 1980.5);
    EXPECT_EQ(r.data.dataType, DataType::DeadBySex);
    EXPECT_EQ(r.data.family, Family::West);
    EXPECT_DOUBLE_EQ(r.data.sexRatio, 1.05);  // blank
    EXPECT_FALSE(r.data.everMarried);
    EXPECT_DOUBLE_EQ(r.data.groups[6].value[4], 500);

    // The second data set is of type 5 and fills the optional fields too, with values other than
    // the defaults.
    Lines ratios(9, std::string(72, ' '));
    put(ratios, 2, 1, 7, "1976.7");
    put(ratios, 2, 17, 17, "5");
    put(ratios, 2, 20, 21, "1");
    put(ratios, 2, 25, 25, "3");
    put(ratios, 2, 28, 33, "1.02");
    put(ratios, 2, 36, 36, "2");
    for (int g = 0; g < 5; ++g) {  // 40-44 and 45-49 left out
        // to_string writes six decimals, as in "0.200000", which still fits the ten columns.
        put(ratios, 3 + g, 1, 10, std::to_string(0.2 + g));
        put(ratios, 3 + g, 11, 20, ".1");
    }
    r = readDataSet(ratios);
    ASSERT_TRUE(r.problems.empty()) << describe(r.problems.front());
    EXPECT_EQ(r.data.sex, Sex::Female);
    EXPECT_EQ(r.data.family, Family::North);
    EXPECT_DOUBLE_EQ(r.data.sexRatio, 1.02);
    EXPECT_TRUE(r.data.everMarried);
    EXPECT_TRUE(r.data.groups[4].given);
    EXPECT_FALSE(r.data.groups[5].given);
    EXPECT_FALSE(r.data.groups[6].given);
}

TEST(ReadDataSet, ReportsEachBadInputWhereItIs) {
    struct Case {
        int line, first, last;
        std::string text;
        std::string message;
        size_t count = 1;  // problems in all
    };
    // Each row overwrites one field of the sound data set. A missing or wrong data type must give
    // a single problem, with no further ones from the figures below it.
    const Case cases[] = {
        {2, 17, 17, "", "Line 2, column 17 (data type): missing; a data type from 1 to 5"},
        {2, 17, 17, "7", "Line 2, column 17 (data type): \"7\" is not a data type from 1 to 5"},
        {2, 20, 21, "10",
         "Line 2, columns 20-21 (model family): \"10\" is not a model family: 1 North, 2 South, "
         "3 East, 4 West, 5 Latin American, 6 Chilean, 7 South Asian, 8 Far Eastern or 9 "
         "General"},
        {2, 20, 21, "0", "Line 2, columns 20-21 (model family): \"0\" is not a model family"},
        {2, 20, 21, "", "Line 2, columns 20-21 (model family): missing; a model family"},
        {2, 1, 7, "", "Line 2, columns 1-7 (survey date): missing"},
        {2, 1, 7, "76.7", "Line 2, columns 1-7 (survey date): \"76.7\" is not a year"},
        {2, 1, 7, "1976,7", "Line 2, columns 1-7 (survey date): \"1976,7\" is not a year"},
        {2, 28, 33, "1.5", "Line 2, columns 28-33 (sex ratio at birth): \"1.5\" is not blank"},
        {2, 28, 33, "0.79", "Line 2, columns 28-33 (sex ratio at birth): \"0.79\""},
        {2, 28, 33, "x", "Line 2, columns 28-33 (sex ratio at birth): \"x\""},
        {2, 36, 36, "3", "Line 2, column 36 (women counted): \"3\" is not blank or 1 all women"},
        {4, 1, 10, "12a4", "Line 4, columns 1-10 (women): \"12a4\" is not a number"},
        {9, 31, 40, "-3", "Line 9, columns 31-40 (dead, male): -3 is negative"},
        {4, 1, 10, "0", "Line 4, columns 1-10 (women): 0: no women in this age group"},
        // Born 0 but dead 70: both are said. (Women 15-19 may have no children.)
        {4, 21, 30, "0", "Line 4, columns 21-30 (born, female): 0: no children ever born, female",
         2},
        {5, 31, 40, "1600",
         "Line 5, columns 31-40 (dead, male): more children dead (1600) than born, male (1500)"},
        {8, 41, 50, "", "Line 8, columns 41-50 (dead, female): missing"},
    };
    for (const Case& c : cases) {
        Lines lines = typeThree();
        put(lines, c.line, c.first, c.last, c.text);
        ReadResult r = readDataSet(lines);
        // This has to be an ASSERT: with an empty list, problems[0] below would be out of range.
        ASSERT_EQ(r.problems.size(), c.count) << c.message;
        // rfind with position 0 can match only at the very start, so this tests that the
        // description begins with the message; the rows may therefore leave out its end.
        EXPECT_EQ(describe(r.problems[0]).rfind(c.message, 0), 0u)
            << describe(r.problems[0]) << "\nexpected: " << c.message;
    }
}

TEST(ReadDataSet, ChecksTheFiguresOfEachDataType) {
    struct Case {
        char type;
        std::vector<std::string> fields;  // line 3
        std::string message;              // empty: no problem
    };
    // The limits themselves are allowed: 20 surviving of 20 born and a proportion of exactly 1
    // pass, while 21 of 20 and 1.2 do not.
    const Case cases[] = {
        {'1', {"100", "20", "21"}, "Line 3, columns 21-30 (children dead): more children dead"},
        {'2',
         {"100", "20", "21"},
         "Line 3, columns 21-30 (children surviving): more children surviving (21) than born (20)"},
        {'2', {"100", "20", "20"}, ""},
        {'4',
         {"100", "20", "20", "19", "21"},
         "Line 3, columns 41-50 (surviving, female): more children surviving (21) than born, "
         "female (20)"},
        {'5', {"0.2", "1.2"}, "Line 3, columns 11-20 (proportion dead): 1.2 is a proportion"},
        // Women 15-19 without children: their row gives no estimate, the others theirs.
        {'5', {"0", "0.1"}, ""},
        {'1', {"100", "0", "0"}, ""},
        {'5', {"0.2", "1"}, ""},
    };
    for (const Case& c : cases) {
        Lines lines(5, std::string(72, ' '));
        put(lines, 2, 1, 7, "1980");
        put(lines, 2, 17, 17, std::string(1, c.type));
        put(lines, 2, 20, 21, "2");
        for (int g = 0; g < 3; ++g)
            for (size_t f = 0; f < c.fields.size(); ++f) {
                int first = 10 * static_cast<int>(f) + 1;
                // Lines 4 and 5 get sound figures, line 3 the case's own.
                std::string text = g == 0 ? c.fields[f] : f == 0 ? "100" : "50";
                // Type 5 takes averages and proportions, so the filler of 50 would itself be a
                // problem in its second field. For the other types, 50 in all fields after the
                // women makes deaths or survivors equal to births, which is accepted.
                if (c.type == '5') text = g == 0 ? c.fields[f] : f == 0 ? "1.5" : "0.1";
                put(lines, 3 + g, first, first + 9, text);
            }
        ReadResult r = readDataSet(lines);
        if (c.message.empty()) {
            EXPECT_TRUE(r.problems.empty()) << describe(r.problems.front());
            continue;
        }
        ASSERT_EQ(r.problems.size(), 1u) << c.message;
        EXPECT_EQ(describe(r.problems[0]).rfind(c.message, 0), 0u) << describe(r.problems[0]);
    }
}

TEST(ReadDataSet, ReportsEveryProblemAtOnce) {
    Lines lines = typeThree();
    put(lines, 2, 20, 21, "10");
    put(lines, 2, 28, 33, "2");
    put(lines, 3, 1, 10, "abc");
    // A negative figure is reported once: the 400 dead males on this line are not also reported as
    // more than the -1 born.
    put(lines, 7, 11, 20, "-1");
    put(lines, 9, 41, 50, "9999");
    ReadResult r = readDataSet(lines);
    ASSERT_EQ(r.problems.size(), 5u);
    EXPECT_EQ(r.problems[0].line, 2);
    EXPECT_EQ(r.problems[0].firstColumn, 20);
    EXPECT_EQ(r.problems[1].firstColumn, 28);
    EXPECT_EQ(r.problems[2].line, 3);
    EXPECT_EQ(r.problems[3].line, 7);
    EXPECT_EQ(r.problems[4].line, 9);
    EXPECT_EQ(r.data.title, "TEST DATA SET");  // still there for the report's heading
}

TEST(ReadDataSet, GroupsFourToSevenMayBeLeftOutButNotTheFirstThree) {
    Lines lines = typeThree();
    lines.resize(6);                  // 15-19 to 30-34 only
    lines[4] = std::string(72, ' ');  // 25-29 blank
    ReadResult r = readDataSet(lines);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(describe(r.problems[0]),
              "Line 5, columns 1-50 (age group 25-29): no figures; the groups 15-19, 20-24 and "
              "25-29 are needed");
    // The gap at 25-29 does not stop the reading: the group after it is still taken in.
    EXPECT_TRUE(r.data.groups[3].given);
    for (int g = 4; g < 7; ++g) EXPECT_FALSE(r.data.groups[g].given);
}

TEST(ReadDataSet, ShortAndEmptyFiles) {
    ReadResult r = readDataSet({});
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(describe(r.problems[0]),
              "Line 2 (survey date, data type, model family): missing; the data set has 0 lines");
    r = readDataSet({"TITLE"});
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(describe(r.problems[0]),
              "Line 2 (survey date, data type, model family): missing; the data set has 1 line");
    // a file whose lines end in LF alone reads as one line; the message says why
    r = readDataSet({"TITLE\n1978.5   3   4\n"});
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(describe(r.problems[0]),
              "Line 2 (survey date, data type, model family): missing; the lines of the data set "
              "end in a line feed (LF) alone, where carriage return and line feed (CR LF) are "
              "needed");
    Lines two = typeThree();
    two.resize(2);
    r = readDataSet(two);
    ASSERT_EQ(r.problems.size(), 3u);  // groups 15-19, 20-24, 25-29
    EXPECT_EQ(r.problems[2].line, 5);
}

TEST(ReadDataSet, SexOfTheChildrenOnlyForTypesOneTwoAndFive) {
    Lines lines = typeThree();
    put(lines, 2, 25, 25, "x");  // not read for counts by sex
    EXPECT_TRUE(readDataSet(lines).problems.empty());
    put(lines, 2, 17, 17, "1");
    ReadResult r = readDataSet(lines);
    ASSERT_FALSE(r.problems.empty());
    EXPECT_EQ(describe(r.problems[0]),
              "Line 2, column 25 (sex of the children): \"x\" is not blank or 1 both sexes, 2 male "
              "or 3 female");
}

// The mean age at childbearing M: given on line 2, or from the births column of page 2.
TEST(ReadDataSet, MeanAgeAtChildbearingGivenOrFromTheBirths) {
    struct Case {
        std::string name, family, given;
        std::vector<std::string> births;  // columns 51-60 of lines 3 to 9; none when empty
        MeanAgeSource from;
        double meanAge;
        std::string problem;  // the start of the one problem, if any
        std::string firstWomen = "1000";
    };
    // These sum to 705. With 1000 women in every group, weighting by counts or by rates gives the
    // same mean age.
    const std::vector<std::string> births = {"50", "180", "200", "150", "90", "30", "5"};
    // All births at 45-49 give 47.5 - 0.5 = 47.0, above the upper limit of 40.
    std::vector<std::string> late = {"0", "0", "0", "0", "0", "0", "5"};
    std::vector<std::string> gap = births, typo = births;
    gap[3] = "";
    typo[1] = "1x0";
    using S = MeanAgeSource;
    // With 2000 women at 15-19 the first rate is 0.025 instead of 0.05. The rates then sum to 0.68
    // and the weighted ages to 19.75, so the mean age is 19.75 / 0.68 - 0.5 = 28.544118.
    const Case cases[] = {
        {"given", "7", "28.6", {}, S::Given, 28.6, ""},
        // (17.5*50 + 22.5*180 + ... + 47.5*5) / 705 - 0.5
        {"computed", "7", "", births, S::Births, 28.134752, ""},
        // Rates, not counts: the 15-19 births are over twice the women.
        {"computed from rates", "7", "", births, S::Births, 28.544118, "", "2000"},
        {"both: the given wins", "7", "30", births, S::Given, 30, ""},
        {"neither, UN family",
         "7",
         "",
         {},
         S::None,
         0,
         "Line 2, columns 39-44 (mean age at childbearing): blank, and no births on page 2: "
         "mean age of childbearing needed for the South Asian family"},
        {"neither, Coale-Demeny family", "4", "", {}, S::None, 0, ""},
        {"given too low",
         "9",
         "19.5",
         {},
         S::Given,
         19.5,
         "Line 2, columns 39-44 (mean age at childbearing): 19.5 is outside 20 to 40 years"},
        {"given too high",
         "5",
         "40.5",
         {},
         S::Given,
         40.5,
         "Line 2, columns 39-44 (mean age at childbearing): 40.5 is outside 20 to 40 years"},
        {"bounds are in range", "6", "40", {}, S::Given, 40, ""},
        {"computed too high", "8", "", late, S::Births, 47,
         "Line 2, columns 39-44 (mean age at childbearing): blank; computed from the births on "
         "page 2 it is 47.0, outside 20 to 40 years"},
        {"out of range, unused by Coale-Demeny", "2", "55", {}, S::Given, 55, ""},
        {"not a number",
         "4",
         "2x",
         {},
         S::None,
         0,
         "Line 2, columns 39-44 (mean age at childbearing): \"2x\" is not a number of years"},
        {"a group without births", "7", "", gap, S::Births, 0,
         "Line 6, columns 51-60 (births, last 12 months): missing; give the births of every age "
         "group, or of none"},
        {"births not a number", "7", "", typo, S::Births, 0,
         "Line 4, columns 51-60 (births, last 12 months): \"1x0\" is not a number"},
        // The births are checked only where they give M: elsewhere they are left alone.
        {"a group without births, M given", "7", "28", gap, S::Given, 28, ""},
        {"births not a number, M given", "7", "28", typo, S::Given, 28, ""},
        {"a group without births, Coale-Demeny", "4", "", gap, S::None, 0, ""},
        {"births not a number, Coale-Demeny", "4", "", typo, S::None, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines = typeThree();
        put(lines, 2, 20, 21, c.family);
        put(lines, 2, 39, 44, c.given);
        put(lines, 3, 1, 10, c.firstWomen);
        // For type 3 the births follow the five figures, hence columns 51-60. An empty list leaves
        // the lines as they are, without a births column.
        for (size_t g = 0; g < c.births.size(); ++g)
            put(lines, 3 + static_cast<int>(g), 51, 60, c.births[g]);
        ReadResult r = readDataSet(lines);
        if (c.problem.empty()) {
            EXPECT_TRUE(r.problems.empty()) << describe(r.problems.front());
        } else {
            ASSERT_EQ(r.problems.size(), 1u);
            // Here the whole description is compared, not just its beginning.
            EXPECT_EQ(describe(r.problems[0]), c.problem);
            // Rows that expect a problem stop here, so their source and mean age are not compared.
            continue;
        }
        EXPECT_EQ(r.data.meanAgeFrom, c.from);
        // The expected values are rounded to six decimals, hence the tolerance.
        EXPECT_NEAR(r.data.meanAge, c.meanAge, 1e-6);
    }
    // Data type 5 takes births per woman, in columns 21-30.
    Lines ratios(9, std::string(72, ' '));
    put(ratios, 2, 1, 7, "1976.7");
    put(ratios, 2, 17, 17, "5");
    put(ratios, 2, 20, 21, "9");
    // The same rates as in the "computed" row, 50 births to 1000 women being .05, so the same mean
    // age must come out.
    const char* perWoman[] = {".05", ".18", ".2", ".15", ".09", ".03", ".005"};
    for (int g = 0; g < 7; ++g) {
        put(ratios, 3 + g, 1, 10, std::to_string(0.2 + g));
        put(ratios, 3 + g, 11, 20, ".1");
        put(ratios, 3 + g, 21, 30, perWoman[g]);
    }
    ReadResult r = readDataSet(ratios);
    ASSERT_TRUE(r.problems.empty()) << describe(r.problems.front());
    EXPECT_EQ(r.data.meanAgeFrom, MeanAgeSource::Births);
    EXPECT_NEAR(r.data.meanAge, 28.134752, 1e-6);
    // Types 1 and 2 have them in columns 31-40, after the three counts.
    EXPECT_EQ(birthsField(DataType::Dead).firstColumn, 31);
    EXPECT_EQ(birthsField(DataType::Surviving).lastColumn, 40);
}

TEST(ReadDataSet, ControlCharactersNeverReachTheReport) {
    // A line can really hold a LF, since splitLines keeps one that does not follow a CR. Both
    // places where input is repeated are tried: the title and the quoted text of a problem. Each
    // control character must come out as one question mark.
    Lines lines = typeThree();
    lines[0] = "TITLE\nWITH\x07 BELL";
    put(lines, 3, 1, 10, "1\n2");
    ReadResult r = readDataSet(lines);
    EXPECT_EQ(r.data.title, "TITLE?WITH? BELL");
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(describe(r.problems[0]), "Line 3, columns 1-10 (women): \"1?2\" is not a number");
}

}  // namespace
}  // namespace zolan::estimator
