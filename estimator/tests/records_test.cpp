// Files of women's records: synthetic surveys written in each preset's layout and format,
// estimated by the library, against the same women tabulated here and estimated as a table.

#include "zolan/estimator/detail/records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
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

class Records : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zolan-records-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

const est::Column& column(const est::Frame& f, const std::string& name) {
    for (const est::Column& c : f.columns)
        if (c.name == name) return c;
    static const est::Column none;
    ADD_FAILURE() << "no column " << name;
    return none;
}

// The table of the sums, as a user would type it: women, sons and daughters born and dead,
// births; the by columns first.
std::string tableOf(const std::vector<std::array<est::GroupSums, est::kGroups>>& sets,
                    const std::vector<std::string>& keys = {}, bool bySex = true,
                    bool births = true) {
    std::string t = std::string(keys.empty() ? "" : "key,") + "age_group,women," +
                    (bySex ? "born_male,born_female,dead_male,dead_female" : "born,dead") +
                    (births ? ",births\n" : "\n");
    char buf[400];
    for (size_t s = 0; s < sets.size(); ++s)
        for (int g = 0; g < est::kGroups; ++g) {
            const est::GroupSums& x = sets[s][static_cast<size_t>(g)];
            if (x.sampleWomen == 0) continue;
            const std::string lead = (keys.empty() ? "" : keys[s] + ",") + est::ageGroupLabel(g);
            if (bySex)
                std::snprintf(buf, sizeof buf, "%s,%.17g,%.17g,%.17g,%.17g,%.17g", lead.c_str(),
                              x.women, x.sonsBorn, x.daughtersBorn, x.sonsDead, x.daughtersDead);
            else
                std::snprintf(buf, sizeof buf, "%s,%.17g,%.17g,%.17g", lead.c_str(), x.women,
                              x.born, x.dead);
            t += buf;
            if (births) std::snprintf(buf, sizeof buf, ",%.17g", x.births);
            t += (births ? std::string(buf) : "") + "\n";
        }
    return t;
}

// Every estimate of the records' frame equals the table's, row by row and cell by cell: the
// table's figures are rounded to the ten columns of a data set's field, so within 1e-7.
void expectSameEstimates(const est::Frame& records, const est::Frame& table) {
    ASSERT_TRUE(records.problems.empty()) << records.problems.front();
    ASSERT_TRUE(table.problems.empty()) << table.problems.front();
    ASSERT_EQ(records.rows(), table.rows());
    ASSERT_GT(records.rows(), 0u);
    for (const char* name : {"P", "D", "k", "q", "t", "reference_date", "level", "q1", "q5", "M"}) {
        const est::Column& a = column(records, name);
        const est::Column& b = column(table, name);
        for (size_t r = 0; r < records.rows(); ++r) {
            if (std::isnan(b.numbers[r])) {
                EXPECT_TRUE(std::isnan(a.numbers[r])) << name << " row " << r;
                continue;
            }
            EXPECT_NEAR(a.numbers[r], b.numbers[r], 1e-7 * std::max(1.0, std::fabs(b.numbers[r])))
                << name << " row " << r;
        }
    }
    for (const char* name : {"series", "age_group", "level_note"})
        EXPECT_EQ(column(records, name).words(), column(table, name).words()) << name;
}

est::Choices westAt(double date) {
    est::Choices c;
    c.families = {"West", "General"};
    c.overrides.surveyDate = date;
    return c;
}

struct FileCase {
    const char* name;
    sim::Layout layout;
    const char* preset;
    const char* file;  // its extension chooses the format
    double weightScale;
};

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
    const auto sums = sim::tabulate(women, &meanDate);
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto vars = sim::recordVariables(women, c.layout, 3);
        const std::string file = path(c.file);
        bool csv = fs::path(file).extension() == ".csv";
        ASSERT_TRUE(csv ? sim::writeCsvRecords(vars, file)
                        : sim::writeStatRecords(vars, file,
                                                fs::path(file).extension() == ".SAV" ||
                                                        fs::path(file).extension() == ".sav"
                                                    ? sim::StatFormat::Sav
                                                    : sim::StatFormat::Dta));
        est::RecordChoices r;
        r.preset = c.preset;
        // Only DHS has the births of the last 12 months: the others are given M.
        const bool bySex = c.layout != sim::Layout::Ipums, births = c.layout == sim::Layout::Dhs;
        est::Choices choices = westAt(2014.25);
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
            const int g = (std::stoi(std::string(age.text(row))) - 15) / 5;
            EXPECT_EQ(n.numbers[row],
                      static_cast<double>(sums[static_cast<size_t>(g)].sampleWomen));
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

}  // namespace
