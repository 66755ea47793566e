// Runs the built y4 in a temporary directory, as the run does on the program drive.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "test_io.hpp"

namespace fs = std::filesystem;

using zolan::testing::readFile;
using zolan::testing::writeFile;

namespace {

const std::string kFailureNotice =
    "                         Runtime Error in ZOLAN\r\n"
    "                      Please check your input data\r\n";

class Y4 : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/y4-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        ::chmod(dir.c_str(), 0700);
        fs::remove_all(dir);
    }

    // Exit status of y4 started in `dir`, with the front end's name of the data set when
    // one is given; its standard output in `out`.
    int run(const char* dataSetName = nullptr) {
        int pipefd[2];
        if (::pipe(pipefd) != 0) return -1;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipefd[1], 1);
            ::close(pipefd[0]);
            if (::chdir(dir.c_str()) != 0) ::_exit(99);
            if (dataSetName ? ::setenv("ZOLAN_DATASET", dataSetName, 1) != 0
                            : ::unsetenv("ZOLAN_DATASET") != 0)
                ::_exit(97);
            ::alarm(30);  // a y4 that waits for ever fails the test instead of hanging it
            ::execl(ZOLAN_Y4_PATH, "y4", static_cast<char*>(nullptr));
            ::_exit(98);
        }
        ::close(pipefd[1]);
        out.clear();
        char buf[256];
        ssize_t n;
        while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        ::close(pipefd[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> outputLines() {
        std::string bytes = readFile(dir / "output.res");
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < bytes.size()) {
            size_t end = bytes.find("\r\n", start);
            EXPECT_NE(end, std::string::npos) << "a line without CR LF at the end";
            if (end == std::string::npos) break;
            std::string line = bytes.substr(start, end - start);
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray CR or LF";
            lines.push_back(line);
            start = end + 2;
        }
        return lines;
    }

    // Carriage control and width, the same for every report.
    void checkConvention(const std::vector<std::string>& lines) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0][0], '1');
        size_t sinceNewPage = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            ASSERT_FALSE(l.empty()) << "line " << i + 1 << " has no carriage-control character";
            EXPECT_TRUE(l[0] == '1' || l[0] == ' ') << "line " << i + 1;
            EXPECT_LE(l.size(), 81u) << "line " << i + 1 << ": " << l;
            for (char c : l) EXPECT_TRUE(c >= 32 && c < 127) << "line " << i + 1 << ": " << l;
            sinceNewPage = l[0] == '1' ? 0 : sinceNewPage + 1;
            EXPECT_LT(sinceNewPage, 60u) << "page longer than 60 lines at line " << i + 1;
        }
    }

    fs::path dir;
    std::string out;
};

std::vector<double> columnsOf(const std::string& line) {
    std::istringstream in(line.substr(7));
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

TEST_F(Y4, EstimatesTheSampleDataSet) {
    std::string sample = readFile(ZOLAN_EST_SAMPLE);
    ASSERT_EQ(sample.size(), 9u * 74);
    writeFile(dir / "input.res", sample);
    writeFile(dir / "output.res", kFailureNotice);
    ASSERT_EQ(run(), 0) << out;
    EXPECT_EQ(out, "");
    auto lines = outputLines();
    ASSERT_NO_FATAL_FAILURE(checkConvention(lines));
    EXPECT_GT(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l[0] == '1'; }), 1)
        << "a report of more than 60 lines has further pages";

    // The input echo adds up each column of counts.
    auto total = std::find_if(lines.begin(), lines.end(),
                              [](auto& l) { return l.rfind(" Total ", 0) == 0; });
    ASSERT_NE(total, lines.end());
    EXPECT_NE(total->find("12000"), std::string::npos) << *total;
    EXPECT_EQ(total->find('*'), std::string::npos) << *total;

    // The sections in order, each with a row for every age group.
    const char* sections[] = {" BOTH SEXES", " MALES", " FEMALES"};
    size_t at = 0;
    for (const char* name : sections) {
        auto it = std::find_if(lines.begin() + static_cast<long>(at), lines.end(),
                               [&](auto& l) { return l.substr(1) == std::string(name).substr(1); });
        ASSERT_NE(it, lines.end()) << name;
        at = static_cast<size_t>(it - lines.begin());
        double prevQ = 0;
        int rows = 0;
        for (size_t i = at; i < lines.size() && rows < 7; ++i) {
            // An age-group row: " 15-19* ..." up to " 45-49 ...".
            if (lines[i].size() < 7 || lines[i][3] != '-' || lines[i][1] < '1' || lines[i][1] > '4')
                continue;
            auto v = columnsOf(lines[i]);  // P D k x q t date level q1 q5
            ASSERT_EQ(v.size(), 10u) << lines[i];
            EXPECT_GT(v[4], prevQ) << "q(x) rises with the age group: " << lines[i];
            prevQ = v[4];
            EXPECT_GT(v[7], 10) << lines[i];  // a level between 10 and 20 for these figures
            EXPECT_LT(v[7], 20) << lines[i];
            EXPECT_GT(v[6], 1955);
            EXPECT_LT(v[6], 1978.5);
            ++rows;
        }
        EXPECT_EQ(rows, 7) << name;
    }
    std::string all;
    for (auto& l : lines) all += l + "\n";
    EXPECT_NE(all.find("q(5) by reference date, both sexes"), std::string::npos);
    EXPECT_NE(all.find("HOW TO READ THESE RESULTS"), std::string::npos);
    EXPECT_NE(all.find("SAMPLE DATA SET: MADE UP"), std::string::npos);
    // The last line names the PDF beside the report, relative to it, so that a copy of the
    // two stays true; no temporary file is left behind.
    EXPECT_EQ(lines.back(),
              " This report, with charts, is also in the PDF of the same name beside this file.");
    EXPECT_EQ(readFile(dir / "output.pdf").substr(0, 5), "%PDF-");
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 3);
}

