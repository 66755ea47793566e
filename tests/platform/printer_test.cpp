/*
 * Drives a Printer against throwaway directories and real shell commands, then reads back what
 * reached the disk. Text goes in through send, endJob closes the job and returns 0 or the fault
 * code, and the result is either a numbered .prn and .pdf pair or, when a command string is given,
 * that command's standard input. Several cases leave endJob out on purpose and let the Printer go
 * out of scope, to see that a half-sent job leaves nothing usable. The Rendering fixture turns raw
 * streams into PDFs and has poppler's tools report their pages, size and text.
 */
#include "platform/printer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/pdf.hpp"
#include "support/harness.hpp"
#include "support/test_io.hpp"

namespace zolan {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempTree;

// Lists the file names in a directory in sorted order, since directory iteration has no defined
// order and the tests compare whole lists. The error_code form makes a missing directory give an
// empty list instead of an exception.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Printer, JobsAreNumberedOnFromTheHighestInTheDirectory) {
    TempTree tree;
    const fs::path dir = tree.root() / "printer";
    Printer printer(dir.string(), "");
    EXPECT_EQ(printer.endJob(), 0);  // nothing sent: no job
    EXPECT_FALSE(fs::exists(dir));
    printer.send("one\r\n");
    EXPECT_EQ(printer.endJob(), 0);
    // One job makes two files under the same number: the raw stream and its PDF.
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"job-0001.pdf", "job-0001.prn"}));
    EXPECT_EQ(readFile(dir / "job-0001.prn"), "one\r\n");
    // files a user left or removed
    fs::remove(dir / "job-0001.prn");
    std::ofstream(dir / "job-0007.prn") << "x";
    // The highest number now belongs to a PDF that has no raw stream beside it. It has to count
    // too: with 1, 7 and 9 in the directory the next job is 10, not 8, and the gaps are not
    // filled.
    std::ofstream(dir / "job-0009.pdf") << "x";
    std::ofstream(dir / "notes.txt") << "x";
    printer.send("two");
    EXPECT_EQ(printer.endJob(), 0);
    EXPECT_EQ(readFile(dir / "job-0010.prn"), "two");
    EXPECT_TRUE(fs::exists(dir / "job-0010.pdf"));
    // This counts the jobs this Printer wrote, so it is 2 although the last job's number is 10.
    EXPECT_EQ(printer.jobsWritten(), 2);
    // The six are the PDF of job 1, the planted 7, 9 and notes.txt, and the new pair numbered 10.
    EXPECT_EQ(namesIn(dir).size(), 6u);  // no temporary file left
}

TEST(Printer, TheLineWidthWrapsLinesUnless255) {
    struct Case {
        int width;
        std::string sent;
        // The raw stream expected in the .prn file, with the line breaks that wrapping puts in.
        std::string job;
    };
    const std::string a80(80, 'a');
    // A break goes in just before the character that would not fit, not as soon as the line is
    // full. So 80 characters followed by a line end get no extra empty line, and in the third case
    // the break comes after the \x12 code, right before the b. At width 10, 21 digits become lines
    // of 10, 10 and 1.
    const Case cases[] = {
        {80, a80 + "bc\r\n", a80 + "\r\nbc\r\n"},
        {80, a80 + "\r\n", a80 + "\r\n"},
        {80, "\x0f" + a80 + "\x12" + "b", "\x0f" + a80 + "\x12\r\nb"},  // codes take no column
        {10, "123456789012345678901", "1234567890\r\n1234567890\r\n1"},
        {255, std::string(300, 'z') + "\r\n", std::string(300, 'z') + "\r\n"},
    };
    for (const auto& c : cases) {
        TempTree tree;
        Printer printer((tree.root() / "printer").string(), "");
        printer.setWidth(c.width);
        // sent in pieces, as the printing does line by line
        printer.send(std::string_view(c.sent).substr(0, 5));
        // The column reached has to carry over from one send to the next. At width 10 the first
        // piece fills 5 columns, so the break must come after 5 more characters of this piece, not
        // after 10.
        printer.send(std::string_view(c.sent).substr(5));
        EXPECT_EQ(printer.endJob(), 0);
        EXPECT_EQ(readFile(tree.root() / "printer" / "job-0001.prn"), c.job) << c.width;
    }
}

