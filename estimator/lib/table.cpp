#include "zolan/estimator/detail/table.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "zolan/ascii_case.hpp"
#include "zolan/codepage437.hpp"
#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/numbers.hpp"

namespace zolan::estimator {

namespace {

using dataset::headerField;

constexpr auto kLineWidth = static_cast<size_t>(dataset::kLineWidth);

// Columns count from 1 and both ends belong to the field: for columns 11 to 20 the offset is 10
// and the width 10, so "523" lands in columns 18 to 20. A text wider than the field leaves it
// blank rather than cut, so numbers go through fieldText first. A short line is lengthened with
// blanks.
void put(std::string& line, int firstColumn, int lastColumn, std::string_view text) {
    auto width = static_cast<size_t>(lastColumn - firstColumn + 1);
    auto first = static_cast<size_t>(firstColumn - 1);
    if (line.size() < first + width) line.resize(first + width, ' ');
    std::string cell(width, ' ');
    // Numbers stand at the right of their field, as the worksheet keeps them.
    if (text.size() <= width) cell.replace(width - text.size(), text.size(), text);
    line.replace(first, width, cell);
}

// Only blanks and tabs at the ends go; a line end inside a quoted cell is kept.
std::string trimmed(std::string_view s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string_view::npos ? "" : std::string(s.substr(b, e - b + 1));
}

// The rows of a CSV text: quoted cells may hold the separator, doubled quotes and line
// ends; each row keeps the number of the line it starts on.
struct Row {
    int line = 0;
    std::vector<std::string> cells;
};

// `interrupted` is asked every few thousand rows: a frame's table may have millions.
std::vector<Row> splitCsv(std::string_view text, char separator,
                          const std::function<bool()>& interrupted) {
    std::vector<Row> rows;
    Row row;
    std::string cell;
    bool quoted = false, any = false;
    int line = 1;
    row.line = 1;
    auto endRow = [&] {
        row.cells.push_back(trimmed(cell));
        cell.clear();
        bool blank = std::all_of(row.cells.begin(), row.cells.end(),
                                 [](const std::string& c) { return c.empty(); });
        if (!blank) rows.push_back(std::move(row));
        if (rows.size() % 4096 == 0 && interrupted && interrupted()) throw Interrupted();
        row = Row{};
        any = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n') ++line;
                cell.push_back(c);
            }
            continue;
        }
        if (!any) row.line = line;
        any = true;
        if (c == '"' && trimmed(cell).empty()) {
            cell.clear();
            quoted = true;
        } else if (c == separator) {
            row.cells.push_back(trimmed(cell));
            cell.clear();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
            ++line;
        } else {
            cell.push_back(c);
        }
    }
    if (any || !cell.empty()) endRow();
    return rows;
}

// The separator the header row uses: the first row that is not blank, as blank rows before
// it are passed over too.
char separatorOf(std::string_view text) {
    // A text of nothing but blanks and line ends has no header, and the comma is only a default.
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return ',';
    // A blank or a tab before the first name belongs to that row.
    start = text.find_last_of("\r\n", start);
    start = start == std::string_view::npos ? 0 : start + 1;
    // With no line end after start, the count comes out larger than the text, and substr stops at
    // the end of it.
    std::string_view first = text.substr(start, text.find_first_of("\r\n", start) - start);
    auto count = [&](char c) { return std::count(first.begin(), first.end(), c); };
    // One comma anywhere in the header row settles it for the comma. "age;women;born" gives the
    // semicolon, and a header of a single name falls to the comma.
    if (count(',') == 0 && count(';') > 0) return ';';
    if (count(',') == 0 && count('\t') > 0) return '\t';
    return ',';
}

// An age group as spreadsheets write it: "15-19", "15–19" (an en or em dash, in UTF-8 or
// in the Windows code page), "15 - 19", "15 to 19", or only its first age "15". Blanks are
// dropped and each dash made a hyphen.
std::string ageLabelKey(std::string_view label) {
    std::string s;
    for (size_t i = 0; i < label.size(); ++i) {
        char c = label[i];
        auto u = static_cast<unsigned char>(c);
        if (c == ' ' || c == '\t') continue;
        if (label.substr(i, 3) == "\xE2\x80\x93" || label.substr(i, 3) == "\xE2\x80\x94") {
            s.push_back('-');
            i += 2;
        } else if (u == 0x96 || u == 0x97) {
            s.push_back('-');
        } else {
            s.push_back(lowerAscii(c));
        }
    }
    // "15to19": the word between two ages.
    if (size_t to = s.find("to"); to != std::string::npos && to > 0 && to + 2 < s.size() &&
                                  std::isdigit(static_cast<unsigned char>(s[to - 1])) &&
                                  std::isdigit(static_cast<unsigned char>(s[to + 2])))
        s.replace(to, 2, "-");
    return s;
}

