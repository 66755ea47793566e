// y4 as a command-line tool: the built binary run on files in a scratch directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "csv_rows.hpp"
#include "formats.hpp"
#include "pdf_report.hpp"
#include "simulated_clusters.hpp"
#include "test_io.hpp"
#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/clusters.hpp"
#include "zolan/estimator/detail/report.hpp"
#include "zolan/estimator/detail/rows.hpp"
#include "zolan/estimator/detail/table.hpp"

namespace fs = std::filesystem;
namespace est = zolan::estimator;

using est::csvCell;
using zolan::testing::csvCells;
using zolan::testing::CsvRow;
using zolan::testing::csvTable;
using zolan::testing::readFile;
using zolan::testing::writeFile;

namespace {

// Keeps empty pieces between separators but drops an empty one at the end, so "a\n\nb\n" gives
// "a", "" and "b". A text without a final separator still yields its last piece. Counting the
// lines of standard error relies on this, since its last line end adds no line.
std::vector<std::string> splitOn(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Just enough JSON to read y4's output back, and to fail on anything that is not JSON.
struct Json {
    // The null alternative comes first, so a default-built Json is null. The parser returns that
    // when it fails, and operator[] returns it for a key that is not there.
    std::variant<std::nullptr_t, bool, double, std::string, std::vector<Json>,
                 std::map<std::string, Json>>
        v;
    // A key that is absent reads as null instead of throwing, through one shared static value that
    // the returned reference can safely outlive the call with. Used on anything but an object,
    // std::get throws std::bad_variant_access, which ends the test as failed.
    const Json& operator[](const std::string& k) const {
        static const Json none;
        const auto& m = std::get<std::map<std::string, Json>>(v);
        auto it = m.find(k);
        return it == m.end() ? none : it->second;
    }
    // This and the two accessors after it throw std::bad_variant_access when the value is of
    // another type, so a test that reads a number where a string was written fails at that point
    // and needs no check of the type first.
    const std::vector<Json>& array() const { return std::get<std::vector<Json>>(v); }
    const std::string& str() const { return std::get<std::string>(v); }
    double num() const { return std::get<double>(v); }
    bool isNull() const { return std::holds_alternative<std::nullptr_t>(v); }
};

// A recursive-descent parser with one position, i, that only moves forward. A fault clears ok and
// nothing sets it again, so the caller can look once at the end. It refers to the text and does
// not copy it, so the text must outlive the parser.
struct JsonParser {
    const std::string& s;
    size_t i = 0;
    bool ok = true;
    void ws() {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    // Skips blanks first, then takes the character only when it matches. A failed try therefore
    // leaves i on the next token, and the caller can go on to test for something else, as value()
    // does with a closing bracket.
    bool eat(char c) {
        ws();
        if (i < s.size() && s[i] == c) return ++i, true;
        return false;
    }
    // Reads from the opening quote to just past the closing one. A raw character below 32 clears
    // ok, as JSON wants control characters escaped; this is how an unescaped line end in y4's
    // output would be caught. Text that runs out before the closing quote clears it too.
    std::string string() {
        std::string out;
        if (!eat('"')) return ok = false, out;
        while (i < s.size() && s[i] != '"') {
            if (static_cast<unsigned char>(s[i]) < 32) ok = false;
            if (s[i] == '\\') {
                ++i;
                if (i < s.size() && s[i] == 'u') {
                    out += static_cast<char>(std::stoi(s.substr(i + 1, 4), nullptr, 16));
                    i += 4;
                } else if (i < s.size()) {
                    out += s[i];
                }
            } else {
                out += s[i];
            }
            ++i;
        }
        if (i >= s.size()) ok = false;
        ++i;
        return out;
    }
    // Picks the kind of value by its first character after blanks and calls itself for the members
    // of objects and arrays. Whatever is no object, array, string, null, true or false is read as
    // a number.
    Json value() {
        ws();
        if (i >= s.size()) return ok = false, Json{};
        char c = s[i];
        if (c == '{') {
            ++i;
            std::map<std::string, Json> m;
            // The empty object is settled before the loop, whose body reads a member at once. The
            // empty array below is treated the same way.
            if (eat('}')) return Json{m};
            do {
                std::string k = string();
                if (!eat(':')) ok = false;
                // A key written twice keeps its last value. The loop goes on while a comma follows
                // and nothing has failed, so a broken member ends it and is not read over and
                // over.
                m[k] = value();
            } while (ok && eat(','));
            if (!eat('}')) ok = false;
            return Json{m};
        }
        if (c == '[') {
            ++i;
            std::vector<Json> a;
            if (eat(']')) return Json{a};
            do a.push_back(value());
            while (ok && eat(','));
            if (!eat(']')) ok = false;
            return Json{a};
        }
        if (c == '"') return Json{string()};
        if (s.compare(i, 4, "null") == 0) return i += 4, Json{nullptr};
        if (s.compare(i, 4, "true") == 0) return i += 4, Json{true};
        if (s.compare(i, 5, "false") == 0) return i += 5, Json{false};
        size_t used = 0;
        // std::stod throws on text that starts no number, which also fails the test; otherwise
        // used tells how many characters the number took, and i moves on by as many.
        double d = std::stod(s.substr(i), &used);
        if (used == 0) ok = false;
        i += used;
        return Json{d};
    }
};

// The value must take up the whole text but for blanks at the end. An array followed by a second
// array, or by a stray message, is told with the byte where reading stopped. The value is returned
// even then, so the caller's own checks still run.
Json parseJson(const std::string& text) {
    JsonParser p{text};
    Json j = p.value();
    p.ws();
    EXPECT_TRUE(p.ok && p.i == text.size()) << "not JSON, near byte " << p.i;
    return j;
}

// The sample data set as a CSV table, its columns in another order and spelt loosely.
const std::string kSampleTable =
    "Dead Female;AGE GROUP;women;born_male;\"Born Female\";dead_male\r\n"
    "28;15-19;2350;412;385;37\r\n"
    "171;20-24;2050;1748;1652;214\r\n"
    "386;25-29;1800;3131;2969;452\r\n"
    "580;30-34;1600;4047;3871;691\r\n"
    "782;35-39;1500;4622;4390;913\r\n"
    "\r\n"
    "1039;45-49;1300;4402;4176;1186\r\n"
    "957;40-44;1400;4659;4452;1068\r\n";

// Each test gets a scratch directory of its own, with the sample data set in it, and runs the real
// binary there through run(). Tests name files relative to that directory, as a user in it would,
// and so can the messages they expect.
class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the name it chose over the six X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/y4-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        sample = readFile(ZOLAN_EST_SAMPLE);
        // child.dat is the good input most tests use. Its bytes stay in sample too, for making
        // spoilt copies and for proving later that y4 left the file alone. The folder made next
        // holds nothing and serves the case of a folder without data sets.
        writeFile(dir / "child.dat", sample);
        fs::create_directory(dir / "empty");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Exit status of y4 run in `dir` with these arguments; its output in out and err.
    int run(const std::vector<std::string>& args, const std::string& input = "") {
        // Standard input comes from a file even when the test gives none, so a y4 that reads it
        // meets the end at once and cannot wait for a terminal.
        writeFile(dir / ".stdin", input);
        pid_t pid = ::fork();
        // The child either becomes y4 or leaves by _exit, which skips the parent's exit handlers
        // and unflushed buffers. Status 99 means the directory could not be entered and 98 that
        // the program did not start; y4's own statuses in these tests are 0, 1 and 2, so neither
        // is mistaken for one.
        if (pid == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(99);
            // Opened after the change of directory, so the plain names lie in the scratch
            // directory. The output files are truncated, which keeps text of an earlier run out of
            // this one.
            int in = ::open(".stdin", O_RDONLY);
            int o = ::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = ::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            // execv wants char* and a null pointer at the end, hence the casts and the last
            // push_back. The pointers reach into args, which stays alive until the process image
            // is replaced. The first entry is the program's name, not an argument.
            std::vector<char*> argv{const_cast<char*>("y4")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(ZOLAN_Y4_PATH, argv.data());
            ::_exit(98);
        }
        // Output is read after the child has ended, so out and err are complete. Writing to files
        // instead of pipes means that a long report cannot fill a pipe and stall the child while
        // the parent waits.
        int status = 0;
        ::waitpid(pid, &status, 0);
        out = readFile(dir / ".stdout");
        err = readFile(dir / ".stderr");
        // The three helper files go again after each run, so that a test that lists the directory,
        // or names it as an input, sees just its own files and those y4 made.
        fs::remove(dir / ".stdin");
        fs::remove(dir / ".stdout");
        fs::remove(dir / ".stderr");
        // -1 stands for an end by a signal. No exit status can be negative, so a crash never
        // passes for an expected status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // out and err hold the last run alone and each run replaces them. A test that compares two
    // runs has to copy the first text, or parse it, before it starts the second.
    fs::path dir;
    std::string sample, out, err;
};

// A table of command lines with the status and a fragment of each output. Status 2 goes with a
// wrong command line or a file that cannot be read or written, 1 with a data set that was refused,
// 0 with success.
TEST_F(Cli, OptionsAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        // Fragments, not whole texts. An empty one is found in any text, so it sets no demand on
        // that stream by itself; for standard output, the loop below adds one.
        std::string inOut, inErr;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: y4 [OPTION]... FILE...", ""},
        {{"-h"}, 0, "y4 --format csv surveys > estimates.csv", ""},
        // The families that need M, in the words of their systems.
        {{"--help"},
         0,
         "M, which the\n                          United Nations families 5 to 9 need (else",
         ""},
        {{"--version"}, 0, "y4 (ZOLAN) " + std::string(est::version()), ""},
        {{"-V"}, 0, "y4 (ZOLAN) ", ""},
        {{"--format=csv", "child.dat"}, 0, "file,title,survey_date,family,series,age_group", ""},
        {{"--format", "JSON", "child.dat"}, 0, "[\n{\"file\":\"child.dat\"", ""},
        {{"--format", "xml", "child.dat"}, 2, "", "--format: \"xml\" is not text, csv or json"},
        {{"--format"}, 2, "", "--format needs a value"},
        {{"--bogus", "child.dat"}, 2, "", "unknown option --bogus"},
        {{"--format", "csv"}, 2, "", "no input file given"},
        {{"--help=yes"}, 2, "", "--help takes no value"},
        {{"--family", "West,Nowhere", "child.dat"}, 2, "", "\"Nowhere\" is not a model family"},
        {{"--family", "north,4", "--format", "csv", "child.dat"}, 0, ",North,both sexes,", ""},
        {{"--date", "1976.7x", "child.dat"}, 2, "", "--date: \"1976.7x\" is not a number"},
        {{"--srb", "", "child.dat"}, 2, "", "--srb: \"\" is not a number"},
        {{"--title", std::string(73, 'x'), "child.dat"}, 2, "", "--title: at most 72"},
        {{"--paper", "a5", "child.dat"}, 2, "", "--paper: \"a5\" is not a4 or letter"},
        {{"--conversion", "probit", "child.dat"}, 2, "", "\"probit\" is not level or logit"},
        {{"--standard-e0", "60", "child.dat"}, 2, "", "the standard of --conversion logit"},
        {{"--standard-e0", "auto", "child.dat"}, 2, "", "the standard of --conversion logit"},
        {{"--conversion", "logit", "--standard-e0", "115", "child.dat"}, 2, "", "(20 to 112.5)"},
        {{"--conversion", "logit", "--standard-e0", "aut", "child.dat"},
         2,
         "",
         "--standard-e0: \"aut\" is not a number or auto"},
        {{"--to-dataset", "child.dat", "child.dat"}, 2, "", "one data set from one file"},
        {{"--to-dataset", "--family", "1,2", "child.dat"}, 2, "", "one family"},
        {{"--to-dataset", "--pdf", "x.pdf", "child.dat"}, 2, "", "writes no PDF"},
        {{"-o", "x.out", "--pdf", "./x.out", "child.dat"}, 2, "", "-o and --pdf name the same"},
        // Outputs that cannot be written stop the run before any work.
        {{"--pdf", "no/dir/x.pdf", "--format", "csv", "child.dat"}, 2, "", "--pdf: no/dir/x.pdf: "},
        {{"-o", "no/dir/x.csv", "child.dat"}, 2, "", "y4: no/dir/x.csv: "},
        // With --pdf, standard output stays empty unless a format is asked for.
        {{"--pdf", "x.pdf", "child.dat"}, 0, "", ""},
        {{"--pdf", "x.pdf", "--format", "text", "child.dat"}, 0, "BOTH SEXES", ""},
        {{"nothing.dat"}, 2, "", "nothing.dat: cannot read: No such file or directory"},
        {{"empty"}, 2, "", "empty: no data set (*.dat) or table (*.csv) in the folder"},
        {{"--", "--format"}, 2, "", "--format: cannot read"},
        // A data set's own values replaced: a date outside 1900-2100 is the option's fault.
        {{"--date", "2200", "child.dat"}, 1, "REFUSED", "(the value of --date)"},
        {{"--srb", "1.5", "child.dat"}, 1, "", "(the value of --srb)"},
        {{"--family", "7", "--mean-age", "50", "child.dat"},
         1,
         "",
         "(mean age at childbearing): 50 is outside 20 to 40 years (the value of --mean-age)"},
        {{"--date", "123456789", "child.dat"}, 1, "", "survey date"},
        // --by parts data sets by what tells them apart, each column once.
        {{"--by", "age_group", "child.dat"},
         2,
         "",
         "--by: age_group holds the age groups or figures of each data set, not what tells data "
         "sets apart"},
        {{"--by", "region,CEB", "child.dat"}, 2, "", "--by: CEB holds the age groups or figures"},
        {{"--by", "region,Region", "child.dat"}, 2, "", "--by: Region is named twice"},
    };
    for (const Case& c : cases) {
        // The arguments joined in one line, used just to tell in a failure message which case it
        // was.
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_EQ(run(c.args), c.status) << line << "\n" << err;
        EXPECT_NE(out.find(c.inOut), std::string::npos) << line << "\n" << out;
        EXPECT_NE(err.find(c.inErr), std::string::npos) << line << "\n" << err;
        // With no fragment expected on standard output, the run must have printed no estimates. An
        // age group's label would show them, so its absence is the test; this also proves that
        // --pdf alone sends no report there.
        if (c.inOut.empty()) {
            EXPECT_EQ(out.find("15-19"), std::string::npos) << line;
        }
    }
    // The help reads in a terminal of 80 columns; the lines of the formats are made from
    // their list.
    ASSERT_EQ(run({"--help"}), 0);
    // The expected help text is matched with its line breaks and indents, since the column where
    // the descriptions start is what this part checks. A change to the option texts has to be made
    // here as well.
    EXPECT_NE(
        out.find("\n\n"
                 "  --format text|csv|json  what standard output gets (text, or nothing when\n"
                 "                          --pdf is given):\n"
                 "                            text  the report of each input\n"
                 "                            csv   one CSV row per input, series and age group\n"
                 "                            json  a JSON array, one object per input\n"
                 "  --pdf FILE              write the reports to FILE as a PDF, with a chart of\n"
                 "                          q(5) by reference date for each series\n"
                 "  --paper a4|letter "),
        std::string::npos)
        << out;
    // Fewer than 80 characters, so that a terminal of 80 columns never has to wrap a line.
    for (const std::string& l : splitOn(out, '\n')) EXPECT_LT(l.size(), 80u) << l;
}

// The same data set goes in twice, once by name and once as "-" through standard input, to show
// that both ways give a report and that the second one starts after a form feed. There is no
// carriage return either, as this output is for a terminal and not the file of the front end.
TEST_F(Cli, TextIsTheReportOfEachInputWithoutCarriageControl) {
    ASSERT_EQ(run({"child.dat", "-"}, sample), 0) << err;
    EXPECT_EQ(out.find('\r'), std::string::npos);
    // Two whole reports, each opening on a page of its own.
    size_t first = out.find("ZOLAN  -  CHILD MORTALITY ESTIMATES");
    // Without the first heading the search for the second would start from npos, so the test stops
    // here if it is missing.
    ASSERT_NE(first, std::string::npos);
    size_t second = out.find("\f", first);
    EXPECT_NE(out.find("ZOLAN  -  CHILD MORTALITY ESTIMATES", first + 1), std::string::npos);
    EXPECT_NE(second, std::string::npos);
    std::vector<std::string> lines = splitOn(out, '\n');
    // 81 and not 80: a page's first line can carry a form feed in front of its 80 columns, and
    // splitting at line ends leaves that byte on the line.
    for (const std::string& l : lines) EXPECT_LE(l.size(), 81u) << l;
    // The page's first line whole, without its carriage-control character.
    EXPECT_EQ(
        lines[0].rfind(
            "SAMPLE DATA SET: MADE UP FOR THE PURPOSE, NOT FROM A REAL SURVEY     Page 1 of ", 0),
        0u)
        << lines[0];
}

// The report's row of an age group in a section: P D k x q t date level q1 q5.
std::map<std::string, std::vector<double>> reportRows(const std::string& text,
                                                      const std::string& section) {
    // Reads the printed table back into numbers, keyed by age group. The caller gives the
    // section's heading line as printed, such as "MALES"; a heading that is not found gives an
    // empty map.
    std::map<std::string, std::vector<double>> rows;
    std::vector<std::string> lines = splitOn(text, '\n');
    // The form feed is taken off first, so that a heading or a row that opens a page is still
    // recognised.
    for (std::string& l : lines)
        if (!l.empty() && l[0] == '\f') l.erase(0, 1);
    size_t i = 0;
    while (i < lines.size() && lines[i] != section) ++i;
    // Stops at seven rows. The next section uses the same age-group labels, and reading on would
    // put its figures over those wanted here.
    for (++i; i < lines.size() && rows.size() < 7; ++i) {
        const std::string& l = lines[i];
        // A row is told by the shape of its label: a first digit from 1 to 4, a hyphen in third
        // place and something after the label. Headings, rules and notes fail this and are passed
        // over.
        if (l.size() < 7 || l[2] != '-' || l[0] < '1' || l[0] > '4') continue;
        // Starts behind the five characters of the label and the one column that may hold a mark,
        // so a starred row reads like a plain one.
        std::istringstream in(l.substr(6));
        std::vector<double> v;
        // Reading ends at the first word that is no number, such as a "-" for a missing figure. A
        // complete row has ten values; a shorter vector shows that something was not printed, and
        // callers check the size before they index it.
        double x;
        while (in >> x) v.push_back(x);
        rows[l.substr(0, 5)] = v;
    }
    return rows;
}

// Runs one data set through the three formats and holds them against each other: the page has
// rounded figures, while the CSV and JSON must agree with it to its last decimal and with each
// other exactly.
TEST_F(Cli, CsvAndJsonCarryTheFiguresOfTheTextReport) {
    ASSERT_EQ(run({"child.dat"}), 0);
    // Copied because the next run overwrites out.
    const std::string text = out;
    ASSERT_EQ(run({"--format", "csv", "child.dat"}), 0);
    std::vector<CsvRow> rows = csvTable(out);
    ASSERT_EQ(rows.size(), 21u) << "three series of seven age groups";
    ASSERT_EQ(run({"--format", "json", "child.dat"}), 0);
    Json json = parseJson(out);
    ASSERT_EQ(json.array().size(), 1u);
    const Json& object = json.array()[0];
    EXPECT_EQ(object["status"].str(), "estimated");
    EXPECT_EQ(object["survey_date"].num(), 1978.5);
    EXPECT_EQ(object["groups"].array()[1]["born_female"].num(), 1652);
    const std::vector<Json>& estimates = object["estimates"].array();
    ASSERT_EQ(estimates.size(), rows.size());

    // In the order of the columns on the page, so that keys[k], decimals[k] and the k-th number
    // read by reportRows are the same figure.
    const char* keys[] = {"P", "D", "k", "x", "q", "t", "reference_date", "level", "q1", "q5"};
    // Decimals printed on the page for each key. The tolerance below is half a unit of the last
    // one: with 4 decimals a figure may differ by 0.00005, with 1 decimal by 0.05.
    const int decimals[] = {4, 4, 4, 0, 4, 1, 1, 2, 4, 4};
    // From the name of a series in the CSV to the heading of its section on the page.
    const std::map<std::string, std::string> sections = {
        {"both sexes", "BOTH SEXES"}, {"males", "MALES"}, {"females", "FEMALES"}};
    for (size_t r = 0; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        EXPECT_EQ(row.at("file"), "child.dat");
        EXPECT_EQ(row.at("family"), "West");
        EXPECT_EQ(row.at("level_meaning"), "CD level");
        EXPECT_EQ(row.at("M"), "") << "no M for a Coale-Demeny family";
        auto text_rows = reportRows(text, sections.at(row.at("series")));
        const std::vector<double>& printed = text_rows[row.at("age_group")];
        // Fatal, since the loop below reads printed[0] to printed[9].
        ASSERT_EQ(printed.size(), 10u) << row.at("series") << " " << row.at("age_group");
        const Json& e = estimates[r];
        EXPECT_EQ(e["series"].str(), row.at("series"));
        EXPECT_EQ(e["age_group"].str(), row.at("age_group"));
        for (int k = 0; k < 10; ++k) {
            double v = std::stod(row.at(keys[k]));
            // Full precision: more digits than the page shows, and the same in both.
            EXPECT_NEAR(v, printed[k], 0.5 * std::pow(10.0, -decimals[k]) + 1e-12)
                << keys[k] << " " << row.at("series") << " " << row.at("age_group");
            // Exact equality of doubles is right here: both formats are parsed back from text, and
            // they give the same number only if the same digits were written in both.
            EXPECT_EQ(e[keys[k]].num(), v) << keys[k];
        }
        // A q(x) with the page's four decimals, such as 0.0853, has six characters. More than
        // eight can only come from digits the page does not show.
        EXPECT_GT(row.at("q").size(), 8u) << "q at full precision: " << row.at("q");
    }
}

// Three inputs with different columns in one run: counts by sex, surviving children with births,
// and bare ratios. Each CSV row must show the counts that belong to its own series, and blanks
// where the input had none.
TEST_F(Cli, CsvRowsCarryTheCountsOfTheirSeries) {
    writeFile(dir / "surv.csv",
              "age_group,women,born,surviving,births\n15-19,1000,400,370,60\n"
              "20-24,1000,1600,1430,200\n25-29,1000,2400,2150,180\n");
    writeFile(dir / "ratios.csv",
              "age_group,parity,proportion_dead\n15-19,0.4,0.07\n20-24,1.6,0.1\n25-29,2.4,0.1\n");
    ASSERT_EQ(run({"--format", "csv", "--date", "1978.5", "--family", "West", "child.dat",
                   "surv.csv", "ratios.csv"}),
              0)
        << err;
    std::vector<CsvRow> rows = csvTable(out);
    // 21 rows for the sample's three series of seven groups, then three each for the two short
    // tables, which have one series. Rows 21 to 23 belong to surv.csv and 24 to 26 to ratios.csv.
    ASSERT_EQ(rows.size(), 21u + 3 + 3);
    // The cases below trace as follows. Both sexes at 15-19 add the boys and girls, 412 + 385 =
    // 797 born and 37 + 28 = 65 dead. Row 13 is 7 + 6, the males at 45-49. Row 22 has 1600 born
    // less 1430 surviving, so 170 dead. Row 24 comes from parities and proportions and has no
    // counts at all.
    struct Case {
        size_t row;
        const char *series, *age, *women, *born, *dead, *births;
    };
    // By sex the series has its own children; surviving ones are turned into dead.
    for (const Case& c : {Case{0, "both sexes", "15-19", "2350", "797", "65", ""},
                          Case{13, "males", "45-49", "1300", "4402", "1186", ""},
                          Case{14, "females", "15-19", "2350", "385", "28", ""},
                          Case{22, "both sexes", "20-24", "1000", "1600", "170", "200"},
                          Case{24, "both sexes", "15-19", "", "", "", ""}}) {
        const CsvRow& r = rows[c.row];
        EXPECT_EQ(r.at("series") + " " + r.at("age_group"), std::string(c.series) + " " + c.age);
        EXPECT_EQ(r.at("women"), c.women) << c.row;
        EXPECT_EQ(r.at("born"), c.born) << c.row;
        EXPECT_EQ(r.at("dead"), c.dead) << c.row;
        EXPECT_EQ(r.at("births"), c.births) << c.row;
    }
}

// Runs the sample with levels and then with the logit conversion in all three formats. The
// conversion may change what follows q(x), but not q(x) itself or its reference date, which the
// comparison with the first run proves as text.
TEST_F(Cli, TheLogitConversionGivesAlphaInPlaceOfTheLevel) {
    ASSERT_EQ(run({"--format", "csv", "child.dat"}), 0);
    // Parsed at once and kept, as the rows of this run are the yardstick for the logit runs.
    std::vector<CsvRow> levels = csvTable(out);
    ASSERT_EQ(run({"--conversion", "logit", "--standard-e0", "62.5", "child.dat"}), 0) << err;
    const std::string text = out;
    EXPECT_NE(text.find("Conversion:          relational logit (alpha), on a standard of e0 "
                        "62.5: the\n                     West extended model life tables\n"),
              std::string::npos)
        << text;
    // The heading names the tables the conversion used, not those of the levels.
    EXPECT_NE(text.find("Brass method, Trussell's multipliers, UN extended model life tables\n"),
              std::string::npos);
    EXPECT_EQ(text.find("Coale-Demeny (1983)"), std::string::npos);
    EXPECT_NE(text.find("Date   alpha    q(1)"), std::string::npos);
    // The same choice written with equals signs and in capitals, so that this run also covers the
    // other spelling of an option and its value.
    ASSERT_EQ(run({"--conversion=LOGIT", "--standard-e0=62.5", "--format", "csv", "child.dat"}), 0);
    std::vector<CsvRow> rows = csvTable(out);
    ASSERT_EQ(rows.size(), levels.size());
    ASSERT_EQ(
        run({"--conversion", "logit", "--standard-e0", "62.5", "--format", "json", "child.dat"}),
        0);
    const Json json = parseJson(out);
    const std::vector<Json>& estimates = json.array()[0]["estimates"].array();
    const std::map<std::string, std::string> sections = {
        {"both sexes", "BOTH SEXES"}, {"males", "MALES"}, {"females", "FEMALES"}};
    for (size_t r = 0; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        std::string where = row.at("series") + " " + row.at("age_group");
        EXPECT_EQ(row.at("level"), "") << where;
        EXPECT_EQ(row.at("level_meaning"), "") << where;
        EXPECT_EQ(levels[r].at("alpha"), "") << "no alpha with levels: " << where;
        EXPECT_EQ(row.at("q"), levels[r].at("q")) << "q(x) does not change: " << where;
        EXPECT_EQ(row.at("reference_date"), levels[r].at("reference_date")) << where;
        double alpha = std::stod(row.at("alpha"));
        // Alpha stands in the column that the level has otherwise, the eighth number of the row,
        // hence index 7. It is printed with four decimals, so half of the last one is the
        // tolerance.
        EXPECT_NEAR(reportRows(text, sections.at(row.at("series")))[row.at("age_group")][7], alpha,
                    0.5e-4)
            << where;
        EXPECT_EQ(estimates[r]["alpha"].num(), alpha) << where;
        // Null in JSON and blank in the CSV: a level would have no meaning beside alpha, and the
        // column level_meaning is blank for the same reason.
        EXPECT_TRUE(estimates[r]["level"].isNull()) << where;
        EXPECT_EQ(row.at("standard_e0"), "62.5") << where;
        EXPECT_EQ(levels[r].at("standard_e0"), "") << "no standard with levels: " << where;
        EXPECT_EQ(estimates[r]["standard_e0"].num(), 62.5) << where;
    }
    // The front end's run keeps the levels.
    ASSERT_EQ(run({"child.dat"}), 0);
    // After several runs with the option, a plain run must not mention alpha at all.
    EXPECT_EQ(out.find("alpha"), std::string::npos);
}

// Blanks and line ends alike, so that a sentence is found however the report wraps it.
std::string squeezed(const std::string& text) {
    // Each run of blanks, line ends and form feeds becomes one blank, and blanks at the very start
    // are dropped, so "of e0\n      62.5" reads "of e0 62.5". Sentences can then be searched for
    // without knowing where the report breaks its lines.
    std::string out;
    for (char c : text) {
        bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\f';
        if (!blank || (!out.empty() && out.back() != ' ')) out += blank ? ' ' : c;
    }
    return out;
}

const std::string kGeneralTable =
    "age_group,women,born,dead\n15-19,2350,797,65\n20-24,2050,3400,385\n25-29,1800,6100,838\n"
    "30-34,1600,7918,1271\n35-39,1500,9012,1695\n40-44,1400,9111,2025\n45-49,1300,8578,2225\n";

// The sample as a data set of the General family with M on line 2.
std::string generalDataSet(std::string sample) {
    sample.replace(74 + 19, 2, " 9");
    sample.replace(74 + 38, 6, "  27.4");
    return sample;
}

// The automatic standard is the data's own level: for a UN family, whose level is e0, the
// median of the levels of rows 25-29 to 35-39 of each series, to a tenth; given as
// --standard-e0, that e0 gives a series of one sex the same estimates.
TEST_F(Cli, AnAutomaticStandardIsTheDataSetsOwnLevel) {
    // The test first works out what the automatic standard should be from a run with levels, then
    // checks that --standard-e0 auto reports just that figure.
    writeFile(dir / "m.dat", generalDataSet(sample));
    ASSERT_EQ(run({"--format", "csv", "m.dat"}), 0) << err;
    std::vector<CsvRow> levels = csvTable(out);
    ASSERT_EQ(levels.size(), 21u);
    // Rows of a series are seven apart, so series 1, group 2 is row 9. The three levels are sorted
    // and the middle one taken, then rounded to a tenth: 57.26 gives 572.6, then 573, then 57.3.
    // The stream prints 57 and not 57.0 when it comes out whole, so the result can be compared as
    // text.
    auto ownOf = [&](size_t series) {
        std::vector<double> e0;
        for (size_t g : {2, 3, 4}) e0.push_back(std::stod(levels[7 * series + g].at("level")));
        std::sort(e0.begin(), e0.end());
        std::ostringstream shown;
        shown << std::round(e0[1] * 10) / 10;
        return shown.str();
    };
    const std::string own[] = {ownOf(0), ownOf(1), ownOf(2)};
    ASSERT_EQ(run({"--conversion", "logit", "--standard-e0", "AUTO", "--format", "csv", "m.dat"}),
              0)
        << err;
    std::vector<CsvRow> byOwn = csvTable(out);
    ASSERT_EQ(byOwn.size(), 21u);
    for (size_t r = 0; r < byOwn.size(); ++r)
        EXPECT_EQ(byOwn[r].at("standard_e0"), own[r / 7]) << byOwn[r].at("series");
    // Only the males and the females, the two series of one sex. For each, the figure found above
    // is given as a number, and the rows of that series must match the automatic run character for
    // character.
    for (size_t series : {1, 2}) {
        ASSERT_EQ(run({"--conversion", "logit", "--standard-e0", own[series], "--format", "csv",
                       "m.dat"}),
                  0);
        std::vector<CsvRow> byGiven = csvTable(out);
        ASSERT_EQ(byGiven.size(), 21u);
        // The given e0 is one figure for the whole run, so just the seven rows of the series it
        // was taken from are compared.
        for (size_t r = 7 * series; r < 7 * series + 7; ++r)
            for (const char* column : {"alpha", "q1", "q5", "standard_e0"})
                EXPECT_EQ(byOwn[r].at(column), byGiven[r].at(column)) << r << " " << column;
    }
    ASSERT_EQ(run({"--conversion", "logit", "--standard-e0", "auto", "--format", "json", "m.dat"}),
              0);
    // Row 9 is 7 + 2, the males at 25-29, which must carry the males' own standard.
    EXPECT_EQ(parseJson(out).array()[0]["estimates"].array()[9]["standard_e0"].num(),
              std::stod(own[1]));
    ASSERT_EQ(run({"--conversion", "logit", "--standard-e0", "auto", "m.dat"}), 0);
    // With three series the text names three figures, each with its series in brackets; a table of
    // one series, tried next, gives the figure without them.
    EXPECT_NE(squeezed(out).find("on a standard of e0 " + own[0] + " (both sexes), " + own[1] +
                                 " (males) and " + own[2] + " (females), the data's own level"),
              std::string::npos)
        << out;

    // A table of one series says it in one figure.
    writeFile(dir / "t.csv", kGeneralTable);
    const std::vector<std::string> table = {"--family",     "General",    "--date",
                                            "1974",         "--mean-age", "26",
                                            "--conversion", "logit",      "t.csv"};
    // Options are added behind the file name here, so the test also needs y4 to accept options
    // after its inputs.
    std::vector<std::string> args = table;
    args.insert(args.end(), {"--standard-e0", "auto", "--format", "csv"});
    ASSERT_EQ(run(args), 0) << err;
    const std::string e0 = csvTable(out).at(0).at("standard_e0");
    // Cuts "--format csv" off the end and keeps "--standard-e0 auto", so the same choice is run
    // again, now as a text report.
    args.resize(table.size() + 2);
    ASSERT_EQ(run(args), 0) << err;
    EXPECT_NE(squeezed(out).find("Conversion: relational logit (alpha), on a standard of e0 " + e0 +
                                 ", the data's own level: the General extended model life tables"),
              std::string::npos)
        << out;
    EXPECT_NE(squeezed(out).find("Here the standard is at the data's own level"),
              std::string::npos);
    // On the default standard, the guide says what the standard does and how to set it.
    ASSERT_EQ(run(table), 0);
    EXPECT_NE(squeezed(out).find("q(1) and q(5) depend on the e0 of the standard, and grow "
                                 "biased the further the population's level lies from it"),
              std::string::npos);
    EXPECT_NE(squeezed(out).find("With --standard-e0 auto the standard is put at the data's own "
                                 "level."),
              std::string::npos);
}

// The report names where M came from in the terms of its reader: the command line's for y4,
// the worksheet's for the front end's run.
TEST_F(Cli, TheSourceOfTheMeanAgeIsToldInTheInputsTerms) {
    const std::string dataSet = generalDataSet(sample);
    writeFile(dir / "m.dat", dataSet);
    writeFile(dir / "t.csv", kGeneralTable);
    // The figures of kGeneralTable with a births column added, which lets M be computed from the
    // table.
    std::string births = "age_group,women,born,dead,births\n";
    for (const char* row :
         {"15-19,2350,797,65,200", "20-24,2050,3400,385,420", "25-29,1800,6100,838,310",
          "30-34,1600,7918,1271,190", "35-39,1500,9012,1695,90", "40-44,1400,9111,2025,30",
          "45-49,1300,8578,2225,5"})
        births += std::string(row) + "\n";
    writeFile(dir / "b.csv", births);
    writeFile(
        dir / "m.csv",
        "mean_age," + kGeneralTable.substr(0, kGeneralTable.find('\n')) + "\n" + [&] {
            std::string rows, t = kGeneralTable;
            t.erase(0, t.find('\n') + 1);
            for (const std::string& l : splitOn(t, '\n')) rows += "28.1," + l + "\n";
            return rows;
        }());
    // The same groups as records of one woman each (weight 1) and as a table of two clusters.
    std::string records = "age,ceb,cd,b12\n",
                clusters = "cluster," + births.substr(0, births.find('\n')) + "\n";
    // Turns each row of the births table into two records of single women and into two rows of a
    // table of clusters, the same row once for cluster 1 and once for cluster 2.
    for (const std::string& l : splitOn(births.substr(births.find('\n') + 1), '\n')) {
        std::vector<std::string> f = splitOn(l, ',');
        if (f.size() < 5) continue;
        // std::stoi stops at the hyphen, so "15-19" gives 15 and the age is 17, inside its group.
        // Children born are the count in thousands, rounded down, plus one: 797 gives 1 and 8578
        // gives 9. The figures just need to be sound enough to be estimated.
        const int age = std::stoi(f[0]) + 2, born = std::stoi(f[2]) / 1000 + 1;
        // The first woman of a pair had a birth in the last 12 months and no child dead; the
        // second has one child more, one of them dead, and no recent birth. Each age group thus
        // has both births and deaths.
        records += std::to_string(age) + "," + std::to_string(born) + ",0,1\n";
        records += std::to_string(age) + "," + std::to_string(born + 1) + ",1,0\n";
        for (const char* c : {"1,", "2,"}) clusters += c + l + "\n";
    }
    writeFile(dir / "r.csv", records);
    writeFile(dir / "c.csv", clusters);
    const std::vector<std::string> table = {"--family", "General", "--date", "1974"};
    const std::vector<std::string> roles = {"--record-columns",
                                            "age=age,born=ceb,dead=cd,births=b12"};
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // --mean-age is tried over a data set, a table with births by cluster and records with births,
    // and must be named as the source each time: an option outranks what the input holds.
    const Case cases[] = {
        {{"m.dat"}, "as given on line 2 of the data set"},
        {{"--mean-age", "26", "m.dat"}, "as given by --mean-age"},
        {{"--mean-age", "26", "t.csv"}, "as given by --mean-age"},
        {{"m.csv"}, "as given in the table's mean_age column"},
        {{"b.csv"}, "computed from the births in the last 12 months, the table's births column"},
        {{"c.csv"}, "computed from the births in the last 12 months, the table's births column"},
        {{"--mean-age", "26", "c.csv"}, "as given by --mean-age"},
        {{roles[0], roles[1], "r.csv"},
         "computed from the births in the last 12 months of the records (b12)"},
        {{roles[0], roles[1], "--mean-age", "26", "r.csv"}, "as given by --mean-age"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        if (c.args.back().ends_with(".csv")) args.insert(args.begin(), table.begin(), table.end());
        ASSERT_EQ(run(args), 0) << c.says << ": " << err;
        EXPECT_NE(squeezed(out).find(c.says), std::string::npos) << c.says;
        // "worksheet" belongs to the front end's reader and must not turn up for any input of the
        // command line. For tables, "of the data set" is barred too, as their reader has none.
        EXPECT_EQ(out.find("worksheet"), std::string::npos) << c.says;
        if (c.args.back().ends_with(".csv")) {
            EXPECT_EQ(out.find("of the data set"), std::string::npos) << c.says;
        }
    }
    // Without arguments y4 works as the front end runs it, reading input.res and writing
    // output.res in the current directory. There the worksheet is the right word, so the same data
    // set is now expected to name it.
    writeFile(dir / "input.res", dataSet);
    ASSERT_EQ(run({}), 0);
    EXPECT_NE(squeezed(readFile(dir / "output.res")).find("as given on page 1 of the worksheet"),
              std::string::npos);
}

// Goes round once: a CSV table is turned into a data set, and then the table, that data set and
// the sample it was taken from are estimated together. Any figure lost or moved on the way shows
// as a difference between their rows.
TEST_F(Cli, ATableAndTheDataSetMadeFromItGiveTheSameEstimates) {
    writeFile(dir / "region.csv", kSampleTable);
    // Kept apart because both runs with the table need them; the table has no date and no family
    // of its own.
    std::vector<std::string> line2 = {"--date", "1978.5", "--family", "West"};
    std::vector<std::string> args = line2;
    args.insert(args.end(), {"--to-dataset", "-o", "REGION.DAT", "region.csv"});
    ASSERT_EQ(run(args), 0) << err;
    EXPECT_EQ(out, "") << "-o takes what goes to standard output";
    std::string made = readFile(dir / "REGION.DAT");
    // The worksheet's layout: nine lines of 72 columns with CR LF, the title the table's name.
    ASSERT_EQ(made.size(), 9u * 74);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(made.substr(i * 74 + 72, 2), "\r\n");
    EXPECT_EQ(made.substr(0, 7), "region ");
    // Date in columns 1-7, data type 3 in column 17, family 4, West, in column 21. The type is
    // worked out from the table's columns, as no option gives it.
    EXPECT_EQ(made.substr(74, 21), " 1978.5         3   4");
    EXPECT_EQ(made.substr(2 * 74, 50), sample.substr(2 * 74, 50)) << "figures at their columns";

    args = line2;
    args.insert(args.end(), {"--format", "csv", "region.csv", "REGION.DAT", "child.dat"});
    ASSERT_EQ(run(args), 0) << err;
    std::vector<CsvRow> rows = csvTable(out);
    // 21 rows for each of the three inputs, in the order of the command line, so row r of the
    // first belongs with rows r + 21 and r + 42. File and title differ by design and are left out.
    ASSERT_EQ(rows.size(), 63u);
    for (size_t r = 0; r < 21; ++r)
        for (const auto& [column, value] : rows[r]) {
            if (column == "file" || column == "title") continue;
            EXPECT_EQ(value, rows[r + 21].at(column)) << column;
            EXPECT_EQ(value, rows[r + 42].at(column)) << column;
        }
    EXPECT_EQ(rows[0].at("title"), "region");

    // A table that makes no data set leaves the file named by -o as it was.
    writeFile(dir / "bad.csv", "age_group,women,born\n15-19,1,1\n");
    args = line2;
    args.insert(args.end(), {"--to-dataset", "-o", "REGION.DAT", "bad.csv"});
    // The table lacks a column for the children dead, so the run is refused with status 1 and the
    // earlier REGION.DAT must still hold the bytes read above.
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(readFile(dir / "REGION.DAT"), made);
}

// Each table below has its own fault, and its message must lead the reader to the line and column
// of the CSV file, not to the columns of a data set he never saw.
TEST_F(Cli, TableProblemsAreToldByTheTablesLinesAndColumns) {
    writeFile(dir / "ok.csv",
              "age_group,women,born,surviving,births\n15-19,100,40,38,20\n"
              "20-24,100,120,110,30\n25-29,100,240,220,25\n");
    writeFile(dir / "bad.csv",
              "age_group,women,born,dead\n15-19,100,40,3\n20-24,100,1x0,30\n"
              "25-29,100,240,250\n50-54,1,1,1\n");
    writeFile(dir / "mixed.csv", "age_group,women,born,dead,dead_male\n15-19,1,1,0\n");
    writeFile(dir / "none.csv", "group,count\n1,2\n");
    writeFile(dir / "twice.csv", "age_group,women,born,dead\n15-19,100,40,3\n15 - 19,100,40,3\n");
    writeFile(dir / "unlabelled.csv", "women,born,dead\n100,40,3\n100,120,10\n100,240,25\n");
    writeFile(dir / "gaps.csv",
              "age_group,parity,proportion_dead,births\n15-19,0.4,0.1,0.05\n20-24,1.2,0.1,\n"
              "25-29,2.4,0.1,0.2\n");
    EXPECT_EQ(run({"--format", "csv", "ok.csv"}), 1) << "no survey date and no family";
    EXPECT_NE(err.find("ok.csv: survey date (--date): missing"), std::string::npos) << err;
    EXPECT_NE(err.find("ok.csv: model family (--family): missing"), std::string::npos) << err;
    // Seven tables in one run. ok.csv and gaps.csv are sound for South, three age groups each,
    // which makes the six rows expected; the other five are refused and make the status 1.
    EXPECT_EQ(run({"--format", "csv", "--date", "1990", "--family", "South", "ok.csv", "bad.csv",
                   "mixed.csv", "none.csv", "twice.csv", "unlabelled.csv", "gaps.csv"}),
              1);
    // gaps.csv too: South takes no M, so the births are left alone.
    EXPECT_EQ(csvTable(out).size(), 6u) << "the good tables are estimated:\n" << out;
    const char* expected[] = {
        "bad.csv: line 3 (age group 20-24), column born: \"1x0\" is not a number",
        "bad.csv: line 5, column age_group: \"50-54\" is not an age group from 15-19 to 45-49",
        "mixed.csv: line 1, column dead_male: does not belong with the columns of data type 1",
        "none.csv: line 1: the columns do not make a data type (not known: group, count);",
        "none.csv: line 1, column age_group: no such column",
        "twice.csv: line 3 (age group 15-19), column age_group: given twice (also on line 2); a "
        "table of several data sets needs --by",
        "unlabelled.csv: line 1, column age_group: no such column",
    };
    for (const char* e : expected) EXPECT_NE(err.find(e), std::string::npos) << e << "\n" << err;
    // A missing age_group column is a fault of the header. Told again for each row, it would bury
    // the other messages.
    EXPECT_EQ(err.find("unlabelled.csv: line 2"), std::string::npos) << "told once:\n" << err;
    EXPECT_EQ(err.find("gaps.csv"), std::string::npos) << err;
    // A UN family computes M from the births: then they are checked.
    EXPECT_EQ(run({"--date", "1990", "--family", "General", "gaps.csv"}), 1);
    EXPECT_NE(err.find("gaps.csv: line 3 (age group 20-24), column births: missing; give the "
                       "births of every age group, or of none"),
              std::string::npos)
        << err;
    // Every input has its object in JSON, told in the table's terms too.
    EXPECT_EQ(run({"--format", "json", "--date", "1990", "none.csv", "ok.csv"}), 1);
    // A refused input still has its place in the array, so the objects can be matched to the
    // inputs by position.
    Json json = parseJson(out);
    ASSERT_EQ(json.array().size(), 2u);
    EXPECT_EQ(json.array()[0]["status"].str(), "refused");
    EXPECT_EQ(json.array()[0]["problems"].array()[0]["line"].num(), 1);
    EXPECT_EQ(
        json.array()[1]["problems"].array()[0]["text"].str().rfind("model family: missing; ", 0),
        0u)
        << "a value that a table cannot hold has no line";
    // Checked as a data set once read: told by the table's line and column.
    writeFile(dir / "bad.csv",
              "age_group,women,born,dead\n15-19,100,40,3\n20-24,100,100,30\n"
              "25-29,100,240,250\n");
    EXPECT_EQ(run({"--date", "1990", "--family", "South", "bad.csv"}), 1);
    EXPECT_NE(err.find("bad.csv: line 4 (age group 25-29), column dead: more children dead (250) "
                       "than born (240)"),
              std::string::npos)
        << err;
    // M is a value a table cannot hold: its option is named.
    EXPECT_EQ(run({"--date", "1990", "--family", "Chilean", "bad.csv"}), 1);
    EXPECT_NE(err.find("bad.csv: mean age at childbearing (--mean-age): not given, and the "
                       "table has no births column"),
              std::string::npos)
        << err;
}

// Compares the library's results directly, without running the binary, because only the reading of
// the text is at issue.
TEST_F(Cli, TablesFromSpreadsheetsReadAlike) {
    // One table as spreadsheets and editors write it: each form gives the same estimates.
    const std::string rows[] = {"15-19,100,40,3", "20-24,100,120,10", "25-29,100,240,25"};
    // Writes the three rows with the line end and separator asked for. The rows are copied in the
    // loop, as their commas are overwritten and the originals are needed for the next form.
    auto table = [&](const std::string& head, const std::string& end, char sep) {
        std::string t = head + end;
        for (std::string r : rows) {
            for (char& c : r)
                if (c == ',') c = sep;
            t += r + end;
        }
        return t;
    };
    // Date and family come as overrides, since a table with these four columns has neither.
    est::Overrides line2;
    line2.surveyDate = 1990;
    line2.family = est::Family::West;
    est::Estimation plain =
        est::estimateTable(table("age_group,women,born,dead", "\n", ','), line2);
    ASSERT_FALSE(plain.refused());
    // Between them the forms cover CR LF, a lone CR, a byte order mark, quoted and capitalised
    // names, semicolons, tabs, a row of separators without figures, blanks around a number and a
    // last line without a line end.
    const std::string forms[] = {
        table("age_group,women,born,dead", "\r\n", ','),
        table("age_group,women,born,dead", "\r", ','),
        "\xEF\xBB\xBF" + table("\"Age Group\",\"Women\",Born,\"dead\"", "\r\n", ','),
        table("age_group;women;born;dead", "\r\n", ';'),
        table("age_group\twomen\tborn\tdead", "\n", '\t'),
        // Blank rows before the header, after it and at the end are passed over.
        "\r\n\r\n" + table("age_group;women;born;dead", "\r\n", ';') + "\r\n;;;\r\n",
        "\n  \n" + table("age_group\twomen\tborn\tdead", "\n", '\t'),
        "age_group,women,born,dead\n\"15-19\", 100 ,\"40\",3\n\n20-24,100,120,10\n25-29,100,240,25",
    };
    for (const std::string& csv : forms) {
        est::Estimation e = est::estimateTable(csv, line2);
        ASSERT_FALSE(e.refused()) << csv << "\n" << est::describe(e.problems[0]);
        // Three groups, as the table stops at 25-29. Equality is exact: the same counts must come
        // out of each form, so the arithmetic is the same too.
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(e.series[0].groups[g].q, plain.series[0].groups[g].q) << csv;
    }
}

// A table of three age groups in the plain form, and its estimates as y4 writes them.
const std::string kPlainTable =
    "age_group,women,born,dead,births\n15-19,1000,400,30,60\n20-24,1000,1600,170,200\n"
    "25-29,1000,2400,250,180\n";

// Each variant of one small table must give the estimates of the plain form, and standard error
// must hold exactly the notes expected, no more. A habit that is read quietly has an empty err.
TEST_F(Cli, SpreadsheetHabitsReadAsThePlainTable) {
    writeFile(dir / "plain.csv", kPlainTable);
    const std::vector<std::string> args = {"--date", "1990", "--family", "West", "--format", "csv"};
    // Runs one file and gives back the status with q and t of each row as text. Comparing strings
    // with full digits shows that the figures are the same, not just close.
    auto estimates = [&](const std::string& file) {
        std::vector<std::string> a = args;
        a.push_back(file);
        int status = run(a);
        std::vector<std::string> q;
        for (const CsvRow& r : csvTable(out)) q.push_back(r.at("q") + " " + r.at("t"));
        return std::pair{status, q};
    };
    auto [plainStatus, plain] = estimates("plain.csv");
    ASSERT_EQ(plainStatus, 0) << err;
    ASSERT_EQ(plain.size(), 3u);
    struct Case {
        const char* name;
        std::string csv;
        std::string err;  // all of standard error
    };
    // The totals are measured against the sum of the age groups: born add up to 4400 and births to
    // 440. A total of 451 dead against 450 is 0.2 per cent off and passes quietly, 4500 born is
    // 2.3 off and 447 births 1.6 off, and both of these are told. The row itself never enters the
    // estimates.
    const Case cases[] = {
        {"decimal commas, semicolons",
         "Age group;Women;Born;Dead;Births\n15-19;1000;400,0;30;60\n20-24;1.000,0;1600;170,0;200\n"
         "25-29;1.000;2.400;250;180\n",
         "t.csv: numbers read with a decimal comma and points between thousands, as \"400,0\" "
         "(line 2, column Born) has them\n"},
        {"decimal commas, tabs",
         "age_group\twomen\tborn\tdead\tbirths\n15-19\t1000\t400\t30,0\t60\n"
         "20-24\t1000\t1600\t170\t200\n25-29\t1000,00\t2400\t250\t180\n",
         "t.csv: numbers read with a decimal comma and points between thousands, as \"30,0\" "
         "(line 2, column dead) has them\n"},
        {"age groups as people write them",
         "age_group,women,born,dead,births\n15\xE2\x80\x93"
         "19,1000,400,30,60\n20 to 24,1000,1600,170,200\n25,1000,2400,250,180\n",
         ""},
        {"a dash of the Windows code page, blanks around a hyphen",
         "age_group;women;born;dead;births\n15\x96"
         "19;1000;400;30;60\n20 - 24;1000;1600;170;200\n 25-29 ;1000;2400;250;180\n",
         ""},
        {"names of other tools",
         "Age,N women,CEB,Deaths,Births\n15-19,1000,400,30,60\n20-24,1000,1600,170,200\n"
         "25-29,1000,2400,250,180\n",
         ""},
        {"more names",
         "age_group,mothers,children ever born,children_dead,births\n15-19,1000,400,30,60\n"
         "20-24,1000,1600,170,200\n25-29,1000,2400,250,180\n",
         ""},
        {"cd, and columns nothing reads, named once",
         "region,age_group,women,ceb,cd,births,source\nX,15-19,1000,400,30,60,DHS\n"
         "X,20-24,1000,1600,170,200,DHS\nX,25-29,1000,2400,250,180,DHS\n",
         "t.csv: line 1, column region: not used\nt.csv: line 1, column source: not used\n"},
        {"a total row that adds up, within half a per cent",
         kPlainTable + "Total,3000,4400,451,440\n", ""},
        {"a total row that does not", kPlainTable + "All ages,3000,4500,450,440\n",
         "t.csv: line 5 (All ages), column born: 4500, but the age groups add up to 4400 (2.3 "
         "per cent apart); the row of totals is passed over\n"},
        {"15-49 is a total too, anywhere in the table",
         "age_group,women,born,dead,births\n15-49,3000,4400,450,447\n" +
             kPlainTable.substr(kPlainTable.find('\n') + 1),
         "t.csv: line 2 (15-49), column births: 447, but the age groups add up to 440 (1.6 "
         "per cent apart); the row of totals is passed over\n"},
    };
    for (const Case& c : cases) {
        writeFile(dir / "t.csv", c.csv);
        auto [status, q] = estimates("t.csv");
        EXPECT_EQ(status, 0) << c.name << "\n" << err;
        EXPECT_EQ(q, plain) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
    }
    // Half a per cent is where a total starts to be told.
    writeFile(dir / "t.csv", kPlainTable + "Total,3000,4400,450,442.1\n");
    // 442.1 against 440 is 2.1 too many, 0.48 per cent, still quiet; 442.7 is 0.61 per cent and is
    // told as 0.6. The two cases stand just below and above the limit.
    EXPECT_EQ(estimates("t.csv").first, 0);
    EXPECT_EQ(err, "") << "0.48 per cent apart";
    writeFile(dir / "t.csv", kPlainTable + "Total,3000,4400,450,442.7\n");
    EXPECT_EQ(estimates("t.csv").first, 0);
    EXPECT_NE(err.find("column births: 442.7, but the age groups add up to 440 (0.6 per cent"),
              std::string::npos)
        << err;

    // Surviving children and the by-sex columns under their other names.
    writeFile(dir / "plainsex.csv", kSampleTable);
    auto [sexStatus, bySex] = estimates("plainsex.csv");
    ASSERT_EQ(sexStatus, 0) << err;
    std::string renamed = kSampleTable;
    // Each name is replaced where it first occurs, which is in the header, as the rows hold only
    // labels and numbers. The quotes around Born Female are part of what is replaced.
    for (auto [from, to] : {std::pair{"Dead Female", "deaths_female"},
                            {"born_male", "CEB male"},
                            {"\"Born Female\"", "children_ever_born_female"},
                            {"dead_male", "cd_male"},
                            {"women", "N_WOMEN"}})
        renamed.replace(renamed.find(from), std::string_view(from).size(), to);
    writeFile(dir / "t.csv", renamed);
    // Compares status and estimates at once, as the pair that estimates() returns.
    EXPECT_EQ(estimates("t.csv"), std::pair(0, bySex)) << renamed << err;
    writeFile(dir / "plainsurv.csv",
              "age_group,women,born,surviving\n15-19,1000,400,370\n20-24,1000,1600,1430\n"
              "25-29,1000,2400,2150\n");
    // The plain table with surviving children is the yardstick for one that names the columns
    // otherwise and writes 370 as "370,0".
    auto survived = estimates("plainsurv.csv");
    ASSERT_EQ(survived.first, 0) << err;
    writeFile(dir / "t.csv",
              "age_group;women;ceb;surviving children\n15-19;1000;400;370,0\n20-24;1000;1600;1430\n"
              "25-29;1000;2400;2150\n");
    EXPECT_EQ(estimates("t.csv"), survived) << err;
}

// One convention for the numbers of a table, found from those that read only one way.
TEST_F(Cli, ATableReadsEveryNumberByItsOneConvention) {
    // Four age groups; the cells of 20-24 and 25-29 (women, born) vary.
    auto table = [](char sep, const std::string& women2, const std::string& born2,
                    const std::string& born3, const std::string& extra = "") {
        // Written with semicolons and then changed to the separator wanted. The optional last
        // argument adds an srb column, filled in the row of 15-19 only, which brings a number with
        // a plain decimal point into the table.
        std::string t = "age_group;women;born;dead" + std::string(extra.empty() ? "" : ";srb") +
                        "\n15-19;950;190;19" + (extra.empty() ? "" : ";" + extra) + "\n20-24;" +
                        women2 + ";" + born2 + ";122\n25-29;990;" + born3 + ";263\n30-34;990;" +
                        "3366;386\n";
        std::replace(t.begin(), t.end(), ';', sep);
        return t;
    };
    const std::string note =
        "t.csv: numbers read with a decimal comma and points between thousands, as ";
    struct Case {
        const char* name;
        std::string csv;
        int status;
        // As the CSV output shows them, so "1.020" must come back as 1020 or as 1.02, depending on
        // how the table was read.
        std::string women, born;  // of 20-24 as read, with status 0
        std::string err;          // all of standard error
    };
    const Case cases[] = {
        {"a point and three digits, and nothing else: refused", table(';', "1.020", "1326", "2525"),
         1, "", "",
         "t.csv: line 3 (age group 20-24), column women: \"1.020\" could be 1020, with a point "
         "between thousands, or 1.02, with a decimal point, and no other number of the table "
         "tells which; write thousands without the point\n"},
        {"a decimal comma settles it, in another column", table(';', "1.020", "1.300,0", "2.500"),
         0, "1020", "1300", note + "\"1.300,0\" (line 3, column born) has them\n"},
        {"points between more thousands settle it", table('\t', "1.020", "1326", "12.345.678"), 0,
         "1020", "1326", note + "\"12.345.678\" (line 4, column born) has them\n"},
        {"a comma and digits settle it", table(';', "1.020", "1326", "2525,5"), 0, "1020", "1326",
         note + "\"2525,5\" (line 4, column born) has them\n"},
        {"a decimal point of another length settles the other way",
         table(';', "1.020", "1326", "2525", "1.05"), 0, "1.02", "1326", ""},
        {"numbers of both kinds: the first decides, the other is refused",
         table(';', "1020", "1.300,0", "2525", "1.05"), 1, "", "",
         "t.csv: line 3 (age group 20-24), column born: \"1.300,0\" is not a number as this table "
         "writes them, with a decimal point as \"1.05\" (line 2, column srb) has\n"},
        {"a table parted by commas has decimal points alone", table(',', "1.020", "1326", "2525"),
         0, "1.02", "1326", ""},
        {"points between thousands must part groups of three",
         table(';', "1.020", "1.30,0", "2525,5"), 1, "", "",
         note + "\"2525,5\" (line 4, column born) has them\n" +
             "t.csv: line 3 (age group 20-24), column born: \"1.30,0\" is not a number\n"},
    };
    // The figures read the other way are far from plausible: what the checks of the data say
    // of them is not at issue here.
    auto numberLines = [](const std::string& all) {
        std::string kept;
        for (const std::string& line : splitOn(all, '\n'))
            if (!line.empty() && line.find("falls") == std::string::npos &&
                line.find("no probability") == std::string::npos)
                kept += line + "\n";
        return kept;
    };
    for (const Case& c : cases) {
        writeFile(dir / "t.csv", c.csv);
        int status = run({"--date", "1998.5", "--family", "West", "--format", "csv", "t.csv"});
        EXPECT_EQ(status, c.status) << c.name << "\n" << err;
        EXPECT_EQ(numberLines(err), c.err) << c.name;
        // A refused table has no rows to look at, so only the message and the status are checked
        // for it.
        if (c.status != 0) continue;
        auto rows = csvTable(out);
        ASSERT_EQ(rows.size(), 4u) << c.name;
        EXPECT_EQ(rows[1].at("women"), c.women) << c.name;
        EXPECT_EQ(rows[1].at("born"), c.born) << c.name;
    }
}

// Whole messages are compared here, so each case also proves that nothing else is told. The words
// must be those of the table: its own spelling of a column, its own line numbers, and options
// where a table cannot hold the value.
TEST_F(Cli, TableProblemsAreToldInTheTablesOwnTerms) {
    struct Case {
        const char* name;
        std::string csv;
        std::vector<std::string> args;
        std::string err;  // all of standard error
    };
    // Passed with most cases, so that a missing date or family does not add messages of its own.
    // Cases about those values pass what they need instead.
    const std::vector<std::string> line2 = {"--date", "1990", "--family", "West"};
    const Case cases[] = {
        {"more dead than born",
         "age_group,women,born,dead\n15-19,1000,400,30\n20-24,1000,1600,1700\n"
         "25-29,1000,2400,250\n",
         line2,
         "t.csv: line 3 (age group 20-24), column dead: more children dead (1700) than born "
         "(1600)\n"},
        {"the column's own spelling",
         "Age Group;Women;CEB;Deaths\n15-19;1000;400;30\n20-24;1000;0;10\n25-29;1000;2400;x\n",
         line2, "t.csv: line 4 (age group 25-29), column Deaths: \"x\" is not a number\n"},
        {"a problem found once the table is read",
         "Age Group;Women;CEB;Deaths\n15-19;1000;400;30\n20-24;1000;0;0\n25-29;1000;2400;3\n",
         line2, "t.csv: line 3 (age group 20-24), column CEB: 0: no children ever born\n"},
        {"columns it does not know are named",
         "age_group,women,ceb_total,deaths_total\n15-19,1,1,0\n", line2,
         "t.csv: line 1: the columns do not make a data type (not known: ceb_total, "
         "deaths_total); give women, born and dead (or surviving), or women, born_male, "
         "born_female, dead_male and dead_female (or surviving_male and surviving_female), or "
         "parity and proportion_dead\n"},
        {"two names for one column", "age_group,women,born,ceb,dead\n15-19,1,1,1,0\n", line2,
         "t.csv: line 1, column ceb: holds what column born holds (born)\n"},
        {"age groups that repeat name --by, once",
         "region,age_group,women,born,dead\nA,15-19,1000,400,30\nA,20-24,1000,1600,170\n"
         "A,25-29,1000,2400,250\nB,15-19,1000,400,30\nB,20-24,1000,1600,170\n",
         line2,
         "t.csv: line 1, column region: not used\n"
         "t.csv: line 5 (age group 15-19), column age_group: given twice (also on line 2); a "
         "table of several data sets needs --by, naming the columns that tell them apart\n"
         "t.csv: line 6 (age group 20-24), column age_group: given twice (also on line 3)\n"},
        {"a survey date that changes within a data set",
         "age_group,women,born,dead,survey_date\n15-19,1000,400,30,1998.5\n"
         "20-24,1000,1600,170,\n25-29,1000,2400,250,1999\n",
         {"--family", "West"},
         "t.csv: line 4 (age group 25-29), column survey_date: \"1999\", but \"1998.5\" on line "
         "2: one data set has one survey date\n"},
        {"the table's own values, checked in its terms",
         "age_group,women,born,dead,survey_date,family,srb\n15-19,1000,400,30,2200,West,1.05\n"
         "20-24,1000,1600,170,2200,west,1.05\n25-29,1000,2400,250,2200,4,\n",
         {},
         "t.csv: line 2, column survey_date: \"2200\" is not a year from 1900 to 2100; give a "
         "decimal year such as 1976.7\n"},
        {"a family column that names none",
         "age_group,women,born,dead,family\n15-19,1000,400,30,Westerly\n20-24,1000,1600,170,\n"
         "25-29,1000,2400,250,\n",
         {"--date", "1990"},
         "t.csv: line 2 (age group 15-19), column family: \"Westerly\" is not a model family (a "
         "name or a code 1 to 9)\n"},
        {"no mean age for a United Nations family, in words of a table",
         "age_group,women,born,dead\n15-19,1000,400,30\n20-24,1000,1600,170\n"
         "25-29,1000,2400,250\n",
         {"--date", "1990", "--family", "General"},
         "t.csv: mean age at childbearing (--mean-age): not given, and the table has no births "
         "column: mean age of childbearing needed for the General family\n"},
        {"a group left out", "age_group,women,born,dead\n15-19,1000,400,30\n25-29,1000,2400,250\n",
         line2, "t.csv: age group 20-24: no row; the groups 15-19, 20-24 and 25-29 are needed\n"},
    };
    for (const Case& c : cases) {
        // The same name for each case, as the expected messages start with it.
        writeFile(dir / "t.csv", c.csv);
        std::vector<std::string> a = c.args;
        a.push_back("t.csv");
        EXPECT_EQ(run(a), 1) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
        // The report of a refused table names no page of a worksheet either.
        EXPECT_EQ(out.find("page"), std::string::npos) << c.name << "\n" << out;
        EXPECT_EQ(out.find("worksheet"), std::string::npos) << c.name << "\n" << out;
    }
    // An option given wins over the table's column, and its changes within a data set.
    writeFile(dir / "t.csv", cases[6].csv);
    // The table is the case of a survey date that changes from 1998.5 to 1999. With --date 1995
    // the column is not consulted, so the conflict does not matter and the table is estimated. The
    // index 6 has to follow if cases are added before that one.
    EXPECT_EQ(run({"--family", "West", "--date", "1995", "--format", "csv", "t.csv"}), 0) << err;
    EXPECT_EQ(csvTable(out).at(0).at("survey_date"), "1995");
    // The column's value is the data set's when no option replaces it.
    writeFile(dir / "t.csv",
              "age_group,women,born,dead,survey_date,family,title\n15-19,1000,400,30,1998.5,"
              "North,Region A\n20-24,1000,1600,170,1998.5,,\n25-29,1000,2400,250,,1,Region A\n");
    // Cells left blank, a title given twice alike, and "North" beside the code 1 for the same
    // family do not count as changes, so one value of each is taken for the data set.
    ASSERT_EQ(run({"--format", "csv", "t.csv"}), 0) << err;
    EXPECT_EQ(csvTable(out).at(0).at("survey_date"), "1998.5");
    EXPECT_EQ(csvTable(out).at(0).at("family"), "North");
    EXPECT_EQ(csvTable(out).at(0).at("title"), "Region A");
}

// A data set whose CR LF became LF, as happens when a file passes through a text tool. Its lines
// cannot be found by their length, and the one useful message is about the line ends, whichever
// fields the options would have replaced.
TEST_F(Cli, ALineFeedDataSetIsToldSoWhateverTheOptions) {
    std::string lf = sample;
    // Each turn removes one carriage return and searches again, until no CR LF is left.
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.replace(at, 2, "\n");
    writeFile(dir / "lf.dat", lf);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{},
          {"--date", "1990"},
          {"--title", "T", "--family", "4"},
          {"--srb", "1.05", "--mean-age", "27", "--family", "all"}}) {
        std::vector<std::string> a = options;
        a.push_back("lf.dat");
        EXPECT_EQ(run(a), 1);
        EXPECT_NE(err.find("lf.dat: Line 2 (survey date, data type, model family): missing; the "
                           "lines of the data set end in a line feed (LF) alone"),
                  std::string::npos)
            << err;
        // Exactly one line: the faults that follow from the wrong line ends would otherwise be
        // listed field by field.
        EXPECT_EQ(splitOn(err, '\n').size(), 1u) << "nothing else is told:\n" << err;
    }
}

// Three regions by residence in one table, its rows in no order.
TEST_F(Cli, ATableByRegionAndResidenceIsTheDataSetsRunOneByOne) {
    // scale makes the six data sets differ, so that rows mixed up between them would change the
    // figures. One region has a comma in its name and must be quoted in the table.
    struct Set {
        std::string region, residence, date;
        double scale;
    };
    const std::vector<Set> sets = {
        {"North", "urban", "1998.5", 1.0},      {"North", "rural", "1998.5", 1.3},
        {"Centre", "urban", "1999", 0.9},       {"Centre", "rural", "1999", 1.2},
        {"South, coast", "urban", "1998", 1.1}, {"South, coast", "rural", "1998", 1.5}};
    const int women[] = {2350, 2050, 1800, 1600, 1500, 1400, 1300};
    const double born[] = {0.17, 0.83, 1.7, 2.5, 3.0, 3.3, 3.4};
    const double dead[] = {0.08, 0.11, 0.13, 0.15, 0.17, 0.19, 0.21};
    // Births are women times children each times scale, rounded, and deaths follow from the
    // rounded births. Centre, urban at 20-24 gives 2050 x 0.83 x 0.9 = 1531.35, so 1531 born, and
    // 1531 x 0.11 x 0.9 = 151.6, so 152 dead. The same function fills the whole table and the
    // single ones, which makes them comparable.
    auto row = [&](const Set& s, int g) {
        auto b = std::llround(women[g] * born[g] * s.scale);
        auto d = std::llround(static_cast<double>(b) * dead[g] * s.scale);
        return est::ageGroupLabel(g) + "," + std::to_string(women[g]) + "," + std::to_string(b) +
               "," + std::to_string(d);
    };
    std::string whole = "Region,Residence,age_group,women,born,dead,survey_date\n";
    // Age groups in turn, so that every data set's rows are spread over the table.
    for (int g = 0; g < est::kGroups; ++g)
        for (const Set& s : sets)
            whole += csvCell(s.region) + "," + s.residence + "," + row(s, g) + "," + s.date + "\n";
    writeFile(dir / "regions.csv", whole);
    ASSERT_EQ(
        run({"--by", "Region,Residence", "--family", "West", "--format", "csv", "regions.csv"}), 0)
        << err;
    // Six data sets in one table and no word on standard error: with --by, repeated age groups are
    // expected, and the key columns count as used.
    EXPECT_EQ(err, "");
    std::vector<CsvRow> together = csvTable(out);
    ASSERT_EQ(together.size(), sets.size() * 7);
    // The whole header is fixed here, as programs that read the CSV depend on its names and order.
    // The columns of --by come first, spelt as the option gives them.
    EXPECT_EQ(
        out.substr(0, out.find('\n')),
        "Region,Residence,file,title,survey_date,family,series,age_group,P,D,k,x,q,t,"
        "reference_date,level,level_meaning,level_note,alpha,standard_e0,q1,q5,M,M_source,women,"
        "born,dead,births,sample_women,clusters,check,q_se,q_low,q_high,q1_se,q1_low,q1_high,"
        "q5_se,q5_low,q5_high,level_se,alpha_se,reference_date_se,deft");
    // Writes each data set to a file of its own, runs it alone and holds its seven rows against
    // those of the joint run.
    for (size_t i = 0; i < sets.size(); ++i) {
        const Set& s = sets[i];
        std::string one = "age_group,women,born,dead\n";
        for (int g = 0; g < est::kGroups; ++g) one += row(s, g) + "\n";
        writeFile(dir / "one.csv", one);
        ASSERT_EQ(run({"--date", s.date, "--family", "West", "--format", "csv", "one.csv"}), 0)
            << err;
        std::vector<CsvRow> alone = csvTable(out);
        ASSERT_EQ(alone.size(), 7u);
        for (size_t r = 0; r < 7; ++r) {
            // In the order the data sets first appear.
            const CsvRow& t = together[i * 7 + r];
            EXPECT_EQ(t.at("Region"), s.region);
            EXPECT_EQ(t.at("Residence"), s.residence);
            EXPECT_EQ(t.at("file"), "regions.csv");
            // Goes through the columns of the single run, which has no region or residence, so
            // those two are compared by themselves above.
            for (const auto& [column, value] : alone[r]) {
                if (column == "file" || column == "title") continue;
                EXPECT_EQ(t.at(column), value) << s.region << " " << s.residence << " " << column;
            }
        }
    }
    // JSON: the keys lead each data set's object; the text report says whose rows it has.
    ASSERT_EQ(
        run({"--by", "region,residence", "--family", "West", "--format", "json", "regions.csv"}),
        0);
    Json json = parseJson(out);
    ASSERT_EQ(json.array().size(), sets.size());
    EXPECT_EQ(json.array()[4]["region"].str(), "South, coast");
    EXPECT_EQ(json.array()[4]["residence"].str(), "urban");
    // Position 2 comes after the opening bracket and its line end, so the keys are the very first
    // members of the object. They are in small letters here because --by spelt them so, although
    // the table's header has capitals.
    EXPECT_EQ(out.find("{\"region\":\"North\",\"residence\":\"urban\",\"file\":"), 2u) << out;
    ASSERT_EQ(run({"--by", "region,residence", "--family", "West", "regions.csv"}), 0);
    EXPECT_NE(out.find("\nTitle:  regions\nRows of:             region Centre, residence rural\n"),
              std::string::npos)
        << out;

    // The PDF ends with a chart for each series that compares the data sets, named by keys.
    if (std::system("command -v pdftotext >/dev/null") == 0) {
        ASSERT_EQ(run({"--by", "region,residence", "--family", "West", "--pdf", "regions.pdf",
                       "regions.csv"}),
                  0)
            << err;
        std::string text = zolan::testing::commandOutput("pdftotext -layout '" +
                                                         (dir / "regions.pdf").string() + "' -");
        // The page of the comparison is found by its heading, and the searches below start from
        // there, since the region names also occur earlier in the PDF.
        size_t compared = text.find("Data sets compared");
        ASSERT_NE(compared, std::string::npos) << text;
        EXPECT_NE(text.find("q(5) by reference date, both sexes", compared), std::string::npos);
        for (const Set& s : sets)
            EXPECT_NE(text.find("region " + s.region + ", residence " + s.residence, compared),
                      std::string::npos)
                << s.region << " " << s.residence;
        EXPECT_NE(text.find("Rows of"), std::string::npos);
    }
    // A data set of the table that is refused is told by its keys; the others are estimated.
    std::string spoilt = whole;
    spoilt.replace(spoilt.find("Centre,urban,20-24,2050,"), 24, "Centre,urban,20-24,2050,x");
    writeFile(dir / "regions.csv", spoilt);
    EXPECT_EQ(
        run({"--by", "region,residence", "--family", "West", "--format", "csv", "regions.csv"}), 1);
    // Five of the six data sets are still estimated, 35 rows, though the run ends with 1.
    EXPECT_EQ(csvTable(out).size(), (sets.size() - 1) * 7);
    EXPECT_EQ(err,
              "regions.csv, region Centre, residence urban: line 10 (age group 20-24), "
              "column born: \"x1531\" is not a number\n");
    EXPECT_EQ(run({"--by", "district", "--family", "West", "regions.csv"}), 1);
    EXPECT_NE(err.find("regions.csv: line 1, column district: no such column (named by --by)"),
              std::string::npos)
        << err;
    // A data set file holds one data set, so --to-dataset together with --by is a wrong command
    // line, status 2, and not a matter of the data.
    EXPECT_EQ(run({"--by", "region", "--to-dataset", "regions.csv"}), 2);
    EXPECT_NE(err.find("--by makes many"), std::string::npos) << err;
}

// Covers the three ways to name many inputs, a folder, a list file and a list on standard input,
// and the order in which their files are taken.
TEST_F(Cli, FoldersAndListsOfFiles) {
    // A folder as the worksheet saves it: capitals, and whatever else lies there.
    fs::path surveys = dir / "surveys";
    // A folder with the name of a data set. It must not be opened as one, nor must the text file
    // and the hidden file made below be taken.
    fs::create_directories(surveys / "OLD.DAT");
    writeFile(surveys / "CHILD.DAT", sample);
    writeFile(surveys / "b.dat", sample);
    writeFile(surveys / "A2.Dat", sample);
    writeFile(surveys / "region.csv", kSampleTable);
    writeFile(surveys / "notes.txt", "not a data set");
    writeFile(surveys / ".hidden.dat", "not one either");
    // The README's examples, as written.
    ASSERT_EQ(
        std::system(("cd '" + dir.string() +
                     "' && '" ZOLAN_Y4_PATH "' --format csv surveys > estimates.csv 2>err.txt")
                        .c_str()),
        256)
        << "region.csv has no date or family: refused, the others estimated";
    std::vector<CsvRow> rows = csvTable(readFile(dir / "estimates.csv"));
    ASSERT_EQ(rows.size(), 3u * 21);
    // Names come in byte order, capitals before small letters, so b.dat stands last although its
    // first letter is near the start of the alphabet.
    EXPECT_EQ(rows[0].at("file"), "surveys/A2.Dat");
    EXPECT_EQ(rows[21].at("file"), "surveys/CHILD.DAT");
    EXPECT_EQ(rows[42].at("file"), "surveys/b.dat");
    EXPECT_NE(readFile(dir / "err.txt").find("surveys/region.csv: survey date (--date)"),
              std::string::npos);
    ASSERT_EQ(run({"--date", "1978.5", "--family", "all", "--mean-age", "28", "--pdf", "region.pdf",
                   "surveys/region.csv"}),
              0)
        << err;

    // Names one to a line, from a file or from standard input, after those of the command line.
    writeFile(dir / "list.txt", "surveys/b.dat\r\n\nchild.dat\n  \nsurveys\n");
    ASSERT_EQ(run({"--format", "csv", "--date", "1978.5", "--family", "West", "child.dat",
                   "--files-from", "list.txt"}),
              0)
        << err;
    // With date and family given, region.csv is estimated as well, so each input adds 21 rows, and
    // one row in 21 is enough to read off the order of the files.
    rows = csvTable(out);
    std::vector<std::string> files;
    for (size_t r = 0; r < rows.size(); r += 21) files.push_back(rows[r].at("file"));
    // The file on the command line first, then the list from top to bottom, with the folder
    // replaced by its files where it stands. Files named twice are estimated twice.
    EXPECT_EQ(files, (std::vector<std::string>{"child.dat", "surveys/b.dat", "child.dat",
                                               "surveys/A2.Dat", "surveys/CHILD.DAT",
                                               "surveys/b.dat", "surveys/region.csv"}));
    EXPECT_EQ(err, "") << "a line of blanks names no file";
    // The last name of the list has no line end and must still be read.
    EXPECT_EQ(run({"--format", "csv", "--files-from", "-"}, "child.dat\nsurveys/b.dat"), 0) << err;
    EXPECT_EQ(csvTable(out).size(), 42u);
    EXPECT_EQ(run({"--files-from", "nowhere.txt"}), 2);
    EXPECT_EQ(err, "--files-from: nowhere.txt: No such file or directory\n");
    // Standard input cannot be both the list of names and a data set.
    EXPECT_EQ(run({"--files-from", "-", "-"}), 2);
    EXPECT_EQ(run({"--to-dataset", "--files-from", "list.txt"}), 2);
}

// A folder's files that reading would wait on (a FIFO, a device through a link) are passed
// over and named; a link to a regular file is read, and a FIFO named on its own is a stream.
TEST_F(Cli, AFolderTakesItsRegularFilesOnly) {
    // A folder with two files worth reading and three that are not. Opening the FIFO without a
    // writer would hang, and a device might never end, so these have to be told apart before
    // anything is opened.
    fs::path d = dir / "d";
    fs::create_directory(d);
    writeFile(d / "a.dat", sample);
    fs::create_symlink(dir / "child.dat", d / "link.dat");
    fs::create_symlink("/dev/null", d / "null.dat");
    fs::create_symlink(d / "nowhere", d / "broken.dat");
    ASSERT_EQ(::mkfifo((d / "fifo.dat").c_str(), 0600), 0);
    // A writer waits on the FIFO: had y4 opened it, it would read a data set from it.
    pid_t writer = ::fork();
    if (writer == 0) {
        // Opening a FIFO for writing waits until somebody opens it for reading. If y4 passes it
        // over as it should, the writer is still waiting here when the run ends and has to be
        // killed.
        int fd = ::open((d / "fifo.dat").c_str(), O_WRONLY);
        if (fd >= 0 && ::write(fd, sample.data(), sample.size()) < 0) ::_exit(1);
        ::_exit(0);
    }
    int status = run({"--format", "csv", "d"});
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(status, 0) << err;
    // A set, since each file gives 21 rows of the same name. The link is listed under its own
    // name, not that of the file it leads to.
    std::set<std::string> files;
    for (const CsvRow& r : csvTable(out)) files.insert(r.at("file"));
    EXPECT_EQ(files, (std::set<std::string>{"d/a.dat", "d/link.dat"}));
    // One line for each file passed over, in the order of the names, with the reason. The status
    // is still 0, because nothing that was asked for failed.
    EXPECT_EQ(err,
              "d/broken.dat: passed over: a link to nothing, not a regular file\n"
              "d/fifo.dat: passed over: a FIFO, not a regular file\n"
              "d/null.dat: passed over: a device, not a regular file\n");

    // The same FIFO, now named itself: it is read like any stream, so this writer gets its reader
    // and ends by itself, and waitpid needs no kill before it.
    writer = ::fork();
    if (writer == 0) {
        int fd = ::open((d / "fifo.dat").c_str(), O_WRONLY);
        if (fd >= 0 && ::write(fd, sample.data(), sample.size()) < 0) ::_exit(1);
        ::_exit(0);
    }
    status = run({"--format", "csv", "d/fifo.dat"});
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(csvTable(out).size(), 21u);
}

// A line of --files-from that names no file is refused, by its line; the others are read.
TEST_F(Cli, ListLinesThatNameNoFileAreRefused) {
    // The length has to be given, as the constructor would otherwise stop at the NUL byte: 10
    // bytes for the first line, 11 for the one with the NUL, 10 for the last, 31 in all.
    writeFile(dir / "nul.txt", std::string("child.dat\nchi\0ld.dat\nchild.dat\n", 31));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string err;
    };
    const Case cases[] = {
        {"a NUL byte in a list file",
         {"--files-from", "nul.txt"},
         "",
         "--files-from: nul.txt, line 2: holds a NUL byte, which no file name has\n"},
        {"a NUL byte in standard input",
         {"--files-from", "-"},
         std::string("child.dat\n\0\n", 12),
         "--files-from: standard input, line 2: holds a NUL byte, which no file name has\n"},
        {"standard input within the list it holds",
         {"--files-from", "-"},
         "child.dat\n\n-\n",
         "--files-from: standard input, line 3: \"-\" would read standard input, which holds "
         "this list\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--format", "csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Status 2, as for a file that cannot be read. Any rows that were written must belong to
        // child.dat and come in whole inputs of 21.
        EXPECT_EQ(run(args, c.input), 2) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
        auto rows = csvTable(out);
        EXPECT_EQ(rows.size() % 21, 0u) << c.name;
        for (const CsvRow& r : rows) EXPECT_EQ(r.at("file"), "child.dat") << c.name;
    }
}

// Keys and file names hold what a terminal would act on: every control character is
// escaped on standard error and in the text report, and kept as it is in the CSV.
TEST_F(Cli, ControlCharactersOfKeysAndNamesAreEscaped) {
    // One key would set the title of a terminal's window, the other holds a line end and would
    // make a false message line on standard error. The file name below holds the sequence that
    // clears a screen.
    const std::string title = "x\033]0;pwned\007y", forged = "a\nline 9: forged";
    // Both regions have the same figures except at 25-29, where the second has 2600 dead of 2500
    // born. It is refused on purpose, so that its key and the file name appear in a message.
    std::string csv = "region,age_group,women,born,dead\n";
    for (const std::string& key : {title, forged})
        csv += "\"" + key + "\",15-19,1000,200,20\n\"" + key + "\",20-24,1000,1300,120\n\"" + key +
               "\",25-29,1000,2500," + (key == title ? "260" : "2600") + "\n";
    const std::string file = "t\033[2J.csv";
    writeFile(dir / file, csv);
    EXPECT_EQ(run({"--date", "1998.5", "--family", "West", "--by", "region", file}), 1);
    EXPECT_EQ(err,
              "t\\x1b[2J.csv, region a\\nline 9: forged: line 9 (age group 25-29), column dead: "
              "more children dead (2600) than born (2500)\n");
    // Besides line ends and form feeds, the report may hold no byte below 32, whatever the keys
    // were.
    for (char c : out) EXPECT_TRUE(c == '\n' || c == '\f' || static_cast<unsigned char>(c) >= 32);
    EXPECT_NE(out.find("region x\\x1b]0;pwned\\x07y"), std::string::npos) << out;
    ASSERT_EQ(
        run({"--date", "1998.5", "--family", "West", "--by", "region", "--format", "csv", file}),
        1);
    auto rows = csvTable(out);
    ASSERT_FALSE(rows.empty());
    // The CSV gives back the bytes unchanged, as a program that joins tables on these keys needs
    // them as they were.
    EXPECT_EQ(rows[0].at("file"), file);
    EXPECT_EQ(rows[0].at("region"), title);
    // Tab and carriage return have short escapes and DEL is written in hex. The bytes C2 9B are
    // one control character in UTF-8 and are escaped as a whole, while a printable letter of two
    // bytes is left alone.
    for (const auto& [raw, shown] : {std::pair<std::string, std::string>{"plain", "plain"},
                                     {"\t\r\x7f", "\\t\\r\\x7f"},
                                     {"C1 \xC2\x9B"
                                      "2J, but \xC3\xA9 stays",
                                      "C1 \\u009b2J, but \xC3\xA9 stays"}})
        EXPECT_EQ(est::visible(raw), shown);
}

// A data set holds its title in code page 437: a UTF-8 title is converted, a character that
// the code page lacks is a '?' and is told, and a title column over 72 characters is refused
// as --title is.
TEST_F(Cli, ADataSetsTitleIsCodePage437) {
    // Titles go from UTF-8 into the one-byte code page here. What counts is characters, not bytes,
    // and the same limit of 72 holds for the option and for a table's column, though with
    // different statuses.
    writeFile(dir / "t.csv", kPlainTable);
    const std::vector<std::string> args = {"--to-dataset", "--date", "1990", "--family", "West"};
    auto toDataSet = [&](std::vector<std::string> more) {
        more.insert(more.begin(), args.begin(), args.end());
        return run(more);
    };
    ASSERT_EQ(toDataSet({"--title", "C\xC3\xB4te d\xE2\x80\x99Ivoire", "t.csv"}), 0) << err;
    // 14 bytes: the accented letter has become the single byte 93 hex, the curved apostrophe a
    // question mark, and a blank of the padding follows the 13 characters of the title.
    EXPECT_EQ(out.substr(0, 14), "C\x93te d?Ivoire ");
    EXPECT_EQ(err,
              "t.csv: title: code page 437, which a data set holds, has no \xE2\x80\x99: written "
              "as ?\n");
    // 72 characters of two bytes each fill the line, and no more.
    std::string e72;
    // 144 bytes of UTF-8 but 72 characters, so the title must be accepted and fill the line
    // exactly, with CR LF straight after it.
    for (int i = 0; i < 72; ++i) e72 += "\xC3\xA9";
    ASSERT_EQ(toDataSet({"--title", e72, "t.csv"}), 0) << err;
    EXPECT_EQ(out.substr(0, 74), std::string(72, '\x82') + "\r\n");
    // One character more is a fault of the command line, so 2. The same excess in a table's title
    // column is a fault of the data and gives 1.
    EXPECT_EQ(toDataSet({"--title", e72 + "!", "t.csv"}), 2);
    writeFile(dir / "long.csv", "age_group,women,born,dead,title\n15-19,1000,400,30," +
                                    std::string(73, 'x') +
                                    "\n20-24,1000,1600,170,\n"
                                    "25-29,1000,2400,250,\n");
    EXPECT_EQ(toDataSet({"-o", "long.dat", "long.csv"}), 1);
    // Just the first line is compared, since a line about the output file may follow it.
    EXPECT_EQ(err.substr(0, err.find('\n') + 1),
              "long.csv: line 2, column title: 73 characters; a title has at most 72 (a data "
              "set's title line)\n");
    EXPECT_FALSE(fs::exists(dir / "long.dat"));
    // The estimates keep the title as given.
    ASSERT_EQ(run({"--date", "1990", "--family", "West", "--format", "csv", "--title",
                   "C\xC3\xB4te d\xE2\x80\x99Ivoire", "child.dat"}),
              0);
    // The apostrophe that the code page lacks is still there, because the title reaches the CSV
    // without passing through a data set.
    EXPECT_EQ(csvTable(out).at(0).at("title"), "C\xC3\xB4te d\xE2\x80\x99Ivoire");
}

// A statistical file of records named without --records is told for what it is, not refused as
// a data set whose lines are wrong.
TEST_F(Cli, AFileOfRecordsWithoutRecordsIsToldForWhatItIs) {
    // Beginnings of two kinds of binary file, each with a NUL byte as such files have. The
    // extensions come in capitals and small letters. The third is 17 MiB of zeros behind its first
    // bytes.
    const std::pair<std::string, std::string> files[] = {
        {"IR.DTA", std::string("<stata_dta><header><release>118</release>") + '\0'},
        {"wm.sav", std::string("$FL2@(#) SPSS DATA FILE") + '\0'},
        // Too large to be read whole: told by its first bytes.
        {"big.dta", std::string("<stata_dta><header>") + std::string(17 << 20, '\0')},
    };
    for (const auto& [name, bytes] : files) {
        writeFile(dir / name, bytes);
        // 2 and not 1: the file counts as one that could not be read, not as a data set with
        // faults.
        EXPECT_EQ(run({"--family", "West", "--date", "1990", "--format", "csv", name}), 2) << name;
        EXPECT_NE(err.find(name + ": cannot read: " + (name == "wm.sav" ? "an SPSS" : "a Stata") +
                           " file, not a data set or a table; a file of records is read with "
                           "--records dhs, mics or ipums, or --record-columns"),
                  std::string::npos)
            << err;
        // Advice about line ends would send the reader looking for a fault in a file that is
        // merely of another kind.
        EXPECT_EQ(err.find("line feed"), std::string::npos) << err;
    }
}

// Tries to make y4 overwrite what it reads, by the same name, through a symbolic link, through a
// hard link, by the list of names and by standard input. Then it checks that outputs through
// links, FIFOs and devices leave those in place.
TEST_F(Cli, OutputsNeverDestroyInputsOrDevices) {
    writeFile(dir / "T.csv", kSampleTable);
    ASSERT_EQ(::symlink("child.dat", (dir / "link.dat").c_str()), 0);
    ASSERT_EQ(::link((dir / "child.dat").c_str(), (dir / "hard.dat").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Links have another path than the input, so comparing names would not find them; the two have
    // to be recognised as one file.
    const Case cases[] = {
        {{"-o", "child.dat", "child.dat"}, "y4: -o: child.dat is also an input"},
        {{"--pdf", "child.dat", "child.dat"}, "y4: --pdf: child.dat is also an input"},
        {{"--to-dataset", "--date", "1990", "-o", "T.csv", "T.csv"}, "y4: -o: T.csv is also an"},
        {{"-o", "link.dat", "child.dat"},
         "y4: -o link.dat: the same file as the input child.dat, which it would replace"},
        {{"-o", "hard.dat", "--format", "csv", "T.csv", "child.dat"},
         "y4: -o hard.dat: the same file as the input child.dat"},
        // The list of names is an input too.
        {{"--format", "csv", "-o", "list.txt", "--files-from", "list.txt"},
         "y4: -o: list.txt is also an input, which it would replace"},
        {{"--pdf", "list.txt", "--files-from", "list.txt"}, "y4: --pdf: list.txt is also an input"},
    };
    // The list names both other files, so a run that went ahead in spite of the clash would have
    // work to do and would show in the checks below.
    writeFile(dir / "list.txt", "T.csv\nchild.dat\n");
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_EQ(run(c.args, sample), 2) << line;
        // Status and message are not enough. The bytes of all three files are read again after
        // each case, and the link must still be a link.
        EXPECT_NE(err.find(c.err), std::string::npos) << line << "\n" << err;
        EXPECT_EQ(readFile(dir / "child.dat"), sample) << line;
        EXPECT_EQ(readFile(dir / "T.csv"), kSampleTable) << line;
        EXPECT_EQ(readFile(dir / "list.txt"), "T.csv\nchild.dat\n") << line;
        EXPECT_TRUE(fs::is_symlink(dir / "link.dat")) << line;
    }
    EXPECT_EQ(out, "");
    // Run by a shell, because the input has no name here: the shell opens child.dat and hands over
    // the descriptor. y4 has to see that the open file and the one named by -o are the same.
    std::string cmd =
        "cd '" + dir.string() + "' && '" ZOLAN_Y4_PATH "' -o ./child.dat - <child.dat 2>stdin.err";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2) << "standard input is the file";
    EXPECT_EQ(readFile(dir / "stdin.err"),
              "y4: -o ./child.dat: the same file as standard input, which it would replace\n");
    EXPECT_EQ(readFile(dir / "child.dat"), sample);

    // Through a symbolic link the file it leads to is replaced; the link stays.
    ASSERT_EQ(::symlink("report.txt", (dir / "to-report").c_str()), 0);
    // The link leads to a file that does not exist yet. The report must appear under the name it
    // leads to, and the link must not be replaced by a regular file.
    ASSERT_EQ(run({"-o", "to-report", "child.dat"}), 0) << err;
    EXPECT_TRUE(fs::is_symlink(dir / "to-report"));
    EXPECT_NE(readFile(dir / "report.txt").find("BOTH SEXES"), std::string::npos);
    // A FIFO is written through as a stream, and stays a FIFO.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A reader has to exist, or opening the FIFO for writing would wait for ever. It copies what
    // arrives to a file, which is read once the reader has ended.
    pid_t reader = ::fork();
    if (reader == 0) {
        std::string cat =
            "cat '" + (dir / "fifo").string() + "' > '" + (dir / "got").string() + "'";
        ::_exit(std::system(cat.c_str()) == 0 ? 0 : 1);
    }
    EXPECT_EQ(run({"-o", "fifo", "--format", "csv", "child.dat"}), 0) << err;
    int status = 0;
    ::waitpid(reader, &status, 0);
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_EQ(csvTable(readFile(dir / "got")).size(), 21u);
    // A device too (the null device made here, not the system's), when root may make one.
    if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        // Making a device needs privileges, so this part runs only if mknod succeeded. The node
        // has the numbers of the null device on Linux, and after the run it must still be a device
        // and not a file with a report in it.
        EXPECT_EQ(run({"-o", "null", "--pdf", "null2", "child.dat"}), 0) << err;
        EXPECT_TRUE(fs::is_character_file(dir / "null"));
    }
}

// The names of the temporaries left in a directory.
std::vector<std::string> temporariesIn(const fs::path& dir) {
    // Looks in this one directory and not below it. The order of the names is whatever the system
    // gives, which does not matter to callers that want the list empty or not empty.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(".zolan-tmp-"))
            found.push_back(entry.path().filename().string());
    return found;
}

// A path that names a descriptor already open (standard output, one a shell opened for
// appending) or a pipe is written to where it stands: the file keeps what it held.
TEST_F(Cli, AnOpenDescriptorOrAPipeIsWrittenAsAStream) {
    // Replacing a file by renaming a finished one over it would lose what an open descriptor has
    // already written. The cases therefore start with a line in the log and look for it
    // afterwards.
    struct Case {
        const char* label;
        const char* command;  // run by bash in dir; y4 is $Y4
        const char* file;     // what holds the output afterwards
    };
    // In the pipe the status wanted is y4's and not that of cat, so it is taken from PIPESTATUS,
    // which bash has and a plain sh need not. That is why the commands are run by bash.
    const Case cases[] = {
        {"standard output appended to", "$Y4 --format csv -o /dev/stdout child.dat >> log.csv",
         "log.csv"},
        {"a descriptor appended to",
         "exec 8>>log.csv; $Y4 --format csv -o /proc/self/fd/8 child.dat", "log.csv"},
        {"the same through /dev/fd", "exec 8>>log.csv; $Y4 --format csv -o /dev/fd/8 child.dat",
         "log.csv"},
        {"a pipe",
         "$Y4 --format csv -o /dev/stdout child.dat | cat >> log.csv; exit ${PIPESTATUS[0]}",
         "log.csv"},
    };
    for (const Case& c : cases) {
        writeFile(dir / "log.csv", "old line\n");
        // The command goes to bash in single quotes, so it must not contain any itself. The outer
        // shell leaves $Y4 alone there and the inner one expands it from the environment set just
        // before.
        const std::string cmd = "cd '" + dir.string() + "' && Y4='" ZOLAN_Y4_PATH "' bash -c '" +
                                c.command + "' 2>err.txt";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.label << ": " << readFile(dir / "err.txt");
        const std::string got = readFile(dir / c.file);
        EXPECT_TRUE(got.starts_with("old line\n")) << c.label << ": the old lines are lost";
        // The old line is 9 bytes long with its line end, and the CSV starts behind it. The
        // minimum keeps substr from throwing when the file came out shorter, so the case fails by
        // its count of rows.
        EXPECT_EQ(csvTable(got.substr(std::min<std::size_t>(9, got.size()))).size(), 21u)
            << c.label;
        // An output written as a stream has no use for a temporary, so none may lie about, and the
        // log must still be a regular file, not a link or something put in its place.
        EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{}) << c.label;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / c.file))) << c.label;
    }
}

