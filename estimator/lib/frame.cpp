#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "zolan/ascii_case.hpp"
#include "zolan/codepage437.hpp"
#include "zolan/estimator/detail/clusters.hpp"
#include "zolan/estimator/detail/records.hpp"
#include "zolan/estimator/detail/rows.hpp"
#include "zolan/estimator/detail/table.hpp"

namespace zolan::estimator {

namespace {

std::vector<Family> familyList(const std::vector<std::string>& names) {
    std::string unknown;
    auto families = familiesNamed(names, unknown);
    if (!families)
        throw BadChoice("family: \"" + unknown + "\" is not a model family (" + familyNameList() +
                        ", their codes, or \"all\")");
    return *families;
}

// The argument that sets the value of a field: y4's option as a name of R and Python
// ("--mean-age" is mean_age); "" for a field no argument sets.
std::string argumentOf(FieldId id) {
    const FieldSpec* f = dataset::fieldSpec(id);
    if (!f || f->option.size() < 3) return "";
    std::string arg(f->option.substr(2));
    std::replace(arg.begin(), arg.end(), '-', '_');
    return arg;
}

// A problem of a table in the caller's terms. The rows of a frame are counted from its
// first row of figures, and its header row is its columns; the line of a file's table is
// its line.
std::string tableProblemText(Problem p, bool frame) {
    if (p.line == 0) {
        if (std::string arg = argumentOf(p.id); !arg.empty()) p.field += " (" + arg + ")";
        return describe(p);
    }
    if (size_t at = p.what.find("(named by --by)"); at != std::string::npos)
        p.what.replace(at, 15, "(named in by)");
    if (!frame || !p.inTable) return describe(p);
    if (p.line == 1) return (p.field.empty() ? "" : "column " + p.field + ": ") + p.what;
    p.line -= 1;
    return "row" + describe(p).substr(4);  // "line n (age group ...), column ...: ..."
}

// A data set's problem, with the argument that gave a value that is wrong.
std::string dataSetProblemText(const Problem& p, const Choices& c) {
    std::string s = describe(p);
    std::string arg = argumentOf(p.id);
    bool given = p.id == FieldId::Family ? !c.families.empty() : c.overrides.sets(p.id);
    return !arg.empty() && given ? s + " (the value of " + arg + ")" : s;
}

// A number as a table's cell: what reads back as the same value; nothing for a missing one,
// and words for an infinite one, which the table then refuses as no number.
std::string cellOf(double v) {
    if (std::isnan(v)) return "";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    return number(v);
}

// The columns as the text of a CSV table, one line per row: a line end inside a word would
// move the lines of the rows after it.
std::string csvText(const std::vector<Column>& table) {
    size_t rows = table.empty() ? 0 : table.front().size();
    for (const Column& col : table)
        if (col.size() != rows)
            throw BadChoice("the columns are not all of one length (\"" + col.name + "\" has " +
                            std::to_string(col.size()) + " rows, \"" + table.front().name + "\" " +
                            std::to_string(rows) + ")");
    auto oneLine = [](std::string s) {
        std::replace_if(
            s.begin(), s.end(), [](char ch) { return ch == '\r' || ch == '\n'; }, ' ');
        return csvCell(s);
    };
    std::string out;
    for (size_t i = 0; i < table.size(); ++i) {
        if (i) out += ',';
        out += oneLine(table[i].name);
    }
    out += '\n';
    for (size_t r = 0; r < rows; ++r) {
        for (size_t i = 0; i < table.size(); ++i) {
            const Column& col = table[i];
            if (i) out += ',';
            out += col.numeric ? cellOf(col.numbers[r]) : oneLine(col.texts[r]);
        }
        out += '\n';
    }
    return out;
}

// The frame: the columns of the `by` keys (numbers where the table's column held numbers),
// then the rows' own.
class FrameBuilder {
  public:
    FrameBuilder(const std::vector<std::string>& by, const std::vector<Column>& table) {
        for (const std::string& b : by) {
            Column col;
            col.name = keyColumn(b);
            col.numeric = std::any_of(table.begin(), table.end(), [&](const Column& t) {
                return t.numeric && columnKey(t.name) == columnKey(b);
            });
            frame_.columns.push_back(std::move(col));
        }
        keys_ = by.size();
        for (std::string_view name : csvColumns()) {
            Column col;
            col.name = name;
            col.numeric = numericColumn(name);
            frame_.columns.push_back(std::move(col));
        }
    }
    void add(const Run& run) {
        eachRow(run, [&](const RowCells& cells) {
            const auto& keys = run.estimation.keys;
            for (size_t i = 0; i < keys_; ++i)
                put(frame_.columns[i], i < keys.size() ? keys[i].second : "");
            for (size_t i = 0; i < cells.size(); ++i) put(frame_.columns[keys_ + i], cells[i]);
        });
    }
    void problems(const std::string& lead, const std::vector<std::string>& lines) {
        for (const std::string& l : lines) frame_.problems.push_back(lead + l);
    }
    void warning(std::string line) { frame_.warnings.push_back(std::move(line)); }
    Frame take() { return std::move(frame_); }