// Gives the group's index from 0, so "15 to 19" and "15" both give 0. A span that is not one of
// the groups, such as "15-20", gives nothing.
std::optional<int> groupOf(std::string_view label) {
    std::string s = ageLabelKey(label);
    for (int g = 0; g < kGroups; ++g) {
        std::string l = ageGroupLabel(g);
        if (s == l || s == l.substr(0, 2)) return g;
    }
    return std::nullopt;
}

// A row that adds up the others: "Total", "All", "All ages", "15-49", "15+".
bool isTotal(std::string_view label) {
    // The whole label has to match after ageLabelKey has dropped blanks and capitals: "All ages"
    // is compared as "allages" and "15 to 49" as "15-49".
    std::string s = ageLabelKey(label);
    for (std::string_view t :
         {"total", "totals", "all", "allages", "allwomen", "sum", "15-49", "15+", "15-50", "15-45"})
        if (s == t) return true;
    return false;
}

// The names spreadsheets give a table's columns, by the name y4 knows them under.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"age_group", "age_group"},
    {"age", "age_group"},
    {"agegroup", "age_group"},
    {"age_groups", "age_group"},
    {"women", "women"},
    {"mothers", "women"},
    {"n_women", "women"},
    {"number_of_women", "women"},
    {"parity", "parity"},
    {"mean_parity", "parity"},
    {"proportion_dead", "proportion_dead"},
    {"births", "births"},
};
// The children's columns, alike for both sexes and with _male or _female.
constexpr std::pair<std::string_view, std::string_view> kChildAliases[] = {
    {"born", "born"},
    {"ceb", "born"},
    {"children_ever_born", "born"},
    {"dead", "dead"},
    {"deaths", "dead"},
    {"children_dead", "dead"},
    {"cd", "dead"},
    {"surviving", "surviving"},
    {"cs", "surviving"},
    {"children_surviving", "surviving"},
    {"surviving_children", "surviving"},
};

// The lines of a data set with nothing but its data type.
std::vector<std::string> emptyLines(DataType type) {
    // All kLines lines exist from the start, so rows can be written in any order. Field lines
    // count from 1 and the vector from 0.
    std::vector<std::string> lines(static_cast<size_t>(dataset::kLines));
    const FieldSpec& f = headerField(FieldId::DataType);
    put(lines[static_cast<size_t>(f.line - 1)], f.firstColumn, f.lastColumn,
        std::to_string(static_cast<int>(type)));
    return lines;
}

// A column that gives a value of a data set's first two lines, the same on every row of a
// data set that gives one: the field (whose layout names its column and its value), the
// other names spreadsheets give the column, and how a cell is read into its member of
// Overrides.
struct OwnColumn {
    FieldId field;
    std::array<std::string_view, 2> otherNames;
    // The cell read into `into`; the words of the problem when it cannot be.
    std::optional<std::string> (*read)(const std::string& text, const NumberConvention& format,
                                       Overrides& into);
    bool (*same)(const Overrides& a, const Overrides& b);
    void (*copy)(const Overrides& from, Overrides& to);
    constexpr std::string_view column() const { return headerField(field).tableColumn; }
};

template <typename T>
using CellParser = std::optional<T> (*)(const std::string& text, const NumberConvention& format,
                                        std::string& why);

std::optional<std::string> textCell(const std::string& text, const NumberConvention&,
                                    std::string&) {
    return text;
}

std::optional<double> numberCell(const std::string& text, const NumberConvention& format,
                                 std::string& why) {
    return readNumber(text, format, &why);
}

std::optional<Family> familyCell(const std::string& text, const NumberConvention&,
                                 std::string& why) {
    auto family = familyFromName(text);
    if (!family) why = "is not a model family (a name or a code 1 to 9)";
    return family;
}

template <auto Member, auto Parse>
constexpr OwnColumn ownColumn(FieldId field, std::array<std::string_view, 2> otherNames = {}) {
    return {field, otherNames,
            [](const std::string& text, const NumberConvention& format,
               Overrides& into) -> std::optional<std::string> {
                std::string why;
                auto value = Parse(text, format, why);
                if (!value) return why;
                into.*Member = std::move(*value);
                return std::nullopt;
            },
            [](const Overrides& a, const Overrides& b) { return a.*Member == b.*Member; },
            [](const Overrides& from, Overrides& to) { to.*Member = from.*Member; }};
}