TEST(Printer, TheLpt1CommandTakesTheRawBytesAndItsFailuresAreError25) {
    TempTree tree;
    const fs::path dir = tree.root() / "printer";
    const fs::path copy = tree.root() / "received.bin";
    {
        // The extra blanks around and inside the command must do no harm: tee still has to get the
        // plain path of its output file.
        Printer printer(dir.string(), "  tee   " + copy.string() + " ");
        printer.send(std::string("a\x0f\r\n\x0c\x12\r\n", 8));
        EXPECT_EQ(printer.endJob(), 0);
        // The command gets the bytes as sent, control codes included.
        EXPECT_EQ(readFile(copy), std::string("a\x0f\r\n\x0c\x12\r\n", 8));
        EXPECT_FALSE(fs::exists(dir));  // no job files then
    }
    // Three ways to fail: a command that runs and exits with an error, one that cannot be started,
    // and one that fails over its own argument.
    for (const char* command : {"false", "/nonexistent/zolan-printer", "cat /nonexistent/x"}) {
        Printer printer(dir.string(), command);
        printer.send("x\r\n");
        EXPECT_EQ(printer.endJob(), rte::PrinterFault) << command;
        // The fault is reported once. A second endJob finds no open job and returns 0, so an old
        // failure cannot be charged to the next job.
        EXPECT_EQ(printer.endJob(), 0) << command;  // the job is gone
    }
}

// The command gets a long job while it is printed, not all of it at its end.
TEST(Printer, TheLpt1CommandReadsALongJobAsItIsPrinted) {
    TempTree tree;
    const fs::path copy = tree.root() / "received.bin";
    Printer printer((tree.root() / "printer").string(), "tee " + copy.string());
    // Each line is 72 bytes, so the whole job is 216,000 bytes.
    const std::string line = std::string(70, 'l') + "\r\n";
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(printer.send(line), 0);
    // tee has had the first pieces; give it a moment to write them
    for (int wait = 0; wait < 100 && (!fs::exists(copy) || fs::file_size(copy) == 0); ++wait)
        usleep(10000);
    // endJob has not been called yet, so whatever is in the file was passed on while the job was
    // still being sent. Holding the job back until its end would leave the file empty here.
    EXPECT_GE(fs::file_size(copy), 65536u);
    ASSERT_EQ(printer.endJob(), 0);
    // The size is checked straight after endJob with no wait, so endJob must not return before the
    // command has finished its work.
    EXPECT_EQ(fs::file_size(copy), line.size() * 3000);
}

// A job the program never ends (it ends part-way) is not handed to the command as if whole.
TEST(Printer, TheLpt1CommandOfAJobNeverEndedIsStopped) {
    TempTree tree;
    const fs::path out = tree.root() / "sorted.txt";
    const std::string line = std::string(70, 's') + "\r\n";
    {
        // sort writes its result when it sees the end of its input. The Printer's destructor
        // therefore cannot just close the pipe: sort would take that for a normal end and write
        // out the partial job.
        Printer printer((tree.root() / "printer").string(), "sort -o " + out.string());
        for (int i = 0; i < 3000; ++i) ASSERT_EQ(printer.send(line), 0);
    }
    // sort makes its output file at once, and fills it only at the end of its input
    EXPECT_TRUE(!fs::exists(out) || fs::file_size(out) == 0);
    // The same job with endJob gives a full file, which shows that the empty result above came
    // from dropping the job and not from a command that does not work.
    Printer printer((tree.root() / "printer").string(), "sort -o " + out.string());
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(printer.send(line), 0);
    ASSERT_EQ(printer.endJob(), 0);
    EXPECT_EQ(fs::file_size(out), line.size() * 3000);
}

// A program killed between putting a job's raw stream in place and its PDF: the next start
// renders the PDF from the raw stream. Whole pairs and files of other names stay as they are.
TEST(Printer, TheNextStartCompletesAJobLeftWithoutItsPdf) {
    TempTree tree;
    const fs::path dir = tree.root() / "printer";
    fs::create_directories(dir);
    const std::string raw = "first sheet\r\n\x0c\r\nsecond sheet\r\n\x12\r\n";
    testing::writeFile(dir / "job-0001.prn", "whole\r\n");
    // This is deliberately not a real PDF, so rendering job 1 again would show as changed content.
    testing::writeFile(dir / "job-0001.pdf", "its own rendering");
    testing::writeFile(dir / "job-0002.prn", raw);
    testing::writeFile(dir / "notes.prn", "not a job");
    Printer printer(dir.string(), "");
    // The paper has to be set before completeJobs, because the missing PDF is rendered for it and
    // compared below with an A4 rendering.
    printer.setPaper(Paper::A4);
    printer.completeJobs();
    EXPECT_EQ(namesIn(dir),
              (std::vector<std::string>{"job-0001.pdf", "job-0001.prn", "job-0002.pdf",
                                        "job-0002.prn", "notes.prn"}));
    EXPECT_EQ(readFile(dir / "job-0001.pdf"), "its own rendering");
    // Comparing byte for byte works only because renderPdf gives the same output for the same
    // stream and paper.
    EXPECT_EQ(readFile(dir / "job-0002.pdf"), renderPdf(raw, Paper::A4).value());
    EXPECT_EQ(readFile(dir / "job-0002.prn"), raw);
    // and the next job takes the next number
    printer.send("third\r\n");
    ASSERT_EQ(printer.endJob(), 0);
    EXPECT_TRUE(fs::exists(dir / "job-0003.pdf"));
}