// Killed by any signal that can be caught, y4 leaves none of its temporaries behind and
// ends by that signal, so that whoever started it sees what happened. Its list of inputs
// comes through a FIFO that is never closed, so that it is still at work when killed.
TEST_F(Cli, ASignalLeavesNoTemporaryBehind) {
    // The output goes into a folder of its own, where the only thing to appear is what y4 makes.
    fs::create_directory(dir / "sig");
    ASSERT_EQ(::mkfifo((dir / "names").c_str(), 0600), 0);
    struct Output {
        const char* option;
        const char* path;
    };
    // Eight runs, each of the two outputs with each of the four signals.
    for (const Output& output : {Output{"--pdf", "sig/out.pdf"}, Output{"-o", "sig/out.csv"}})
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
            const std::string label = std::string(output.option) + " " + strsignal(sig);
            pid_t pid = ::fork();
            if (pid == 0) {
                // as a terminal's job gets them, whatever the test runner ignores
                for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
                if (::chdir(dir.c_str()) != 0) ::_exit(99);
                ::execl(ZOLAN_Y4_PATH, "y4", "--format", "csv", output.option, output.path,
                        "--files-from", "names", static_cast<char*>(nullptr));
                ::_exit(98);
            }
            // The open waits until y4 has opened the list for reading. From then on this
            // descriptor keeps the FIFO open, so y4 gets two names but no end of the list, and
            // cannot finish before the signal comes.
            const int names = ::open((dir / "names").c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(names, 0);
            // 20 bytes, two names of nine characters with their line ends.
            ASSERT_EQ(::write(names, "child.dat\nchild.dat\n", 20), 20);
            bool seen = false;
            // Looks up to 20000 times with half a millisecond between, at least ten seconds, for
            // the temporary to appear. A signal sent before that would prove nothing about
            // cleaning up.
            for (int i = 0; i < 20000 && !seen; ++i) {
                seen = !temporariesIn(dir / "sig").empty();
                if (!seen) ::usleep(500);
            }
            EXPECT_TRUE(seen) << label << ": no temporary was ever written";
            ::kill(pid, sig);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ::close(names);
            // Death by the signal itself, not an exit with some status: this is what a shell or a
            // parent process looks at. The final name must not exist either, as the output was
            // never finished.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << label;
            EXPECT_EQ(temporariesIn(dir / "sig"), std::vector<std::string>{}) << label;
            EXPECT_FALSE(fs::exists(dir / output.path)) << label;
        }
}

