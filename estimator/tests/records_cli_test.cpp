// y4 --records: the built program on synthetic surveys' files, and its line of progress.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "csv_rows.hpp"
#include "progress.hpp"
#include "survey_simulation.hpp"
#include "test_io.hpp"

namespace fs = std::filesystem;
namespace est = zolan::estimator;
namespace sim = zolan::estimator::sim;
using zolan::testing::csvTable;
using zolan::testing::readFile;
using zolan::testing::writeFile;

namespace {

// Each test gets its own temporary directory, which holds the survey files, the program's output
// files and the two captured streams. The program runs inside it, so inputs go by relative names
// and the messages that quote those names can be compared whole.
class RecordsCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp puts the chosen name over the six X's in place, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/y4-records-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // y4 in `dir` with these arguments (quoted for the shell); its output in out and err.
    int run(const std::vector<std::string>& args) {
        // The command goes through the shell. Single quotes keep an argument with commas or equals
        // signs in one piece, but an argument that itself holds a single quote would end the
        // quoting early.
        std::string command = "cd '" + dir.string() + "' && '" ZOLAN_Y4_PATH "'";
        for (const std::string& a : args) command += " '" + a + "'";
        // Standard input is empty, so a run that reads it meets the end of the file instead of
        // waiting. Both streams go to files that the next run overwrites.
        command += " >.out 2>.err </dev/null";
        int status = std::system(command.c_str());
        out = readFile(dir / ".out");
        err = readFile(dir / ".err");
        // -1 stands for a shell that did not exit normally, or for system itself failing, and
        // equals no status the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The extension picks the writer: exactly ".csv" or ".sav", and anything else is written as
    // Stata, which is how "IR.DTA" in capitals becomes a Stata file. A folder in the name must
    // exist already. The assertion returns only from this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void survey(const std::string& name, sim::Layout layout, const std::vector<sim::Woman>& women) {
        auto vars = sim::recordVariables(women, layout, 5);
        const std::string file = (dir / name).string();
        const std::string ext = fs::path(name).extension().string();
        ASSERT_TRUE(ext == ".csv" ? sim::writeCsvRecords(vars, file)
                                  : sim::writeStatRecords(vars, file,
                                                          ext == ".sav" ? sim::StatFormat::Sav
                                                                        : sim::StatFormat::Dta));
    }

    fs::path dir;
    std::string out, err;
};

using Row = zolan::testing::CsvRow;

