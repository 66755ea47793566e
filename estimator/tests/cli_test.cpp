// y4 as a command-line tool: the built binary run on files in a scratch directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "pdf_report.hpp"
#include "test_io.hpp"
#include "zolan/estimator.hpp"

namespace fs = std::filesystem;
namespace est = zolan::estimator;

using zolan::testing::readFile;
using zolan::testing::writeFile;

namespace {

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

// A CSV row of y4's own output (cells with a comma are quoted, quotes doubled).
std::vector<std::string> csvCells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.push_back(cell);
    return cells;
}

using CsvRow = std::map<std::string, std::string>;
std::vector<CsvRow> csvTable(const std::string& text) {
    std::vector<std::string> lines = splitOn(text, '\n');
    std::vector<CsvRow> rows;
    if (lines.empty()) return rows;
    std::vector<std::string> head = csvCells(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> cells = csvCells(lines[i]);
        EXPECT_EQ(cells.size(), head.size()) << lines[i];
        CsvRow r;
        for (size_t c = 0; c < head.size() && c < cells.size(); ++c) r[head[c]] = cells[c];
        rows.push_back(r);
    }
    return rows;
}

// Just enough JSON to read y4's output back, and to fail on anything that is not JSON.
struct Json {
    std::variant<std::nullptr_t, bool, double, std::string, std::vector<Json>,
                 std::map<std::string, Json>>
        v;
    const Json& operator[](const std::string& k) const {
        static const Json none;
        const auto& m = std::get<std::map<std::string, Json>>(v);
        auto it = m.find(k);
        return it == m.end() ? none : it->second;
    }
    const std::vector<Json>& array() const { return std::get<std::vector<Json>>(v); }
    const std::string& str() const { return std::get<std::string>(v); }
    double num() const { return std::get<double>(v); }
    bool isNull() const { return std::holds_alternative<std::nullptr_t>(v); }
};