// A table whose data set is refused leaves the file of -o as it was; one whose data set is
// sound replaces it.
TEST_F(Cli, ARefusedTableLeavesTheDataSetFileAsItWas) {
    // A printf format in which the dead of 20-24 are left open. With 1300 children born there,
    // "1400" makes the table impossible and "120" makes it sound; the other rows stay the same.
    const std::string rows =
        "age_group,women,born,dead\n15-19,1000,200,20\n20-24,1000,1300,%s\n"
        "25-29,1000,2500,260\n30-34,1000,3400,390\n35-39,1000,4000,500\n"
        "40-44,1000,4500,600\n45-49,1000,4800,700\n";
    auto table = [&](const char* dead) {
        char text[512];
        std::snprintf(text, sizeof text, rows.c_str(), dead);
        return std::string(text);
    };
    writeFile(dir / "bad.csv", table("1400"));  // more dead than born
    writeFile(dir / "base.csv", table("120"));
    const std::vector<std::string> to{"--to-dataset", "--date", "1998.5",  "--family",
                                      "West",         "-o",     "KEPT.DAT"};
    // Content that is no data set at all, so it can only still be there if the file was not
    // touched.
    writeFile(dir / "KEPT.DAT", "precious\n");
    std::vector<std::string> args = to;
    args.push_back("bad.csv");
    EXPECT_EQ(run(args), 1) << err;
    EXPECT_EQ(readFile(dir / "KEPT.DAT"), "precious\n");
    EXPECT_NE(err.find("y4: -o KEPT.DAT: left as it was, as a data set was refused"),
              std::string::npos)
        << err;
    args = to;
    args.push_back("base.csv");
    EXPECT_EQ(run(args), 0) << err;
    // The title of the new data set is the table's name without its extension, which shows that
    // the file now comes from base.csv.
    EXPECT_TRUE(readFile(dir / "KEPT.DAT").starts_with("base ")) << readFile(dir / "KEPT.DAT");
    EXPECT_EQ(temporariesIn(dir), std::vector<std::string>{});
}