constexpr std::array<OwnColumn, 5> kOwnColumns = {
    ownColumn<&Overrides::title, textCell>(FieldId::Title),
    ownColumn<&Overrides::surveyDate, numberCell>(FieldId::SurveyDate),
    ownColumn<&Overrides::family, familyCell>(FieldId::Family, {"model_family"}),
    ownColumn<&Overrides::sexRatio, numberCell>(FieldId::SexRatio,
                                                {"sex_ratio", "sex_ratio_at_birth"}),
    ownColumn<&Overrides::meanAge, numberCell>(FieldId::MeanAge, {"mean_age_at_childbearing"}),
};

// The name y4 knows a column by, or "" for a column it does not read.
std::string knownColumn(const std::string& key) {
    for (const auto& [alias, name] : kAliases)
        if (key == alias) return std::string(name);
    for (const OwnColumn& own : kOwnColumns)
        if (key == own.column() ||
            std::find(own.otherNames.begin(), own.otherNames.end(), key) != own.otherNames.end())
            return std::string(own.column());
    for (std::string_view sex : {"", "_male", "_female"})
        for (const auto& [alias, name] : kChildAliases)
            if (key.size() == alias.size() + sex.size() &&
                key.compare(0, alias.size(), alias) == 0 &&
                key.compare(alias.size(), std::string::npos, sex) == 0)
                return std::string(name) + std::string(sex);
    return "";
}

// What each data type reads from which column, in the order of its fields.
struct Layout {
    DataType type = DataType::Dead;
    // Places beyond the type's figures stay empty; readTables counts an empty name as present when
    // it looks for a complete layout.
    std::array<std::string_view, 5> columns;
};
// Built at compile time from dataset::kDataTypes, so the column names are kept in one place. The
// order matters: readTables takes the first layout that is complete.
constexpr std::array<Layout, dataset::kDataTypes.size()> kLayouts = [] {
    std::array<Layout, dataset::kDataTypes.size()> out{};
    for (size_t i = 0; i < out.size(); ++i) {
        const dataset::DataTypeLayout& t = dataset::kDataTypes[i];
        out[i].type = static_cast<DataType>(t.code);
        for (size_t f = 0; f < static_cast<size_t>(t.figures); ++f)
            out[i].columns[f] = t.fields[f].tableColumn;
    }
    return out;
}();

}  // namespace

bool figureColumn(std::string_view name) {
    std::string known = knownColumn(columnKey(name));
    return !known.empty() &&
           std::none_of(kOwnColumns.begin(), kOwnColumns.end(),
                        [&](const OwnColumn& own) { return own.column() == known; });
}

// The span points into kLayouts, which lasts as long as the program, so the caller need not copy
// it. A type with no layout gives an empty span.
std::span<const std::string_view> tableColumns(DataType type) {
    for (const Layout& l : kLayouts)
        if (l.type == type) return {l.columns.data(), static_cast<size_t>(fieldCount(type))};
    return {};
}

std::optional<std::string> fieldText(double value, int width) {
    if (!std::isfinite(value)) return std::nullopt;
    if (value == 0) value = 0;  // no "-0"
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, ec == std::errc() ? end : buf);
    bool plain = s.find_first_of("eE") == std::string::npos;
    if (plain && static_cast<int>(s.size()) <= width) return s;
    for (int decimals = 9; decimals >= 0; --decimals) {
        // As printf's %.*f, correctly rounded, at a fraction of its cost.
        auto fixed =
            std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
        if (fixed.ec != std::errc()) return std::nullopt;  // its whole part alone is too long
        s.assign(buf, fixed.ptr);
        if (decimals > 0) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        if (s == "-0") s = "0";
        if (static_cast<int>(s.size()) <= width) return s;
    }
    return std::nullopt;
}

// Only the five fields an Overrides can hold answer true; any other id gives false.
bool Overrides::sets(FieldId id) const {
    switch (id) {
        case FieldId::Title:
            return title.has_value();
        case FieldId::SurveyDate:
            return surveyDate.has_value();
        case FieldId::Family:
            return family.has_value();
        case FieldId::SexRatio:
            return sexRatio.has_value();
        case FieldId::MeanAge:
            return meanAge.has_value();
        default:
            return false;
    }
}

namespace {

// A value too wide for its field as it is written there, where no reader takes it for a
// number: "2e+09", "Inf".
std::string tooWideText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0e", v);
    return buf;
}

}  // namespace

