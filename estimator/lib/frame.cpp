#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "zolan/ascii_case.hpp"
#include "zolan/codepage437.hpp"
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

// A problem's words in a frame's terms: its rows for the table's lines (the header is line
// 1), the arguments for y4's options, and an age group without a value "missing".
std::string inFrameTerms(std::string what) {
    static constexpr std::string_view kLine = "line ";
    for (size_t at = what.find(kLine); at != std::string::npos; at = what.find(kLine, at)) {
        size_t digits = at + kLine.size(), end = digits;
        while (end < what.size() && std::isdigit(static_cast<unsigned char>(what[end]))) ++end;
        if (end == digits || end - digits > 9) {
            at = end;
            continue;
        }
        std::string row = "row " + std::to_string(std::stoi(what.substr(digits, end - digits)) - 1);
        what.replace(at, end - at, row);
        at += row.size();
    }
    for (size_t at = what.find("--by"); at != std::string::npos; at = what.find("--by", at))
        what.replace(at, 4, "the argument by");
    if (what.rfind("\"\" is not an age group", 0) == 0) return "missing";
    return what;
}

// A problem of a table in the caller's terms. The rows of a frame are counted from its
// first row of figures, its header row is its columns, and a value it cannot hold is given
// by an argument; the line of a file's table is its line, and such a value its column.
std::string tableProblemText(Problem p, bool frame) {
    if (p.line == 0) {
        const FieldSpec* f = dataset::fieldSpec(p.id);
        if (std::string arg = argumentOf(p.id); frame && !arg.empty())
            p.field += " (" + arg + ")";
        else if (!frame && f && !f->tableColumn.empty())
            p.field += " (the table's column " + std::string(f->tableColumn) + ")";
        return describe(p);
    }
    if (size_t at = p.what.find("(named by --by)"); at != std::string::npos)
        p.what.replace(at, 15, "(named in by)");
    if (!frame || !p.inTable) return describe(p);
    p.what = inFrameTerms(std::move(p.what));
    if (p.line == 1) return (p.field.empty() ? "" : "column " + p.field + ": ") + p.what;
    p.line -= 1;
    return "row" + describe(p).substr(4);  // "line n (age group ...), column ...: ..."
}

// The problems of a frame's data set under its families, as problemLines tells them, but
// a mean age that the United Nations families lack told once, naming them.
std::vector<std::string> frameProblemLines(const std::vector<Estimation>& runs) {
    std::vector<std::pair<std::string, std::vector<std::string>>> lacking;
    auto text = [&](const Problem& p) { return tableProblemText(p, true); };
    auto others = [&](const Problem& p) -> std::string {
        std::string t = text(p);
        if (p.id != FieldId::MeanAge) return t;
        for (const Estimation& e : runs) {
            std::string family(familyName(e.data.family));
            std::string suffix = ": mean age of childbearing needed for the " + family + " family";
            if (!t.ends_with(suffix)) continue;
            t.resize(t.size() - suffix.size());
            auto at = std::find_if(lacking.begin(), lacking.end(),
                                   [&](const auto& l) { return l.first == t; });
            if (at == lacking.end()) at = lacking.insert(lacking.end(), {t, {}});
            if (std::find(at->second.begin(), at->second.end(), family) == at->second.end())
                at->second.push_back(family);
            return "";
        }
        return t;
    };
    std::vector<std::string> lines = problemLines(runs, others);
    for (const auto& [words, families] : lacking) {
        std::string list;
        for (size_t i = 0; i < families.size(); ++i)
            list += (i == 0 ? "" : i + 1 == families.size() ? " and " : ", ") + families[i];
        lines.push_back(words + (families.size() == 1 ? ": the " + list + " family needs it"
                                                      : ": the families " + list + " need it"));
    }
    return lines;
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

void stopIfAsked(const Choices& c) {
    if (c.interrupted && c.interrupted()) throw Interrupted();
}

// The columns as the text of a CSV table, one line per row: a line end inside a word would
// move the lines of the rows after it.
std::string csvText(const std::vector<Column>& table, const Choices& c) {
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
        if (r % 4096 == 0) stopIfAsked(c);
        for (size_t i = 0; i < table.size(); ++i) {
            const Column& col = table[i];
            if (i) out += ',';
            out += col.numeric ? cellOf(col.numbers[r]) : oneLine(std::string(col.text(r)));
        }
        out += '\n';
    }
    return out;
}