// The peak resident memory (kB) and the time of y4 writing the PDF of `n` inputs.
std::pair<long, double> pdfOfMany(const fs::path& dir, int n) {
    // The same small file named n times, so that the number of inputs is the only thing that
    // grows.
    std::string list;
    for (int i = 0; i < n; ++i) list += "child.dat\n";
    writeFile(dir / "many.txt", list);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(99);
        ::execl(ZOLAN_Y4_PATH, "y4", "--pdf", "many.pdf", "--files-from", "many.txt", nullptr);
        ::_exit(98);
    }
    int status = 0;
    // wait4 reports the use of this one child. Figures for the children of the whole process would
    // mix in earlier runs. On Linux ru_maxrss is in kB.
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << n;
    return {usage.ru_maxrss, seconds};
}

TEST_F(Cli, APdfOfManyInputsKeepsItsMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer holds freed memory back, so memory is not measured";
#endif
    // Two sizes are needed, as one run cannot tell a constant amount of memory from a growing one.
    auto [fewMemory, fewTime] = pdfOfMany(dir, 200);
    auto [manyMemory, manyTime] = pdfOfMany(dir, 2000);
    // Each input's pages are written as they are made: ten times the inputs, the same memory.
    EXPECT_LT(manyMemory, 64 * 1024);
    // 2 MB more at most for 1800 more inputs, so under 1.2 kB for each; keeping finished pages in
    // memory would go far beyond that. The limit above, 64 MB, bounds the whole.
    EXPECT_LT(manyMemory - fewMemory, 2048) << fewMemory << " kB, then " << manyMemory << " kB";
    // Ten times the inputs may take 25 times as long plus half a second. This leaves room for a
    // busy machine, while quadratic growth would take a hundred times as long.
    EXPECT_LT(manyTime, 25 * fewTime + 0.5) << fewTime << " s, then " << manyTime << " s";
    if (std::system("command -v pdfinfo >/dev/null") == 0) {
        std::string info =
            zolan::testing::commandOutput("pdfinfo '" + (dir / "many.pdf").string() + "'");
        size_t at = info.find("Pages:");
        ASSERT_NE(at, std::string::npos) << info;
        // std::stoi skips the blanks between "Pages:" and the number. The total of 6000 shows that
        // no input was dropped to save memory.
        EXPECT_EQ(std::stoi(info.substr(at + 6)), 3 * 2000) << "three pages for each input";
    }
}

