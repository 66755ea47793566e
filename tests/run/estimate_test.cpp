// The whole road of one estimate with the real estimator: run CHILD.DAT, view the output,
// and read the BOTH SEXES table off the screen as a user would.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.hpp"

namespace zolan {
namespace {

namespace fs = std::filesystem;
using testing::Zolan;

struct Row {
    std::string group;
    double p, d, k, x, q, t, date, level, q1, q5;
};

// The rows under the BOTH SEXES heading as the viewer shows them, or none. (Unused when the
// estimator is not built.)
[[maybe_unused]] std::vector<Row> bothSexesRows(const Zolan& z) {
    std::vector<Row> rows;
    for (int r = 1; r <= 23; ++r) {
        if (z.text(r) != "BOTH SEXES") continue;
        for (int k = r + 1; k <= 23 && rows.size() < 7; ++k) {
            std::istringstream line(z.text(k));
            Row row;
            if (!(line >> row.group) || row.group.size() < 5 || !isdigit(row.group[0])) continue;
            line >> row.p >> row.d >> row.k >> row.x >> row.q >> row.t >> row.date >> row.level >>
                row.q1 >> row.q5;
            if (line) rows.push_back(row);
        }
    }
    return rows;
}

TEST(Estimate, ChoiceTwoOnTheSampleShowsPlausibleEstimatesInTheViewer) {
#ifndef ZOLAN_REAL_Y4
    GTEST_SKIP() << "the estimator is not built";
#else
    Zolan z;
    fs::copy_file(ZOLAN_REAL_Y4, z.tree.drive('C') / "y4", fs::copy_options::overwrite_existing);
    z.run("2{Enter}CHILD.DAT{Enter}", {Screen::MainMenu});
    ASSERT_EQ(z.text(9, 25), "Where would you like your output?") << z.dump();
    EXPECT_EQ(z.tree.read('C', "output.res").substr(0, 1), "1");
    // The report with its charts as a PDF beside it, and the report's last line says where.
    EXPECT_EQ(z.tree.read('C', "output.pdf").substr(0, 5), "%PDF-");
    const std::string report = z.tree.read('C', "output.res");
    // Named relative to the report, so that a copy of both stays true line for line.
    const std::string lastLine =
        " This report, with charts, is also in the PDF of the same name beside this file.\r\n";
    ASSERT_GE(report.size(), lastLine.size());
    EXPECT_EQ(report.substr(report.size() - lastLine.size()), lastLine);

    // The heading names the data set chosen, not the copy the estimator read.
    z.run("2{Enter}", {Screen::OutputMenu});
    EXPECT_EQ(z.text(7), "Data set:            C:CHILD.DAT") << z.dump();
    EXPECT_EQ(report.find("input.res"), std::string::npos);

    // The heading and the input echo fill the first two screens (the first page); one more
    // page down shows the table, whole on its screen.
    z.run("2{Enter}{Down}{Down}", {Screen::OutputMenu});
    EXPECT_EQ(z.text(25, 60), "===> PAGE");
    EXPECT_NE(z.text(1).find("Page 2 of"), std::string::npos) << z.dump();
    std::vector<Row> rows = bothSexesRows(z);
    ASSERT_EQ(rows.size(), 7u) << z.dump();

    const char* groups[] = {"15-19*", "20-24*", "25-29", "30-34", "35-39", "40-44", "45-49"};
    const double ages[] = {1, 2, 3, 5, 10, 15, 20};
    for (std::size_t i = 0; i < 7; ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(r.group, groups[i]);
        EXPECT_EQ(r.x, ages[i]);
        EXPECT_GT(r.q, 0.0);
        EXPECT_LT(r.q, 0.5);
        EXPECT_NEAR(r.q, r.k * r.d, 0.0002) << r.group;  // q(x) = k(i) D(i) as printed
        EXPECT_GE(r.level, 1.0);
        EXPECT_LE(r.level, 25.0);
        EXPECT_LT(r.date, 1978.5);
        EXPECT_NEAR(r.date, 1978.5 - r.t, 0.06) << r.group;
        if (i > 0) {
            EXPECT_GT(r.p, rows[i - 1].p) << "parity rises with age";
            EXPECT_GT(r.q, rows[i - 1].q) << "q(x) rises with x";
            EXPECT_LT(r.date, rows[i - 1].date) << "older women, earlier dates";
        }
    }
    // Women 45-49 of the sample: 8578 born, 2225 dead.
    EXPECT_NEAR(rows[6].d, 2225.0 / 8578.0, 0.00005);
#endif
}

// A data set of a United Nations family, keyed in the worksheet with the births of each age
// group on page 2, runs with F9; the viewer shows levels as e0.
TEST(Estimate, UnitedNationsFamilyKeyedWithBirthsRunsFromTheWorksheet) {
#ifndef ZOLAN_REAL_Y4
    GTEST_SKIP() << "the estimator is not built";
#else
    Zolan z;
    fs::copy_file(ZOLAN_REAL_Y4, z.tree.drive('C') / "y4", fs::copy_options::overwrite_existing);
    // Page 1: title, date, data type, then the model family: 7 South Asian.
    std::string script = "1{Enter}CHILD.DAT{Enter}{Enter}{Enter}{Enter}{CtrlEnd}7{PgDn}";
    // Page 2: the births field ends each of the seven lines of data type 3.
    for (const char* births : {"180", "420", "380", "260", "150", "60", "10"})
        script += std::string("{Enter}{Enter}{Enter}{Enter}{Enter}") + births + "{Enter}";
    z.run(script + "{F9}", {Screen::MainMenu});
    ASSERT_EQ(z.text(9, 25), "Where would you like your output?") << z.dump();
    const std::string saved = z.tree.read('C', "CHILD.DAT");
    EXPECT_EQ(saved.substr(74 + 19, 2), " 7");
    EXPECT_EQ(saved.substr(8 * 74 + 50, 10), "        10");

    std::vector<Row> rows;
    bool e0Heading = false, meanAge = false;
    std::string keys = "2{Enter}";  // view on the screen, then page down until the table
    for (int page = 0; page < 12 && rows.empty(); ++page, keys += "{Down}") {
        z.run(keys, {Screen::OutputMenu});
        for (int r = 1; r <= 23; ++r) {
            e0Heading = e0Heading || z.text(r).find("Date      e0") != std::string::npos;
            meanAge = meanAge || z.text(r).find("computed from the births") != std::string::npos;
        }
        rows = bothSexesRows(z);
        if (rows.size() < 7) rows.clear();
    }
    ASSERT_EQ(rows.size(), 7u) << z.dump();
    EXPECT_TRUE(e0Heading);
    EXPECT_TRUE(meanAge);
    for (const Row& r : rows) {
        EXPECT_GE(r.level, 35.0) << r.group;  // e0 in years
        EXPECT_LE(r.level, 75.0) << r.group;
        EXPECT_NEAR(r.q, r.k * r.d, 0.0002) << r.group;
    }
#endif
}

}  // namespace
}  // namespace zolan
