#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "zolan/ascii_case.hpp"
#include "zolan/codepage437.hpp"
#include "zolan/estimator/detail/clusters.hpp"
#include "zolan/estimator/detail/records.hpp"
#include "zolan/estimator/detail/rows.hpp"
#include "zolan/estimator/detail/table.hpp"

namespace zolan::estimator {

std::function<bool()> atMostEvery(int milliseconds, std::function<bool()> check) {
    using Clock = std::chrono::steady_clock;
    return [every = std::chrono::milliseconds(milliseconds), check = std::move(check),
            last = Clock::now()]() mutable {
        const Clock::time_point now = Clock::now();
        if (now - last < every) return false;
        last = now;
        return check();
    };
}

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

// The columns' cells of row `r` as a CSV table's: a line end inside a word would move the
// lines of the rows after it.
class FrameRows {
  public:
    explicit FrameRows(const std::vector<Column>& table) : table_(table) {
        rows_ = table.empty() ? 0 : table.front().size();
        for (const Column& col : table)
            if (col.size() != rows_)
                throw BadChoice("the columns are not all of one length (\"" + col.name + "\" has " +
                                std::to_string(col.size()) + " rows, \"" + table.front().name +
                                "\" " + std::to_string(rows_) + ")");
        for (const Column& col : table) header_.push_back(oneLine(col.name));
        cells_.resize(table.size());
    }
    size_t rows() const { return rows_; }
    const std::vector<std::string>& header() const { return header_; }
    // The table as the text of a CSV table: its header line, or the whole.
    std::string headerText() const {
        std::string out;
        for (size_t i = 0; i < header_.size(); ++i) {
            if (i) out += ',';
            appendCell(out, header_[i]);
        }
        return out + '\n';
    }
    std::string text(const Choices& c) {
        std::string out = headerText();
        for (size_t r = 0; r < rows_; ++r) {
            if (r % 4096 == 4095) stopIfAsked(c);
            for (size_t i = 0; i < table_.size(); ++i) {
                if (i) out += ',';
                appendCell(out, cell(r, i));
            }
            out += '\n';
        }
        return out;
    }
    const std::string& cell(size_t r, size_t i) {
        const Column& col = table_[i];
        return cells_[i] = col.numeric ? cellOf(col.numbers[r]) : oneLine(col.text(r));
    }
    const std::vector<std::string>& row(size_t r) {
        for (size_t i = 0; i < table_.size(); ++i) cell(r, i);
        return cells_;
    }

  private:
    static std::string oneLine(std::string_view text) {
        std::string s(text);
        std::replace_if(
            s.begin(), s.end(), [](char ch) { return ch == '\r' || ch == '\n'; }, ' ');
        return s;
    }
    const std::vector<Column>& table_;
    size_t rows_ = 0;
    std::vector<std::string> header_;
    std::vector<std::string> cells_;
};

// The rows of each data set of a frame split by `by`, in the order its keys first appear, as
// readTables parts a table (the first column of each key's name, its cells as text): the
// rows of set s are rows[first[s]] to rows[first[s + 1] - 1].
struct SetRows {
    std::vector<std::uint32_t> first, rows;
    size_t sets() const { return first.size() - 1; }
};

SetRows rowsBySet(FrameRows& frame, const Choices& c) {
    std::vector<size_t> keyAt;
    const auto& header = frame.header();
    for (const std::string& b : c.by) {
        auto at = std::find_if(header.begin(), header.end(),
                               [&](const std::string& h) { return columnKey(h) == columnKey(b); });
        if (at != header.end()) keyAt.push_back(static_cast<size_t>(at - header.begin()));
    }
    std::vector<std::uint32_t> setOfRow(frame.rows()), count;
    std::unordered_map<std::string, std::uint32_t> setOf;
    std::string key;
    for (size_t r = 0; r < frame.rows(); ++r) {
        if (r % 4096 == 4095) stopIfAsked(c);
        key.clear();
        for (size_t at : keyAt) {
            const std::string& cell = frame.cell(r, at);
            size_t b = cell.find_first_not_of(" \t"), e = cell.find_last_not_of(" \t");
            if (b != std::string::npos) key.append(cell, b, e - b + 1);
            key += '\x1f';
        }
        auto [found, fresh] = setOf.try_emplace(key, static_cast<std::uint32_t>(count.size()));
        if (fresh) count.push_back(0);
        setOfRow[r] = found->second;
        ++count[found->second];
    }
    if (count.empty()) count.push_back(0);  // a frame without rows is refused as one
    SetRows out;
    out.first.resize(count.size() + 1);
    for (size_t s = 0; s < count.size(); ++s) out.first[s + 1] = out.first[s] + count[s];
    out.rows.resize(frame.rows());
    std::vector<std::uint32_t> next(out.first.begin(), out.first.end() - 1);
    for (size_t r = 0; r < frame.rows(); ++r)
        out.rows[next[setOfRow[r]]++] = static_cast<std::uint32_t>(r);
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

// What is said of a table's columns: those nothing reads, and the convention of its numbers.
void tellColumns(const std::vector<std::string>& unused, const NumberConvention& numbers,
                 const std::string& file, bool frame, FrameBuilder& out) {
    const std::string name = file.empty() ? "" : visible(file) + ": ";
    for (const std::string& column : unused)
        out.warning(name + (frame ? "column " : "line 1, column ") + visible(column) +
                    ": not used");
    if (std::string note = conventionNote(numbers); !note.empty()) out.warning(name + note);
}

// One data set of a table into the frame: `file` and its keys lead each problem and warning.
void addSet(const TableSetEstimate& set, const Choices& c, const std::string& file, bool frame,
            FrameBuilder& out) {
    stopIfAsked(c);
    const std::vector<Estimation>& runs = set.runs;
    for (const Estimation& e : runs)
        if (!e.refused()) out.add(Run{file, e});
    std::string lead = visible(file);
    if (!set.keys.empty()) lead += (lead.empty() ? "" : ", ") + set.keys;
    if (!lead.empty()) lead += ": ";
    auto text = [&](const Problem& p) { return tableProblemText(p, frame); };
    out.problems(lead, frame ? frameProblemLines(runs) : problemLines(runs, text));
    for (const Problem& p : runs.front().warnings) out.warning(lead + text(p));
    for (const std::string& line : checkLines(runs)) out.warning(lead + line);
}

// The data sets of a table as y4 estimates them (see estimateTableSets), a table of clusters
// with their standard errors, into the frame; `title` for a data set without its own.
void estimateSets(std::string_view csv, const Choices& c, const std::vector<Family>& families,
                  const std::string& file, const std::optional<std::string>& title, bool frame,
                  FrameBuilder& out) {
    TableEstimate table =
        estimateAnyTable(csv, c.by, c.overrides, c.conversion, families, title, c.samplingErrors);
    tellColumns(table.unused, table.numbers, file, frame, out);
    for (const TableSetEstimate& set : table.sets) addSet(set, c, file, frame, out);
}

// The estimates made before an interrupt, freed on a thread of their own: giving millions of
// rows back to the system takes longer than a Ctrl-C should wait.
void letGo(Frame&& f) {
    try {
        std::thread([dropped = std::move(f)] {}).detach();
    } catch (const std::system_error&) {
        // No thread: freed here, later than wished.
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
// What the records say in the terms of the packages' arguments: "give --record-columns" is
// "give the argument columns", "(--date)" is "(date)", "--el-badry" is "el_badry".
std::string inArgumentTerms(std::string text) {
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at)) {
        size_t end = at + 2;
        while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) ||
                                     (text[end] == '-' && end > at + 2)))
            ++end;
        if (end == at + 2) {
            at = end;
            continue;
        }
        std::string arg = text.substr(at + 2, end - at - 2);
        // y4's options only: a label or a key of the user's is left as it stands.
        constexpr std::string_view kOptions[] = {"record-columns", "date",       "family",   "by",
                                                 "el-badry",       "srb",        "mean-age", "se",
                                                 "conversion",     "standard-e0"};
        if (std::find(std::begin(kOptions), std::end(kOptions), arg) == std::end(kOptions)) {
            at = end;
            continue;
        }
        if (arg == "record-columns") arg = "columns";
        std::replace(arg.begin(), arg.end(), '-', '_');
        auto after = [&](std::string_view word) {
            return at >= word.size() && text.compare(at - word.size(), word.size(), word) == 0;
        };
        if (after("named by ")) {
            text.replace(at - 3, end - at + 3, "in " + arg);
            at += arg.size();
            continue;
        }
        if (after("give ") || after("by ")) arg = "the argument " + arg;
        text.replace(at, end - at, arg);
        at += arg.size();
    }
    return text;
}