TEST_F(Cli, ManyBadRowsAndHugeCellsTakeLinearTime) {
    // Linear, judged by growth rather than by a clock limit that a loaded machine or the
    // sanitizers would break: eight times the input may take about eight times as long, where
    // a quadratic path takes sixty-four. The absolute figures are bench/'s.
    auto badRows = [](int n) {
        // Each row has a bad number and an age group that was given before, so each one adds to
        // the problems and to the search for its earlier line.
        std::string rows = "age_group,women,born,dead\n";
        for (int i = 0; i < n; ++i) rows += "15-19,1," + std::to_string(i) + ",x\n";
        return rows;
    };
    auto badCell = [](std::size_t bytes) {
        // One cell of the given number of nines and an x at the end, so that it turns out to be no
        // number only after the last digit.
        return "age_group,women,born,dead\n15-19,1," + std::string(bytes, '9') + "x,1\n";
    };
    // The time of one whole run, which must be refused. Less than 10 MB may go to standard error,
    // even for 100000 bad rows.
    auto secondsOf = [&](const std::vector<std::string>& args) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(run(args), 1) << args.back();
        // The cell is quoted in part, not whole.
        EXPECT_LT(err.size(), 100u * 100000) << args.back();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    struct Case {
        std::string small, large;
        std::vector<std::string> options;
    };
    // The large table has eight times the rows of the small one, and below the large cell has
    // eight times the bytes, 8 MiB against 1 MiB.
    writeFile(dir / "rows-small.csv", badRows(12500));
    writeFile(dir / "rows-large.csv", badRows(100000));
    writeFile(dir / "cell-small.csv", badCell(1 << 20));
    writeFile(dir / "cell-large.csv", badCell(8 << 20));
    for (const Case& c :
         {Case{"rows-small.csv", "rows-large.csv", {"--family", "West,North"}},
          Case{"cell-small.csv", "cell-large.csv", {"--family", "West", "--format", "text"}}}) {
        auto args = [&](const std::string& file) {
            std::vector<std::string> a{"--date", "1990"};
            a.insert(a.end(), c.options.begin(), c.options.end());
            a.push_back(file);
            return a;
        };
        double small = secondsOf(args(c.small));
        double large = secondsOf(args(c.large));
        // The limit lies between the 8 of linear growth and the 64 of quadratic growth. The added
        // second keeps very short runs, where starting the program counts most, from failing.
        EXPECT_LT(large, 20 * small + 1.0)
            << c.large << ": " << large << " s against " << small << " s for an eighth";
    }
    // err is still that of the last run, the one with the 8 MiB cell, and must show its first
    // digits and then dots.
    EXPECT_NE(err.find("column born: \"9999999999999999999999999999999999999999...\" is not a "
                       "number"),
              std::string::npos)
        << err.substr(0, 300);
}

