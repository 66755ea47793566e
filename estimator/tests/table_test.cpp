// The table reader's columns of a data set's own values, under the names spreadsheets give them.

#include "zolan/estimator/detail/table.hpp"

#include <gtest/gtest.h>

#include <string>

#include "zolan/estimator.hpp"

namespace est = zolan::estimator;
using zolan::dataset::FieldId;

namespace {

// Each header spelling must give the same five values, with no problem reported and no column left
// unused.
TEST(TableOwnColumns, AreReadUnderTheirOtherNamesAndToldByTheirSpelling) {
    struct Case {
        const char* header;  // the own columns of the header, after age_group,women,born,dead
        const char* cells;
    };
    // Family comes as a name, a number and in capitals; North, 1 and NORTH must all give
    // Family::North.
    const Case cases[] = {
        {"title,survey_date,family,srb,mean_age", "Region A,1998.5,North,1.04,27.5"},
        {"Title,Survey Date,Model Family,Sex Ratio,Mean Age At Childbearing",
         "Region A,1998.5,1,1.04,27.5"},
        {"TITLE,survey-date,model_family,sex_ratio_at_birth,MEAN_AGE",
         "Region A,1998.5,NORTH,1.04,27.5"},
    };
    for (const Case& c : cases) {
        // Both data rows repeat the same own cells, so the rows agree and no conflict arises.
        const std::string csv = std::string("age_group,women,born,dead,") + c.header +
                                "\n15-19,1000,400,30," + c.cells + "\n20-24,1000,1600,170," +
                                c.cells + "\n";
        est::TableFile file = est::readTables(csv);
        // Asserted, not expected, because sets[0] is taken next.
        ASSERT_EQ(file.sets.size(), 1u) << c.header;
        const est::Table& t = file.sets[0];
        EXPECT_TRUE(t.problems.empty()) << c.header;
        EXPECT_TRUE(file.unused.empty()) << c.header;
        EXPECT_EQ(t.own.title, "Region A") << c.header;
        EXPECT_EQ(t.own.surveyDate, 1998.5) << c.header;
        EXPECT_EQ(t.own.family, est::Family::North) << c.header;
        // Exact equality needs the reader to round 1.04 to the same double as the literal.
        EXPECT_EQ(t.own.sexRatio, 1.04) << c.header;
        EXPECT_EQ(t.own.meanAge, 27.5) << c.header;
        // A value's place is the header's own spelling of its column.
        const std::string spelt =
            std::string(c.header).substr(std::string(c.header).rfind(',') + 1);
        ASSERT_NE(t.ownValue(FieldId::MeanAge), nullptr) << c.header;
        // The spelling is cut after the header's last comma, so mean age must stay the last column
        // of every case.
        EXPECT_EQ(t.ownValue(FieldId::MeanAge)->column, spelt);
        EXPECT_EQ(t.ownValue(FieldId::MeanAge)->line, 2);
    }
}

// Both own columns disagree between rows, but only the survey date is given as an option: 2000
// replaces 1990 and its conflict goes, while the ratio keeps its first value, 1.04, and its
// conflict.
TEST(TableOwnColumns, AnOptionWinsAndTakesTheDisagreementsWithIt) {
    const std::string csv =
        "age_group,women,born,dead,srb,survey_date\n15-19,1000,400,30,1.04,1990\n"
        "20-24,1000,1600,170,1.06,1991\n";
    est::Table t = est::readTable(csv);
    ASSERT_EQ(t.ownValue(FieldId::SexRatio)->conflicts.size(), 1u);
    est::Overrides given;
    given.surveyDate = 2000;
    std::vector<est::Problem> conflicts;
    est::Overrides merged = est::withOwnValues(t, given, conflicts);
    EXPECT_EQ(merged.surveyDate, 2000);
    EXPECT_EQ(merged.sexRatio, 1.04);
    ASSERT_EQ(conflicts.size(), 1u);  // the srb's, not the survey date's
    EXPECT_EQ(conflicts[0].what,
              "\"1.06\", but \"1.04\" on line 2: one data set has one sex ratio at birth");
    // The problem sits at the later, differing 1.06; the message points back to the kept value.
    EXPECT_EQ(conflicts[0].line, 3);
}

}  // namespace