bool applyOverrides(std::vector<std::string>& lines, const Overrides& o, FieldId& tooWide) {
    // Lines are added only to hold a value: a data set too short stays so, and says so.
    if (o.title && lines.empty()) lines.resize(1);
    if ((o.surveyDate || o.family || o.sexRatio || o.meanAge) && lines.size() < 2) lines.resize(2);
    if (o.title) {
        // A data set holds its title in code page 437.
        std::string t = codepage::cp437FromUtf8Lossy(*o.title).substr(0, kLineWidth);
        for (char& c : t)
            if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
        lines[0] = t;
    }
    std::optional<double> family;
    if (o.family) family = static_cast<int>(*o.family);
    const std::pair<std::optional<double>, FieldId> items[] = {{o.surveyDate, FieldId::SurveyDate},
                                                               {family, FieldId::Family},
                                                               {o.sexRatio, FieldId::SexRatio},
                                                               {o.meanAge, FieldId::MeanAge}};
    for (const auto& [value, id] : items) {
        if (!value) continue;
        const FieldSpec& f = headerField(id);
        auto text = fieldText(*value, f.width());
        if (!text) {
            if (tooWide == FieldId::None) tooWide = id;
            text = tooWideText(*value);
            // Cut, it would be another number: stars, as a report shows a figure too wide.
            if (text->size() > static_cast<size_t>(f.width()))
                text = std::string(static_cast<size_t>(f.width()), '*');
        }
        put(lines[1], f.firstColumn, f.lastColumn, *text);
    }
    return tooWide == FieldId::None;
}

// Makes names comparable whatever their capitals and spacing: " Children ever-born " gives
// "children_ever_born". Any run of blanks, tabs, hyphens, points and underscores becomes one
// underscore.
std::string columnKey(std::string_view s) {
    std::string out;
    bool gap = false;
    for (char c : s) {
        if (c == ' ' || c == '_' || c == '\t' || c == '-' || c == '.') {
            // The underscore waits until another character follows, so none is left at the end,
            // and the test of out keeps one from the start.
            gap = !out.empty();
            continue;
        }
        if (gap) out.push_back('_');
        gap = false;
        out.push_back(lowerAscii(c));
    }
    return out;
}

namespace {

Problem tableRowProblem(int line, std::string row, std::string column, std::string what) {
    Problem p{line, 0, 0, std::move(column), std::move(what)};
    p.inTable = true;
    p.row = std::move(row);
    return p;
}

void problem(Table& t, int line, std::string row, std::string column, std::string what) {
    t.problems.push_back(tableRowProblem(line, std::move(row), std::move(column), std::move(what)));
}

// The header row resolved: where each column that is read stands in a row.
struct Header {
    int line = 0;
    std::vector<std::string> spelt;         // each column as the header spells it
    std::vector<std::string> known;         // the name y4 knows each by, "" for none
    std::vector<bool> used;                 // read, or told of already
    std::map<std::string, size_t> columns;  // each known column by its name
    struct By {
        size_t at;
        std::string name;  // as --by gives it
    };
    std::vector<By> by;
    const Layout* layout = nullptr;
    size_t ageAt = 0;
    // The figures of the data type, in the order of their fields, then the births.
    struct Figure {
        size_t at;
        FieldSpec spec;
    };
    std::vector<Figure> figures;
    struct Own {
        size_t at;
        const OwnColumn* column;
    };
    std::vector<Own> own;