TEST_F(Cli, BadInputsAmongGoodOnesAreNamedAndTheRestEstimated) {
    std::string bad = sample;
    bad[3 * 74 + 7] = 'x';  // women of 20-24: 2x50
    writeFile(dir / "bad.dat", bad);
    writeFile(dir / "worse.dat", "title only\r\n");
    writeFile(dir / "copy.dat", sample);
    EXPECT_EQ(run({"--format", "csv", "child.dat", "bad.dat", "worse.dat", "copy.dat"}), 1);
    std::vector<CsvRow> rows = csvTable(out);
    // Two good files of 21 rows. They stand before and after the two bad ones, so a fault neither
    // stops the run nor spoils what follows.
    ASSERT_EQ(rows.size(), 42u);
    EXPECT_EQ(rows.front().at("file"), "child.dat");
    EXPECT_EQ(rows.back().at("file"), "copy.dat");
    EXPECT_NE(err.find("bad.dat: Line 4, columns 1-10 (women): \"2x50\" is not a number"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("worse.dat: Line 2 (survey date, data type, model family): missing"),
              std::string::npos)
        << err;
    for (const std::string& l : splitOn(err, '\n'))
        EXPECT_TRUE(l.rfind("bad.dat: ", 0) == 0 || l.rfind("worse.dat: ", 0) == 0) << l;
    // A file that cannot be read makes it 2, and the others are still estimated.
    EXPECT_EQ(run({"--format", "json", "child.dat", "gone.dat", "bad.dat"}), 2);
    Json json = parseJson(out);
    ASSERT_EQ(json.array().size(), 3u);
    EXPECT_EQ(json.array()[0]["status"].str(), "estimated");
    EXPECT_EQ(json.array()[1]["status"].str(), "unreadable");
    EXPECT_EQ(json.array()[2]["status"].str(), "refused");
    EXPECT_EQ(json.array()[2]["problems"].array()[0]["line"].num(), 4);
    // The member is there and empty, so a reader can loop over the estimates of a refused input
    // without asking first.
    EXPECT_TRUE(json.array()[2]["estimates"].array().empty());

    // A file's name in UTF-8 is kept, a title's code page 437 is made UTF-8, and a name that
    // is not UTF-8 has its stray bytes replaced, so that the JSON stays valid.
    std::string title = sample;
    // One byte in place of the S of SAMPLE. The title then has to start with the two UTF-8 bytes
    // of that letter, followed by "AM".
    title[0] = '\x82';  // é in code page 437
    writeFile(dir /
                  "donn\xC3\xA9"
                  "es.dat",
              title);
    writeFile(dir / "bad\xFF.dat", sample);
    // The literals are split after the escaped bytes because a hex escape in C++ takes in each hex
    // digit that follows, and the e of "es.dat" is one. The "AM" further down is parted for the
    // same reason.
    EXPECT_EQ(run({"--format", "json",
                   "donn\xC3\xA9"
                   "es.dat",
                   "bad\xFF.dat"}),
              0)
        << err;
    json = parseJson(out);
    ASSERT_EQ(json.array().size(), 2u);
    EXPECT_EQ(json.array()[0]["file"].str(),
              "donn\xC3\xA9"
              "es.dat");
    EXPECT_EQ(json.array()[0]["title"].str().substr(0, 4),
              "\xC3\xA9"
              "AM");
    // The byte FF can occur nowhere in UTF-8, so the name cannot be written as it is in JSON and
    // the byte becomes a question mark.
    EXPECT_EQ(json.array()[1]["file"].str(), "bad?.dat");
}

TEST_F(Cli, CodePage437TitlesAreUtf8InEveryOutput) {
    std::string set = sample;
    const std::string title = "C\x93te d'Ivoire, 1978 \x84\xE1";  // ô, ä, ß in code page 437
    set.replace(0, 72, title + std::string(72 - title.size(), ' '));
    writeFile(dir / "CIV.DAT", set);
    const std::string utf8 = "C\xC3\xB4te d'Ivoire, 1978 \xC3\xA4\xC3\x9F";
    ASSERT_EQ(run({"--format", "csv", "CIV.DAT"}), 0) << err;
    EXPECT_EQ(csvTable(out).at(0).at("title"), utf8);
    ASSERT_EQ(run({"--format", "json", "CIV.DAT"}), 0);
    EXPECT_EQ(parseJson(out).array().at(0)["title"].str(), utf8);
    ASSERT_EQ(run({"CIV.DAT"}), 0);
    EXPECT_NE(out.find("Title:  " + utf8), std::string::npos) << out.substr(0, 400);
    // The data set made of it stays as the worksheet keeps it.
    ASSERT_EQ(run({"--to-dataset", "CIV.DAT"}), 0);
    // Back in a data set the title is in the code page again, byte for byte, without having been
    // converted twice.
    EXPECT_EQ(out.substr(0, title.size()), title);
    if (std::system("command -v pdftotext >/dev/null") == 0) {
        ASSERT_EQ(run({"--pdf", "civ.pdf", "CIV.DAT"}), 0) << err;
        std::string text =
            zolan::testing::commandOutput("pdftotext '" + (dir / "civ.pdf").string() + "' -");
        EXPECT_NE(text.find(utf8), std::string::npos) << text.substr(0, 300);
    }
}

// A named pipe and the "-" of standard input, each fed by another program. Neither can be measured
// or read a second time, so y4 has to take the bytes as they come.
TEST_F(Cli, PipesOnTheCommandLineAreRead) {
    // Unlike input.res for the front end, a FIFO named as an input is read: it is how a
    // shell hands over the output of another program.
    ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0600), 0);
    pid_t writer = ::fork();
    if (writer == 0) {
        // Waits here until y4 opens the other end, so it does not matter which process gets there
        // first. The exit status tells whether the whole sample went through.
        int fd = ::open((dir / "pipe.dat").c_str(), O_WRONLY);
        bool whole = fd >= 0 && ::write(fd, sample.data(), sample.size()) ==
                                    static_cast<ssize_t>(sample.size());
        ::_exit(whole ? 0 : 1);
    }
    EXPECT_EQ(run({"--format", "csv", "pipe.dat"}), 0) << err;
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(csvTable(out).size(), 21u);
    std::string cmd = "cd '" + dir.string() +
                      "' && cat child.dat | '" ZOLAN_Y4_PATH "' --format csv - > piped.csv";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(csvTable(readFile(dir / "piped.csv")).size(), 21u);
}

TEST_F(Cli, OutputThatCannotBeWrittenIsAFailure) {
    // A full disk under standard output: the estimates are lost, and y4 says so.
    std::string cmd = "cd '" + dir.string() +
                      "' && '" ZOLAN_Y4_PATH
                      "' --format csv child.dat child.dat >/dev/full 2>err.txt";
    // /dev/full takes an open and then refuses each write with "No space left on device", which
    // stands in for a full disk. The error may only appear when buffered output is flushed, so y4
    // has to look at that too.
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(readFile(dir / "err.txt").find("y4: standard output: No space left on device"),
              std::string::npos)
        << readFile(dir / "err.txt");
}

TEST_F(Cli, EveryFamilyAtOnce) {
    ASSERT_EQ(est::kFamilies.size(), 9u);
    // Without M the United Nations families refuse the data set, and only they do.
    EXPECT_EQ(run({"--format", "csv", "--family", "all", "child.dat"}), 1);
    EXPECT_EQ(csvTable(out).size(), 4u * 21);
    for (const char* f : {"Latin American", "Chilean", "South Asian", "Far Eastern", "General"})
        EXPECT_NE(err.find("child.dat: family " + std::string(f) + ": "), std::string::npos)
            << f << "\n"
            << err;
    EXPECT_EQ(err.find("family West"), std::string::npos) << err;
    ASSERT_EQ(run({"--format", "csv", "--family", "all", "--mean-age", "27.5", "child.dat"}), 0)
        << err;
    std::vector<CsvRow> rows = csvTable(out);
    EXPECT_EQ(rows.size(), est::kFamilies.size() * 21);
    const std::set<std::string> unitedNations = {"Latin American", "Chilean", "South Asian",
                                                 "Far Eastern", "General"};
    std::set<std::string> families;
    for (const CsvRow& r : rows) {
        families.insert(r.at("family"));
        const bool un = unitedNations.count(r.at("family")) > 0;
        // The level means a life expectancy for the United Nations families and a number from 1 to
        // 25 for the others. A range of 35 to 75 on the first therefore also catches a level
        // number written in its place.
        EXPECT_EQ(r.at("level_meaning"), un ? "e0" : "CD level");
        if (un && !r.at("level").empty()) {
            EXPECT_GT(std::stod(r.at("level")), 35) << "e0 of a matching table";
            EXPECT_LT(std::stod(r.at("level")), 75);
        }
        // M was given for the run as a whole, yet it may only show in the rows of the families
        // that use it.
        EXPECT_EQ(r.at("M"), un ? "27.5" : "");
        EXPECT_EQ(r.at("M_source"), un ? "given" : "");
    }
    EXPECT_EQ(families.size(), est::kFamilies.size());

    // M from the births column, echoed in JSON with the births.
    writeFile(dir / "births.csv",
              "age_group,women,born,dead,births\n15-19,1000,300,30,60\n20-24,1000,1400,120,200\n"
              "25-29,1000,2800,250,180\n30-34,1000,3900,380,120\n");
    ASSERT_EQ(run({"--format", "json", "--family", "Far Eastern", "--date", "1990", "births.csv"}),
              0)
        << err;
    Json object = parseJson(out).array()[0];
    EXPECT_EQ(object["mean_age_source"].str(), "births");
    // Each group counts with its middle age, weighted by its births: (1050 + 4500 + 4950 + 3900) /
    // 560 = 25.71, less half a year, 25.21.
    EXPECT_NEAR(object["mean_age"].num(),
                (17.5 * 60 + 22.5 * 200 + 27.5 * 180 + 32.5 * 120) / 560 - 0.5, 1e-9);
    EXPECT_EQ(object["groups"].array()[1]["births"].num(), 200);
    EXPECT_EQ(object["estimates"].array()[0]["M_source"].str(), "births");
}

// Pixels of one colour in a rendered page (pdftoppm's PPM).
struct Image {
    // rgb holds three bytes for each pixel, row by row from the top, so the pixel at x, y starts
    // at 3 (y width + x). There is no check of the range: x and y must lie inside the picture.
    int width = 0, height = 0;
    std::string rgb;
    // Each channel may differ by less than 40, so that pixels at the edge of a line, blended a
    // little with the paper, still count. The bytes are made unsigned first, since a plain char
    // may be negative above 127.
    bool near(int x, int y, int r, int g, int b) const {
        size_t at = 3 * (static_cast<size_t>(y) * width + x);
        auto px = [&](int i) { return static_cast<unsigned char>(rgb[at + i]); };
        return std::abs(px(0) - r) < 40 && std::abs(px(1) - g) < 40 && std::abs(px(2) - b) < 40;
    }
};

// Reads the header of a binary PPM and takes the rest as pixels. The size check at the end finds a
// file that was cut off or is of another kind.
Image readPpm(const fs::path& p) {
    std::string bytes = readFile(p);
    Image im;
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    in >> magic >> im.width >> im.height >> maxval;
    // Exactly one blank byte parts the header from the pixels. Skipping blanks in general would
    // also swallow pixels whose values happen to be those of blanks.
    in.get();
    EXPECT_EQ(magic, "P6");
    im.rgb = bytes.substr(static_cast<size_t>(in.tellg()));
    EXPECT_EQ(im.rgb.size(), 3u * im.width * im.height);
    return im;
}