// The same women reach the estimates by two ways: as a file of records that y4 tabulates itself,
// and as a table added up here by sim::tabulate. The rows of the two runs must then agree.
TEST_F(RecordsCli, ADhsFileGivesInEveryRowAndSeriesTheEstimatesOfItsWomenByHand) {
    sim::SurveyDesign design;
    design.clustersPerStratum = 10;
    const std::vector<sim::Woman> women = sim::simulateSurvey(design);
    ASSERT_NO_FATAL_FAILURE(survey("IR.DTA", sim::Layout::Dhs, women));
    ASSERT_EQ(run({"--records", "dhs", "--family", "West", "--format", "csv", "IR.DTA"}), 0) << err;
    // No woman is left out; the checks may find the noise of a small sample.
    EXPECT_EQ(err.find("left out"), std::string::npos) << err;
    // Parsed now, because the second run replaces what out holds.
    const std::vector<Row> got = csvTable(out);
    // The same women tabulated here, then estimated as a table.
    double meanDate = 0;
    const auto sums = sim::tabulate(women, &meanDate);
    std::string table = "age_group,women,born_male,born_female,dead_male,dead_female,births\n";
    char buf[300];
    for (int g = 0; g < est::kGroups; ++g) {
        const est::GroupSums& s = sums[static_cast<size_t>(g)];
        // Seventeen significant digits carry a double through text unchanged, so the table adds no
        // rounding of its own to the comparison.
        std::snprintf(buf, sizeof buf, "%s,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n",
                      est::ageGroupLabel(g).c_str(), s.women, s.sonsBorn, s.daughtersBorn,
                      s.sonsDead, s.daughtersDead, s.births);
        table += buf;
    }
    writeFile(dir / "hand.csv", table);
    char date[32];
    // Six decimals round the date by up to 0.0000005, which is more than the 1e-9 allowed below.
    // The survey date of the records run is therefore compared with meanDate and not with the
    // second run's.
    std::snprintf(date, sizeof date, "%.6f", meanDate);
    ASSERT_EQ(run({"--family", "West", "--date", date, "--format", "csv", "hand.csv"}), 0) << err;
    const std::vector<Row> want = csvTable(out);
    ASSERT_EQ(got.size(), 21u);  // both sexes, males, females
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].at("series"), want[i].at("series"));
        EXPECT_EQ(got[i].at("age_group"), want[i].at("age_group"));
        for (const char* c :
             {"P", "D", "k", "q", "t", "level", "q1", "q5", "women", "born", "dead"}) {
            // A figure missing from one run must be missing from the other too, and std::stod
            // would throw on an empty cell.
            if (want[i].at(c).empty()) {
                EXPECT_EQ(got[i].at(c), "") << c << " row " << i;
                continue;
            }
            // The tolerance is relative: a value of 0.1 may differ by 1e-8, while an expected 0
            // has to be met exactly.
            EXPECT_NEAR(std::stod(got[i].at(c)), std::stod(want[i].at(c)),
                        1e-7 * std::fabs(std::stod(want[i].at(c))))
                << c << " row " << i;
        }
        // The survey date is the women's weighted mean interview date, at full precision.
        EXPECT_NEAR(std::stod(got[i].at("survey_date")), meanDate, 1e-9);
        // The reference date lies t years before the survey: a survey at 2010.5 with t = 2.5
        // refers to 2008.0.
        EXPECT_NEAR(std::stod(got[i].at("reference_date")), meanDate - std::stod(got[i].at("t")),
                    1e-9);
        // std::stoi stops at the hyphen, so "20-24" reads as 20 and gives group 1, and "45-49"
        // gives group 6.
        const int g = (std::stoi(got[i].at("age_group")) - 15) / 5;
        EXPECT_EQ(got[i].at("sample_women"),
                  std::to_string(sums[static_cast<size_t>(g)].sampleWomen));
        // The set counts a cluster once however many of its women fall in the group; group 1 takes
        // the ages 20 to 24.
        std::set<int> clusters;
        for (const sim::Woman& w : women)
            if (w.age >= 15 + 5 * g && w.age < 20 + 5 * g) clusters.insert(w.cluster);
        EXPECT_EQ(got[i].at("clusters"), std::to_string(clusters.size()));
    }
    // The text report tells where the figures came from; JSON and the PDF carry them too.
    ASSERT_EQ(run({"--records", "dhs", "--family", "West", "IR.DTA"}), 0) << err;
    for (const char* line :
         {"Records:             IR.DTA, the dhs preset",
          "born                 v201                  total children ever born",
          "Survey date from:    the weighted mean date of interview (v008), each",
          // Each table of errors names its series, as it may open a page.
          "\nSampling errors, both sexes, by the jackknife over the clusters",
          "\nSampling errors, males, by the jackknife over the clusters",
          "\nSampling errors, females, by the jackknife over the clusters"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // The format is named beside --pdf because a file format alone leaves standard output without
    // a report.
    ASSERT_EQ(run({"--records", "dhs", "--family", "West", "--format", "json", "--pdf", "ir.pdf",
                   "IR.DTA"}),
              0)
        << err;
    EXPECT_NE(out.find("\"sample_women\":"), std::string::npos);
    EXPECT_EQ(readFile(dir / "ir.pdf").substr(0, 5), "%PDF-");
    // A folder stands for its files of records, sorted by name; other files are passed over.
    fs::create_directory(dir / "surveys");
    // b.dta is made before a.csv, so the order expected below comes from sorting the names and not
    // from the order of creation.
    fs::copy_file(dir / "IR.DTA", dir / "surveys" / "b.dta");
    fs::copy_file(dir / "hand.csv", dir / "surveys" / "notes.txt");
    ASSERT_NO_FATAL_FAILURE(survey("surveys/a.csv", sim::Layout::Dhs, women));
    ASSERT_EQ(run({"--records", "dhs", "--family", "West", "--format", "csv", "surveys"}), 0)
        << err;
    const std::vector<Row> both = csvTable(out);
    // Two files of 21 rows each, three series by seven age groups.
    ASSERT_EQ(both.size(), 42u);
    EXPECT_EQ(both.front().at("file"), "surveys/a.csv");
    EXPECT_EQ(both.back().at("file"), "surveys/b.dta");
}

TEST_F(RecordsCli, EveryPresetReadsItsOwnLayout) {
    const std::vector<sim::Woman> women = sim::simulateSurvey({});
    ASSERT_NO_FATAL_FAILURE(survey("wm.sav", sim::Layout::Mics, women));
    ASSERT_NO_FATAL_FAILURE(survey("ipums.csv", sim::Layout::Ipums, women));
    struct Case {
        std::vector<std::string> args;
        // 21 rows are three series of seven age groups, 7 are a single series, and 0 goes with a
        // refusal.
        int rows;
        std::string err;
    };
    const Case cases[] = {
        {{"--records", "mics", "--family", "West", "wm.sav"},
         21,
         "wm.sav: the mics preset took by the variables' labels: sons_born=CM5A+CM7A+CM9A, "
         "daughters_born=CM5B+CM7B+CM9B, sons_dead=CM9A, daughters_dead=CM9B\n"},
        {{"--records", "ipums", "--family", "West", "--date", "2010.5", "ipums.csv"}, 7, ""},
        // No interview dates in an IPUMS extract: --date is asked for.
        {{"--records", "ipums", "--family", "West", "ipums.csv"},
         0,
         "ipums.csv: survey date (--date): no date of interview was read; give --date\n"},
        // Roles of no preset.
        {{"--record-columns", "age=AGE,born=CHBORN,dead=CHBORN-CHSURV,weight=PERWT,select=SEX=2",
          "--family", "West", "--date", "2010.5", "ipums.csv"},
         7,
         ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The format goes in before the last argument, which has to stay the file's name because
        // the failure messages below take it from args.back().
        args.insert(args.end() - 1, {"--format", "csv"});
        run(args);
        EXPECT_EQ(err, c.err) << args.back();
        EXPECT_EQ(csvTable(out).size(), static_cast<size_t>(c.rows)) << args.back();
    }
}

// Good files stand first and last, so the 42 rows show that a bad file stops neither what came
// before it nor what follows. The exit status is still 2.
TEST_F(RecordsCli, BadFilesAmongGoodOnesAreNamedAndTheOthersEstimated) {
    const std::vector<sim::Woman> women = sim::simulateSurvey({});
    ASSERT_NO_FATAL_FAILURE(survey("good.dta", sim::Layout::Dhs, women));
    ASSERT_NO_FATAL_FAILURE(survey("good.csv", sim::Layout::Dhs, women));
    ASSERT_NO_FATAL_FAILURE(survey("fake.sav", sim::Layout::Mics, women));
    // The copy has SPSS contents under a Stata name, to show that the contents are checked against
    // what the extension promises.
    fs::copy_file(dir / "fake.sav", dir / "FAKE.DTA");
    EXPECT_EQ(run({"--records", "dhs", "--family", "West", "--format", "csv", "good.dta",
                   "FAKE.DTA", "fake.sav", "gone.dta", "good.csv"}),
              2);
    const std::vector<Row> rows = csvTable(out);
    ASSERT_EQ(rows.size(), 42u);
    EXPECT_EQ(rows.front().at("file"), "good.dta");
    EXPECT_EQ(rows.back().at("file"), "good.csv");
    // The messages keep the order of the arguments, and a file lacking several variables gets a
    // message for each one, not just for the first.
    EXPECT_EQ(err,
              "FAKE.DTA: not a Stata file: its first bytes are those of an SPSS file\n"
              "fake.sav: no variable v012 for age (the dhs preset's age); give --record-columns "
              "age=NAME\n"
              "fake.sav: no variable v201 for children ever born (the dhs preset's born); give "
              "--record-columns born=NAME\n"
              "fake.sav: no variable v206 for children dead (the dhs preset's dead); give "
              "--record-columns dead=NAME\n"
              "gone.dta: cannot read: No such file or directory\n");
    // An output that is a file of records is refused before anything is written.
    EXPECT_EQ(run({"--records", "dhs", "--family", "West", "-o", "good.dta", "good.dta"}), 2);
    EXPECT_NE(err.find("is also an input"), std::string::npos) << err;
}

TEST_F(RecordsCli, UsageErrorsOfTheRecordOptions) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--records", "census", "x.dta"},
         "y4: --records: \"census\" is not a preset (dhs, mics or ipums)\n"},
        {{"--el-badry", "x.csv"}, "y4: --el-badry corrects records: give --records\n"},
        {{"--record-columns", "height=v1", "x.dta"},
         "y4: --record-columns: \"height=v1\" is not ROLE=EXPR with a role of age, born, dead, "
         "sons_born, daughters_born, sons_dead, daughters_dead, births, weight, cluster, stratum, "
         "interview, select\n"},
        {{"--record-columns", "weight=v005/0", "x.dta"},
         "y4: --record-columns: weight=v005/0: a variable is divided by a number above 0\n"},
        {{"--records", "dhs", "-"}, "y4: records are read from files, not from standard input\n"},
    };
    // No x.dta or x.csv is ever made here: the exact messages show that the command line is
    // refused before a missing file could be reported.
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(run(args), 2) << message;
        EXPECT_EQ(err, message + "Try 'y4 --help' for more.\n");
    }
}