    bool has(std::string_view name) const { return columns.count(std::string(name)) > 0; }
    size_t column(std::string_view name) const { return columns.at(std::string(name)); }
};

// Each column named by the name y4 knows it under; a name given twice is told.
Header nameColumns(const Row& row, Table& head) {
    Header h;
    h.line = row.line;
    h.spelt = row.cells;
    h.known.resize(row.cells.size());
    h.used.resize(row.cells.size());
    for (size_t i = 0; i < row.cells.size(); ++i) {
        std::string key = columnKey(row.cells[i]);
        if (key.empty()) continue;
        std::string name = knownColumn(key);
        h.known[i] = name;
        if (name.empty()) continue;
        auto [at, fresh] = h.columns.emplace(name, i);
        if (fresh) continue;
        problem(head, h.line, "", row.cells[i],
                key == columnKey(h.spelt[at->second])
                    ? "the column is named twice"
                    : "holds what column " + h.spelt[at->second] + " holds (" + name + ")");
        h.used[i] = true;  // told once
    }
    return h;
}

void findByColumns(Header& h, const std::vector<std::string>& by, Table& head) {
    for (const std::string& b : by) {
        std::string key = columnKey(b);
        if (figureColumn(b)) {
            problem(head, h.line, "", b, std::string(kFigureKey) + " (named by --by)");
            continue;
        }
        size_t i = 0;
        while (i < h.spelt.size() && columnKey(h.spelt[i]) != key) ++i;
        if (i == h.spelt.size()) {
            problem(head, h.line, "", b, "no such column (named by --by)");
            continue;
        }
        if (std::any_of(h.by.begin(), h.by.end(), [&](const Header::By& o) { return o.at == i; })) {
            problem(head, h.line, "", b, "named twice (named by --by)");
            continue;
        }
        h.by.push_back({i, b});
        h.used[i] = true;
    }
}

// The first data type whose columns are all there; told when there is none.
const Layout* chooseLayout(const Header& h, Table& head) {
    for (const Layout& l : kLayouts)
        if (std::all_of(l.columns.begin(), l.columns.end(),
                        [&](std::string_view c) { return c.empty() || h.has(c); }))
            return &l;
    std::string unknown;
    for (size_t i = 0; i < h.spelt.size(); ++i)
        if (h.known[i].empty() && !h.used[i] && !h.spelt[i].empty())
            unknown += (unknown.empty() ? "" : ", ") + h.spelt[i];
    problem(head, h.line, "", "",
            "the columns do not make a data type" +
                (unknown.empty() ? std::string() : " (not known: " + unknown + ")") +
                "; give women, born and dead (or surviving), or women, born_male, "
                "born_female, dead_male and dead_female (or surviving_male and "
                "surviving_female), or parity and proportion_dead");
    return nullptr;
}

// The columns read: the age group, the data type's figures, the births and the first two
// lines' own.
void placeColumns(Header& h) {
    const DataType type = h.layout->type;
    for (int i = 0; i < fieldCount(type); ++i)
        h.figures.push_back(
            {h.column(h.layout->columns[static_cast<size_t>(i)]), groupField(type, i)});
    if (h.has("births")) h.figures.push_back({h.column("births"), birthsField(type)});
    for (const OwnColumn& own : kOwnColumns)
        if (h.has(own.column())) h.own.push_back({h.column(own.column()), &own});
    if (h.has("age_group")) h.used[h.column("age_group")] = true;
    for (const Header::Figure& f : h.figures) h.used[f.at] = true;
    for (const Header::Own& o : h.own) h.used[o.at] = true;
}

// The columns nothing reads: a column of another data type beside a complete one is a
// mistake, any other a note.
void tellUnused(Header& h, Table& head, std::vector<std::string>& unused) {
    const DataType type = h.layout->type;
    for (size_t i = 0; i < h.spelt.size(); ++i) {
        if (h.used[i] || h.spelt[i].empty()) continue;
        bool otherType = false;
        for (const Layout& l : kLayouts)
            otherType = otherType || std::find(l.columns.begin(), l.columns.end(), h.known[i]) !=
                                         l.columns.end();
        if (otherType && !h.known[i].empty())
            problem(head, h.line, "", h.spelt[i],
                    "does not belong with the columns of data type " +
                        std::to_string(static_cast<int>(type)) + " (" +
                        std::string(dataTypeWords(type)) + ")");
        else
            unused.push_back(h.spelt[i]);
    }
}

// The header row of `rows`, or nullopt when its problems (in `head`) refuse the table.
std::optional<Header> resolveHeader(const std::vector<Row>& rows,
                                    const std::vector<std::string>& by, Table& head,
                                    std::vector<std::string>& unused) {
    if (rows.empty()) {
        problem(head, 1, "", "", "the table is empty; its first row names the columns");
        return std::nullopt;
    }
    Header h = nameColumns(rows.front(), head);
    findByColumns(h, by, head);
    if (!h.has("age_group"))
        problem(head, h.line, "", "age_group", "no such column; it labels each row");
    h.layout = chooseLayout(h, head);
    if (!h.layout) return std::nullopt;
    placeColumns(h);
    tellUnused(h, head, unused);
    // Without the labels no row has a place: one problem says so, not one for each row.
    if (!head.problems.empty()) return std::nullopt;
    h.ageAt = h.column("age_group");
    return h;
}

// The sums of a data set's age groups, by figure, and its rows of totals, to compare once
// all are read.
struct Totals {
    std::vector<double> sum;
    struct Row {
        int line;
        std::string label;
        std::vector<std::optional<double>> value;
    };
    std::vector<Row> rows;
};

// The mark after each value keeps "ab", "c" apart from "a", "bc". Names are left out because they
// are the same, in the same order, for each row. With no key columns the result is empty, so all
// rows fall into one set.
std::string joinedKey(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string k;
    for (const auto& [name, value] : keys) (k += value) += '\x1f';
    return k;
}

// The rows after the header, each into the data set of its --by keys.
class RowReader {
  public:
    RowReader(const Header& h, const NumberConvention& numbers, bool splitBy,
              std::vector<Table>& sets)
        : h_(h), numbers_(numbers), splitBy_(splitBy), sets_(sets) {}

