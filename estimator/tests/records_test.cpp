// Files of women's records: synthetic surveys written in each preset's layout and format,
// estimated by the library, against the same women tabulated here and estimated as a table.

#include "zolan/estimator/detail/records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "survey_simulation.hpp"
#include "test_io.hpp"
#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/rows.hpp"

namespace fs = std::filesystem;
namespace est = zolan::estimator;
namespace sim = zolan::estimator::sim;

namespace {

// Gives each test a scratch directory of its own, made before the body runs and removed after it,
// so a test may reuse names such as IR.DTA or ir.csv without meeting the files of another.
class Records : public ::testing::Test {
  protected:
    // The process id and the test's name make the directory unique, so tests run in parallel by
    // several processes don't write over each other.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zolan-records-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // Removes the files a test wrote, also when an ASSERT ended it early, since gtest calls
    // TearDown in that case too.
    void TearDown() override { fs::remove_all(dir_); }
    // The same string is the prefix the library puts before its warnings and problems, so the
    // tests build their expected lines from it.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Finds a column by name and returns a reference into the frame, so the frame must outlive it. An
// absent name marks the test as failed without ending it.
const est::Column& column(const est::Frame& f, const std::string& name) {
    for (const est::Column& c : f.columns)
        if (c.name == name) return c;
    // Static, so that the reference returned for an absent name stays valid after the call.
    static const est::Column none;
    ADD_FAILURE() << "no column " << name;
    return none;
}

// The table of the sums, as a user would type it: women, sons and daughters born and dead,
// births; the by columns first.
std::string tableOf(const std::vector<std::array<est::GroupSums, est::kGroups>>& sets,
                    const std::vector<std::string>& keys = {}, bool bySex = true,
                    bool births = true) {
    // The header must agree with the cells written below: the same two switches choose the columns
    // here and the figures in the loop. With no keys, bySex false and births false it is
    // "age_group,women,born,dead".
    std::string t = std::string(keys.empty() ? "" : "key,") + "age_group,women," +
                    (bySex ? "born_male,born_female,dead_male,dead_female" : "born,dead") +
                    (births ? ",births\n" : "\n");
    char buf[400];
    for (size_t s = 0; s < sets.size(); ++s)
        for (int g = 0; g < est::kGroups; ++g) {
            const est::GroupSums& x = sets[s][static_cast<size_t>(g)];
            // A group without sampled women gets no row at all, rather than a row of zeros.
            if (x.sampleWomen == 0) continue;
            // The keys run parallel to the sets, one for each, and go in as they are: a key
            // holding a comma must come already quoted.
            const std::string lead = (keys.empty() ? "" : keys[s] + ",") + est::ageGroupLabel(g);
            // 17 significant digits bring a double back unchanged when it is read, so the text of
            // the table adds no rounding of its own to the comparison.
            if (bySex)
                std::snprintf(buf, sizeof buf, "%s,%.17g,%.17g,%.17g,%.17g,%.17g", lead.c_str(),
                              x.women, x.sonsBorn, x.daughtersBorn, x.sonsDead, x.daughtersDead);
            else
                std::snprintf(buf, sizeof buf, "%s,%.17g,%.17g,%.17g", lead.c_str(), x.women,
                              x.born, x.dead);
            t += buf;
            // The buffer is used again for the births once its first content is in the line;
            // without births it isn't appended a second time, and the row just ends.
            if (births) std::snprintf(buf, sizeof buf, ",%.17g", x.births);
            t += (births ? std::string(buf) : "") + "\n";
        }
    return t;
}

// Every estimate of the records' frame equals the table's, row by row and cell by cell: the
// table's figures are rounded to the ten columns of a data set's field, so within 1e-7.
void expectSameEstimates(const est::Frame& records, const est::Frame& table) {
    // A problem on either side ends the comparison here, with its first line shown. The ASSERTs
    // return from this function only, so the calling test goes on.
    ASSERT_TRUE(records.problems.empty()) << records.problems.front();
    ASSERT_TRUE(table.problems.empty()) << table.problems.front();
    ASSERT_EQ(records.rows(), table.rows());
    // Two empty frames would agree on everything below without a single cell compared.
    ASSERT_GT(records.rows(), 0u);
    for (const char* name : {"P", "D", "k", "q", "t", "reference_date", "level", "q1", "q5", "M"}) {
        const est::Column& a = column(records, name);
        const est::Column& b = column(table, name);
        for (size_t r = 0; r < records.rows(); ++r) {
            // NaN compares unequal to everything, and EXPECT_NEAR fails on it, so a cell the table
            // leaves without a number is checked for being NaN in the records' frame too.
            if (std::isnan(b.numbers[r])) {
                EXPECT_TRUE(std::isnan(a.numbers[r])) << name << " row " << r;
                continue;
            }
            // The tolerance is absolute up to 1 and relative above it: 1e-7 for a q of 0.1, but
            // about 2e-4 for a reference date near 2010.
            EXPECT_NEAR(a.numbers[r], b.numbers[r], 1e-7 * std::max(1.0, std::fabs(b.numbers[r])))
                << name << " row " << r;
        }
    }
    // Words have no rounding to allow for, so these columns must match exactly.
    for (const char* name : {"series", "age_group", "level_note"})
        EXPECT_EQ(column(records, name).words(), column(table, name).words()) << name;
}

// Choices shared by the tests: two model families and the survey date as a decimal year. Both
// sides of a comparison must get the same choices, or they differ for reasons that have nothing to
// do with the records.
est::Choices westAt(double date) {
    est::Choices c;
    c.families = {"West", "General"};
    c.overrides.surveyDate = date;
    return c;
}

// The file of a case: its extension chooses CSV or a statistical format.
bool writeRecords(const std::vector<sim::RecordVariable>& vars, const std::string& file) {
    const std::string ext = fs::path(file).extension().string();
    if (ext == ".csv") return sim::writeCsvRecords(vars, file);
    // Only .sav and .SAV lead to the SPSS format; an extension that is neither these nor .csv is
    // written as Stata, which covers both .dta and .DTA.
    return sim::writeStatRecords(
        vars, file, ext == ".sav" || ext == ".SAV" ? sim::StatFormat::Sav : sim::StatFormat::Dta);
}

// One file to write and read back. The layout steers the simulator and the preset steers the
// library, so the two must name the same survey programme.
struct FileCase {
    const char* name;
    sim::Layout layout;
    const char* preset;
    const char* file;  // its extension chooses the format
    double weightScale;
};

// Estimates the same simulated women twice, once through a file in the survey's own layout and
// once through a table of their sums, and asks for equal results. A difference then lies in the
// reading or tabulating of records, since the method of estimation is shared.
TEST_F(Records, EveryPresetAndFormatGivesTheEstimatesOfItsWomenTabulatedByHand) {
    const FileCase cases[] = {
        {"DHS as Stata", sim::Layout::Dhs, "dhs", "IR.DTA", 1},
        {"DHS as SPSS", sim::Layout::Dhs, "dhs", "IR.SAV", 1},
        {"DHS as CSV", sim::Layout::Dhs, "dhs", "ir.csv", 1},
        {"MICS as SPSS", sim::Layout::Mics, "mics", "wm.sav", 1},
        {"MICS as Stata", sim::Layout::Mics, "mics", "wm.dta", 1},
        {"IPUMS as Stata", sim::Layout::Ipums, "ipums", "ipums.dta", 1},
        {"IPUMS as CSV", sim::Layout::Ipums, "ipums", "ipums.csv", 1},
    };
    sim::SurveyDesign design;
    const std::vector<sim::Woman> women = sim::simulateSurvey(design);
    double meanDate = 0;
    // Tabulated once for all the cases: the women are the same, only the layout and the format of
    // their file change.
    const auto sums = sim::tabulate(women, &meanDate);
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto vars = sim::recordVariables(women, c.layout, 3);
        const std::string file = path(c.file);
        ASSERT_TRUE(writeRecords(vars, file));
        est::RecordChoices r;
        r.preset = c.preset;
        // Only DHS has the births of the last 12 months: the others are given M.
        const bool bySex = c.layout != sim::Layout::Ipums, births = c.layout == sim::Layout::Dhs;
        est::Choices choices = westAt(2014.25);
        // Goes into the choices used by both sides, so the records and the table work from the
        // same mean age where births are not given.
        if (!births) choices.overrides.meanAge = 28;
        const est::Frame got = est::estimateRecords(file, r, choices);
        est::Frame table =
            est::estimateInputs({{"t.csv", tableOf({sums}, {}, bySex, births)}}, choices);
        expectSameEstimates(got, table);
        // The women behind each row, and their clusters.
        const est::Column& n = column(got, "sample_women");
        const est::Column& clusters = column(got, "clusters");
        const est::Column& age = column(got, "age_group");
        for (size_t row = 0; row < got.rows(); ++row) {
            // Reads the group back from its label: stoi stops at the dash, so "20-24" gives 20,
            // and (20 - 15) / 5 is group 1.
            const int g = (std::stoi(std::string(age.text(row))) - 15) / 5;
            EXPECT_EQ(n.numbers[row],
                      static_cast<double>(sums[static_cast<size_t>(g)].sampleWomen));
            // A set, as many women share a cluster: its size is the number of different clusters
            // with at least one woman of this group, here ages 15 + 5g up to but not including 20
            // + 5g.
            std::set<int> withWomen;
            for (const sim::Woman& w : women)
                if (w.age >= 15 + 5 * g && w.age < 20 + 5 * g) withWomen.insert(w.cluster);
            if (c.layout == sim::Layout::Ipums)
                EXPECT_TRUE(std::isnan(clusters.numbers[row]));  // IPUMS gives no clusters
            else
                EXPECT_EQ(clusters.numbers[row], static_cast<double>(withWomen.size()));
        }
    }
}

// Compares whole lines, not parts of them, so the tests that use it fix the wording, counts and
// punctuation of each message.
bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Puts the messages one to a line for the output of a failed check, so that the nearest actual
// wording can be seen beside the expected one.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The ways a value can be absent. System and Tagged are written as NaN, the second with a letter
// beside it; UserDefined and Code are written as ordinary numbers, and only UserDefined is also
// declared missing in the file itself.
enum class Missing { System, Tagged, UserDefined, Code };

// One way of losing a value, in one variable of one file. The reason is the end of the expected
// warning, after the count of women left out.
struct MissingCase {
    const char* name;
    sim::Layout layout;
    const char* preset;
    const char* file;
    const char* variable;
    Missing kind;
    double code;  // the value written for a user-defined missing value or an unknown code
    const char* reason;
};

// Takes one value from three women, then asks for two things: a single warning line that counts
// all three, and the estimates of the remaining women, as if the three had never been interviewed.
TEST_F(Records, EveryKindOfMissingValueLeavesItsWomenOutAndIsToldOnce) {
    const MissingCase cases[] = {
        {"system missing in Stata", sim::Layout::Dhs, "dhs", "IR.DTA", "v201", Missing::System, 0,
         "children ever born (v201) missing"},
        {"a blank cell of CSV", sim::Layout::Dhs, "dhs", "ir.csv", "v201", Missing::System, 0,
         "children ever born (v201) missing"},
        {"Stata's tagged .a", sim::Layout::Dhs, "dhs", "IR.DTA", "v206", Missing::Tagged, 0,
         "children dead (v206) missing"},
        {"SPSS's user-missing 99", sim::Layout::Dhs, "dhs", "IR.SAV", "v012", Missing::UserDefined,
         99, "age (v012) missing"},
        {"IPUMS's unknown 98", sim::Layout::Ipums, "ipums", "ipums.dta", "CHBORN", Missing::Code,
         98, "children ever born (CHBORN) unknown (code 98)"},
        {"IPUMS's not in universe 99", sim::Layout::Ipums, "ipums", "ipums.csv", "CHSURV",
         Missing::Code, 99, "children dead (CHSURV) unknown (code 99)"},
        {"IPUMS's age not reported", sim::Layout::Ipums, "ipums", "ipums.sav", "AGE", Missing::Code,
         999, "age (AGE) unknown (code 999)"},
    };
    sim::SurveyDesign design;
    design.seed = 7;
    const std::vector<sim::Woman> women = sim::simulateSurvey(design);
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto vars = sim::recordVariables(women, c.layout);
        sim::RecordVariable* v = sim::variableNamed(vars, c.variable);
        ASSERT_TRUE(v);
        // Declares the code as missing in the variable's own description. The Code cases skip
        // this, so there the preset has to know the code by itself.
        if (c.kind == Missing::UserDefined) v->userMissing = {c.code};
        // Three women 15-49 lose the value; the others are the women of the estimates.
        std::vector<sim::Woman> kept;
        int lost = 0;
        for (size_t i = 0; i < women.size(); ++i) {
            // Only women of 15-49 may be chosen, since the expected count of 3 is of women who
            // would otherwise enter the estimates.
            const bool adult = women[i].age >= 15 && women[i].age <= 49;
            // Takes the first three women of 15-49 whose index is a multiple of 11, so the losses
            // are not three neighbouring records.
            if (adult && lost < 3 && i % 11 == 0) {
                ++lost;
                if (c.kind == Missing::Tagged) v->tagged[i] = 'a';
                v->numbers[i] =
                    c.kind == Missing::System || c.kind == Missing::Tagged ? NAN : c.code;
                // The woman stays in the file with her value gone, but is not added to the kept
                // ones, from which the expected table is made.
                continue;
            }
            kept.push_back(women[i]);
        }
        // Makes sure that the survey had enough such women; with fewer, the warning below would
        // fail for a reason that is hard to see.
        ASSERT_EQ(lost, 3);
        ASSERT_TRUE(writeRecords(vars, path(c.file)));
        est::RecordChoices r;
        r.preset = c.preset;
        est::Choices choices = westAt(2014.25);
        // Given to both sides because the table below is written without births, so the mean age
        // can't come from them even where the file holds them.
        choices.overrides.meanAge = 28;
        const est::Frame got = est::estimateRecords(path(c.file), r, choices);
        EXPECT_TRUE(hasLine(got.warnings, path(c.file) + ": 3 women left out: " + c.reason))
            << joined(got.warnings);
        // The IPUMS layout is compared on children of both sexes together, so its table must have
        // the columns born and dead instead of the four by sex.
        const bool bySex = c.layout == sim::Layout::Dhs;
        const est::Frame table = est::estimateInputs(
            {{"t.csv", tableOf({sim::tabulate(kept)}, {}, bySex, false)}}, choices);
        expectSameEstimates(got, table);
    }
}

