#pragma once
// A table from a spreadsheet (CSV) turned into the lines of a data set, and data-set lines
// written out as a file the worksheet opens.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zolan/estimator/detail/dataset.hpp"
#include "zolan/estimator/detail/numbers.hpp"

namespace zolan::estimator {

// The number written in at most `width` characters: the shortest form that reads back as
// the same value, or else rounded to the decimals that fit; nullopt when even the whole
// part does not fit.
std::optional<std::string> fieldText(double value, int width);

// `lines` with the overrides written in (lines added only where a value needs one).
// False (and the first such field in `tooWide`) when a value cannot be written in its
// columns: it then stands there as no number ("2e+09", "Inf"), which its field refuses.
bool applyOverrides(std::vector<std::string>& lines, const Overrides& o, FieldId& tooWide);

// A CSV table of one data set or of several: a header row naming the columns, then one row
// per age group of women. Columns are found by name in any order, with case, blanks,
// hyphens and underscores alike, under the names spreadsheets give them: age_group; women
// (mothers, n_women), born (ceb, children_ever_born), dead (deaths, children_dead, cd) or
// surviving (cs, children_surviving, surviving_children), and the same with _male and
// _female; parity, proportion_dead; births. The data type follows from the columns. The
// values a data set holds on its first two lines may come from the columns title,
// survey_date, family, srb and mean_age, the same on every row of a data set. Commas,
// semicolons or tabs separate the cells (whichever the header row uses); cells may be
// quoted; with semicolons or tabs the numbers may have a decimal comma and points between
// thousands instead, the table's convention (see numbers.hpp). A row of totals (Total,
// All, 15-49) is passed over, and compared with the sum of the age groups.
struct Table {
    // The values of the --by columns that tell this data set from the others, in order.
    std::vector<std::pair<std::string, std::string>> keys;
    // The data set: title (blank), line 2 (the data type only), the seven age groups.
    std::vector<std::string> lines;
    std::array<int, kGroups> rowLine{};  // the table's line of each group, 0: absent
    // The table's column of each field of the age-group lines ("" for the births without one).
    std::vector<std::pair<FieldId, std::string>> fieldColumns;
    const std::string* columnOf(FieldId field) const {
        for (const auto& [id, column] : fieldColumns)
            if (id == field) return &column;
        return nullptr;
    }
    // The line-1 and line-2 values of the table's own columns, where it has them; an option
    // given wins over them.
    Overrides own;
    // Where each of them was first read, and the rows that disagree with it: told unless an
    // option replaces the value.
    struct OwnValue {
        FieldId field = FieldId::None;
        int line = 0;
        std::string column;  // as the header spells it
        std::string text;    // the cell as first given
        std::vector<Problem> conflicts;
    };
    std::vector<OwnValue> ownValues;
    const OwnValue* ownValue(FieldId field) const {
        for (const OwnValue& v : ownValues)
            if (v.field == field) return &v;
        return nullptr;
    }
    std::vector<Problem> problems;  // by the table's line numbers, column names as fields
    std::vector<Problem> warnings;  // a total row that does not add up; nothing is refused
};

// The data sets of a table, one per distinct combination of the `by` columns in the order
// they first appear (one data set without them). Problems of the header row refuse the
// whole table: they come back as one data set that has them.
struct TableFile {
    std::vector<Table> sets;
    std::vector<std::string> unused;  // columns that nothing reads, as the header names them
    NumberConvention numbers;         // how the table writes its numbers
};
// `interrupted` is asked every few thousand rows; true throws Interrupted.
TableFile readTables(std::string_view csv, const std::vector<std::string>& by = {},
                     const std::function<bool()>& interrupted = {});
// A table of one data set.
Table readTable(std::string_view csv);
// A table read row by row from its cells, for a caller that holds cells rather than text (a
// frame of millions of rows, read a data set at a time): `header` names the columns, then
// each row comes with the line it would stand on in a CSV text (the header's is 1), its cells
// as that text would split (no line ends). finish() gives what readTables gives of the text.
class TableRows {
  public:
    TableRows(const std::vector<std::string>& header, const std::vector<std::string>& by);
    ~TableRows();
    TableRows(const TableRows&) = delete;
    TableRows& operator=(const TableRows&) = delete;
    bool refused() const;  // the header refuses the whole table: rows are not read
    void read(int line, const std::vector<std::string>& cells);
    TableFile finish();

  private:
    struct State;
    std::unique_ptr<State> s_;
};

// The names of a table's columns, as its header row spells them.
std::vector<std::string> tableHeader(std::string_view csv);

// `o` with the table's own values where `o` gives none; the rows that disagree on a value
// taken so are added to `conflicts`.
Overrides withOwnValues(const Table& t, const Overrides& o, std::vector<Problem>& conflicts);

// A column's name as the header row is matched: small letters, words parted by one '_'.
std::string columnKey(std::string_view name);
// Whether a table's column of this name (under any of its names) holds the age groups or
// the figures of a data type: no column to split a table by, as its own values are.
bool figureColumn(std::string_view name);
inline constexpr std::string_view kFigureKey =
    "holds the age groups or figures of each data set, not what tells data sets apart";

// The names of a data type's figures as the columns of a table, in the order of its fields:
// "women", "born", "dead" for data type 1 ... "parity", "proportion_dead" for 5.
std::span<const std::string_view> tableColumns(DataType type);

// A problem found in the data set made from a table, told by the table's own lines and
// columns. Problems of line 1 and 2 come back with line 0 when they name a value the table
// does not hold (the title, the survey date, the family and so on) or one `given` replaced.
Problem tableProblem(const Table& t, const Problem& p, const Overrides& given = {});

// The estimate of a table already read, as when one is estimated under several families
// (see estimateTable of a CSV table).
Estimation estimateTable(const Table& table, const Overrides& o = {}, const Conversion& c = {});

// One data set of a table under each family asked for: its keys in words ("region North",
// "" for a table not split) and its runs, only one (refused as it stands) when the table
// makes no data set.
struct TableSetEstimate {
    std::string keys;
    std::vector<Estimation> runs;
};
// Each data set of a table read once, estimated under each of `families` (none: the data
// set's own) with `o`, and `title` for a data set that has no title of its own: the one loop
// of y4 and of the frames.
std::vector<TableSetEstimate> estimateTableSets(const TableFile& parsed, const Overrides& o,
                                                const Conversion& c,
                                                const std::vector<Family>& families,
                                                const std::optional<std::string>& title);
// The same, each data set handed to `use` as soon as it is estimated, so that a table of a
// million data sets never holds all their estimates at once.
void estimateTableSets(const TableFile& parsed, const Overrides& o, const Conversion& c,
                       const std::vector<Family>& families, const std::optional<std::string>& title,
                       const std::function<void(TableSetEstimate&)>& use);
// The bytes of a data-set file estimated under each of `families` (none: its own) with `o`,
// its title turned from code page 437, as the worksheet saved it, to UTF-8 as every output is.
std::vector<Estimation> estimateDataUnder(std::string_view bytes, const Overrides& o,
                                          const Conversion& c, const std::vector<Family>& families);
// The title a table read from a file takes when it has none: the file's name without its
// folder and ".csv", cut to the 72 columns of a title.
std::string tableTitle(std::string_view fileName);

// The bytes of a data set as the worksheet saves it: each line 72 columns, CR LF.
std::string dataSetBytes(const std::vector<std::string>& lines);

}  // namespace zolan::estimator