    void read(const Row& row) {
        row_ = &row;
        size_t set = setOf();
        Table& t = sets_[set];
        Totals& sums = totals_[set];
        const std::string& label = cell(h_.ageAt);
        if (isTotal(label) && h_.layout->type != DataType::Ratios) {
            Totals::Row total{row.line, label, {}};
            for (const Header::Figure& f : h_.figures)
                total.value.push_back(readNumber(cell(f.at), numbers_));
            sums.rows.push_back(std::move(total));
            return;
        }
        auto group = groupOf(label);
        if (!group) {
            problem(t, row.line, "", h_.spelt[h_.ageAt],
                    isTotal(label)
                        ? "a row of totals has no place among ratios"
                        : quotedCell(label) + " is not an age group from 15-19 to 45-49");
            return;
        }
        if (givenTwice(t, *group)) return;
        t.rowLine[*group] = row.line;
        const std::string rowName = "age group " + ageGroupLabel(*group);
        readFigures(t, sums, *group, rowName);
        readOwn(t, rowName);
    }

    std::vector<Totals>& totals() { return totals_; }

  private:
    const std::string& cell(size_t i) const {
        static const std::string none;
        return i < row_->cells.size() ? row_->cells[i] : none;
    }

    // The data set of the row's keys, made when they first appear.
    size_t setOf() {
        std::vector<std::pair<std::string, std::string>> keys;
        for (const Header::By& b : h_.by) keys.emplace_back(b.name, cell(b.at));
        auto [found, fresh] = setOf_.emplace(joinedKey(keys), sets_.size());
        if (fresh) {
            Table t;
            t.keys = std::move(keys);
            t.lines = emptyLines(h_.layout->type);
            for (const Header::Figure& f : h_.figures)
                t.fieldColumns.emplace_back(f.spec.id, h_.spelt[f.at]);
            if (h_.figures.size() == static_cast<size_t>(fieldCount(h_.layout->type)))
                t.fieldColumns.emplace_back(birthsField(h_.layout->type).id, "");
            sets_.push_back(std::move(t));
            totals_.push_back({std::vector<double>(h_.figures.size()), {}});
        }
        return found->second;
    }

    bool givenTwice(Table& t, int group) {
        if (!t.rowLine[group]) return false;
        // Once for the table, the hint of what a table of several data sets needs.
        std::string also = " (also on line " + std::to_string(t.rowLine[group]) + ")";
        problem(t, row_->line, "age group " + ageGroupLabel(group), h_.spelt[h_.ageAt],
                splitBy_  ? "given twice in one data set" + also
                : hinted_ ? "given twice" + also
                          : "given twice" + also +
                                "; a table of several data sets needs --by, naming the "
                                "columns that tell them apart");
        hinted_ = true;
        return true;
    }

    void readFigures(Table& t, Totals& sums, int group, const std::string& rowName) {
        std::string& line = t.lines[static_cast<size_t>(2 + group)];
        for (size_t i = 0; i < h_.figures.size(); ++i) {
            const Header::Figure& f = h_.figures[i];
            const std::string& text = cell(f.at);
            if (text.empty()) continue;
            std::string why;
            auto v = readNumber(text, numbers_, &why);
            if (!v) {
                problem(t, row_->line, rowName, h_.spelt[f.at], quotedCell(text) + " " + why);
                continue;
            }
            sums.sum[i] += *v;
            auto fitted = fieldText(*v, f.spec.width());
            if (!fitted) {
                problem(t, row_->line, rowName, h_.spelt[f.at],
                        quotedCell(text) + " does not fit the 10 columns of a data set's field");
                continue;
            }
            put(line, f.spec.firstColumn, f.spec.lastColumn, *fitted);
        }
    }

