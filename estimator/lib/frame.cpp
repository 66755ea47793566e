#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "zolan/ascii_case.hpp"
#include "zolan/codepage437.hpp"
#include "zolan/estimator/detail/rows.hpp"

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
// first row of figures; the line of a file's table is its line.
std::string tableProblemText(Problem p, bool frame) {
    if (p.line == 0) {
        if (std::string arg = argumentOf(p.id); !arg.empty()) p.field += " (" + arg + ")";
        return describe(p);
    }
    if (!frame) return describe(p);
    if (p.line == 1) {  // the header row: the names of the columns
        p.line = 0;
        return describe(p);
    }
    p.line -= 1;
    return "Row" + describe(p).substr(4);  // "Line n (...)" of the row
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
    for (size_t i = 0; i < table.size(); ++i) out += (i ? "," : "") + oneLine(table[i].name);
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

class FrameBuilder {
  public:
    FrameBuilder() {
        for (std::string_view name : csvColumns()) {
            Column col;
            col.name = name;
            col.numeric = numericColumn(name);
            frame_.columns.push_back(std::move(col));
        }
    }
    void add(const Run& run) {
        eachRow(run, [&](const RowCells& cells) {
            for (size_t i = 0; i < cells.size(); ++i) {
                Column& col = frame_.columns[i];
                if (col.numeric)
                    col.numbers.push_back(numberOf(cells[i]));
                else
                    col.texts.push_back(cells[i]);
            }
        });
    }
    void problems(const std::string& lead, const std::vector<std::string>& lines) {
        for (const std::string& l : lines) frame_.problems.push_back(lead + l);
    }
    Frame take() { return std::move(frame_); }

  private:
    // The CSV's cell read back: the shortest text of a double reads as that double.
    static double numberOf(const std::string& cell) {
        double v = NAN;
        if (!cell.empty()) std::from_chars(cell.data(), cell.data() + cell.size(), v);
        return v;
    }
    Frame frame_;
};

// One input under each family asked for (or its own): a table read once.
std::vector<Estimation> estimateEach(const std::optional<Table>& table, const std::string& bytes,
                                     const Overrides& over, const std::vector<Family>& families,
                                     const Conversion& c) {
    if (table && !table->problems.empty()) return {estimateTable(*table, over, c)};
    std::vector<std::optional<Family>> each(families.begin(), families.end());
    if (each.empty()) each.push_back(std::nullopt);
    std::vector<Estimation> runs;
    for (const std::optional<Family>& f : each) {
        Overrides o = over;
        o.family = f;
        runs.push_back(table ? estimateTable(*table, o, c) : estimateData(bytes, o, c));
        // A data set's title is code page 437, as the worksheet saved it.
        if (!table) runs.back().data.title = codepage::utf8FromCp437(runs.back().data.title);
    }
    return runs;
}

bool isTableName(const std::string& name) {
    return name.size() > 4 && sameIgnoringCase(name.substr(name.size() - 4), ".csv");
}

}  // namespace

Frame estimateColumns(const std::vector<Column>& table, const Choices& c) {
    std::vector<Family> families = familyList(c.families);
    std::optional<Table> parsed = readTable(csvText(table));
    FrameBuilder out;
    std::vector<Estimation> runs = estimateEach(parsed, {}, c.overrides, families, c.conversion);
    for (const Estimation& e : runs)
        if (!e.refused()) out.add(Run{"", e});
    out.problems("",
                 problemLines(runs, [](const Problem& p) { return tableProblemText(p, true); }));
    return out.take();
}

Frame estimateInputs(const std::vector<InputFile>& inputs, const Choices& c) {
    std::vector<Family> families = familyList(c.families);
    FrameBuilder out;
    for (const InputFile& in : inputs) {
        const bool table = isTableName(in.name);
        Overrides over = c.overrides;
        if (table && !over.title) {
            // A table's title is its file's name, as y4 gives it.
            size_t slash = in.name.find_last_of('/');
            std::string base = slash == std::string::npos ? in.name : in.name.substr(slash + 1);
            over.title = base.substr(0, base.size() - 4).substr(0, 72);
        }
        std::optional<Table> parsed;
        if (table) parsed = readTable(in.bytes);
        std::vector<Estimation> runs = estimateEach(parsed, in.bytes, over, families, c.conversion);
        for (const Estimation& e : runs)
            if (!e.refused()) out.add(Run{in.name, e});
        out.problems(in.name + ": ", problemLines(runs, [&](const Problem& p) {
                         return table ? tableProblemText(p, false) : dataSetProblemText(p, c);
                     }));
    }
    return out.take();
}

}  // namespace zolan::estimator