void estimateRecordsInto(const RecordsRead& read, const Choices& c,
                         const std::vector<Family>& families, const std::string& file,
                         FrameBuilder& out) {
    const std::string name = file + ": ";
    for (const std::string& p : read.problems) out.problems(name, {inArgumentTerms(p)});
    for (const std::string& w : read.warnings) out.warning(name + inArgumentTerms(w));
    for (const std::vector<Estimation>& runs :
         estimateRecordSets(read, c.overrides, c.conversion, families, c.samplingErrors)) {
        for (const Estimation& e : runs)
            if (!e.refused()) out.add(Run{file, e});
        std::string lead = file;
        if (!runs.front().keys.empty()) lead += ", " + keysText(runs.front());
        out.problems(lead + ": ", problemLines(runs, [](const Problem& p) {
                         return inArgumentTerms(describe(p));
                     }));
        for (const Problem& p : runs.front().warnings)
            out.warning(lead + ": " + inArgumentTerms(describe(p)));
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
    FrameRows rows(table);
    // A table of clusters is read whole, for the jackknife over its clusters.
    if (isClusterTable(rows.headerText())) {
        estimateSets(rows.text(c), c, families, "", std::nullopt, true, out);
        return out.take();
    }
    // Else a data set at a time, read, estimated and let go: a frame of a million data sets
    // never holds more than one of them beside its rows and the estimates.
    try {
        const SetRows sets = rowsBySet(rows, c);
        for (size_t s = 0; s < sets.sets(); ++s) {
            stopIfAsked(c);
            TableRows reader(rows.header(), c.by);
            for (size_t i = sets.first[s]; i < sets.first[s + 1] && !reader.refused(); ++i) {
                if (i % 4096 == 4095) stopIfAsked(c);
                reader.read(static_cast<int>(sets.rows[i]) + 2, rows.row(sets.rows[i]));
            }
            TableFile parsed = reader.finish();
            if (s == 0) tellColumns(parsed.unused, parsed.numbers, "", true, out);  // once
            estimateTableSets(parsed, c.overrides, c.conversion, families, std::nullopt,
                              [&](TableSetEstimate& set) { addSet(set, c, "", true, out); });
            if (reader.refused()) break;  // the header's problems, told once
        }
    } catch (const Interrupted&) {
        letGo(out.take());
        throw;
    }
    return out.take();
}

Frame estimateInputs(const std::vector<InputFile>& inputs, const Choices& c) {
    std::vector<Family> families = checkedFamilies(c);
    FrameBuilder out(c.by, {});
    for (const InputFile& in : inputs) {
        stopIfAsked(c);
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
