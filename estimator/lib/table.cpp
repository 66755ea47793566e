#include "zolan/estimator/detail/table.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "zolan/ascii_case.hpp"

namespace zolan::estimator {

namespace {

using dataset::headerField;

constexpr auto kLineWidth = static_cast<size_t>(dataset::kLineWidth);

void put(std::string& line, int firstColumn, int lastColumn, std::string_view text) {
    auto width = static_cast<size_t>(lastColumn - firstColumn + 1);
    auto first = static_cast<size_t>(firstColumn - 1);
    if (line.size() < first + width) line.resize(first + width, ' ');
    std::string cell(width, ' ');
    // Numbers stand at the right of their field, as the worksheet keeps them.
    if (text.size() <= width) cell.replace(width - text.size(), text.size(), text);
    line.replace(first, width, cell);
}

std::string header(std::string_view s) {
    std::string out;
    bool gap = false;
    for (char c : s) {
        if (c == ' ' || c == '_' || c == '\t') {
            gap = !out.empty();
            continue;
        }
        if (gap) out.push_back('_');
        gap = false;
        out.push_back(lowerAscii(c));
    }
    return out;
}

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

std::vector<Row> splitCsv(std::string_view text, char separator) {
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
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return ',';
    // A blank or a tab before the first name belongs to that row.
    start = text.find_last_of("\r\n", start);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string_view first = text.substr(start, text.find_first_of("\r\n", start) - start);
    auto count = [&](char c) { return std::count(first.begin(), first.end(), c); };
    if (count(',') == 0 && count(';') > 0) return ';';
    if (count(',') == 0 && count('\t') > 0) return '\t';
    return ',';
}

std::optional<int> groupOf(std::string_view label) {
    std::string s;
    for (char c : label)
        if (c != ' ') s.push_back(c);
    for (int g = 0; g < kGroups; ++g) {
        std::string l = ageGroupLabel(g);
        if (s == l || s == l.substr(0, 2)) return g;
    }
    return std::nullopt;
}

// What each data type reads from which column, in the order of its fields.
struct Layout {
    DataType type = DataType::Dead;
    std::array<std::string_view, 5> columns;
};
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
        std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
        s = buf;
        if (decimals > 0) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        if (s == "-0") s = "0";
        if (static_cast<int>(s.size()) <= width) return s;
    }
    return std::nullopt;
}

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

bool applyOverrides(std::vector<std::string>& lines, const Overrides& o, FieldId& tooWide) {
    // Lines are added only to hold a value: a data set too short stays so, and says so.
    if (o.title && lines.empty()) lines.resize(1);
    if ((o.surveyDate || o.family || o.sexRatio || o.meanAge) && lines.size() < 2) lines.resize(2);
    if (o.title) {
        std::string t = o.title->substr(0, kLineWidth);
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
            tooWide = id;
            return false;
        }
        put(lines[1], f.firstColumn, f.lastColumn, *text);
    }
    return true;
}