TEST(Printer, AJobThatCannotBeWrittenIsError25) {
    TempTree tree;
    // A plain file already has the directory's name, so the directory cannot be made. Unlike
    // removed permissions, this also stops a test run as root.
    std::ofstream(tree.root() / "printer") << "a file where the directory should be";
    Printer printer((tree.root() / "printer").string(), "");
    printer.send("x\r\n");
    EXPECT_EQ(printer.endJob(), rte::PrinterFault);
}

// The number is taken from file names, which may hold anything. This checks the largest usable
// number, numbers too large to hold, and names that merely look like a job's.
TEST(Printer, JobNumbersAreCheckedUpToTheLast) {
    struct Case {
        const char* existing;
        const char* written;  // nullptr: a printer fault
    };
    // 2147483647 is the largest 32-bit signed integer and the last number given out. A file with
    // that number or a higher one leaves no next number, so the job fails rather than wrap round
    // or overwrite. Names without plain digits between the hyphen and the dot are ignored, and
    // numbering starts at 1.
    const Case cases[] = {
        {"job-2147483646.prn", "job-2147483647.prn"},
        {"job-2147483647.prn", nullptr},
        {"job-2147483648.pdf", nullptr},
        {"job-99999999999999999999999.prn", nullptr},
        {"job-12x.prn", "job-0001.prn"},
        {"job-.prn", "job-0001.prn"},
        {"job--5.prn", "job-0001.prn"},
    };
    for (const auto& c : cases) {
        TempTree tree;
        const fs::path dir = tree.root() / "printer";
        fs::create_directories(dir);
        std::ofstream(dir / c.existing) << "x";
        Printer printer(dir.string(), "");
        printer.send("x\r\n");
        EXPECT_EQ(printer.endJob(), c.written ? 0 : rte::PrinterFault) << c.existing;
        // The file that was there must survive in each case, and after a fault it must be the only
        // one in the directory.
        std::vector<std::string> expected{c.existing};
        if (c.written) {
            expected.push_back(c.written);
            expected.push_back(fs::path(c.written).replace_extension(".pdf").string());
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesIn(dir), expected) << "no temporary left either";
    }
}

// A long job reaches its files while it is printed, privately until it is whole; a job
// never ended (the program ends part-way) leaves nothing.
TEST(Printer, AJobIsWrittenAsItIsPrintedAndDroppedWhenNeverEnded) {
    TempTree tree;
    const fs::path dir = tree.root() / "printer";
    // One page is 75 bytes: 70 letters, a line end, a form feed and another line end. The 2000
    // pages of a job come to 150,000 bytes.
    const std::string page = std::string(70, 'p') + "\r\n\x0c\r\n";
    // This iterator throws when the directory is missing, so the helper can be called only once a
    // job has created it.
    auto temporaries = [&] {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir))
            if (temporary::isTemporary(e.path().filename().string())) found.push_back(e.path());
        return found;
    };
    // The mask is fixed because the final permissions depend on it: 0666 without the bits of 022
    // is the 0644 expected below. It belongs to the whole process, so the old one is put back
    // afterwards.
    const mode_t mask = umask(022);
    {
        Printer printer(dir.string(), "");
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(printer.send(page), 0);
        auto open = temporaries();
        ASSERT_EQ(open.size(), 2u);  // the raw stream and its rendering
        std::uintmax_t written = 0;
        for (const auto& p : open) {
            written += fs::file_size(p);
            // Unfinished files are readable by their owner alone, whatever the mask would allow.
            EXPECT_EQ(fs::status(p).permissions(), fs::perms(0600)) << p;
        }
        // More than 75,000 bytes must be on disk before endJob, counting both files together.
        EXPECT_GT(written, page.size() * 1000);
        ASSERT_EQ(printer.endJob(), 0);
        EXPECT_TRUE(temporaries().empty());
        EXPECT_EQ(fs::status(dir / "job-0001.prn").permissions(), fs::perms(0644));
        EXPECT_EQ(fs::status(dir / "job-0001.pdf").permissions(), fs::perms(0644));
        EXPECT_EQ(fs::file_size(dir / "job-0001.prn"), page.size() * 2000);
        // A second job is left open when the scope ends, so the destructor has to remove its two
        // temporaries without touching the finished first job.
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(printer.send(page), 0);
        EXPECT_EQ(temporaries().size(), 2u);
    }
    umask(mask);
    EXPECT_TRUE(temporaries().empty());
    // The dropped job left no files numbered 2 behind.
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"job-0001.pdf", "job-0001.prn"}));
}