// Splits the women by one or two variables and checks both the names of the resulting data sets
// and that each is estimated from its own women and no others.
TEST_F(Records, ValueLabelsNameTheDataSetsOfBy) {
    sim::SurveyDesign design;
    design.regions = 3;
    const std::vector<sim::Woman> women = sim::simulateSurvey(design);
    // The by columns and the expected keys run in parallel: firstKeys[k] is what by[k] holds in
    // row 0. The CSV case lists its two variables in the opposite order, so the order asked for is
    // tested as well.
    struct Case {
        const char* file;
        sim::Layout layout;
        const char* preset;
        std::vector<std::string> by;
        std::vector<std::string> firstKeys;  // of the first data set, as its rows give them
    };
    const Case cases[] = {
        {"IR.DTA", sim::Layout::Dhs, "dhs", {"v024", "v025"}, {"North", "urban"}},
        {"wm.sav", sim::Layout::Mics, "mics", {"HH7"}, {"North"}},
        // CSV has no labels: the values stand for themselves.
        {"ir.csv", sim::Layout::Dhs, "dhs", {"v025", "v024"}, {"1", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(writeRecords(sim::recordVariables(women, c.layout), path(c.file)));
        est::RecordChoices r;
        r.preset = c.preset;
        est::Choices choices = westAt(2014.25);
        choices.overrides.meanAge = 28;
        choices.families = {"West"};
        choices.by = c.by;
        const est::Frame got = est::estimateRecords(path(c.file), r, choices);
        ASSERT_TRUE(got.problems.empty()) << joined(got.problems);
        for (size_t k = 0; k < c.by.size(); ++k)
            EXPECT_EQ(column(got, c.by[k]).text(0), c.firstKeys[k]);
        // Each data set is its own women's.
        std::map<std::string, std::vector<sim::Woman>> byKey;
        const std::map<int, std::string> regions = {{1, "North"}, {2, "South"}, {3, "East"}};
        // One side is a std::string, so the names are compared by their characters; two char
        // pointers would be compared by address.
        const bool labelled = c.file != std::string("ir.csv");
        for (const sim::Woman& w : women) {
            // Builds the key in the order of the by columns. A woman of region 2 in an urban home
            // is "South,urban" in the Stata case, "South" in the SPSS case with its single column,
            // and "1,2" in the CSV case, where residence comes first.
            std::string key = labelled ? regions.at(w.region) : std::to_string(w.residence);
            if (c.by.size() == 2)
                key = labelled ? key + "," + (w.residence == 1 ? "urban" : "rural")
                               : key + "," + std::to_string(w.region);
            byKey[key].push_back(w);
        }
        std::vector<std::array<est::GroupSums, est::kGroups>> sets;
        std::vector<std::string> keys;
        // A data set takes 21 rows here, 7 age groups times 3, so each step lands on the first row
        // of the next one. Taking the keys from the frame itself puts the table's data sets in the
        // same order, which the row by row comparison needs.
        for (size_t row = 0; row < got.rows(); row += 7 * (c.layout == sim::Layout::Dhs ? 3 : 3)) {
            std::string key(column(got, c.by[0]).text(row));
            if (c.by.size() == 2) key += "," + std::string(column(got, c.by[1]).text(row));
            // Must come before byKey[key] is read: operator[] would add an empty group for an
            // unknown key, and the count of data sets compared below would no longer mean
            // anything.
            ASSERT_TRUE(byKey.count(key)) << key;
            sets.push_back(sim::tabulate(byKey[key]));
            // Quoted because a key of two parts holds a comma and has to stay one field of the CSV
            // table.
            keys.push_back("\"" + key + "\"");
        }
        // Every group of women has its data set: a group dropped from the frame would otherwise go
        // unnoticed, since the table is built from the frame's own keys.
        EXPECT_EQ(sets.size(), byKey.size());
        est::Choices asTable = choices;
        // The table carries the parts of the key in one column, so it is split by that column
        // alone; the names of the by columns differ between the two frames and are not compared.
        asTable.by = {"key"};
        est::Frame table =
            est::estimateInputs({{"t.csv", tableOf(sets, keys, true, false)}}, asTable);
        expectSameEstimates(got, table);
    }
}

TEST_F(Records, MicsFindsChildrenDeadByTheirLabelsWhereTheNamesOfARoundDiffer) {
    // MICS3 asks of the children dead as CM8A and CM8B.
    const std::vector<sim::Woman> women = sim::simulateSurvey({});
    auto vars = sim::recordVariables(women, sim::Layout::Mics);
    // Only the names change. The labels stay as the layout wrote them, and they are all the preset
    // has left to recognise these two variables by.
    sim::variableNamed(vars, "CM9A")->name = "CM8A";
    sim::variableNamed(vars, "CM9B")->name = "CM8B";
    ASSERT_TRUE(writeRecords(vars, path("wm.sav")));
    est::RecordChoices r;
    r.preset = "mics";
    est::Choices c = westAt(2014.25);
    c.families = {"West"};
    const est::Frame got = est::estimateRecords(path("wm.sav"), r, c);
    // The dead enter several roles: sons ever born are the sons at home, elsewhere and dead,
    // CM5A+CM7A+CM8A. One renamed variable therefore changes both the births and the deaths of its
    // sex, and the warning lists each role affected.
    EXPECT_TRUE(hasLine(got.warnings, path("wm.sav") +
                                          ": the mics preset took by the variables' labels: "
                                          "dead=CM8A+CM8B, sons_born=CM5A+CM7A+CM8A, "
                                          "daughters_born=CM5B+CM7B+CM8B, sons_dead=CM8A, "
                                          "daughters_dead=CM8B"))
        << joined(got.warnings);
    // Neither side is given births or a mean age here, so both have to do without them in the same
    // way.
    const est::Frame table =
        est::estimateInputs({{"t.csv", tableOf({sim::tabulate(women)}, {}, true, false)}}, c);
    expectSameEstimates(got, table);
    // Without labels to find them by, the preset says what it lacks.
    for (sim::RecordVariable& v : vars) v.label.clear();
    // Writes over the first file, with the variables still under their changed names, so that the
    // missing labels are the only difference between the two readings.
    ASSERT_TRUE(writeRecords(vars, path("wm.sav")));
    const est::Frame bare = est::estimateRecords(path("wm.sav"), r, c);
    EXPECT_TRUE(hasLine(bare.problems,
                        path("wm.sav") +
                            ": no variable CM9A for children dead (the mics preset's dead), nor "
                            "any labelled as boys or girls dead; give the argument columns "
                            "dead=NAME"))
        << joined(bare.problems);
}

TEST_F(Records, AStataFileOfPandasReadsAsReadStatsOwn) {
    // pandas writes .dta by a writer of its own: its file must give the same estimates, its
    // categories' labels the same data sets.
    if (std::system("/usr/bin/python3 -c 'import pandas' 2>/dev/null") != 0)
        GTEST_SKIP() << "no pandas";
    const std::vector<sim::Woman> women = sim::simulateSurvey({});
    auto vars = sim::recordVariables(women, sim::Layout::Dhs);
    // Blanks a value in every 97th record from the sixth on, so that missing values take part in
    // the comparison of the two writers as well.
    for (size_t i = 5; i < women.size(); i += 97)
        sim::variableNamed(vars, "v201")->numbers[i] = NAN;
    vars.erase(vars.begin());  // caseid: pandas writes no long strings to this version
    ASSERT_TRUE(writeRecords(vars, path("ir.csv")));
    ASSERT_TRUE(writeRecords(vars, path("readstat.dta")));
    // The script turns region codes 1 and 2 into categories. from_codes counts from 0, hence the
    // minus 1, and it raises an error for a code beyond the two names, so this holds only for a
    // survey of two regions.
    zolan::testing::writeFile(
        path("convert.py"),
        "import sys, pandas as pd\n"
        "d = pd.read_csv(sys.argv[1])\n"
        "d['v024'] = pd.Categorical.from_codes(d.v024 - 1, ['North', 'South'])\n"
        "d.to_stata(sys.argv[2], write_index=False, version=118)\n");
    // The script's exit status is checked, so an error inside Python ends the test here and not
    // later as an unreadable file.
    ASSERT_EQ(std::system(("/usr/bin/python3 " + path("convert.py") + " " + path("ir.csv") + " " +
                           path("pandas.dta"))
                              .c_str()),
              0);
    est::RecordChoices r;
    r.preset = "dhs";
    est::Choices c = westAt(2014.25);
    c.by = {"v024"};
    const est::Frame ours = est::estimateRecords(path("readstat.dta"), r, c);
    const est::Frame theirs = est::estimateRecords(path("pandas.dta"), r, c);
    ASSERT_GT(ours.rows(), 0u);
    // Compares the regions as texts: the two writers may number the categories differently, but
    // the labels must name the same data sets in the same order.
    EXPECT_EQ(column(theirs, "v024").texts, column(ours, "v024").texts);
    // Both files hold the same women's numbers, so the results must agree almost to the last bit.
    // EXPECT_DOUBLE_EQ fails when both sides are NaN, so a column that can be NaN in some row
    // needs a check of its own before it is added here.
    for (const char* name : {"P", "D", "q", "reference_date", "women", "sample_women", "clusters"})
        for (size_t i = 0; i < ours.rows(); ++i)
            EXPECT_DOUBLE_EQ(column(theirs, name).numbers[i], column(ours, name).numbers[i])
                << name << " row " << i;
}

// Covers the three ways in: a statistical file, a CSV file and columns held in memory. Each has to
// ask the caller's question while it reads and to end by throwing Interrupted.
TEST_F(Records, ACallersInterruptStopsTheReadingOfAnyKind) {
    sim::SurveyDesign design;
    design.clustersPerStratum = 60;  // 6000 women: the question is asked after 4096
    const auto vars = sim::recordVariables(sim::simulateSurvey(design), sim::Layout::Dhs);
    ASSERT_TRUE(writeRecords(vars, path("IR.DTA")));
    ASSERT_TRUE(writeRecords(vars, path("ir.csv")));
    // The same survey as a data frame would hold it. Variables of text are left out, as these
    // columns are filled with numbers only.
    std::vector<est::RecordColumn> columns;
    for (const sim::RecordVariable& v : vars)
        if (!v.isText()) {
            est::RecordColumn c;
            c.name = v.name;
            c.numbers = v.numbers;
            columns.push_back(std::move(c));
        }
    est::RecordChoices r;
    r.preset = "dhs";
    est::Choices c = westAt(2014);
    int asked = 0;
    // Says yes the first time it is asked and counts the questions, through a reference to the
    // counter outside.
    c.interrupted = [&] { return ++asked > 0; };
    EXPECT_THROW(est::estimateRecords(path("IR.DTA"), r, c), est::Interrupted);
    EXPECT_THROW(est::estimateRecords(path("ir.csv"), r, c), est::Interrupted);
    EXPECT_THROW(est::estimateRecords(columns, r, c), est::Interrupted);
    // One question for each of the three readings: a reader that went on asking after a yes would
    // raise the count, and one that threw without asking would lower it.
    EXPECT_EQ(asked, 3);
    // Not interrupted, the same columns are estimated.
    c.interrupted = [] { return false; };
    EXPECT_GT(est::estimateRecords(columns, r, c).rows(), 0u);
}

// Records typed by hand, as a data frame holds them.
est::RecordColumn numbers(const std::string& name, std::vector<double> v) {
    // The vector is taken by value and moved in, so a braced list at the call is not copied a
    // second time.
    est::RecordColumn c;
    c.name = name;
    c.numbers = std::move(v);
    return c;
}

// Both checks only warn: the frame must have no problems although two of the seven women look
// wrong. The third woman, 20 years old with 8 children, stays just under the limit of 8.67 and
// must not be counted.
TEST_F(Records, ThePerWomanChecksCountWhatTheyFind) {
    // Ages 17, 20, 20, 27, 30, 30, 47: the second has 9 children, above (2/3)(20 + 5) - 8 =
    // 8.67; the fifth's children at home, elsewhere and dead add up to 4, not 5.
    std::vector<est::RecordColumn> records = {
        numbers("age", {17, 20, 20, 27, 30, 30, 47}),
        numbers("ceb", {1, 9, 8, 2, 5, 3, 6}),
        numbers("sons", {1, 5, 4, 1, 2, 2, 3}),
        numbers("daughters", {0, 4, 4, 1, 2, 1, 3}),
        numbers("sonsdead", {0, 1, 0, 0, 0, 0, 1}),
        numbers("daughtersdead", {0, 0, 1, 0, 1, 0, 0}),
    };
    est::RecordChoices r;
    // Pairs of role=variables divided by commas; a plus adds variables up, so the dead of both
    // sexes come from two columns.
    r.columns =
        "age=age,born=ceb,dead=sonsdead+daughtersdead,sons_born=sons,daughters_born=daughters,"
        "sons_dead=sonsdead,daughters_dead=daughtersdead";
    est::Choices c = westAt(2000);
    c.families = {"West"};
    // Columns in memory have no file, so the name given last stands at the head of each message in
    // its place.
    const est::Frame f = est::estimateRecords(records, r, c, "hand");
    ASSERT_TRUE(f.problems.empty()) << joined(f.problems);
    EXPECT_TRUE(hasLine(f.warnings,
                        "hand: 1 woman with more children than one birth every 18 months since age "
                        "12 allows (children ever born above (2/3)(age + 5) - 8): 1 at 20-24"))
        << joined(f.warnings);
    EXPECT_TRUE(hasLine(f.warnings,
                        "hand: 1 woman whose children ever born (ceb) are not the sum of the sons "
                        "and daughters at home, elsewhere and dead: 1 at 30-34"))
        << joined(f.warnings);
}

// 200 women in each group: Z of them childless, U not stated, on the line U = 0.02 + 0.5 Z
// (as counts: unstated = 4 + childless / 2).
std::vector<est::RecordColumn> elBadryRecords(const std::array<int, est::kGroups>& childless,
                                              const std::array<int, est::kGroups>& unstated) {
    // Three columns filled side by side, one entry in each for every woman; they must stay equally
    // long, as a woman is a position shared by all three.
    std::vector<est::RecordColumn> cols = {numbers("age", {}), numbers("ceb", {}),
                                           numbers("dead", {})};
    for (int g = 0; g < est::kGroups; ++g)
        for (int i = 0; i < 200; ++i) {
            // The third year of each group, 17, 22 and so on to 47, so that no age lies on a
            // boundary.
            cols[0].numbers.push_back(17 + 5 * g);
            // Within a group the first women are the not stated, the next ones the childless, and
            // the rest mothers. With 64 not stated and 120 childless, indexes 0-63 get NaN, 64-183
            // get 0 and 184-199 have children.
            const bool notStated = i < unstated[static_cast<size_t>(g)];
            const bool none = !notStated && i < unstated[static_cast<size_t>(g)] +
                                                    childless[static_cast<size_t>(g)];
            // Mothers of one group all have the same number of children, 1 in the youngest group
            // up to 7 in the oldest, so the expected mean parity can be worked out by hand.
            cols[1].numbers.push_back(notStated ? NAN : none ? 0.0 : 1.0 + g);
            // Children dead are 0, not NaN, for the women of parity not stated, so children ever
            // born is the only value they lack.
            cols[2].numbers.push_back(notStated || none ? 0 : (i % 5 == 0 ? 1 : 0));
        }
    return cols;
}

TEST_F(Records, ElBadryCountsTheWomenOfParityNotStatedWhereTheFitIsALine) {
    // Chosen to lie exactly on the line: 120 childless give 4 + 60 = 64 not stated, 60 give 34,
    // and so on to 10, which give 9.
    const std::array<int, est::kGroups> childless = {120, 60, 30, 20, 16, 12, 10};
    const std::array<int, est::kGroups> unstated = {64, 34, 19, 14, 12, 10, 9};
    est::RecordChoices r;
    r.columns = "age=age,born=ceb,dead=dead";
    r.elBadry = true;
    est::Choices c = westAt(2000);
    c.families = {"West"};
    const est::Frame f = est::estimateRecords(elBadryRecords(childless, unstated), r, c, "eb");
    ASSERT_TRUE(f.problems.empty()) << joined(f.problems);
    // alpha = 0.02 of all women is left out of each group: 196 of 200 count, the women of
    // parity not stated beyond it as childless.
    const est::Column& women = column(f, "women");
    const est::Column& P = column(f, "P");
    // The row serves as the group too. This holds because the children are not given by sex and
    // there is one data set, which leaves one row for each age group.
    for (size_t row = 0; row < f.rows(); ++row) {
        EXPECT_NEAR(women.numbers[row], 196, 1e-9) << row;
        const int g = static_cast<int>(row);
        // Only mothers add children. In the first group 200 - 64 - 120 = 16 women with 1 child
        // each, over 196, make a P of about 0.082; in the second 106 women with 2 each make about
        // 1.082.
        const double stated = 200 - unstated[row] - childless[row];
        EXPECT_NEAR(P.numbers[row], stated * (1 + g) / 196, 1e-9) << row;
    }
    // Without it, the women not stated are left out.
    r.elBadry = false;
    const est::Frame without =
        est::estimateRecords(elBadryRecords(childless, unstated), r, c, "eb");
    // 162 is the sum of the not stated over the seven groups: 64 + 34 + 19 + 14 + 12 + 10 + 9.
    EXPECT_TRUE(
        hasLine(without.warnings, "eb: 162 women left out: children ever born (ceb) missing"));
    // In the first group, 200 women less the 64 not stated.
    EXPECT_EQ(column(without, "women").numbers[0], 136);
    // Shares not stated that lie on no line: refused, saying why.
    r.elBadry = true;
    // The childless stay the same but these counts go up and down without regard to them, so no
    // line fits. They add up to 159, the number in the warning below.
    const std::array<int, est::kGroups> scattered = {10, 60, 5, 40, 12, 2, 30};
    const est::Frame refused =
        est::estimateRecords(elBadryRecords(childless, scattered), r, c, "eb");
    ASSERT_EQ(refused.problems.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this asks for the
    // beginning of the message and leaves the reason after it free.
    EXPECT_EQ(
        refused.problems[0].rfind("eb: el_badry: the El-Badry correction does not apply: ", 0), 0u)
        << refused.problems[0];
    EXPECT_EQ(refused.rows(), 0u);
    // Nothing said before claims they were counted.
    EXPECT_TRUE(hasLine(refused.warnings,
                        "eb: 159 women of parity not stated (ceb), for the El-Badry correction"))
        << joined(refused.warnings);
}

// Goes through the steps one by one instead of calling estimateRecords: the roles are settled
// first, the columns are read by them, the sets are estimated from what was read, and the report
// is written from one result.
TEST_F(Records, TheReportGivesTheFileItsRolesTheWomenAndElBadry) {
    est::RecordChoices r;
    r.columns = "age=age,born=ceb,dead=dead";
    r.elBadry = true;
    est::Choices c = westAt(2000);
    c.families = {"West"};
    // Not const, and passed on to the reading as it is: the roles have to be made before a record
    // can be read.
    est::RecordRoles roles = est::recordRoles(r, c);
    const est::RecordsRead read = est::readRecordColumns(
        elBadryRecords({120, 60, 30, 20, 16, 12, 10}, {64, 34, 19, 14, 12, 10, 9}), "eb", roles);
    auto sets = est::estimateRecordSets(read, c.overrides, c.conversion, {est::Family::West});
    // Nothing is asked for under by, so all the women form one data set; the report is then taken
    // from its first and only family.
    ASSERT_EQ(sets.size(), 1u);
    const std::string report = est::reportText(sets[0][0]);
    // The counts follow from the made-up records: 7 groups of 200 are 1400, less the 162 of parity
    // not stated are 1238. The line's coefficients are those the unstated counts were built on.
    // Each line is sought together with its line end, so extra words after it would fail.
    for (const char* line : {
             " Records:             eb, roles by --record-columns",
             " Role                 Variables             Labels",
             " age                  age                   -",
             " dead                 dead                  -",
             " Women:               1400 records read, 1238 women 15-49 kept",
             " El-Badry:            alpha 0.0200, beta 0.5000 (U = alpha + beta Z)",
         })
        EXPECT_NE(report.find(std::string(line) + "\r\n"), std::string::npos) << line << "\n"
                                                                              << report;
    // Refused (no family), its problem comes first, told without a place on the worksheet.
    auto refused = est::estimateRecordSets(read, {}, c.conversion, {});
    const std::string refusal = est::reportText(refused[0][0]);
    const size_t problem = refusal.find(" model family (--family): missing; give --family\r\n");
    EXPECT_NE(problem, std::string::npos) << refusal;
    // Checked by position, since finding both texts would not show which of them the reader meets
    // first.
    EXPECT_LT(problem, refusal.find(" Records:"));
    EXPECT_EQ(refusal.find("On the worksheet"), std::string::npos) << refusal;
}

// A way to spoil a file and the one line that must tell of it. Each case writes its file itself,
// as some are damaged before the writing, some after it, and some never hold records at all.
struct BadCase {
    const char* name;
    const char* file;
    // Gets the variables of a sound survey, to change as it likes, and the full path at which it
    // must leave a file.
    std::function<void(std::vector<sim::RecordVariable>&, const std::string&)> make;
    std::string problem;  // the whole line, after the file's name
};

// Each case must end in a problem that names the file and what is wrong with it, with no rows of
// estimates, and with the file on disk as long as it was.
TEST_F(Records, BadFilesAreToldByFileAndVariable) {
    sim::SurveyDesign design;
    const std::vector<sim::Woman> women = sim::simulateSurvey(design);
    // Returns nothing, as ASSERT needs in a function; the cases that spoil only the variables, or
    // cut the file afterwards, share it.
    auto write = [](std::vector<sim::RecordVariable>& v, const std::string& f) {
        ASSERT_TRUE(writeRecords(v, f));
    };
    const BadCase cases[] = {
        {"an SPSS file named .dta", "IR.DTA",
         [](std::vector<sim::RecordVariable>& v, const std::string& f) {
             // Calls the writer directly, because writeRecords would choose Stata by the
             // extension, and this case needs the name and the content to disagree.
             ASSERT_TRUE(sim::writeStatRecords(v, f, sim::StatFormat::Sav));
         },
         "not a Stata file: its first bytes are those of an SPSS file"},
        {"a truncated file", "IR.DTA",
         [&](std::vector<sim::RecordVariable>& v, const std::string& f) {
             write(v, f);
             // Cut after a complete file was written, so the beginning is still that of a Stata
             // file and the reading gets as far as the records before it fails.
             fs::resize_file(f, fs::file_size(f) / 2);
         },
         "cannot be read as a Stata file: it ends before its records do (Unable to read from "
         "file)"},
        {"a role's variable missing", "IR.DTA",
         [&](std::vector<sim::RecordVariable>& v, const std::string& f) {
             v.erase(std::find_if(v.begin(), v.end(), [](auto& x) { return x.name == "v201"; }));
             write(v, f);
         },
         "no variable v201 for children ever born (the dhs preset's born); give the argument "
         "columns born=NAME"},
        {"words where a number is needed", "IR.DTA",
         [&](std::vector<sim::RecordVariable>& v, const std::string& f) {
             sim::RecordVariable* age = sim::variableNamed(v, "v012");
             // Gives the age as text for every woman. The texts are all digits, yet the variable
             // counts as words: its type in the file decides, not whether its content could be
             // read as a number.
             for (double n : age->numbers)
                 age->texts.push_back(std::to_string(static_cast<int>(n)));
             write(v, f);
         },
         "v012 (respondent's current age) holds words, where age needs a number"},
        {"a negative weight", "IR.DTA",
         [&](std::vector<sim::RecordVariable>& v, const std::string& f) {
             // The file holds the weight before its division by 1000000, so -5 is a very small
             // negative weight; the check must still catch it in a single record.
             sim::variableNamed(v, "v005")->numbers[3] = -5;
             write(v, f);
         },
         "sample weight (v005/1000000) below 0 for 1 woman"},
        {"a missing weight", "ir.csv",
         [&](std::vector<sim::RecordVariable>& v, const std::string& f) {
             // Two records in a CSV file, where a missing number is a blank cell; the message has
             // to count both in one line.
             sim::variableNamed(v, "v005")->numbers[3] = NAN;
             sim::variableNamed(v, "v005")->numbers[8] = NAN;
             write(v, f);
         },
         "sample weight (v005/1000000) missing for 2 women"},
        {"a sparse file of 2 GB", "IR.DTA",
         [](std::vector<sim::RecordVariable>&, const std::string& f) {
             zolan::testing::writeFile(f, "");
             // Growing an empty file fills it with zero bytes, which most file systems don't
             // store, so the test needs little disk. The suffix ull keeps the shift out of int,
             // where 2 << 30 would overflow.
             fs::resize_file(f, 2ull << 30);
         },
         "not a Stata file: its first bytes are all 0 (a blank or sparse file)"},
        {"a sparse CSV of 2 GB", "ir.csv",
         [](std::vector<sim::RecordVariable>&, const std::string& f) {
             zolan::testing::writeFile(f, "");
             fs::resize_file(f, 2ull << 30);
         },
         "not a CSV file of records: it holds a byte 0"},
    };
    // The women 15-49 lost to a bad weight would bias the sums: the file is refused.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Most cases use the name IR.DTA, so the directory is emptied first; a case that failed to
        // write can't then be judged by the file of the one before.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        auto vars = sim::recordVariables(women, sim::Layout::Dhs);
        // An ASSERT inside make returns only from make; this wrapper passes its failure on and
        // ends the test before a file that was never finished is read.
        ASSERT_NO_FATAL_FAILURE(c.make(vars, path(c.file)));
        // Taken after the file has been spoiled and before it is read, so it is the reading alone
        // that is checked for leaving the size unchanged.
        const auto before = fs::file_size(path(c.file));
        est::RecordChoices r;
        r.preset = "dhs";
        const est::Frame f = est::estimateRecords(path(c.file), r, westAt(2014));
        EXPECT_TRUE(hasLine(f.problems, path(c.file) + ": " + c.problem)) << joined(f.problems);
        EXPECT_EQ(f.rows(), 0u);
        EXPECT_EQ(fs::file_size(path(c.file)), before);  // nothing written back
    }
}

TEST_F(Records, ControlBytesOfValueLabelsAreShownAsQuestionMarks) {
    sim::SurveyDesign design;
    auto vars = sim::recordVariables(sim::simulateSurvey(design), sim::Layout::Dhs);
    // The byte 1b is the escape character, and with the [2J after it many terminals clear the
    // screen. The hexadecimal escape ends at the bracket, which is no hexadecimal digit.
    sim::variableNamed(vars, "v024")->valueLabels = {{1, "No\x1b[2Jrth"}, {2, "South"}};
    ASSERT_TRUE(writeRecords(vars, path("IR.DTA")));
    est::RecordChoices r;
    r.preset = "dhs";
    est::Choices c = westAt(2014);
    c.families = {"West"};
    c.by = {"v024"};
    const est::Frame f = est::estimateRecords(path("IR.DTA"), r, c);
    // Only the control byte itself is replaced, by one question mark; the printable characters
    // after it stay, so the label can still be recognised in the file.
    EXPECT_EQ(column(f, "v024").text(0), "No?[2Jrth");
    EXPECT_TRUE(hasLine(f.warnings, path("IR.DTA") +
                                        ": value labels v024_lbl: a label holds control "
                                        "characters, shown as ? (\"No?[2Jrth\")"))
        << joined(f.warnings);
}

}  // namespace