  private:
    // The CSV's cell read back: the shortest text of a double reads as that double.
    static void put(Column& col, const std::string& cell) {
        if (!col.numeric) {
            col.texts.push_back(cell);
            return;
        }
        double v = NAN;
        if (!cell.empty()) std::from_chars(cell.data(), cell.data() + cell.size(), v);
        col.numbers.push_back(v);
    }
    Frame frame_;
    size_t keys_ = 0;
};

// The data sets of a table as y4 estimates them (see estimateTableSets), a table of clusters
// with their standard errors, into the frame: `file` and the data set's keys lead each problem
// and warning; `title` for a data set without its own.
void estimateSets(std::string_view csv, const Choices& c, const std::vector<Family>& families,
                  const std::string& file, const std::optional<std::string>& title, bool frame,
                  FrameBuilder& out) {
    TableEstimate table =
        estimateAnyTable(csv, c.by, c.overrides, c.conversion, families, title, c.samplingErrors);
    const std::string name = file.empty() ? "" : visible(file) + ": ";
    for (const std::string& column : table.unused)
        out.warning(name + (frame ? "column " : "line 1, column ") + visible(column) +
                    ": not used");
    if (std::string note = conventionNote(table.numbers); !note.empty()) out.warning(name + note);
    for (const TableSetEstimate& set : table.sets) {
        const std::vector<Estimation>& runs = set.runs;
        for (const Estimation& e : runs)
            if (!e.refused()) out.add(Run{file, e});
        std::string lead = visible(file);
        if (!set.keys.empty()) lead += (lead.empty() ? "" : ", ") + set.keys;
        if (!lead.empty()) lead += ": ";
        auto text = [&](const Problem& p) { return tableProblemText(p, frame); };
        out.problems(lead, problemLines(runs, text));
        for (const Problem& p : runs.front().warnings) out.warning(lead + text(p));
        for (const std::string& line : checkLines(runs)) out.warning(lead + line);
    }
}

// The choices that stop everything, before any table is read.
std::vector<Family> checkedFamilies(const Choices& c) {
    if (auto problem = standardProblem(c.conversion)) throw BadChoice("standard e0: " + *problem);
    return familyList(c.families);
}

bool isTableName(const std::string& name) {
    return name.size() > 4 && sameIgnoringCase(name.substr(name.size() - 4), ".csv");
}

// The data sets of a file of records into the frame, each problem and warning led by the
// file's name (and a data set's keys).
void estimateRecordsInto(const RecordsRead& read, const Choices& c,
                         const std::vector<Family>& families, const std::string& file,
                         FrameBuilder& out) {
    const std::string name = file + ": ";
    out.problems(name, read.problems);
    for (const std::string& w : read.warnings) out.warning(name + w);
    for (const std::vector<Estimation>& runs :
         estimateRecordSets(read, c.overrides, c.conversion, families, c.samplingErrors)) {
        for (const Estimation& e : runs)
            if (!e.refused()) out.add(Run{file, e});
        std::string lead = file;
        if (!runs.front().keys.empty()) lead += ", " + keysText(runs.front());
        out.problems(lead + ": ", problemLines(runs, [](const Problem& p) { return describe(p); }));
        for (const Problem& p : runs.front().warnings) out.warning(lead + ": " + describe(p));
        for (const std::string& line : checkLines(runs)) out.warning(lead + ": " + line);
    }
}

}  // namespace

Frame estimateRecords(const std::string& path, const RecordChoices& r, const Choices& c) {
    std::vector<Family> families = checkedFamilies(c);
    RecordRoles roles = recordRoles(r, c);
    FrameBuilder out(c.by, {});
    estimateRecordsInto(readRecordFile(path, path, roles), c, families, path, out);
    return out.take();
}

Frame estimateRecords(const std::vector<RecordColumn>& records, const RecordChoices& r,
                      const Choices& c, const std::string& name) {
    std::vector<Family> families = checkedFamilies(c);
    RecordRoles roles = recordRoles(r, c);
    FrameBuilder out(c.by, {});
    estimateRecordsInto(readRecordColumns(records, name, roles), c, families, name, out);
    return out.take();
}

Frame estimateColumns(const std::vector<Column>& table, const Choices& c) {
    std::vector<Family> families = checkedFamilies(c);
    FrameBuilder out(c.by, table);
    estimateSets(csvText(table), c, families, "", std::nullopt, true, out);
    return out.take();
}

Frame estimateInputs(const std::vector<InputFile>& inputs, const Choices& c) {
    std::vector<Family> families = checkedFamilies(c);
    FrameBuilder out(c.by, {});
    for (const InputFile& in : inputs) {
        if (isTableName(in.name)) {
            // A table's title is its own column's, else its file's name, as y4 gives it.
            estimateSets(in.bytes, c, families, in.name, tableTitle(in.name), false, out);
            continue;
        }
        std::vector<Estimation> runs =
            estimateDataUnder(in.bytes, c.overrides, c.conversion, families);
        for (const Estimation& e : runs)
            if (!e.refused()) out.add(Run{in.name, e});
        const std::string lead = visible(in.name) + ": ";
        out.problems(
            lead, problemLines(runs, [&](const Problem& p) { return dataSetProblemText(p, c); }));
        for (const std::string& line : checkLines(runs)) out.warning(lead + line);
    }
    return out.take();
}

}  // namespace zolan::estimator