TEST(Paper, FromTheEnvironment) {
    struct Saved {
        std::string name;
        // Empty when the variable was not set, so that restoring can remove it instead of setting
        // it to an empty string.
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"ZOLAN_PAPER", "LC_ALL", "LC_PAPER"}) {
        const char* v = std::getenv(name);
        saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    // A fixed locale keeps the fallback result from depending on the machine that runs the test.
    setenv("LC_ALL", "C", 1);
    unsetenv("ZOLAN_PAPER");
    EXPECT_EQ(paperFromEnvironment(), Paper::A4);
    setenv("ZOLAN_PAPER", "Letter", 1);
    EXPECT_EQ(paperFromEnvironment(), Paper::Letter);
    setenv("ZOLAN_PAPER", "a4", 1);
    EXPECT_EQ(paperFromEnvironment(), Paper::A4);
    setenv("ZOLAN_PAPER", "legal", 1);  // not known: the locale's, here A4
    EXPECT_EQ(paperFromEnvironment(), Paper::A4);
    for (const auto& s : saved) {
        if (s.value)
            setenv(s.name.c_str(), s.value->c_str(), 1);
        else
            unsetenv(s.name.c_str());
    }
}

// poppler's tools read the rendering back.
class Rendering : public ::testing::Test {
  protected:
    // Skipping in SetUp keeps the test body from running, so a machine without the tools reports a
    // skip and not a failure.
    void SetUp() override {
        if (std::system("command -v pdftotext >/dev/null 2>&1 && "
                        "command -v pdfinfo >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) not installed";
    }

    // Renders a raw stream into a new numbered file, so one test can hold several renderings. If
    // rendering fails, the expectation records it and an empty file is written, which avoids
    // reading a value that is not there.
    fs::path render(const std::string& job, Paper paper = Paper::A4) {
        std::optional<std::string> pdf = renderPdf(job, paper);
        EXPECT_TRUE(pdf);
        fs::path path = tree.root() / ("render-" + std::to_string(++count) + ".pdf");
        std::ofstream(path, std::ios::binary) << pdf.value_or("");
        return path;
    }

    // Returns the value after "key:" in pdfinfo's output, without the padding blanks, or an empty
    // string when there is no such line. Matching the colon as well keeps "Pages" apart from "Page
    // size".
    static std::string info(const fs::path& pdf, const std::string& key) {
        std::istringstream lines(testing::commandOutput("pdfinfo '" + pdf.string() + "'"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(key + ":", 0) == 0) {
                auto v = line.find_first_not_of(' ', key.size() + 1);
                return v == std::string::npos ? "" : line.substr(v);
            }
        return {};
    }

    // The text of each page, lines with trailing blanks dropped.
    static std::vector<std::vector<std::string>> pages(const fs::path& pdf) {
        std::string text = testing::commandOutput("pdftotext -layout '" + pdf.string() + "' -");
        std::vector<std::vector<std::string>> result(1);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::size_t ff;
            // pdftotext puts a form feed after each page, so it turns up at the start of the next
            // line read. "A\n\fB\n\f" is read as "A", "\fB" and "\f", which gives page A, page B
            // and an empty page at the end.
            while ((ff = line.find('\f')) != std::string::npos) {
                std::string before = line.substr(0, ff);
                if (!before.empty()) result.back().push_back(before);
                result.emplace_back();
                line.erase(0, ff + 1);
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            // Blank lines are left out, so an index into a page counts printed lines and not
            // positions on the sheet.
            if (!line.empty()) result.back().push_back(line);
        }
        // Removes the empty page opened by the last form feed. The size check keeps one page for a
        // document that is a single blank sheet.
        if (result.back().empty() && result.size() > 1) result.pop_back();
        return result;
    }

    // pdftotext places words by their position, not always with the exact blanks between.
    static std::string trimmed(const std::string& s) {
        // Leading blanks go and each run of blanks becomes one: "  1978.5   3" becomes "1978.5 3".
        std::string out;
        for (char c : s)
            if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
        return out;
    }

    TempTree tree;
    int count = 0;
};

TEST_F(Rendering, InputDataCopiesOnePagePerFormFeed) {
    const std::string copy = "CHILD DATA\r\n 1978.5   3   4\r\n\x0c\r\n";
    const fs::path pdf = render(copy + copy + copy + "\x12\r\n");
    // The line end and reset code after the last form feed must not open a fourth sheet.
    EXPECT_EQ(info(pdf, "Pages"), "3");
    EXPECT_EQ(info(pdf, "Page size"), "595.276 x 841.89 pts (A4)");
    auto text = pages(pdf);
    ASSERT_EQ(text.size(), 3u);
    for (const auto& page : text) {
        ASSERT_EQ(page.size(), 2u);
        EXPECT_EQ(trimmed(page[0]), "CHILD DATA");
        EXPECT_EQ(trimmed(page[1]), "1978.5 3 4");
    }
}

TEST_F(Rendering, CondensedOutputFits132ColumnsOnALine) {
    // 60 + 1 + 71 characters make exactly 132 columns, so one column less on the line would wrap
    // it.
    const std::string wide = std::string(60, 'x') + " " + std::string(71, 'y');
    const std::string job = "\x0f\r\nHEAD\r\n" + wide + "\r\n\x0c\r\nPAGE TWO\r\n\x0c\r\n\x12\r\n";
    const fs::path pdf = render(job, Paper::Letter);
    EXPECT_EQ(info(pdf, "Pages"), "2");
    EXPECT_EQ(info(pdf, "Page size"), "612 x 792 pts (letter)");
    auto text = pages(pdf);
    ASSERT_EQ(text.size(), 2u);
    ASSERT_EQ(text[0].size(), 2u);
    EXPECT_EQ(trimmed(text[0][0]), "HEAD");
    EXPECT_EQ(trimmed(text[0][1]), wide);
    EXPECT_EQ(text[1].size(), 1u);
}

TEST_F(Rendering, LongLinesWrapAndFullSheetsRunOn) {
    // 81 characters at 10 cpi: the printer starts a new line for the last one
    std::string job = std::string(80, 'a') + "b\r\n";
    for (int i = 1; i <= 70; ++i) job += "row " + std::to_string(i) + "\r\n";
    const fs::path pdf = render(job + "\x12\r\n");
    EXPECT_EQ(info(pdf, "Pages"), "2");
    auto text = pages(pdf);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(trimmed(text[0][0]), std::string(80, 'a'));
    EXPECT_EQ(trimmed(text[0][1]), "b");
    // The wrapped line takes two lines, so this sheet ends with row 62 and the other eight rows
    // run on to the second.
    EXPECT_EQ(text[0].size(), 64u);  // a sheet of A4 holds 64 lines
    EXPECT_EQ(trimmed(text[1].back()), "row 70");
}

TEST_F(Rendering, NothingPrintedIsOneBlankSheetAndCodePage437IsKept) {
    const fs::path blank = render("\x12\r\n");
    EXPECT_EQ(info(blank, "Pages"), "1");
    EXPECT_TRUE(pages(blank)[0].empty());
    // In code page 437, 0x82 is é, 0xa4 is ñ and 0xc4 is a horizontal box line. The letters must
    // come back as UTF-8, and the box line is expected as a hyphen.
    const fs::path accented = render("caf\x82 na\xa4o \xc4\xc4\r\n\x0c\r\n");
    EXPECT_EQ(info(accented, "Pages"), "1");
    EXPECT_EQ(trimmed(pages(accented)[0].at(0)), "caf\xc3\xa9 na\xc3\xb1o --");
}

TEST_F(Rendering, APrintJobFileIsTheRenderingOfItsRawStream) {
    Printer printer((tree.root() / "printer").string(), "");
    printer.setPaper(Paper::Letter);
    printer.send("first sheet\r\n\x0c\r\nsecond sheet\r\n\x0c\r\n");
    // Sent apart from the text, yet still part of the same job, since endJob alone closes it.
    printer.send("\x12\r\n");
    ASSERT_EQ(printer.endJob(), 0);
    const fs::path pdf = tree.root() / "printer" / "job-0001.pdf";
    EXPECT_EQ(info(pdf, "Pages"), "2");
    EXPECT_EQ(info(pdf, "Page size"), "612 x 792 pts (letter)");
    auto text = pages(pdf);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(trimmed(text[1].at(0)), "second sheet");
}

}  // namespace
}  // namespace zolan