    // The first two lines' values: the same on every row of the data set that gives one.
    void readOwn(Table& t, const std::string& rowName) {
        for (const Header::Own& own : h_.own) {
            const std::string& text = cell(own.at);
            if (text.empty()) continue;
            const std::string& name = h_.spelt[own.at];
            Overrides value;
            if (auto why = own.column->read(text, numbers_, value)) {
                problem(t, row_->line, rowName, name, quotedCell(text) + " " + *why);
                continue;
            }
            const FieldId field = own.column->field;
            auto first = std::find_if(t.ownValues.begin(), t.ownValues.end(),
                                      [&](const Table::OwnValue& v) { return v.field == field; });
            if (first == t.ownValues.end()) {
                t.ownValues.push_back({field, row_->line, name, text, {}});
                own.column->copy(value, t.own);
            } else if (!own.column->same(value, t.own)) {
                first->conflicts.push_back(tableRowProblem(
                    row_->line, rowName, name,
                    quotedCell(text) + ", but " + quotedCell(first->text) + " on line " +
                        std::to_string(first->line) + ": one data set has one " +
                        std::string(headerField(field).name)));
            }
        }
    }

    const Header& h_;
    const NumberConvention& numbers_;
    const bool splitBy_;
    std::vector<Table>& sets_;
    std::vector<Totals> totals_;
    std::unordered_map<std::string, size_t> setOf_;
    const Row* row_ = nullptr;
    bool hinted_ = false;
};

// Rows of totals against the sums of the age groups above them.
void checkTotals(const Header& h, const std::vector<Totals>& totals, std::vector<Table>& sets) {
    for (size_t s = 0; s < sets.size(); ++s)
        for (const Totals::Row& total : totals[s].rows)
            for (size_t i = 0; i < h.figures.size(); ++i) {
                if (!total.value[i]) continue;
                double sum = totals[s].sum[i], given = *total.value[i];
                double apart = std::fabs(given - sum);
                if (apart <= 0.005 * std::fabs(sum) && !(sum == 0 && given != 0)) continue;
                char percent[32];
                std::snprintf(percent, sizeof percent, "%.1f",
                              sum == 0 ? 100.0 : 100 * apart / std::fabs(sum));
                sets[s].warnings.push_back(tableRowProblem(
                    total.line, total.label, h.spelt[h.figures[i].at],
                    figure(given) + ", but the age groups add up to " + figure(sum) + " (" +
                        percent + " per cent apart); the row of totals is passed over"));
            }
}

// The convention of the numbers of the columns read as numbers, in every row after the header.
NumberConvention conventionOf(const std::vector<Row>& rows, const Header& h, char separator) {
    std::vector<size_t> numeric;
    for (const Header::Figure& f : h.figures) numeric.push_back(f.at);
    for (const Header::Own& own : h.own)
        if (own.column->field != FieldId::Title && own.column->field != FieldId::Family)
            numeric.push_back(own.at);
    std::vector<NumberCell> cells;
    for (size_t r = 1; r < rows.size(); ++r)
        for (size_t i : numeric)
            if (i < rows[r].cells.size() && !rows[r].cells[i].empty())
                cells.push_back({rows[r].line, h.spelt[i], rows[r].cells[i]});
    return numberConvention(cells, separator != ',');
}

}  // namespace

TableFile readTables(std::string_view csv, const std::vector<std::string>& by,
                     const std::function<bool()>& interrupted) {
    TableFile file;
    if (csv.substr(0, 3) == "\xEF\xBB\xBF") csv.remove_prefix(3);  // a spreadsheet's BOM
    const char separator = separatorOf(csv);
    std::vector<Row> rows = splitCsv(csv, separator, interrupted);
    Table head;
    std::optional<Header> header = resolveHeader(rows, by, head, file.unused);
    if (!header) {
        file.sets.push_back(std::move(head));
        return file;
    }
    file.numbers = conventionOf(rows, *header, separator);
    RowReader reader(*header, file.numbers, !by.empty(), file.sets);
    for (size_t r = 1; r < rows.size(); ++r) {
        if (r % 4096 == 0 && interrupted && interrupted()) throw Interrupted();
        reader.read(rows[r]);
    }
    checkTotals(*header, reader.totals(), file.sets);
    // A table without rows still makes its data set, refused for the groups it lacks.
    if (file.sets.empty()) {
        Table t;
        t.lines = emptyLines(header->layout->type);
        file.sets.push_back(std::move(t));
    }
    return file;
}

// The header resolved once, then each row into the data sets as readTables reads them.
struct TableRows::State {
    TableFile file;  // its numbers those a frame gives: decimal points
    std::optional<Header> header;
    std::optional<RowReader> reader;
    Row row;
};