struct JsonParser {
    const std::string& s;
    size_t i = 0;
    bool ok = true;
    void ws() {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    bool eat(char c) {
        ws();
        if (i < s.size() && s[i] == c) return ++i, true;
        return false;
    }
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
    Json value() {
        ws();
        if (i >= s.size()) return ok = false, Json{};
        char c = s[i];
        if (c == '{') {
            ++i;
            std::map<std::string, Json> m;
            if (eat('}')) return Json{m};
            do {
                std::string k = string();
                if (!eat(':')) ok = false;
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
        double d = std::stod(s.substr(i), &used);
        if (used == 0) ok = false;
        i += used;
        return Json{d};
    }
};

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

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/y4-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        sample = readFile(ZOLAN_EST_SAMPLE);
        writeFile(dir / "child.dat", sample);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Exit status of y4 run in `dir` with these arguments; its output in out and err.
    int run(const std::vector<std::string>& args, const std::string& input = "") {
        writeFile(dir / ".stdin", input);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(99);
            int in = ::open(".stdin", O_RDONLY);
            int o = ::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = ::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            std::vector<char*> argv{const_cast<char*>("y4")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(ZOLAN_Y4_PATH, argv.data());
            ::_exit(98);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        out = readFile(dir / ".stdout");
        err = readFile(dir / ".stderr");
        fs::remove(dir / ".stdin");
        fs::remove(dir / ".stdout");
        fs::remove(dir / ".stderr");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
    std::string sample, out, err;
};

TEST_F(Cli, OptionsAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string inOut, inErr;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: y4 [OPTION]... FILE...", ""},
        {{"-h"}, 0, "y4 --format csv surveys/*.dat > estimates.csv", ""},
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
        {{"."}, 2, "", ".: cannot read: is a directory"},
        {{"--", "--format"}, 2, "", "--format: cannot read"},
        // A data set's own values replaced: a date outside 1900-2100 is the option's fault.
        {{"--date", "2200", "child.dat"}, 1, "REFUSED", "(the value of --date)"},
        {{"--srb", "1.5", "child.dat"}, 1, "", "(the value of --srb)"},
        {{"--family", "7", "--mean-age", "50", "child.dat"},
         1,
         "",
         "(mean age at childbearing): 50 is outside 20 to 40 years (the value of --mean-age)"},
        {{"--date", "123456789", "child.dat"}, 1, "", "survey date"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        EXPECT_EQ(run(c.args), c.status) << line << "\n" << err;
        EXPECT_NE(out.find(c.inOut), std::string::npos) << line << "\n" << out;
        EXPECT_NE(err.find(c.inErr), std::string::npos) << line << "\n" << err;
        if (c.inOut.empty()) {
            EXPECT_EQ(out.find("15-19"), std::string::npos) << line;
        }
    }
    // The help reads in a terminal of 80 columns.
    ASSERT_EQ(run({"--help"}), 0);
    for (const std::string& l : splitOn(out, '\n')) EXPECT_LT(l.size(), 80u) << l;
}

TEST_F(Cli, TextIsTheReportOfEachInputWithoutCarriageControl) {
    ASSERT_EQ(run({"child.dat", "-"}, sample), 0) << err;
    EXPECT_EQ(out.find('\r'), std::string::npos);
    // Two whole reports, each opening on a page of its own.
    size_t first = out.find("ZOLAN  -  CHILD MORTALITY ESTIMATES");
    ASSERT_NE(first, std::string::npos);
    size_t second = out.find("\f", first);
    EXPECT_NE(out.find("ZOLAN  -  CHILD MORTALITY ESTIMATES", first + 1), std::string::npos);
    EXPECT_NE(second, std::string::npos);
    std::vector<std::string> lines = splitOn(out, '\n');
    for (const std::string& l : lines) EXPECT_LE(l.size(), 81u) << l;
    std::string own = est::reportText(est::estimateData(sample));
    EXPECT_EQ(own.substr(1, own.find("\r\n") - 1), lines[0]);
}

// The report's row of an age group in a section: P D k x q t date level q1 q5.
std::map<std::string, std::vector<double>> reportRows(const std::string& text,
                                                      const std::string& section) {
    std::map<std::string, std::vector<double>> rows;
    std::vector<std::string> lines = splitOn(text, '\n');
    for (std::string& l : lines)
        if (!l.empty() && l[0] == '\f') l.erase(0, 1);
    size_t i = 0;
    while (i < lines.size() && lines[i] != section) ++i;
    for (++i; i < lines.size() && rows.size() < 7; ++i) {
        const std::string& l = lines[i];
        if (l.size() < 7 || l[2] != '-' || l[0] < '1' || l[0] > '4') continue;
        std::istringstream in(l.substr(6));
        std::vector<double> v;
        double x;
        while (in >> x) v.push_back(x);
        rows[l.substr(0, 5)] = v;
    }
    return rows;
}

TEST_F(Cli, CsvAndJsonCarryTheFiguresOfTheTextReport) {
    ASSERT_EQ(run({"child.dat"}), 0);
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

    const char* keys[] = {"P", "D", "k", "x", "q", "t", "reference_date", "level", "q1", "q5"};
    const int decimals[] = {4, 4, 4, 0, 4, 1, 1, 2, 4, 4};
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
        ASSERT_EQ(printed.size(), 10u) << row.at("series") << " " << row.at("age_group");
        const Json& e = estimates[r];
        EXPECT_EQ(e["series"].str(), row.at("series"));
        EXPECT_EQ(e["age_group"].str(), row.at("age_group"));
        for (int k = 0; k < 10; ++k) {
            double v = std::stod(row.at(keys[k]));
            // Full precision: more digits than the page shows, and the same in both.
            EXPECT_NEAR(v, printed[k], 0.5 * std::pow(10.0, -decimals[k]) + 1e-12)
                << keys[k] << " " << row.at("series") << " " << row.at("age_group");
            EXPECT_EQ(e[keys[k]].num(), v) << keys[k];
        }
        EXPECT_GT(row.at("q").size(), 8u) << "q at full precision: " << row.at("q");
    }
}

TEST_F(Cli, ATableAndTheDataSetMadeFromItGiveTheSameEstimates) {
    writeFile(dir / "region.csv", kSampleTable);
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
    EXPECT_EQ(made.substr(74, 21), " 1978.5         3   4");
    EXPECT_EQ(made.substr(2 * 74, 50), sample.substr(2 * 74, 50)) << "figures at their columns";

    args = line2;
    args.insert(args.end(), {"--format", "csv", "region.csv", "REGION.DAT", "child.dat"});
    ASSERT_EQ(run(args), 0) << err;
    std::vector<CsvRow> rows = csvTable(out);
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
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(readFile(dir / "REGION.DAT"), made);
}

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
    EXPECT_EQ(run({"--format", "csv", "--date", "1990", "--family", "South", "ok.csv", "bad.csv",
                   "mixed.csv", "none.csv", "twice.csv", "unlabelled.csv", "gaps.csv"}),
              1);
    EXPECT_EQ(csvTable(out).size(), 3u) << "the good table is estimated:\n" << out;
    const char* expected[] = {
        "bad.csv: Line 3 (born): \"1x0\" is not a number",
        "bad.csv: Line 5 (age_group): \"50-54\" is not an age group from 15-19 to 45-49",
        "mixed.csv: Line 1 (dead_male): does not belong with the columns of data type 1",
        "none.csv: Line 1: the columns do not make a data type",
        "none.csv: Line 1 (age_group): no such column",
        "twice.csv: Line 3 (age_group): 15 - 19 is given twice (also on line 2)",
        "unlabelled.csv: Line 1 (age_group): no such column",
        "gaps.csv: Line 3 (births): missing; give the births of every age group, or of none",
    };
    for (const char* e : expected) EXPECT_NE(err.find(e), std::string::npos) << e << "\n" << err;
    EXPECT_EQ(err.find("unlabelled.csv: Line 2"), std::string::npos) << "told once:\n" << err;
    // Every input has its object in JSON, told in the table's terms too.
    EXPECT_EQ(run({"--format", "json", "--date", "1990", "none.csv", "ok.csv"}), 1);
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
    EXPECT_NE(err.find("bad.csv: Line 4 (dead): more children dead (250) than born (240)"),
              std::string::npos)
        << err;
    // M is a value a table cannot hold: its option is named.
    EXPECT_EQ(run({"--date", "1990", "--family", "Chilean", "bad.csv"}), 1);
    EXPECT_NE(err.find("bad.csv: mean age at childbearing (--mean-age): blank, and no births"),
              std::string::npos)
        << err;
}

TEST_F(Cli, TablesFromSpreadsheetsReadAlike) {
    // One table as spreadsheets and editors write it: each form gives the same estimates.
    const std::string rows[] = {"15-19,100,40,3", "20-24,100,120,10", "25-29,100,240,25"};
    auto table = [&](const std::string& head, const std::string& end, char sep) {
        std::string t = head + end;
        for (std::string r : rows) {
            for (char& c : r)
                if (c == ',') c = sep;
            t += r + end;
        }
        return t;
    };
    est::Overrides line2;
    line2.surveyDate = 1990;
    line2.family = est::Family::West;
    est::Estimation plain =
        est::estimateTable(table("age_group,women,born,dead", "\n", ','), line2);
    ASSERT_FALSE(plain.refused());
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
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(e.series[0].groups[g].q, plain.series[0].groups[g].q) << csv;
    }
}

TEST_F(Cli, BadInputsAmongGoodOnesAreNamedAndTheRestEstimated) {
    std::string bad = sample;
    bad[3 * 74 + 7] = 'x';  // women of 20-24: 2x50
    writeFile(dir / "bad.dat", bad);
    writeFile(dir / "worse.dat", "title only\r\n");
    writeFile(dir / "copy.dat", sample);
    EXPECT_EQ(run({"--format", "csv", "child.dat", "bad.dat", "worse.dat", "copy.dat"}), 1);
    std::vector<CsvRow> rows = csvTable(out);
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
    EXPECT_TRUE(json.array()[2]["estimates"].array().empty());

    // A file's name in UTF-8 is kept; a title's bytes of code page 437 are not UTF-8, and
    // are replaced so that the JSON stays valid.
    std::string title = sample;
    title[0] = '\x82';  // é in code page 437
    writeFile(dir /
                  "donn\xC3\xA9"
                  "es.dat",
              title);
    writeFile(dir / "bad\xFF.dat", sample);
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
    EXPECT_EQ(json.array()[0]["title"].str().substr(0, 3), "?AM");
    EXPECT_EQ(json.array()[1]["file"].str(), "bad?.dat");
}

TEST_F(Cli, PipesOnTheCommandLineAreRead) {
    // Unlike input.res for the front end, a FIFO named as an input is read: it is how a
    // shell hands over the output of another program.
    ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0600), 0);
    pid_t writer = ::fork();
    if (writer == 0) {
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
    std::set<std::string> families;
    for (const CsvRow& r : rows) {
        families.insert(r.at("family"));
        est::Family f = *est::familyFromName(r.at("family"));
        EXPECT_EQ(r.at("level_meaning"), est::isUnitedNations(f) ? "e0" : "CD level");
        if (est::isUnitedNations(f) && !r.at("level").empty()) {
            EXPECT_GT(std::stod(r.at("level")), 35) << "e0 of a matching table";
            EXPECT_LT(std::stod(r.at("level")), 75);
        }
        EXPECT_EQ(r.at("M"), est::isUnitedNations(f) ? "27.5" : "");
        EXPECT_EQ(r.at("M_source"), est::isUnitedNations(f) ? "given" : "");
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
    EXPECT_NEAR(object["mean_age"].num(),
                (17.5 * 60 + 22.5 * 200 + 27.5 * 180 + 32.5 * 120) / 560 - 0.5, 1e-9);
    EXPECT_EQ(object["groups"].array()[1]["births"].num(), 200);
    EXPECT_EQ(object["estimates"].array()[0]["M_source"].str(), "births");
}

// Pixels of one colour in a rendered page (pdftoppm's PPM).
struct Image {
    int width = 0, height = 0;
    std::string rgb;
    bool near(int x, int y, int r, int g, int b) const {
        size_t at = 3 * (static_cast<size_t>(y) * width + x);
        auto px = [&](int i) { return static_cast<unsigned char>(rgb[at + i]); };
        return std::abs(px(0) - r) < 40 && std::abs(px(1) - g) < 40 && std::abs(px(2) - b) < 40;
    }
};

Image readPpm(const fs::path& p) {
    std::string bytes = readFile(p);
    Image im;
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    in >> magic >> im.width >> im.height >> maxval;
    in.get();
    EXPECT_EQ(magic, "P6");
    im.rgb = bytes.substr(static_cast<size_t>(in.tellg()));
    EXPECT_EQ(im.rgb.size(), 3u * im.width * im.height);
    return im;
}

TEST_F(Cli, PdfHasTheReportAndAChartWithALinePerFamily) {
    if (std::system("command -v pdftoppm >/dev/null && command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "poppler-utils are not installed";
    writeFile(dir / "region.csv", kSampleTable);
    ASSERT_EQ(run({"--pdf", "out.pdf", "--format", "csv", "--family", "West,North", "--date",
                   "1978.5", "child.dat", "region.csv"}),
              0)
        << err;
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

    // Rendered, the pages of charts show the line of the first family (blue) and of the
    // second (red) across a good part of the page.
    std::string prefix = (dir / "page").string();
    ASSERT_EQ(std::system(("pdftoppm -r 40 '" + pdf + "' '" + prefix + "'").c_str()), 0);
    int charts = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".ppm") continue;
        Image im = readPpm(e.path());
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
        // A legend's sample line is a thirtieth of the page; a chart's line a quarter.
        int first = columnsWith(0, 77, 179), second = columnsWith(204, 38, 26);
        if (first > im.width / 5 && second > im.width / 5) ++charts;
    }
    EXPECT_GE(charts, 4) << "pages with the chart of both families";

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
    est::Estimation e = est::estimateData(sample);
    ASSERT_FALSE(e.refused());
    for (est::SeriesEstimate& s : e.series)
        for (int g = 0; g < est::kGroups; ++g) s.groups[g].level.q5 = 0.150 + 0.001 * (g % 3 - 1);
    auto pdf = est::pdfReport({est::PdfInput{"flat.dat", {e}}}, zolan::Paper::A4);
    ASSERT_TRUE(pdf);
    writeFile(dir / "flat.pdf", *pdf);
    std::string text =
        zolan::testing::commandOutput("pdftotext '" + (dir / "flat.pdf").string() + "' -");
    // q(5) from 0.149 to 0.151: the axis runs from 0.06 to 0.16, as the text chart's does,
    // not from 0.1490 to 0.1510 in steps of 0.0005.
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.insert(w);
    EXPECT_TRUE(words.count("0.06") && words.count("0.16")) << text;
    EXPECT_FALSE(words.count("0.1495")) << text;
}

TEST_F(Cli, LibraryValuesInAndOut) {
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
    EXPECT_NEAR(e.series[0].groups[3].date, 1980.25 - e.series[0].groups[3].t, 1e-12);
    o.sexRatio = 0.5;
    EXPECT_TRUE(est::estimateData(sample, o).refused());

    struct Fit {
        double v;
        int width;
        const char* text;
    };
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
    ASSERT_TRUE(bad.refused());
    EXPECT_EQ(est::describe(bad.problems[0]), "Line 2 (born): \"x\" is not a number");
    EXPECT_TRUE(bad.lines.empty());
    bad = est::estimateTable("age_group,women,born,dead\n15-19,1,1,2\n20-24,1,1,0\n25-29,1,1,0\n",
                             line2);
    ASSERT_TRUE(bad.refused());
    EXPECT_EQ(est::describe(bad.problems[0]),
              "Line 2 (dead): more children dead (2) than born (1)");

    EXPECT_EQ(est::familyFromName("west"), est::Family::West);
    EXPECT_EQ(est::familyFromName(" 3"), est::Family::East);
    EXPECT_EQ(est::familyFromName("Wes"), std::nullopt);
    EXPECT_EQ(est::familyFromName(""), std::nullopt);
}

}  // namespace