// Every family's table of estimates stands whole on one page under its heading, whatever the
// paper and however many families and series go before it.
TEST_F(Cli, APdfTableIsNeverPartedFromItsHeading) {
    if (std::system("command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "poppler-utils are not installed";
    writeFile(dir / "t.csv", kGeneralTable);
    writeFile(dir / "m.dat", generalDataSet(sample));
    // A row starts with an age group, perhaps a star, then blanks and a parity with four decimals.
    // The rows of other tables in the PDF must not fit this, or the count of seven would be wrong.
    const std::regex row("^[1-4][05]-[1-4][49]\\*? +[0-9]\\.[0-9]{4} ");
    struct Case {
        std::vector<std::string> args;
    };
    // Nine families, with one series from the table and three from the data set, on both sizes of
    // paper and with both conversions, so that tables come to stand at many different heights of a
    // page.
    const Case cases[] = {
        {{"--family", "all", "--mean-age", "26", "--date", "1974", "t.csv"}},
        {{"--family", "all", "--mean-age", "26", "--date", "1974", "--paper", "letter", "t.csv"}},
        {{"--family", "all", "m.dat"}},
        {{"--family", "all", "--conversion", "logit", "--paper", "letter", "m.dat"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--pdf", "all.pdf"});
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        ASSERT_EQ(run(args), 0) << name << err;
        const std::string text = zolan::testing::commandOutput("pdftotext -layout '" +
                                                               (dir / "all.pdf").string() + "' -");
        int tables = 0;
        // pdftotext ends each page with a form feed, so each piece is one page. The family and the
        // count start afresh on each, which is why rows carried over to a new page would be found
        // without a heading.
        for (const std::string& page : splitOn(text, '\f')) {
            std::string family;  // the table whose rows this page shows
            int rows = 0;
            for (const std::string& line : splitOn(page, '\n')) {
                if (line.find(" family; ") != std::string::npos) {
                    // When a heading follows another table, that one must be complete. The last
                    // table of a page is checked after the loop over its lines.
                    EXPECT_TRUE(family.empty() || rows == 7) << name << family << ": " << rows;
                    family = line.substr(0, line.find(" family; "));
                    rows = 0;
                    ++tables;
                } else if (std::regex_search(line, row)) {
                    EXPECT_FALSE(family.empty())
                        << name << "a row without its table's heading: " << line;
                    ++rows;
                }
            }
            EXPECT_TRUE(family.empty() || rows == 7)
                << name << family << " ends the page at " << rows << " rows";
        }
        // 9 tables for the one series of t.csv, and 9 x 3 = 27 for the three series of the data
        // set.
        EXPECT_EQ(tables, c.args.back() == "t.csv" ? 9 : 27) << name;
    }
}

// The number of each point of a one-family chart stands inside the plot, clear of its frame,
// wherever the highest point falls against the axis: tables whose children dead are scaled
// move it through the bands.
TEST_F(Cli, APdfChartsPointNumbersStayInsideTheFrame) {
    if (std::system("command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "poppler-utils are not installed";
    std::vector<std::string> args = {"--pdf", "one.pdf", "--family", "West", "--date", "1974"};
    // 70 to 130 in steps of 4 makes 16 tables, each with a chart of its own in the one PDF. The
    // deaths are scaled by whole-number division: 65 at 70 per cent gives 45.
    for (int percent = 70; percent <= 130; percent += 4) {
        std::string table = "age_group,women,born,dead\n";
        const int women[] = {2350, 2050, 1800, 1600, 1500, 1400, 1300};
        const int born[] = {797, 3400, 6100, 7918, 9012, 9111, 8578};
        const int dead[] = {65, 385, 838, 1271, 1695, 2025, 2225};
        for (int g = 0; g < est::kGroups; ++g)
            table += est::ageGroupLabel(g) + "," + std::to_string(women[g]) + "," +
                     std::to_string(born[g]) + "," + std::to_string(dead[g] * percent / 100) + "\n";
        writeFile(dir / ("t" + std::to_string(percent) + ".csv"), table);
        args.push_back("t" + std::to_string(percent) + ".csv");
    }
    ASSERT_EQ(run(args), 0) << err;
    // Word boxes measured from the top of the page: the note over the plot has its baseline 4
    // points above the frame; each number (7 points high) must start below the frame.
    const std::string boxes =
        zolan::testing::commandOutput("pdftotext -bbox '" + (dir / "one.pdf").string() + "' -");
    // The groups are xMin, yMin, xMax, yMax and the word. Heights grow down the page, so a larger
    // yMin is lower.
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
        "yMax=\"([0-9.]+)\">([^<]*)</word>");
    int charts = 0, numbers = 0;
    double frameTop = -1;
    for (const std::string& page : splitOn(boxes, '\f')) {
        for (std::sregex_iterator m(page.begin(), page.end(), word), end; m != end; ++m) {
            double yMin = std::stod((*m)[2]), yMax = std::stod((*m)[4]);
            std::string text = (*m)[5];
            if (text == "points:") {
                // The lower edge of the word's box less 0.207 x 7.5 gives the baseline, and 4
                // points further down is the frame. Together this is the lower edge plus about
                // 2.45 points.
                frameTop = yMax - 0.207 * 7.5 + 4;
                ++charts;
            }
            // Single digits also occur in tables and on the axes. The numbers of the points are
            // told by their size: a box 0.925 x 7 = 6.475 points high, within a tenth.
            bool number = text.size() == 1 && text[0] >= '1' && text[0] <= '7' &&
                          std::fabs(yMax - yMin - 0.925 * 7) < 0.1;
            // Passes over other words, digits before the first chart, and digits more than 200
            // points under the top of the frame.
            if (!number || frameTop < 0 || yMin > frameTop + 200) continue;
            ++numbers;
            EXPECT_GT(yMin, frameTop) << "point " << text << " of chart " << charts;
        }
    }
    EXPECT_EQ(charts, 16);
    // Seven age groups on each of 16 charts. Without this count the test would also pass if the
    // numbers were missing or not recognised.
    EXPECT_EQ(numbers, 16 * 7);
}

TEST_F(Cli, PdfHasTheReportAndAChartWithALinePerFamily) {
    if (std::system("command -v pdftoppm >/dev/null && command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "poppler-utils are not installed";
    writeFile(dir / "region.csv", kSampleTable);
    ASSERT_EQ(run({"--pdf", "out.pdf", "--format", "csv", "--family", "West,North", "--date",
                   "1978.5", "child.dat", "region.csv"}),
              0)
        << err;
    // Two inputs, two families, three series and seven groups make 84 rows. --format csv is given
    // besides --pdf, so standard output is in use as well.
    EXPECT_EQ(csvTable(out).size(), 84u);
    const std::string pdf = (dir / "out.pdf").string();
    std::string info = zolan::testing::commandOutput("pdfinfo '" + pdf + "'");
    int pages = 0;
    std::istringstream infoLines(info);
    for (std::string l; std::getline(infoLines, l);)
        if (l.rfind("Pages:", 0) == 0) pages = std::stoi(l.substr(6));
    EXPECT_GE(pages, 4) << "each input starts a page, and three series with charts follow";
    EXPECT_LE(pages, 10);
    std::string text = zolan::testing::commandOutput("pdftotext -layout '" + pdf + "' -");
    for (const char* s : {"Child mortality estimates", "SAMPLE DATA SET: MADE UP", "region.csv",
                          "BOTH SEXES", "MALES", "FEMALES", "q(5) by reference date, both sexes",
                          "West family", "North family", "How to read these results"})
        EXPECT_NE(text.find(s), std::string::npos) << s;

    // Rendered, the pages of charts show the line of West (reddish purple) and of North
    // (blue) across a good part of the page.
    std::string prefix = (dir / "page").string();
    // 40 dots to the inch make small pictures that are quick to search, and a line of the chart
    // still leaves its colour in them.
    ASSERT_EQ(std::system(("pdftoppm -r 40 '" + pdf + "' '" + prefix + "'").c_str()), 0);
    int charts = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".ppm") continue;
        Image im = readPpm(e.path());
        // Counts the columns of pixels in which the colour occurs at least once, which measures
        // how far a line runs across the page. The break leaves a column at its first hit, so a
        // thick or steep line does not count twice.
        auto columnsWith = [&](int r, int g, int b) {
            int columns = 0;
            for (int x = 0; x < im.width; ++x)
                for (int y = 0; y < im.height; ++y)
                    if (im.near(x, y, r, g, b)) {
                        ++columns;
                        break;
                    }
            return columns;
        };
        // A legend's sample line is a thirtieth of the page; a chart's line, from 25-29 on, a
        // fifth or more.
        int first = columnsWith(204, 120, 166), second = columnsWith(0, 115, 178);
        // An eighth of the width lies between the legend's thirtieth and the fifth of a chart's
        // line. Both colours must pass on the same page.
        if (first > im.width / 8 && second > im.width / 8) ++charts;
    }
    // Two inputs with three series each have six charts; some of them may share a page, so four
    // pages are enough.
    EXPECT_GE(charts, 4) << "pages with the chart of both families";

    // A label of the heading stands apart from its value, and the guide speaks of the method
    // of each system of families shown.
    ASSERT_EQ(
        run({"--pdf", "two.pdf", "--family", "North,General", "--mean-age", "28.5", "child.dat"}),
        0)
        << err;
    text =
        zolan::testing::commandOutput("pdftotext -layout '" + (dir / "two.pdf").string() + "' -");
    // One family of each system is shown, so the guide has to explain both methods and name the
    // family each belongs to.
    for (const char* s : {"Mean age at childbearing ",
                          "With the Coale-Demeny families (North), "
                          "k(i) is Trussell's",
                          "with the United Nations families (General), k(i) "
                          "is Palloni",
                          "the level is that of the model life table (1 to 25",
                          "hollow: the estimates from women 15-19 and 20-24"}) {
        // The layout mode keeps the columns of the page with long runs of blanks, so the text is
        // flattened before whole sentences are searched for in it.
        std::string flat;  // the words of the text, each run of blanks and line ends as one blank
        for (char c : text)
            if (!std::isspace(static_cast<unsigned char>(c)) ||
                (!flat.empty() && flat.back() != ' '))
                flat += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
        EXPECT_NE(flat.find(s), std::string::npos) << s << "\n" << flat;
    }

    // The paper asked for.
    for (auto [paper, size] : {std::pair{"letter", "612 x 792 pts"}, {"a4", "595.276 x 841.89"}}) {
        ASSERT_EQ(run({"--pdf", "p.pdf", "--paper", paper, "child.dat"}), 0);
        EXPECT_EQ(out, "");
        EXPECT_NE(
            zolan::testing::commandOutput("pdfinfo '" + (dir / "p.pdf").string() + "'").find(size),
            std::string::npos)
            << paper;
    }
}

TEST_F(Cli, APdfChartKeepsAFlatSeriesFlat) {
    if (std::system("command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "poppler-utils are not installed";
    // Estimates the sample through the library, because the values have to be changed between
    // estimating and drawing, which the program offers no way to do.
    est::Estimation e = est::estimateData(sample);
    ASSERT_FALSE(e.refused());
    // g % 3 - 1 runs through -1, 0 and 1, so the q(5) are 0.149, 0.150 and 0.151 in turn.
    for (est::SeriesEstimate& s : e.series)
        for (int g = 0; g < est::kGroups; ++g) s.groups[g].level.q5 = 0.150 + 0.001 * (g % 3 - 1);
    auto pdf = est::pdfReport({est::PdfInput{"flat.dat", {e}}}, zolan::Paper::A4);
    ASSERT_TRUE(pdf);
    writeFile(dir / "flat.pdf", *pdf);
    std::string text =
        zolan::testing::commandOutput("pdftotext '" + (dir / "flat.pdf").string() + "' -");
    // q(5) from 0.149 to 0.151: the axis spans a quarter of the highest at least, 0.11 to
    // 0.16, not 0.1490 to 0.1510 in steps of 0.0005.
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.insert(w);
    EXPECT_TRUE(words.count("0.11") && words.count("0.16")) << text;
    EXPECT_FALSE(words.count("0.1495")) << text;
}

TEST_F(Cli, APdfTableCarriesTheNotesOfTheTextReport) {
    if (std::system("command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "poppler-utils are not installed";
    // Under two families, with a group left out, one whose q(x) is no probability and one
    // beyond the levels: each note the text report gives is in the PDF, the families' own
    // under each table.
    std::vector<est::Estimation> byFamily;
    // One estimation for each family, the same sample with the same M, as a PDF of several
    // families needs them.
    for (est::Family f : {est::Family::West, est::Family::General}) {
        est::Overrides o;
        o.family = f;
        o.meanAge = 28;
        est::Estimation e = est::estimateData(sample, o);
        ASSERT_FALSE(e.refused());
        // These faults are put in after estimating, as the sample itself has none. Each series
        // gets all three, so each table has to carry each kind of note.
        for (est::SeriesEstimate& s : e.series) {
            s.groups[4].given = false;
            s.groups[5].impossible = est::Impossible::AboveOne;
            s.groups[6].level.where = est::Where::Below;
        }
        // The data set has to agree with the series about the group left out, since the notes are
        // made from both.
        e.data.groups[4].given = false;
        byFamily.push_back(e);
    }
    auto pdf = est::pdfReport({est::PdfInput{"notes.dat", byFamily}}, zolan::Paper::A4);
    ASSERT_TRUE(pdf);
    writeFile(dir / "notes.pdf", *pdf);
    std::string flat;  // the words of the text, each run of blanks and line ends as one blank
    for (char c :
         zolan::testing::commandOutput("pdftotext '" + (dir / "notes.pdf").string() + "' -"))
        if (!std::isspace(static_cast<unsigned char>(c)) || (!flat.empty() && flat.back() != ' '))
            flat += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    std::vector<std::string> notes = {"Not given, so left out: 35-39.",
                                      "impossible: q(x) = k(i) D(i) lies outside 0 to 1"};
    for (const est::Estimation& e : byFamily) {
        // The expected sentences come from the function that supplies the notes, not from copies
        // here, so a change of wording does not break the test, while a note missing from the PDF
        // does.
        est::TableNotes n = est::tableNotes(e.data, e.series.front(), e.conversion);
        notes.insert(notes.end(), n.ofData.begin(), n.ofData.end());
        notes.insert(notes.end(), n.ofEstimates.begin(), n.ofEstimates.end());
        EXPECT_EQ(n.ofEstimates.size(), 3u) << "impossible, beyond the levels, their source";
    }
    for (const std::string& note : notes)
        EXPECT_NE(flat.find(note), std::string::npos) << note << "\n" << flat;
}

// A data set's date field keeps two decimals, but a date given with more (--date, a table's
// survey_date column) is estimated as given, as records' dates are.
TEST_F(Cli, ADateGivenWithMoreDecimalsIsEstimatedAsGiven) {
    writeFile(dir / "region.csv", kSampleTable);
    // Puts a survey_date column in front of the sample table, header first. The rows are cut at
    // line feeds and so keep their carriage return.
    std::string dated = "survey_date;" + kSampleTable.substr(0, kSampleTable.find('\n') + 1);
    for (const std::string& l : splitOn(kSampleTable.substr(kSampleTable.find('\n') + 1), '\n'))
        if (l.size() > 1) dated += "1998.5375;" + l + "\n";
    writeFile(dir / "dated.csv", dated);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--date", "1998.5375", "region.csv"}, {"dated.csv"}}) {
        std::vector<std::string> all = {"--family", "West", "--format", "csv"};
        all.insert(all.end(), args.begin(), args.end());
        ASSERT_EQ(run(all), 0) << err;
        const std::vector<CsvRow> rows = csvTable(out);
        ASSERT_FALSE(rows.empty());
        for (const CsvRow& r : rows) {
            EXPECT_EQ(r.at("survey_date"), "1998.5375") << args.back();
            // 1998.5375 rounded to two decimals would be off by 0.0025, far more than the
            // tolerance, so a date that passed through the field of a data set would be found
            // here.
            EXPECT_NEAR(std::stod(r.at("reference_date")), 1998.5375 - std::stod(r.at("t")), 1e-9)
                << args.back() << " " << r.at("age_group");
        }
    }
}

// Parities falling from 1.3 to 0.003 with age, and q(x) that are no probabilities: told on
// standard error and in the reports, their rows marked in every format, and no q(x) or date
// shown where q(x) is none.
TEST_F(Cli, ImpossibleFiguresAreToldAndTheirRowsMarked) {
    // At 25-29 the parity is 3/1000 = 0.003, so P2/P3 is 1.3/0.003, about 433 where it is normally
    // below 1. Trussell's multiplier is linear in that ratio and runs far out of range, which
    // drives q(x) to 33.279, -10.44 and -119.872.
    writeFile(dir / "imp.csv",
              "age_group,women,born,dead\n15-19,1000,200,20\n20-24,1000,1300,120\n"
              "25-29,1000,3,2\n");
    const std::string told =
        "imp.csv: mean parity falls with age: from 1.3 at 20-24 to 0.003 at 25-29\n"
        "imp.csv: q(x) = k(i) D(i) falls outside 0 to 1, so it is no probability and is left "
        "out: 33.279 at 15-19, -10.44 at 20-24, -119.872 at 25-29\n";
    const std::vector<std::string> args = {"--date", "1998.5", "--family", "West"};
    // Puts the date and family in front and the file at the end, so each format is asked for with
    // the same data.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), args.begin(), args.end());
        more.push_back("imp.csv");
        return more;
    };
    ASSERT_EQ(run(with({"--format", "csv"})), 0) << err;
    EXPECT_EQ(err, told);
    auto rows = csvTable(out);
    ASSERT_EQ(rows.size(), 3u);
    // The fall from 1.3 to 0.003 marks the later group only. Where a row has two marks they are
    // parted by a semicolon.
    const char* marks[] = {"not a probability", "not a probability",
                           "mean parity falls; not a probability"};
    for (size_t g = 0; g < 3; ++g) {
        EXPECT_EQ(rows[g].at("check"), marks[g]) << g;
        for (const char* none : {"q", "t", "reference_date", "level", "q1", "q5"})
            EXPECT_EQ(rows[g].at(none), "") << none << " " << g;
        EXPECT_EQ(rows[g].at("level_note"), "impossible");
        // k is still shown although q(x) is not, since it is the figure that explains what went
        // wrong.
        EXPECT_NE(rows[g].at("k"), "");
    }

    ASSERT_EQ(run(with({"--format", "json"})), 0) << err;
    Json j = parseJson(out).array().at(0);
    ASSERT_EQ(j["checks"].array().size(), 2u);
    EXPECT_EQ(j["checks"].array()[0].str(),
              "mean parity falls with age: from 1.3 at 20-24 to 0.003 at 25-29");
    // The same words as in the CSV, while the missing q(x) is null here and blank there.
    EXPECT_EQ(j["estimates"].array()[2]["check"].str(), marks[2]);
    EXPECT_TRUE(j["estimates"].array()[2]["q"].isNull());

    ASSERT_EQ(run(with({})), 0) << err;
    EXPECT_NE(out.find("CHECKS OF THE DATA\n\n- mean parity falls with age: from 1.3 at 20-24 to "
                       "0.003 at 25-29.\n"),
              std::string::npos)
        << out;
    // k is too wide for its column of seven and is shown as stars instead of pushing the row out
    // of line. The exclamation mark after the label is explained by the note looked for next.
    EXPECT_NE(out.find("\n25-29 ! 0.0030  0.6667 *******   3       -     -       - impossible\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n! a check of the data names this age group"), std::string::npos);

    // The frames of the packages are the CSV's rows, the lines of standard error warnings.
    est::Choices c;
    c.overrides.surveyDate = 1998.5;
    c.families = {"West"};
    est::Frame f = est::estimateInputs({{"imp.csv", readFile(dir / "imp.csv")}}, c);
    EXPECT_EQ(f.warnings.size(), 2u);
    EXPECT_EQ(f.warnings.at(0) + "\n" + f.warnings.at(1) + "\n", told);
    auto check = std::find_if(f.columns.begin(), f.columns.end(),
                              [](const est::Column& col) { return col.name == "check"; });
    ASSERT_NE(check, f.columns.end());
    // Row 2 is 25-29, the row with both marks.
    EXPECT_EQ(check->text(2), marks[2]);
    // Nor are the sampling errors of such a q(x) and of its date shown.
    est::Overrides line2;
    line2.surveyDate = 1998.5;
    line2.family = est::Family::West;
    est::Estimation withErrors = est::estimateTable(readFile(dir / "imp.csv"), line2);
    ASSERT_FALSE(withErrors.refused());
    // A plain table has no sampling errors, so some are set by hand. The test is whether the
    // writer leaves them out because the q(x) is impossible, and not because there were none.
    for (est::GroupEstimate& g : withErrors.series[0].groups) {
        g.errors.q = {0.01, 0.1, 0.2};
        g.errors.dateSe = 0.5;
    }
    est::RowCells cells;
    est::rowCells(est::Run{"imp.csv", withErrors}, withErrors.series[0], 2, cells);
    auto columns = est::csvColumns();
    // The cells come in the order of csvColumns, so a name is turned into an index by its place
    // there. A name that is not found stops the test, as its index would lie outside the cells.
    for (std::string_view none : {"q", "q_se", "q_low", "q_high", "reference_date_se"}) {
        auto at = std::find(columns.begin(), columns.end(), none);
        ASSERT_NE(at, columns.end()) << none;
        EXPECT_EQ(cells[static_cast<size_t>(at - columns.begin())], "") << none;
    }

    // The PDF part comes last, so that without pdftotext the rest has still been checked and the
    // test need not be marked as skipped.
    if (std::system("command -v pdftotext >/dev/null") != 0) return;
    ASSERT_EQ(run(with({"--pdf", "imp.pdf"})), 0) << err;
    std::string text =
        zolan::testing::commandOutput("pdftotext -layout '" + (dir / "imp.pdf").string() + "' -");
    EXPECT_NE(text.find("Checks of the data"), std::string::npos) << text;
    EXPECT_NE(text.find("- mean parity falls with age: from 1.3 at 20-24 to 0.003 at 25-29."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("25-29!"), std::string::npos) << text;
}

// A value of an option that no field can hold is refused in the words of its field, and the
// values given beside it still stand.
TEST_F(Cli, AnImpossibleValueSaysWhatIsWrongWithIt) {
    writeFile(dir / "base.csv",
              "age_group,women,born,dead\n15-19,1000,200,20\n20-24,1000,1300,120\n"
              "25-29,1000,2500,260\n");
    // The message shows 2e+09 for 2e9: the value is put in a short form that fits its field before
    // it is quoted.
    EXPECT_EQ(run({"--family", "West", "--date", "2e9", "base.csv"}), 1);
    EXPECT_EQ(err,
              "base.csv: survey date (--date): \"2e+09\" is not a year from 1900 to 2100; give a "
              "decimal year such as 1976.7\n");
    struct Case {
        const char* name;
        est::Overrides o;
        std::string problem;
    };
    // Takes a pointer to a member, so one helper can set the date, the sex ratio or the mean age,
    // each with the family West beside it.
    auto with = [](auto member, double v) {
        est::Overrides o;
        o.family = est::Family::West;
        o.*member = v;
        return o;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The width of the field decides what is quoted. "-2e+09" has six characters and fits the
    // seven columns of the date; "-1e+300" has seven and does not fit the six of the sex ratio, so
    // stars are shown.
    const Case cases[] = {
        {"an infinite date", with(&est::Overrides::surveyDate, inf),
         "Line 2, columns 1-7 (survey date): \"Inf\" is not a year from 1900 to 2100; give a "
         "decimal year such as 1976.7"},
        {"a date of ten digits", with(&est::Overrides::surveyDate, -2e9),
         "Line 2, columns 1-7 (survey date): \"-2e+09\" is not a year from 1900 to 2100; give a "
         "decimal year such as 1976.7"},
        {"a sex ratio whose exponent does not fit either", with(&est::Overrides::sexRatio, -1e300),
         "Line 2, columns 28-33 (sex ratio at birth): \"******\" is not blank (1.05) or a number "
         "of males per female from 0.8 to 1.3"},
        {"an infinite mean age", with(&est::Overrides::meanAge, -inf),
         "Line 2, columns 39-44 (mean age at childbearing): \"-Inf\" is not a number of years"},
    };
    for (const Case& c : cases) {
        est::Estimation e = est::estimateData(sample, c.o);
        // Just one problem: the fields that were not replaced, and the family given beside the bad
        // value, must add none. No lines and no series come with it.
        ASSERT_EQ(e.problems.size(), 1u) << c.name;
        EXPECT_EQ(est::describe(e.problems[0]), c.problem) << c.name;
        EXPECT_TRUE(e.lines.empty() && e.series.empty()) << c.name;
    }
    // The packages' frames say it of their argument.
    est::Choices choices;
    choices.families = {"West"};
    choices.overrides.surveyDate = inf;
    // A column is its name, whether it holds numbers, the numbers and the texts; of the last two,
    // one is left empty.
    std::vector<est::Column> table = {{"age_group", false, {}, {"15-19", "20-24", "25-29"}},
                                      {"women", true, {1000, 1000, 1000}, {}},
                                      {"born", true, {200, 1300, 2500}, {}},
                                      {"dead", true, {20, 120, 260}, {}}};
    est::Frame f = est::estimateColumns(table, choices);
    // The argument is called date here, not --date, as the callers of this interface have no
    // command line.
    EXPECT_EQ(f.problems, (std::vector<std::string>{
                              "survey date (date): \"Inf\" is not a year from 1900 to 2100; give "
                              "a decimal year such as 1976.7"}));
}

// Goes through the library's entry points with values in and values out: the choice of by,
// overrides, the logit conversion, the fitting of numbers to fields, tables turned into data sets,
// and the names of families.
TEST_F(Cli, LibraryValuesInAndOut) {
    // The packages' by is refused as --by is.
    std::vector<est::Column> byTable = {{"age_group", false, {}, {"15-19", "20-24", "25-29"}},
                                        {"women", true, {1000, 1000, 1000}, {}},
                                        {"born", true, {200, 1300, 2500}, {}},
                                        {"dead", true, {20, 120, 260}, {}}};
    est::Choices byChoices;
    byChoices.families = {"West"};
    byChoices.overrides.surveyDate = 1990;
    // "Women" is written with a capital although the column is "women". It must still be
    // recognised as a column of figures and be quoted as the caller wrote it.
    byChoices.by = {"Women"};
    EXPECT_EQ(est::estimateColumns(byTable, byChoices).problems,
              (std::vector<std::string>{"column Women: holds the age groups or figures of each "
                                        "data set, not what tells data sets apart (named in by)"}));
    // Overrides go through the checks of the fields they replace.
    est::Overrides o;
    o.surveyDate = 1980.25;
    o.family = est::Family::North;
    o.title = "Another title";
    est::Estimation e = est::estimateData(sample, o);
    ASSERT_FALSE(e.refused());
    EXPECT_EQ(e.data.surveyDate, 1980.25);
    EXPECT_EQ(e.data.family, est::Family::North);
    EXPECT_EQ(e.data.title, "Another title");
    EXPECT_EQ(e.series.size(), 3u);
    // The reference date is the overriding survey date less t, so the new date has reached the
    // estimates and not just the copy of the data.
    EXPECT_NEAR(e.series[0].groups[3].date, 1980.25 - e.series[0].groups[3].t, 1e-12);
    o.sexRatio = 0.5;
    // 0.5 males per female is below the 0.8 that the field accepts, so an override is refused like
    // a value in the data set itself.
    EXPECT_TRUE(est::estimateData(sample, o).refused());
    // The conversion is a choice of the call: alpha on a standard, or no estimate at all.
    est::Conversion logit{est::ConversionKind::Logit, 65};
    est::Estimation byLogit = est::estimateData(sample, {}, logit);
    EXPECT_TRUE(byLogit.conversion.logit());
    EXPECT_EQ(byLogit.series[0].groups[3].q, est::estimateData(sample).series[0].groups[3].q);
    // With this conversion the member level holds alpha, the logit of q(x) less the logit of the
    // standard's q(x) at the same age. Index 3 is the group 30-34, whose q(x) refers to age 5.
    EXPECT_NEAR(
        byLogit.series[0].groups[3].level.level,
        est::logitOf(byLogit.series[0].groups[3].q) -
            est::logitOf(
                est::LogitStandard(est::Family::West, est::Sex::Both, 1.05, 65).standardQ(3)),
        1e-12);
    // 19 is just below the lowest e0 allowed, 20. A bad choice of the caller throws and does not
    // come back as a problem of the data, even for a table that is itself unusable.
    logit.standardE0 = 19;
    EXPECT_THROW(est::estimateData(sample, {}, logit), est::BadChoice);
    EXPECT_THROW(est::estimateTable("age_group\n", {}, logit), est::BadChoice);

    struct Fit {
        double v;
        int width;
        const char* text;
    };
    // A number is written without an exponent and with as many decimals as the width allows:
    // 1976.708333 in seven columns becomes 1976.71. Minus zero loses its sign. 12345678 has eight
    // digits, so there is no text for seven columns and the result is empty.
    for (const Fit& f :
         {Fit{1976.7, 7, "1976.7"}, Fit{1976.708333, 7, "1976.71"}, Fit{1e-7, 10, "0.0000001"},
          Fit{28, 6, "28"}, Fit{-0.0, 3, "0"}, Fit{12345678.0, 7, nullptr}})
        EXPECT_EQ(est::fieldText(f.v, f.width).value_or("none"), f.text ? f.text : "none") << f.v;
    // A table in, the same estimates and the data set it makes out.
    est::Overrides line2;
    line2.surveyDate = 1978.5;
    line2.family = est::Family::West;
    est::Estimation fromTable = est::estimateTable(kSampleTable, line2);
    ASSERT_FALSE(fromTable.refused());
    // Line 2 as the worksheet keeps it (the sample gives the blanks 1.05 and 1 too).
    EXPECT_EQ(est::dataSetBytes(fromTable.lines).substr(74, 21), sample.substr(74, 21));
    EXPECT_EQ(est::dataSetBytes(fromTable.lines).substr(2 * 74), sample.substr(2 * 74));
    est::Estimation fromSample = est::estimateData(sample);
    for (size_t s = 0; s < 3; ++s)
        for (int g = 0; g < est::kGroups; ++g)
            EXPECT_EQ(fromTable.series[s].groups[g].q, fromSample.series[s].groups[g].q);
    est::Estimation bad = est::estimateTable("age_group,women,born,dead\n15-19,1,x,0\n", line2);
    // Fatal, because the next check reads the first problem.
    ASSERT_TRUE(bad.refused());
    EXPECT_EQ(est::describe(bad.problems[0]),
              "line 2 (age group 15-19), column born: \"x\" is not a number");
    EXPECT_TRUE(bad.lines.empty());
    // Here each cell is a number, and the fault, 2 dead of 1 born, is found when the figures are
    // checked. The message still names the table's line and column.
    bad = est::estimateTable("age_group,women,born,dead\n15-19,1,1,2\n20-24,1,1,0\n25-29,1,1,0\n",
                             line2);
    ASSERT_TRUE(bad.refused());
    EXPECT_EQ(est::describe(bad.problems[0]),
              "line 2 (age group 15-19), column dead: more children dead (2) than born (1)");

    // A name is matched in any case and a code may have blanks before it. Part of a name is not
    // enough, and an empty text names no family.
    EXPECT_EQ(est::familyFromName("west"), est::Family::West);
    EXPECT_EQ(est::familyFromName(" 3"), est::Family::East);
    EXPECT_EQ(est::familyFromName("Wes"), std::nullopt);
    EXPECT_EQ(est::familyFromName(""), std::nullopt);
}

}  // namespace

// A q(x) that is no probability has no sampling error in any format, as it has no figure.
TEST_F(Cli, AnEstimateThatIsNoProbabilityHasNoSamplingError) {
    // Four clusters; at 15-19 every child has died, so that k(i) D(i) is above 1.
    std::string t = "cluster,age_group,women,born,dead\n";
    // The clusters differ only by one child dead more in each, so there is some variation for a
    // standard error. At 15-19 the 20 dead of 20 born make D equal to 1.
    for (int c = 1; c <= 4; ++c) {
        const std::string k = std::to_string(c) + ",";
        t += k + "15-19,100,20,20\n" + k + "20-24,100,130," + std::to_string(10 + c) + "\n" + k +
             "25-29,100,250," + std::to_string(20 + c) + "\n" + k + "30-34,100,340," +
             std::to_string(30 + c) + "\n" + k + "35-39,100,400," + std::to_string(40 + c) + "\n";
    }
    writeFile(dir / "dead.csv", t);
    const std::vector<std::string> args = {"--date", "2010.5", "--family", "West", "dead.csv"};
    // The CSV and the PDF need their own options in front, while the text report takes args as
    // they are.
    std::vector<std::string> csv = {"--format", "csv"}, pdf = {"--pdf", "dead.pdf"};
    csv.insert(csv.end(), args.begin(), args.end());
    pdf.insert(pdf.end(), args.begin(), args.end());
    ASSERT_EQ(run(csv), 0) << err;
    const std::vector<CsvRow> rows = csvTable(out);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].at("level_note"), "impossible");
    EXPECT_EQ(rows[0].at("q_se"), "");
    // Row 2 is 25-29, a sound estimate. Its error must be there, or the blank at 15-19 would prove
    // nothing.
    EXPECT_NE(rows[2].at("q_se"), "");
    ASSERT_EQ(run(args), 0) << err;
    const size_t at = out.find("Sampling errors, both sexes");
    ASSERT_NE(at, std::string::npos) << out;
    // Searched from the heading of the errors on, since 15-19 does have its row, with a star, in
    // the table of estimates above it.
    EXPECT_EQ(out.find("\n15-19*", at), std::string::npos) << out.substr(at);
    EXPECT_NE(out.find("\n25-29 ", at), std::string::npos) << out.substr(at);
    ASSERT_EQ(run(pdf), 0) << err;
    const std::string text =
        zolan::testing::commandOutput("pdftotext -layout '" + (dir / "dead.pdf").string() + "' -");
    const size_t in = text.find("Sampling errors by the jackknife");
    ASSERT_NE(in, std::string::npos) << text;
    // Cuts out the text from the heading of the errors to the caption of the chart, so that the
    // labels of other tables in the PDF are not found by mistake.
    const std::string table = text.substr(in, text.find("q(5) by reference date", in) - in);
    EXPECT_EQ(table.find("15-19"), std::string::npos) << table;
    EXPECT_NE(table.find("25-29"), std::string::npos) << table;
}

// A table of clusters: y4 gives each estimate the jackknife's standard error and interval of
// the survey the table sums, as the library does; --se none leaves them out.
TEST_F(Cli, ATableOfClustersGivesEachEstimateItsJackknifeError) {
    // Three strata of 3, 2 and 4 clusters, nine in all. The same tally is written as a table for
    // y4 and estimated directly, which gives the figures to expect.
    const est::SurveyTally t = est::sim::simulatedClusters({3, 2, 4}, true);
    writeFile(dir / "clusters.csv", est::sim::clusterTable(t));
    est::Overrides o;
    o.surveyDate = 2010.5;
    const std::vector<est::Estimation> want = est::estimateTally(t, o, {}, {est::Family::West});
    ASSERT_FALSE(want[0].refused());
    const std::vector<std::string> errors = {"q_se",    "q_low",    "q_high",   "q1_se",
                                             "q1_low",  "q1_high",  "q5_se",    "q5_low",
                                             "q5_high", "level_se", "alpha_se", "reference_date_se",
                                             "deft"};
    const std::vector<std::string> args = {"--date",   "2010.5", "--family",    "West",
                                           "--format", "csv",    "clusters.csv"};
    ASSERT_EQ(run(args), 0) << err;
    EXPECT_EQ(err, "");
    const std::vector<CsvRow> rows = csvTable(out);
    ASSERT_EQ(rows.size(), 7u);
    // Compared as text: the expected numbers go through the function that formats numbers for
    // output, so all their digits have to agree.
    for (size_t g = 0; g < rows.size(); ++g) {
        const CsvRow& r = rows[g];
        const est::GroupEstimate& e = want[0].series[0].groups[g];
        const std::string row = r.at("age_group");
        EXPECT_EQ(r.at("q"), est::number(e.q)) << row;
        EXPECT_EQ(r.at("q_se"), est::number(e.errors.q.se)) << row;
        EXPECT_EQ(r.at("q_low"), est::number(e.errors.q.low)) << row;
        EXPECT_EQ(r.at("q_high"), est::number(e.errors.q.high)) << row;
        EXPECT_EQ(r.at("q1_se"), est::number(e.errors.q1.se)) << row;
        EXPECT_EQ(r.at("q5_high"), est::number(e.errors.q5.high)) << row;
        EXPECT_EQ(r.at("level_se"), est::number(e.errors.levelSe)) << row;
        EXPECT_EQ(r.at("reference_date_se"), est::number(e.errors.dateSe)) << row;
        EXPECT_EQ(r.at("alpha_se"), "") << row;
        EXPECT_EQ(r.at("deft"), "") << row << ": a table of clusters has no per-woman sums";
        // From 20-24 on, a blank standard error of q(5) is not accepted, which guards against both
        // sides being empty alike.
        if (g >= 1) {
            EXPECT_NE(r.at("q5_se"), "") << row;
        }
    }

    std::vector<std::string> none = args;
    none.insert(none.begin(), {"--se", "none"});
    ASSERT_EQ(run(none), 0) << err;
    const std::vector<CsvRow> bare = csvTable(out);
    ASSERT_EQ(bare.size(), 7u);
    for (size_t g = 0; g < bare.size(); ++g) {
        // Leaving out the errors must not change the estimate itself.
        EXPECT_EQ(bare[g].at("q"), rows[g].at("q"));
        for (const std::string& column : errors) EXPECT_EQ(bare[g].at(column), "") << column;
    }
    EXPECT_EQ(run({"--se", "bootstrap", "clusters.csv"}), 2);
    EXPECT_NE(err.find("--se: \"bootstrap\" is not jackknife or none"), std::string::npos) << err;

    // JSON: the same figures, and the method in each input's object.
    std::vector<std::string> json = args;
    // Element 5 is the value after --format. A change to the order of args has to be followed here
    // and in the text run below.
    json[5] = "json";
    ASSERT_EQ(run(json), 0) << err;
    const Json input = parseJson(out).array().at(0);
    EXPECT_EQ(input["sampling_errors"]["method"].str(), "JKn");
    // 3 + 2 + 4 = 9 clusters in 3 strata. A stratum with a single cluster would have nothing to be
    // compared with; there is none here, so that count is 0.
    EXPECT_EQ(input["sampling_errors"]["clusters"].num(), 9);
    EXPECT_EQ(input["sampling_errors"]["strata"].num(), 3);
    EXPECT_EQ(input["sampling_errors"]["strata_of_one_cluster"].num(), 0);
    EXPECT_EQ(input["estimates"].array().at(3)["q5_se"].num(),
              want[0].series[0].groups[3].errors.q5.se);

    // The text report: each q(x), q(1) and q(5) with its interval, and the method.
    std::vector<std::string> text = args;
    text[5] = "text";
    ASSERT_EQ(run(text), 0) << err;
    EXPECT_NE(out.find("Sampling errors, both sexes, by the jackknife over the clusters (JKn, 9"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Age       q(x)     SE  95% interval    q(1)  95% interval    q(5)  95% "
                       "interval"),
              std::string::npos);
    const est::GroupEstimate& e = want[0].series[0].groups[3];
    char line[128];
    // Builds the whole printed row of 30-34 with the widths of the report's columns: q(x) with its
    // error and interval, then q(1) and q(5), each with its interval. Searching for the full line
    // checks figures and layout together.
    std::snprintf(line, sizeof line, "30-34 %8.4f%7.4f%7.4f-%6.4f%8.4f%7.4f-%6.4f%8.4f%7.4f-%6.4f",
                  e.q, e.errors.q.se, e.errors.q.low, e.errors.q.high, e.level.q1, e.errors.q1.low,
                  e.errors.q1.high, e.level.q5, e.errors.q5.low, e.errors.q5.high);
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    text.insert(text.begin(), {"--se", "none"});
    ASSERT_EQ(run(text), 0) << err;
    EXPECT_EQ(out.find("Sampling errors"), std::string::npos);
}

TEST_F(Cli, TablesOfClustersThatCannotBeEstimatedSayWhy) {
    const std::string head = "cluster,age_group,women,born,dead\n";
    const std::string rest =
        "1,15-19,20,4,0\n1,25-29,20,50,5\n2,15-19,22,5,1\n2,20-24,20,30,2\n2,25-29,18,40,4\n";
    struct Case {
        std::string name, csv, told;
    } cases[] = {
        {"a blank cluster", head + ",20-24,20,30,3\n" + rest,
         "clusters.csv: line 2, column cluster: blank; each row needs its cluster"},
        {"more dead than born", head + "1,20-24,20,30,31\n" + rest,
         "clusters.csv: line 2 (age group 20-24): more children dead than born in cluster 1"},
        {"an age group twice in a cluster", head + "1,20-24,20,30,3\n1,20-24,20,30,3\n" + rest,
         "clusters.csv: line 3 (age group 20-24), column age_group: given twice in cluster 1 (also "
         "on line 2)"},
        {"ratios", "cluster,age_group,parity,proportion_dead\n1,15-19,0.2,0.1\n",
         "a table of clusters needs counts"},
        {"no family", head + "1,20-24,20,30,3\n" + rest,
         "clusters.csv: model family (--family): missing; give --family or a family column\n"},
    };
    for (const Case& c : cases) {
        writeFile(dir / "clusters.csv", c.csv);
        // No family is given in any case, so a message about it may come besides the one looked
        // for; the last case, whose table is otherwise sound, expects it.
        EXPECT_EQ(run({"--date", "2010.5", "--format", "csv", "clusters.csv"}), 1) << c.name;
        EXPECT_NE(err.find(c.told), std::string::npos) << c.name << ": " << err;
    }
}

// The PDF draws the 95% interval of each q(5) as a whisker through its marker: on the page
// rendered, the colour of the family's line runs up and down far further than without.
TEST_F(Cli, PdfDrawsTheIntervalOfEachPointAsAWhisker) {
    if (std::system("command -v pdftoppm >/dev/null && command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "poppler-utils are not installed";
    writeFile(dir / "clusters.csv",
              est::sim::clusterTable(est::sim::simulatedClusters({3, 2, 4}, true)));
    // The longest unbroken run of West's colour down any column of pixels, over the pages of one
    // PDF. The pages are rendered into a folder with the PDF's own name, which keeps those of the
    // two files apart.
    auto tallest = [&](const std::string& pdf) {
        fs::create_directory(dir / pdf);
        const std::string prefix = (dir / pdf / "page").string();
        EXPECT_EQ(
            std::system(
                ("pdftoppm -r 100 '" + (dir / pdf).string() + ".pdf' '" + prefix + "'").c_str()),
            0);
        int most = 0;
        for (auto& f : fs::directory_iterator(dir / pdf)) {
            Image im = readPpm(f.path());
            for (int x = 0; x < im.width; ++x)
                for (int y = 0, run = 0; y < im.height; ++y) {
                    // The run starts again from 0 at the first pixel of another colour, and at the
                    // top of each column, so separate marks above each other do not add up.
                    run = im.near(x, y, 204, 120, 166) ? run + 1 : 0;
                    most = std::max(most, run);
                }
        }
        return most;
    };
    ASSERT_EQ(run({"--date", "2010.5", "--family", "West", "--pdf", "with.pdf", "clusters.csv"}), 0)
        << err;
    // The same table and options except for --se none, so the whiskers are the one thing that can
    // make the runs longer.
    ASSERT_EQ(run({"--se", "none", "--date", "2010.5", "--family", "West", "--pdf", "without.pdf",
                   "clusters.csv"}),
              0)
        << err;
    const std::string legend = "whiskers: the 95% interval of each q(5)";
    const std::string text =
        zolan::testing::commandOutput("pdftotext '" + (dir / "with.pdf").string() + "' -");
    EXPECT_NE(text.find(legend), std::string::npos);
    // Under each table, the errors and intervals with the method.
    EXPECT_NE(text.find("Sampling errors by the jackknife over the clusters (JKn, 9 clusters in 3 "
                        "strata); 95% intervals on the logit scale"),
              std::string::npos)
        << text;
    EXPECT_EQ(zolan::testing::commandOutput("pdftotext '" + (dir / "without.pdf").string() + "' -")
                  .find(legend),
              std::string::npos);
    const int with = tallest("with"), without = tallest("without");
    // Markers and sloping lines also make short runs. The factor of three asks for more than these
    // could give, without fixing a length in pixels.
    EXPECT_GT(with, 3 * without) << with << " against " << without << " pixels";
}