// A clock that the test moves.
struct FakeClock {
    // In seconds. Starting away from zero means that a line measuring from zero instead of from
    // its own start would show "early" and fail the test.
    double now = 100;
};

TEST(ProgressLine, ShowsOnATerminalOnlyAfterTheFirstSecondAndErasesItself) {
    FakeClock clock;
    auto captured = [](bool terminal, FakeClock& c, auto steps) {
        char* text = nullptr;
        size_t size = 0;
        // The text and its size can be relied on only after a flush or fclose, and the buffer is
        // then the caller's to free.
        std::FILE* f = open_memstream(&text, &size);
        {
            // The inner block ends the line's life before the stream is closed, so anything its
            // destructor writes still has an open stream and is part of the captured text.
            est::ProgressLine line(terminal, f, [&c] { return c.now; });
            steps(line, c);
        }
        std::fclose(f);
        std::string out(text, size);
        std::free(text);
        return out;
    };
    auto steps = [](est::ProgressLine& line, FakeClock& c) {
        line.show("early");  // within the first second: nothing
        c.now += 1.5;
        line.show("one");
        c.now += 0.05;
        line.show("too soon");  // within a tenth of a second of the last
        c.now += 0.2;
        line.show("two");
        line.clear();
        line.clear();  // erased once
    };
    // From 100 the clock goes to 101.5, where "one" shows, to 101.55, where nothing does, and to
    // 101.75, where "two" shows. The carriage return goes back to the first column and the escape
    // erases to the end of the line, so a shorter text leaves no tail of a longer one. The last
    // pair is the single erasure; neither the second clear nor the destructor adds another.
    EXPECT_EQ(captured(true, clock, steps), "\rone\033[K\rtwo\033[K\r\033[K");
    EXPECT_EQ(captured(false, clock, steps), "");
    // The last argument is the elapsed seconds: 312000 women in 2 seconds make 156000 a second,
    // and the fraction 0.45 prints as 45%.
    EXPECT_EQ(est::ProgressLine::ofRecords("IR.DTA", 0.45, 312000, 2),
              "IR.DTA: 45% of the file, 312000 women read, 156000 women a second");
    EXPECT_EQ(est::ProgressLine::ofInputs(1200, 2), "1200 inputs estimated, 600 a second");
}

}  // namespace