Table readTable(std::string_view csv) {
    Table t;
    if (csv.substr(0, 3) == "\xEF\xBB\xBF") csv.remove_prefix(3);  // a spreadsheet's BOM
    std::vector<Row> rows = splitCsv(csv, separatorOf(csv));
    auto problem = [&](int line, std::string column, std::string what) {
        t.problems.push_back({line, 0, 0, std::move(column), std::move(what)});
    };
    if (rows.empty()) {
        problem(1, "", "the table is empty; its first row names the columns");
        return t;
    }
    std::map<std::string, size_t> columns;
    std::vector<std::string> unknown;
    const Row& head = rows.front();
    for (size_t i = 0; i < head.cells.size(); ++i) {
        std::string name = header(head.cells[i]);
        if (name.empty()) continue;
        if (!columns.emplace(name, i).second)
            problem(head.line, head.cells[i], "the column is named twice");
    }
    auto has = [&](std::string_view name) { return columns.count(std::string(name)) > 0; };
    if (!has("age_group")) problem(head.line, "age_group", "no such column; it labels each row");

    const Layout* layout = nullptr;
    for (const Layout& l : kLayouts) {
        bool all = std::all_of(l.columns.begin(), l.columns.end(),
                               [&](std::string_view c) { return c.empty() || has(c); });
        if (all) {
            layout = &l;
            break;
        }
    }
    if (!layout) {
        problem(head.line, "",
                "the columns do not make a data type; give women, born and dead (or surviving), "
                "or women, born_male, born_female, dead_male and dead_female (or surviving_male "
                "and surviving_female), or parity and proportion_dead");
        return t;
    }
    for (const auto& [name, index] : columns) {
        bool used = name == "age_group" || name == "births" ||
                    std::find(layout->columns.begin(), layout->columns.end(), name) !=
                        layout->columns.end();
        if (!used) unknown.push_back(name);
    }
    // A column of another data type beside a complete one is a mistake, not a note.
    for (const std::string& name : unknown)
        for (const Layout& l : kLayouts)
            if (std::find(l.columns.begin(), l.columns.end(), name) != l.columns.end()) {
                problem(head.line, name,
                        "does not belong with the columns of data type " +
                            std::to_string(static_cast<int>(layout->type)) + " (" +
                            std::string(dataTypeWords(layout->type)) + ")");
                break;
            }

    // Without the labels no row has a place: one problem says so, not one for each row.
    if (!has("age_group")) return t;

    DataType type = layout->type;
    int fields = fieldCount(type);
    t.lines.assign(2 + kGroups, std::string());
    const FieldSpec& typeField = headerField(FieldId::DataType);
    put(t.lines[typeField.line - 1], typeField.firstColumn, typeField.lastColumn,
        std::to_string(static_cast<int>(type)));
    for (int i = 0; i < fields; ++i) t.fieldColumn[i] = std::string(layout->columns[i]);
    bool births = has("births");
    if (births) t.fieldColumn[5] = "births";

    for (size_t r = 1; r < rows.size(); ++r) {
        const Row& row = rows[r];
        auto cell = [&](std::string_view name) -> std::string {
            auto it = columns.find(std::string(name));
            if (it == columns.end() || it->second >= row.cells.size()) return "";
            return row.cells[it->second];
        };
        std::string label = cell("age_group");
        auto group = groupOf(label);
        if (!group) {
            problem(row.line, "age_group",
                    "\"" + label + "\" is not an age group from 15-19 to 45-49");
            continue;
        }
        if (t.rowLine[*group]) {
            problem(
                row.line, "age_group",
                label + " is given twice (also on line " + std::to_string(t.rowLine[*group]) + ")");
            continue;
        }
        t.rowLine[*group] = row.line;
        std::string& line = t.lines[2 + *group];
        auto write = [&](std::string_view column, int first, int last) {
            std::string text = cell(column);
            if (text.empty()) return;
            double v = 0;
            const char* b = text.data();
            if (*b == '+') ++b;
            auto [end, ec] = std::from_chars(b, text.data() + text.size(), v);
            if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
                problem(row.line, std::string(column), "\"" + text + "\" is not a number");
                return;
            }
            auto fitted = fieldText(v, last - first + 1);
            if (!fitted) {
                problem(row.line, std::string(column),
                        text + " does not fit the 10 columns of a data set's field");
                return;
            }
            put(line, first, last, *fitted);
        };
        for (int i = 0; i < fields; ++i) {
            FieldSpec s = groupField(type, i);
            write(layout->columns[i], s.firstColumn, s.lastColumn);
        }
        if (births) {
            FieldSpec s = birthsField(type);
            write("births", s.firstColumn, s.lastColumn);
        }
    }
    return t;
}

Problem tableProblem(const Table& t, const Problem& p) {
    Problem out = p;
    if (p.line <= 2) {
        out.line = 0;
        out.firstColumn = out.lastColumn = 0;
        return out;
    }
    int group = p.line - dataset::kFirstGroupLine;
    if (group >= kGroups) return out;
    out.line = t.rowLine[group];
    out.firstColumn = out.lastColumn = 0;
    const FieldSpec& typeField = headerField(FieldId::DataType);
    const std::string& line2 = t.lines[static_cast<size_t>(typeField.line - 1)];
    auto at = static_cast<size_t>(typeField.firstColumn - 1);
    const dataset::DataTypeLayout* layout =
        dataset::dataTypeLayout(line2.size() > at ? line2[at] - '0' : 0);
    // A field of the line is named by its column; a group left out of the table keeps its
    // name ("age group 15-19") and has no line.
    if (layout && p.id != FieldId::None)
        for (int i = 0; i <= layout->figures; ++i)
            if (layout->fields[static_cast<size_t>(i)].id == p.id)
                out.field = layout->fields[static_cast<size_t>(i)].tableColumn;
    return out;
}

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
