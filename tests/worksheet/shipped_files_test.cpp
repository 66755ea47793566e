/*
 * Checks the page templates and data files that ship with the program against the data-set layout
 * and against rules of form. A Sheet built with an empty string writes no page of its own, so the
 * shipped files are displayed. For each page, shownPage tests the common rules and returns the
 * fields as columns, which must equal the list built from the layout tables. That comparison is
 * ordered, so tables and pages must run in the same sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "worksheet_fixture.hpp"
#include "zolan/dataset_layout.hpp"

namespace zolan {
namespace {

using testing::Sheet;

// The columns of a data set, as the field table of the data-set layout lays them down (the
// estimator reads its input by the same table).
struct Column {
    int dataRow, dataCol, width;
    bool numeric;
    bool operator==(const Column&) const = default;
};

// The caller gives the line because a page 2 field spec is used again for each age group, while a
// header field brings its own.
Column columnOf(const dataset::FieldSpec& f, int line) {
    return {line, f.firstColumn, f.width(), f.numeric};
}

std::vector<Column> page1Columns() {
    std::vector<Column> out;
    for (const dataset::FieldSpec& f : dataset::kHeaderFields) out.push_back(columnOf(f, f.line));
    return out;
}

// One line per age group: the figures of the data type, then the births.
std::vector<Column> page2Columns(int dataType) {
    const dataset::DataTypeLayout* layout = dataset::dataTypeLayout(dataType);
    std::vector<Column> out;
    // The inner bound includes figures itself, because the births stand at that index. Data type 3
    // has five figures, so its seven lines give 7 * 6 = 42 columns.
    for (int line = dataset::kFirstGroupLine; line <= dataset::kLines; ++line)
        for (int k = 0; k <= layout->figures; ++k)
            out.push_back(columnOf(layout->fields[static_cast<std::size_t>(k)], line));
    return out;
}

// Shows a shipped page (page 1, or page 2 of a data type) and checks what every page
// must be; returns its fields as data columns.
std::vector<Column> shownPage(int dataType) {
    Sheet w("");  // the shipped templates
    // Zero stands for page 1. For page 2 the data type must be in its cell before the display,
    // because it selects the template file.
    if (dataType) {
        constexpr auto type = dataset::headerField(dataset::FieldId::DataType);
        w.setCells(type.line, type.firstColumn, std::to_string(dataType));
        w.s.ws.pageNumber = 2;
    }
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function that has a result.
    EXPECT_TRUE(w.display("").waiting);
    const std::string name =
        dataType ? std::string("e2") + "abcde"[dataType - 1] + "-y4.res" : std::string("e1-y4.res");
    std::vector<std::string> image;
    std::string bytes = w.z.tree.read('C', name);
    // Without a further line end, min turns npos into the size, so the rest is taken whole and the
    // next position lies past the end, which stops the loop.
    for (std::size_t at = 0; image.size() < 23 && at < bytes.size();) {
        std::size_t end = std::min(bytes.find("\r\n", at), bytes.size());
        image.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    const auto& fields = w.s.ws.fields;
    const int n = static_cast<int>(fields.size());
    EXPECT_GT(n, 0);
    EXPECT_EQ(w.s.ws.pageCount, 2);
    EXPECT_EQ(w.z.text(25, 69), "(PgUp/PgDn)");
    EXPECT_EQ(w.s.ws.grid[9].substr(0, 3), "EOF");
    std::vector<Column> columns;
    for (int i = 0; i < n; ++i) {
        const Field& f = fields[i];
        SCOPED_TRACE("field " + std::to_string(i + 1));
        EXPECT_GE(f.screenRow, 2);
        EXPECT_LE(f.screenRow, 23);  // inside the screen image
        EXPECT_GE(f.screenCol, 1);
        EXPECT_LE(f.screenCol + f.width - 1, 80);
        EXPECT_LE(f.dataRow, 9);  // above the marker
        // the image leaves the field's cells to it: no label text is hidden under a field
        std::string under = image.at(f.screenRow - 1);
        // Padding keeps substr in range and lets the missing end of a short line count as blank.
        under.resize(80, ' ');
        EXPECT_EQ(under.substr(f.screenCol - 1, f.width), std::string(f.width, ' '));
        // numbered as a person reads, Tab and Shift+Tab along that order
        if (i > 0) {
            // Comparing neighbours is enough, since positions rise by row and then column. A field
            // at column 10 with width 5 covers 10 to 14, so the next on that row may start at 15.
            const Field& p = fields[i - 1];
            EXPECT_LT(std::tie(p.screenRow, p.screenCol), std::tie(f.screenRow, f.screenCol));
            // no two fields share a screen cell
            EXPECT_TRUE(p.screenRow != f.screenRow || p.screenCol + p.width <= f.screenCol);
        }
        // Links count from 1 and close in a ring: with 42 fields, field 42 has next 1 and field 1
        // has previous 42.
        EXPECT_EQ(f.next, (i + 1) % n + 1);
        EXPECT_EQ(f.previous, (i + n - 1) % n + 1);
        EXPECT_TRUE(f.kind == "N" || f.kind == "C");
        columns.push_back({f.dataRow, f.dataCol, f.width, f.numeric()});
    }
    return columns;
}

TEST(ShippedTemplates, Page1HoldsTheTitleAndTheLineTwoFields) {
    EXPECT_EQ(shownPage(0), page1Columns());
}

TEST(ShippedTemplates, Page2OfEachDataTypeLiesOnItsColumns) {
    for (int type = 1; type <= 5; ++type) {
        SCOPED_TRACE("data type " + std::to_string(type));
        EXPECT_EQ(shownPage(type), page2Columns(type));
    }
}

TEST(ShippedTemplates, Page2LabelsTheAgeGroupsOnTheFieldRows) {
    const char* ages[] = {"15-19", "20-24", "25-29", "30-34", "35-39", "40-44", "45-49"};
    for (int type = 1; type <= 5; ++type) {
        Sheet w("");
        w.setCells(2, 17, std::to_string(type));
        w.s.ws.pageNumber = 2;
        ASSERT_TRUE(w.display("").waiting);
        for (const Field& f : w.s.ws.fields)
            EXPECT_NE(w.z.row(f.screenRow).find(ages[f.dataRow - 3]), std::string::npos)
                << "type " << type << " line " << f.dataRow;
    }
}

TEST(ShippedFiles, PlainAsciiLinesEndedByCrLfWithinTheScreen) {
    Sheet w("");
    for (const char* name : {"e1-y4.res", "e2a-y4.res", "e2b-y4.res", "e2c-y4.res", "e2d-y4.res",
                             "e2e-y4.res", "mini-hlp.res", "hsZOLAN.res", "CHILD.DAT"}) {
        SCOPED_TRACE(name);
        std::string bytes = w.z.tree.read('C', name);
        // An empty file must stop here, because size() - 2 would wrap around in the next check.
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        std::size_t start = 0;
        int lines = 0, pageLines = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            std::string line = bytes.substr(start, end - start);
            start = end + 2;
            ++lines;
            EXPECT_LE(line.size(), 80u) << "line " << lines;
            // A lone CR or LF stays in the line, since the search wants the pair, and fails here
            // as a control character.
            for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c < 127) << "line " << lines;
            if (std::string_view(name) == "mini-hlp.res") {
                pageLines = !line.empty() && line[0] == 'P' ? 0 : pageLines + 1;
                EXPECT_LE(pageLines, 22) << "line " << lines;
            }
        }
        if (std::string_view(name) == "hsZOLAN.res") {
            EXPECT_GE(lines, 23);
        }
        if (std::string_view(name) == "CHILD.DAT") {
            EXPECT_EQ(lines, 9);
        }
    }
}

TEST(ShippedFiles, SampleDataSetLoadsAndShowsItsFigures) {
    Sheet w("");
    EXPECT_EQ(w.follow("", {Screen::WorksheetLoad, LoadRequest{"C", "CHILD.DAT"}}), std::nullopt);
    constexpr auto type = dataset::headerField(dataset::FieldId::DataType);
    EXPECT_EQ(w.s.ws.cell(type.line, type.firstColumn), '3');
    EXPECT_TRUE(w.z.shows("MADE UP"));
    for (std::size_t i = 0; i < w.s.ws.fields.size(); ++i)
        EXPECT_EQ(w.shown(int(i) + 1), w.cells(int(i) + 1)) << "page 1 field " << i + 1;
    EXPECT_EQ(w.shown(2), " 1978.5");
    EXPECT_EQ(w.shown(3), "3");
    EXPECT_EQ(w.shown(4), " 4");
    EXPECT_EQ(w.follow("{PgUp}"), std::nullopt);
    EXPECT_EQ(w.s.ws.pageNumber, 2);
    ASSERT_EQ(w.s.ws.fields.size(), 42u);
    for (std::size_t i = 0; i < w.s.ws.fields.size(); ++i)
        EXPECT_EQ(w.shown(int(i) + 1), w.cells(int(i) + 1)) << "page 2 field " << i + 1;
    // With six fields to an age group, 41 = 6 * 6 + 5 is the last figure of the seventh group.
    EXPECT_EQ(w.shown(1), "      2350");
    EXPECT_EQ(w.shown(41), "      1039");
    EXPECT_EQ(w.shown(42), "          ");  // no births in the sample
    EXPECT_FALSE(w.s.ws.changed);
}

}  // namespace
}  // namespace zolan