TEST_F(Y4, RefusesABadDataSetAndSaysWhy) {
    std::string sample = readFile(ZOLAN_EST_SAMPLE);
    sample[74 + 19] = '4';  // model family 49
    sample[74 + 20] = '9';
    sample[3 * 74 + 7] = 'x';  // women of 20-24: 2x50
    writeFile(dir / "input.res", sample);
    writeFile(dir / "output.res", kFailureNotice);
    EXPECT_EQ(run(), 1);
    auto lines = outputLines();
    ASSERT_NO_FATAL_FAILURE(checkConvention(lines));
    std::string all;
    for (auto& l : lines) all += l + "\n";
    EXPECT_NE(all.find(" Line 2, columns 20-21 (model family): \"49\" is not a model family"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find(" Line 4, columns 1-10 (women): \"2x50\" is not a number"),
              std::string::npos)
        << all;
    EXPECT_EQ(all.find("BOTH SEXES"), std::string::npos);
    // A refusal has no PDF and claims none; the PDF of an earlier run does not stay beside it.
    EXPECT_EQ(all.find("PDF"), std::string::npos) << all;
    EXPECT_FALSE(fs::exists(dir / "output.pdf"));
    writeFile(dir / "OUTPUT.PDF", "%PDF- of another data set");
    EXPECT_EQ(run(), 1);
    EXPECT_FALSE(fs::exists(dir / "OUTPUT.PDF"));
}

// The front end's name of the data set is outside input: only its printable characters, on
// one line of the heading, reach the reports; code page 437 letters are kept as in a title.
TEST_F(Y4, NamesTheDataSetTheFrontEndGives) {
    struct Case {
        const char* given;  // nullptr: no name in the environment
        std::string line;   // the heading's line of it in output.res; empty: none
        std::string pdf;    // the PDF's file, UTF-8
    };
    const std::string longName = "C:" + std::string(300, 'N');
    const Case cases[] = {
        {nullptr, "", "input.res"},
        {"   ", "", "input.res"},
        {"C:CHILD.DAT", " Data set:            C:CHILD.DAT", "C:CHILD.DAT"},
        {" C:X\x1b[2J\r\nY\x7f ", " Data set:            C:X?[2J??Y?", "C:X?[2J??Y?"},
        {"D:M\x9aLLER.DAT", " Data set:            D:M\x9aLLER.DAT", "D:M\u00dcLLER.DAT"},
        {longName.c_str(), " Data set:            " + longName.substr(0, 59),
         longName.substr(0, 59)},
    };
    const bool pdfText = std::system("command -v pdftotext >/dev/null") == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(none)");
        writeFile(dir / "input.res", readFile(ZOLAN_EST_SAMPLE));
        ASSERT_EQ(run(c.given), 0) << out;
        const std::vector<std::string> lines = outputLines();
        const auto named = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind(" Data set:", 0) == 0;
        });
        EXPECT_EQ(named == lines.end() ? "" : *named, c.line);
        EXPECT_LE(c.line.size(), 81u);
        if (!pdfText) continue;
        const std::string text =
            zolan::testing::commandOutput("pdftotext '" + (dir / "output.pdf").string() + "' -");
        EXPECT_NE(text.find("\n" + c.pdf + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
    }
}

