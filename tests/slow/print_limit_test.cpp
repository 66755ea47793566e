// A print run of tens of thousands of pages, as a user who types a large number of copies
// gets: the job is whole, its rendering readable page by page, and memory stays flat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/harness.hpp"
#include "support/test_io.hpp"

namespace zolan {
namespace {

namespace fs = std::filesystem;
using testing::Zolan;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string pdfPages(const fs::path& pdf) {
    const std::string out = testing::commandOutput("pdfinfo '" + pdf.string() + "' 2>&1");
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Pages:", 0) == 0) return line.substr(line.find_first_not_of(' ', 6));
    return "no page count: " + out;
}

std::string pageText(const fs::path& pdf, long page) {
    return testing::commandOutput("pdftotext -f " + std::to_string(page) + " -l " +
                                  std::to_string(page) + " '" + pdf.string() + "' - 2>&1");
}

TEST(PrintLimit, PastTheLastPageOfOnePageArrayWithFlatMemory) {
    if (std::system("command -v pdfinfo >/dev/null 2>&1 && command -v pdftotext >/dev/null") != 0)
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) not installed";
    struct Case {
        const char* copies;
        long stopAt;  // the copy at which F2 is pressed; 0: the run ends by itself
    };
    const Case cases[] = {{"32768", 0}, {"1E9", 33000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copies);
        Zolan z;
        z.tree.write('C', "CHILD.DAT", "CHILD DATA\r\n 1978.5   3   4\r\n");
        long opened = 0, earlyKb = 0, peakKb = 0;
        z.files->faults().watch(FileStep::OpenRead, [&] {
            ++opened;
            if (opened == 2000) earlyKb = residentKb();
            if (opened > 2000 && opened % 500 == 0) peakKb = std::max(peakKb, residentKb());
            if (opened == c.stopAt) z.backend.typeAhead("{F2}");
        });
        z.run(std::string("3{Enter}1{Enter}1{Enter}CHILD.DAT{Enter}") + c.copies + "{Enter}",
              {Screen::MainMenu});
        const std::string where = c.stopAt ? "MAIN MENU" : "UTILITY MENU";
        ASSERT_TRUE(z.shows(where)) << z.dump();

        const fs::path dir = z.tree.root() / "printer";
        std::ifstream raw(dir / "job-0001.prn", std::ios::binary);
        long pages = 0;
        std::string line, last;
        bool whole = true;
        // Each copy is its lines and a form feed; the job ends with the printer reset.
        for (long n = 0; std::getline(raw, line); ++n) {
            const std::string expected[] = {"CHILD DATA\r", " 1978.5   3   4\r", "\x0c\r"};
            if (line == "\x12\r") break;
            if (line != expected[n % 3]) whole = false;
            if (line == "\x0c\r") ++pages;
        }
        EXPECT_TRUE(whole);
        EXPECT_TRUE(raw.good()) << "the reset ends the job";
        if (c.stopAt) {
            // the name check opens the data set once more; F2 acts between two lines
            EXPECT_LE(std::labs(pages - c.stopAt), 2);
        } else {
            EXPECT_EQ(pages, 32768);
        }
        EXPECT_GT(pages, 32767);
        EXPECT_EQ(pdfPages(dir / "job-0001.pdf"), std::to_string(pages));
        for (long page : {1L, 32768L, pages})
            EXPECT_NE(pageText(dir / "job-0001.pdf", page).find("1978.5"), std::string::npos)
                << page;
        // Everything the job needs grows with it on disk, nothing in memory. (AddressSanitizer
        // holds freed memory back for a while, so there resident memory says nothing.)
        EXPECT_GT(earlyKb, 0);
        if (!underAddressSanitizer) {
            EXPECT_LT(peakKb - earlyKb, 1024) << "resident " << earlyKb << " kB after 2000 copies, "
                                              << peakKb << " kB at most after";
        }
        std::printf("[ memory ] %s copies: %ld pages, resident %ld kB after 2000, at most %ld kB\n",
                    c.copies, pages, earlyKb, peakKb);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"job-0001.pdf", "job-0001.prn"}));
    }
}

}  // namespace
}  // namespace zolan
