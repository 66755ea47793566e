// The field table of a data set: each line's fields apart and within the line, the figures
// of an age group in fields of ten from column 1 and the births right after them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zolan/dataset_layout.hpp"

namespace zolan::dataset {
namespace {

// Checks the field tables that give each figure its columns on a data set line. The helper takes
// the fields of one line and tests their bounds, names and overlaps; the test feeds it the header
// fields line by line, then the group fields of each data type. For the data types it goes on to
// exact positions, table columns and lookup by code.
void expectApart(const std::vector<FieldSpec>& fields, const std::string& line) {
    std::set<std::string_view> names;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldSpec& f = fields[i];
        EXPECT_GE(f.firstColumn, 1) << line << " " << f.name;
        EXPECT_LE(f.lastColumn, kLineWidth) << line << " " << f.name;
        EXPECT_LE(f.firstColumn, f.lastColumn) << line << " " << f.name;
        EXPECT_TRUE(names.insert(f.name).second) << line << ": " << f.name << " twice";
        // Comparing with earlier fields alone covers each pair once. Both end columns are
        // inclusive, so 1-10 and 11-20 pass while 1-10 and 10-19 overlap.
        for (size_t j = 0; j < i; ++j)
            EXPECT_TRUE(f.firstColumn > fields[j].lastColumn ||
                        f.lastColumn < fields[j].firstColumn)
                << line << ": " << f.name << " overlaps " << fields[j].name;
    }
}

TEST(DataSetLayout, FieldsOfALineStandApart) {
    for (int line : {1, 2}) {
        std::vector<FieldSpec> fields;
        for (const FieldSpec& f : kHeaderFields)
            if (f.line == line) fields.push_back(f);
        // With no fields the helper's loop would pass without checking anything.
        EXPECT_FALSE(fields.empty()) << "line " << line;
        expectApart(fields, "line " + std::to_string(line));
    }
    for (const DataTypeLayout& t : kDataTypes) {
        const std::string label = "data type " + std::to_string(t.code);
        // The one extra field is the births, at index t.figures.
        std::vector<FieldSpec> fields(t.fields.begin(), t.fields.begin() + t.figures + 1);
        expectApart(fields, label);
        // Field 0 fills columns 1-10 and field 3 columns 31-40.
        for (int i = 0; i <= t.figures; ++i) {
            const FieldSpec& f = fields[static_cast<size_t>(i)];
            EXPECT_EQ(f.firstColumn, 1 + 10 * i) << label << " " << f.name;
            EXPECT_EQ(f.width(), 10) << label << " " << f.name;
            EXPECT_EQ(f.line, kFirstGroupLine) << label << " " << f.name;
            EXPECT_FALSE(f.tableColumn.empty()) << label << " " << f.name;
            EXPECT_EQ(fieldSpec(f.id)->name, f.name) << label << ": one field, one name";
        }
        EXPECT_EQ(t.births().tableColumn, "births") << label;
        // A table's column means one field, with the columns of lines 1 and 2 beside them.
        std::set<std::string_view> columns;
        for (const FieldSpec& f : fields) columns.insert(f.tableColumn);
        for (const FieldSpec& f : kHeaderFields) {
            if (f.tableColumn.empty()) continue;
            EXPECT_TRUE(columns.insert(f.tableColumn).second) << label << " " << f.tableColumn;
        }
        // The inserts at the start of this check ignore duplicates, so a column repeated within
        // the data type shows only in this total.
        EXPECT_EQ(columns.size(), fields.size() + 5) << label;
        // Compares addresses, so the lookup must return the table's own entry, not an equal copy.
        EXPECT_EQ(dataTypeLayout(t.code), &t);
    }
    EXPECT_EQ(dataTypeLayout(0), nullptr);
    EXPECT_EQ(dataTypeLayout(6), nullptr);
}

}  // namespace
}  // namespace zolan::dataset