TEST_F(Y4, LeavesTheFailureNoticeWhenThereIsNoInput) {
    writeFile(dir / "output.res", kFailureNotice);
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(readFile(dir / "output.res"), kFailureNotice);
    EXPECT_NE(out.find("input.res"), std::string::npos);
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(Y4, RefusesAnInputThatIsNoPlainFileWithoutWaitingOnIt) {
    // Opening a FIFO for reading waits for a writer: the run would hang with the screen.
    ASSERT_EQ(::mkfifo((dir / "input.res").c_str(), 0600), 0);
    writeFile(dir / "output.res", kFailureNotice);
    EXPECT_EQ(run(), 2);
    EXPECT_NE(out.find("input.res is not a plain file"), std::string::npos) << out;
    EXPECT_EQ(readFile(dir / "output.res"), kFailureNotice);
    fs::remove(dir / "input.res");
    fs::create_directory(dir / "input.res");
    EXPECT_EQ(run(), 2);
    EXPECT_NE(out.find("input.res is not a plain file"), std::string::npos) << out;
    EXPECT_EQ(readFile(dir / "output.res"), kFailureNotice);
}

TEST_F(Y4, LeavesTheFailureNoticeWhenTheOutputCannotBeWritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
    writeFile(dir / "input.res", readFile(ZOLAN_EST_SAMPLE));
    writeFile(dir / "output.res", kFailureNotice);
    ::chmod(dir.c_str(), 0500);
    EXPECT_EQ(run(), 2);
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(readFile(dir / "output.res"), kFailureNotice);
}

TEST_F(Y4, LeavesNothingBehindWhenTheOutputCannotReplaceWhatIsThere) {
    // A directory in the place of output.res cannot be replaced, even by root.
    writeFile(dir / "input.res", readFile(ZOLAN_EST_SAMPLE));
    fs::create_directory(dir / "output.res");
    EXPECT_EQ(run(), 2);
    EXPECT_TRUE(fs::is_directory(dir / "output.res"));
    EXPECT_NE(out.find("output.res"), std::string::npos) << out;
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 2) << "the temporary files are removed, and no PDF is put in place";
}

TEST_F(Y4, FindsTheExchangeFilesInAnyCaseAndKeepsTheirNames) {
    writeFile(dir / "INPUT.RES", readFile(ZOLAN_EST_SAMPLE));
    writeFile(dir / "Output.Res", kFailureNotice);
    ::chmod((dir / "Output.Res").c_str(), 0640);
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(fs::exists(dir / "output.res"));
    EXPECT_NE(readFile(dir / "Output.Res"), kFailureNotice);
    EXPECT_EQ(fs::status(dir / "Output.Res").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Run as the front end runs it, y4 writes on a drive: a symbolic link there in the place of
// an output is replaced by the file, never followed to what it leads to.
TEST_F(Y4, ReplacesALinkInThePlaceOfAnOutputNeverItsTarget) {
    writeFile(dir / "input.res", readFile(ZOLAN_EST_SAMPLE));
    fs::create_directory(dir / "outside");
    writeFile(dir / "outside" / "kept.res", "keep me\r\n");
    writeFile(dir / "outside" / "kept.pdf", "keep me too");
    fs::create_symlink("outside/kept.res", dir / "OUTPUT.RES");
    fs::create_symlink(dir / "outside" / "kept.pdf", dir / "output.pdf");
    ASSERT_EQ(run(), 0) << out;
    EXPECT_EQ(readFile(dir / "outside" / "kept.res"), "keep me\r\n");
    EXPECT_EQ(readFile(dir / "outside" / "kept.pdf"), "keep me too");
    for (const char* name : {"OUTPUT.RES", "output.pdf"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
    EXPECT_FALSE(fs::exists(dir / "output.res")) << "the name found in another case is kept";
    EXPECT_NE(readFile(dir / "OUTPUT.RES").find("BOTH SEXES"), std::string::npos);
    EXPECT_TRUE(readFile(dir / "output.pdf").starts_with("%PDF-"));
}

TEST_F(Y4, ReadsTheFileRulesOfADataSet) {
    // A lone CR ends a line, bytes 0 vanish, and nothing after a byte 26 is read.
    std::string sample = readFile(ZOLAN_EST_SAMPLE);
    std::string odd;
    for (size_t i = 0; i < sample.size(); ++i) {
        if (sample[i] == '\n' && i % 3 == 0) continue;
        odd += sample[i];
        if (i == 100) odd += '\0';
    }
    odd +=
        "\x1a"
        "garbage that is never read\r\n";
    writeFile(dir / "input.res", odd);
    EXPECT_EQ(run(), 0) << readFile(dir / "output.res");
}

}  // namespace

namespace {

TEST_F(Y4, SaysSoWhenThePdfCannotBeWrittenAndStillReports) {
    // A directory where output.pdf would go: the report is written all the same.
    writeFile(dir / "input.res", readFile(ZOLAN_EST_SAMPLE));
    fs::create_directory(dir / "output.pdf");
    EXPECT_EQ(run(), 0) << out;
    auto lines = outputLines();
    ASSERT_NO_FATAL_FAILURE(checkConvention(lines));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().rfind(" The PDF of this report could not be written: ", 0), 0u)
        << lines.back();
    EXPECT_TRUE(fs::is_directory(dir / "output.pdf"));
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 3) << "input.res, output.res and the directory; no temporary";
}

}  // namespace