TableRows::TableRows(const std::vector<std::string>& header, const std::vector<std::string>& by)
    : s_(std::make_unique<State>()) {
    s_->file.numbers = numberConvention({}, false);
    std::vector<Row> head{Row{1, header}};
    Table refused;
    s_->header = resolveHeader(head, by, refused, s_->file.unused);
    if (!s_->header) {
        s_->file.sets.push_back(std::move(refused));
        return;
    }
    s_->reader.emplace(*s_->header, s_->file.numbers, !by.empty(), s_->file.sets);
}

TableRows::~TableRows() = default;

bool TableRows::refused() const {
    return !s_->header;
}

void TableRows::read(int line, const std::vector<std::string>& cells) {
    if (!s_->reader) return;
    // As splitCsv gives a row: its cells trimmed, and a blank row passed over.
    s_->row.line = line;
    s_->row.cells.resize(cells.size());
    bool blank = true;
    for (size_t i = 0; i < cells.size(); ++i) {
        s_->row.cells[i] = trimmed(cells[i]);
        blank = blank && s_->row.cells[i].empty();
    }
    if (!blank) s_->reader->read(s_->row);
}

TableFile TableRows::finish() {
    if (s_->reader) {
        checkTotals(*s_->header, s_->reader->totals(), s_->file.sets);
        if (s_->file.sets.empty()) {
            Table t;
            t.lines = emptyLines(s_->header->layout->type);
            s_->file.sets.push_back(std::move(t));
        }
    }
    return std::move(s_->file);
}

std::vector<std::string> tableHeader(std::string_view csv) {
    if (csv.substr(0, 3) == "\xEF\xBB\xBF") csv.remove_prefix(3);
    // The first row alone, unless a quoted cell of it spans lines.
    size_t start = csv.find_first_not_of(" \t\r\n");
    size_t end = start == std::string_view::npos ? csv.size() : csv.find_first_of("\r\n", start);
    std::string_view first = csv.substr(0, end);
    if (std::count(first.begin(), first.end(), '"') % 2 == 0) csv = first;
    std::vector<Row> rows = splitCsv(csv, separatorOf(csv), {});
    return rows.empty() ? std::vector<std::string>{} : std::move(rows.front().cells);
}

Overrides withOwnValues(const Table& t, const Overrides& o, std::vector<Problem>& conflicts) {
    Overrides merged = o;
    for (const OwnColumn& column : kOwnColumns) {
        const Table::OwnValue* own = t.ownValue(column.field);
        if (!own || o.sets(column.field)) continue;
        column.copy(t.own, merged);
        conflicts.insert(conflicts.end(), own->conflicts.begin(), own->conflicts.end());
    }
    return merged;
}

// Without key columns all rows belong to one data set, so the first set is the only one.
Table readTable(std::string_view csv) {
    return std::move(readTables(csv).sets.front());
}

Problem tableProblem(const Table& t, const Problem& p, const Overrides& given) {
    Problem out = p;
    out.inTable = true;
    out.firstColumn = out.lastColumn = 0;
    if (p.line <= 2) {
        // The field of line 1 or 2 that the problem is about, when a column of the table gave it.
        const Table::OwnValue* own = t.ownValue(p.id);
        out.line = 0;
        if (own && !given.sets(p.id)) {
            out.line = own->line;
            out.field = own->column;
        }
        // A table has no pages: the births are its column.
        for (auto [page, table] : {std::pair<std::string_view, std::string_view>{
                                       "blank, and no births on page 2",
                                       "not given, and the table has no births column"},
                                   {"blank, and the births on page 2 add up to 0",
                                    "not given, and the births add up to 0"},
                                   {"blank; computed from the births on page 2 it is",
                                    "not given; computed from the births it is"}})
            if (size_t at = out.what.find(page); at != std::string::npos)
                out.what.replace(at, page.size(), table);
        return out;
    }
    int group = p.line - dataset::kFirstGroupLine;
    if (group >= kGroups) return out;
    out.line = t.rowLine[group];
    if (out.line == 0) {
        // A group left out of the table keeps its name ("age group 15-19") and has no line.
        if (out.what.rfind("no figures", 0) == 0) out.what.replace(0, 10, "no row");
        return out;
    }
    out.row = "age group " + ageGroupLabel(group);
    // A field of the line is named by the table's column, as the table spells it.
    if (const std::string* column = t.columnOf(p.id)) out.field = *column;
    return out;
}

// Each line is cut or filled with blanks to kLineWidth and ends in CR LF, so all take the same
// number of bytes, kLineWidth + 2.
std::string dataSetBytes(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        std::string line = l.substr(0, kLineWidth);
        line.resize(kLineWidth, ' ');
        out += line + "\r\n";
    }
    return out;
}

}  // namespace zolan::estimator