// The frame: the columns of the `by` keys (numbers where the table's column held numbers),
// then the rows' own, filled as each data set is estimated; words coded as they come.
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
        index_.resize(frame_.columns.size());
    }
    void add(const Run& run) {
        eachRow(run, [&](const RowCells& cells) {
            const auto& keys = run.estimation.keys;
            for (size_t i = 0; i < keys_; ++i) put(i, i < keys.size() ? keys[i].second : "");
            for (size_t i = 0; i < cells.size(); ++i) put(keys_ + i, cells[i]);
        });
    }
    void problems(const std::string& lead, const std::vector<std::string>& lines) {
        for (const std::string& l : lines) frame_.problems.push_back(lead + l);
    }
    void warning(std::string line) { frame_.warnings.push_back(std::move(line)); }
    Frame take() {
        for (Column& col : frame_.columns)
            if (!col.numeric && col.levels.empty() && col.codes.empty()) col.texts.clear();
        return std::move(frame_);
    }

  private:
    // The CSV's cell read back (the shortest text of a double reads as that double); a word
    // as the code of its level, the level made when first met.
    void put(size_t i, const std::string& cell) {
        Column& col = frame_.columns[i];
        if (col.numeric) {
            double v = NAN;
            if (!cell.empty()) std::from_chars(cell.data(), cell.data() + cell.size(), v);
            col.numbers.push_back(v);
            return;
        }
        if (cell.empty()) {
            col.codes.push_back(0);
            return;
        }
        auto [at, fresh] =
            index_[i].try_emplace(cell, static_cast<std::uint32_t>(col.levels.size() + 1));
        if (fresh) col.levels.push_back(cell);
        col.codes.push_back(at->second);
    }
    Frame frame_;
    std::vector<std::unordered_map<std::string, std::uint32_t>> index_;
    size_t keys_ = 0;
};

// The data sets of a table as y4 estimates them (see estimateTableSets), into the frame:
// `file` and the data set's keys lead each problem and warning; `title` for a data set
// without its own.
void estimateSets(const TableFile& parsed, const Choices& c, const std::vector<Family>& families,
                  const std::string& file, const std::optional<std::string>& title, bool frame,
                  FrameBuilder& out) {
    const std::string name = file.empty() ? "" : file + ": ";
    for (const std::string& column : parsed.unused)
        out.warning(name + (frame ? "column " : "line 1, column ") + column + ": not used");
    estimateTableSets(
        parsed, c.overrides, c.conversion, families, title, [&](TableSetEstimate& set) {
            stopIfAsked(c);
            const std::vector<Estimation>& runs = set.runs;
            for (const Estimation& e : runs)
                if (!e.refused()) out.add(Run{file, e});
            std::string lead = file;
            if (!set.keys.empty()) lead += (lead.empty() ? "" : ", ") + set.keys;
            if (!lead.empty()) lead += ": ";
            auto text = [&](const Problem& p) { return tableProblemText(p, frame); };
            out.problems(lead, frame ? frameProblemLines(runs) : problemLines(runs, text));
            for (const Problem& p : runs.front().warnings) out.warning(lead + text(p));
        });
}

// The choices that stop everything, before any table is read.
std::vector<Family> checkedFamilies(const Choices& c) {
    if (auto problem = standardProblem(c.conversion)) throw BadChoice("standard e0: " + *problem);
    return familyList(c.families);
}

bool isTableName(const std::string& name) {
    return name.size() > 4 && sameIgnoringCase(name.substr(name.size() - 4), ".csv");
}

}  // namespace

Frame estimateColumns(const std::vector<Column>& table, const Choices& c) {
    std::vector<Family> families = checkedFamilies(c);
    FrameBuilder out(c.by, table);
    // The text goes once it is read: a frame of millions of rows holds it only that long.
    TableFile parsed = readTables(csvText(table, c), c.by, c.interrupted);
    stopIfAsked(c);
    estimateSets(parsed, c, families, "", std::nullopt, true, out);
    return out.take();
}

Frame estimateInputs(const std::vector<InputFile>& inputs, const Choices& c) {
    std::vector<Family> families = checkedFamilies(c);
    FrameBuilder out(c.by, {});
    for (const InputFile& in : inputs) {
        stopIfAsked(c);
        if (isTableName(in.name)) {
            // A table's title is its own column's, else its file's name, as y4 gives it.
            estimateSets(readTables(in.bytes, c.by), c, families, in.name, tableTitle(in.name),
                         false, out);
            continue;
        }
        std::vector<Estimation> runs =
            estimateDataUnder(in.bytes, c.overrides, c.conversion, families);
        for (const Estimation& e : runs)
            if (!e.refused()) out.add(Run{in.name, e});
        out.problems(in.name + ": ", problemLines(runs, [&](const Problem& p) {
                         return dataSetProblemText(p, c);
                     }));
    }
    return out.take();
}

}  // namespace zolan::estimator
