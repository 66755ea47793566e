#include "zolan/estimator/detail/table.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>

#include "zolan/ascii_case.hpp"
#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/numbers.hpp"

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
            s.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        }
    }
    // "15to19": the word between two ages.
    if (size_t to = s.find("to"); to != std::string::npos && to > 0 && to + 2 < s.size() &&
                                  std::isdigit(static_cast<unsigned char>(s[to - 1])) &&
                                  std::isdigit(static_cast<unsigned char>(s[to + 2])))
        s.replace(to, 2, "-");
    return s;
}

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
    {"title", "title"},
    {"survey_date", "survey_date"},
    {"family", "family"},
    {"model_family", "family"},
    {"srb", "srb"},
    {"sex_ratio", "srb"},
    {"sex_ratio_at_birth", "srb"},
    {"mean_age", "mean_age"},
    {"mean_age_at_childbearing", "mean_age"},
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

// The name y4 knows a column by, or "" for a column it does not read.
std::string knownColumn(const std::string& key) {
    for (const auto& [alias, name] : kAliases)
        if (key == alias) return std::string(name);
    for (std::string_view sex : {"", "_male", "_female"})
        for (const auto& [alias, name] : kChildAliases)
            if (key.size() == alias.size() + sex.size() &&
                key.compare(0, alias.size(), alias) == 0 &&
                key.compare(alias.size(), std::string::npos, sex) == 0)
                return std::string(name) + std::string(sex);
    return "";
}

// The fields of a data set's first two lines that a table may have columns of, in the order
// of Table::ownPlace; their columns and names are those of the layout.
constexpr std::array<FieldId, 5> kOwnFields = {FieldId::Title, FieldId::SurveyDate, FieldId::Family,
                                               FieldId::SexRatio, FieldId::MeanAge};
constexpr std::string_view ownColumn(size_t f) {
    return headerField(kOwnFields[f]).tableColumn;
}

// The lines of a data set with nothing but its data type.
std::vector<std::string> emptyLines(DataType type) {
    std::vector<std::string> lines(static_cast<size_t>(dataset::kLines));
    const FieldSpec& f = headerField(FieldId::DataType);
    put(lines[static_cast<size_t>(f.line - 1)], f.firstColumn, f.lastColumn,
        std::to_string(static_cast<int>(type)));
    return lines;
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

std::string columnKey(std::string_view s) {
    std::string out;
    bool gap = false;
    for (char c : s) {
        if (c == ' ' || c == '_' || c == '\t' || c == '-' || c == '.') {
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

// The sums of a data set's age groups, and its rows of totals, to compare once all are read;
// the text of each first-two-lines value as first given.
struct Totals {
    std::array<double, 6> sum{};
    std::array<std::string, 5> ownText;
    struct Row {
        int line;
        std::string label;
        std::array<std::optional<double>, 6> value;
    };
    std::vector<Row> rows;
};

std::string joinedKey(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string k;
    for (const auto& [name, value] : keys) (k += value) += '\x1f';
    return k;
}

// The convention of the numbers in the columns read as numbers, of every row after the
// header.
NumberConvention conventionOf(const std::vector<Row>& rows, const std::vector<size_t>& numeric,
                              const std::vector<std::string>& spelt, char separator) {
    std::vector<NumberCell> cells;
    for (size_t r = 1; r < rows.size(); ++r)
        for (size_t i : numeric)
            if (i < rows[r].cells.size() && !rows[r].cells[i].empty())
                cells.push_back({rows[r].line, spelt[i], rows[r].cells[i]});
    return numberConvention(cells, separator != ',');
}

}  // namespace

TableFile readTables(std::string_view csv, const std::vector<std::string>& by) {
    TableFile file;
    Table head;
    auto problem = [](Table& t, int line, std::string row, std::string column, std::string what) {
        Problem p{line, 0, 0, std::move(column), std::move(what)};
        p.inTable = true;
        p.row = std::move(row);
        t.problems.push_back(std::move(p));
    };
    auto refuse = [&] {
        file.sets.clear();
        file.sets.push_back(std::move(head));
        return file;
    };
    if (csv.substr(0, 3) == "\xEF\xBB\xBF") csv.remove_prefix(3);  // a spreadsheet's BOM
    const char separator = separatorOf(csv);
    std::vector<Row> rows = splitCsv(csv, separator);
    if (rows.empty()) {
        problem(head, 1, "", "", "the table is empty; its first row names the columns");
        return refuse();
    }
    // Each known column by the name y4 knows it under; the header's own spelling for messages.
    std::map<std::string, size_t> columns;
    const Row& header = rows.front();
    std::vector<std::string> spelt(header.cells.size());
    std::vector<std::string> known(header.cells.size());
    std::vector<bool> used(header.cells.size());
    for (size_t i = 0; i < header.cells.size(); ++i) {
        std::string key = columnKey(header.cells[i]);
        spelt[i] = header.cells[i];
        if (key.empty()) continue;
        std::string name = knownColumn(key);
        known[i] = name;
        if (name.empty()) continue;
        auto [at, fresh] = columns.emplace(name, i);
        if (fresh) continue;
        problem(head, header.line, "", header.cells[i],
                key == columnKey(spelt[at->second])
                    ? "the column is named twice"
                    : "holds what column " + spelt[at->second] + " holds (" + name + ")");
        used[i] = true;  // told once
    }
    auto has = [&](std::string_view name) { return columns.count(std::string(name)) > 0; };
    auto column = [&](std::string_view name) { return columns.at(std::string(name)); };

    std::vector<size_t> byColumns;
    std::vector<std::string> byNames;
    for (const std::string& b : by) {
        std::string key = columnKey(b);
        size_t i = 0;
        while (i < header.cells.size() && columnKey(header.cells[i]) != key) ++i;
        if (i == header.cells.size()) {
            problem(head, header.line, "", b, "no such column (named by --by)");
            continue;
        }
        byColumns.push_back(i);
        byNames.push_back(b);
        used[i] = true;
    }
    if (!has("age_group"))
        problem(head, header.line, "", "age_group", "no such column; it labels each row");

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
        std::string unknown;
        for (size_t i = 0; i < header.cells.size(); ++i)
            if (known[i].empty() && !used[i] && !spelt[i].empty())
                unknown += (unknown.empty() ? "" : ", ") + spelt[i];
        problem(head, header.line, "", "",
                "the columns do not make a data type" +
                    (unknown.empty() ? std::string() : " (not known: " + unknown + ")") +
                    "; give women, born and dead (or surviving), or women, born_male, "
                    "born_female, dead_male and dead_female (or surviving_male and "
                    "surviving_female), or parity and proportion_dead");
        return refuse();
    }
    const DataType type = layout->type;
    const int fields = fieldCount(type);
    // The columns read: the age group, the layout's, the births and the first two lines' own.
    std::array<std::optional<size_t>, 6> fieldAt;
    for (int i = 0; i < fields; ++i) fieldAt[i] = column(layout->columns[i]);
    if (has("births")) fieldAt[5] = column("births");
    std::array<std::optional<size_t>, 5> ownAt;
    for (size_t f = 0; f < kOwnFields.size(); ++f)
        if (has(ownColumn(f))) ownAt[f] = column(ownColumn(f));
    if (has("age_group")) used[column("age_group")] = true;
    for (const auto& at : fieldAt)
        if (at) used[*at] = true;
    for (const auto& at : ownAt)
        if (at) used[*at] = true;
    for (size_t i = 0; i < header.cells.size(); ++i) {
        if (used[i] || spelt[i].empty()) continue;
        // A column of another data type beside a complete one is a mistake, not a note.
        bool otherType = false;
        for (const Layout& l : kLayouts)
            otherType = otherType ||
                        std::find(l.columns.begin(), l.columns.end(), known[i]) != l.columns.end();
        if (otherType && !known[i].empty())
            problem(head, header.line, "", spelt[i],
                    "does not belong with the columns of data type " +
                        std::to_string(static_cast<int>(type)) + " (" +
                        std::string(dataTypeWords(type)) + ")");
        else
            file.unused.push_back(spelt[i]);
    }
    // Without the labels no row has a place: one problem says so, not one for each row.
    if (!head.problems.empty()) return refuse();
    std::vector<size_t> numeric;
    for (const auto& at : fieldAt)
        if (at) numeric.push_back(*at);
    for (size_t f = 1; f < ownAt.size(); ++f)
        if (ownAt[f] && kOwnFields[f] != FieldId::Family) numeric.push_back(*ownAt[f]);
    file.numbers = conventionOf(rows, numeric, spelt, separator);

    const size_t ageAt = column("age_group");
    std::unordered_map<std::string, size_t> setOf;
    std::vector<Totals> totals;
    bool hinted = false;
    for (size_t r = 1; r < rows.size(); ++r) {
        const Row& row = rows[r];
        auto cell = [&](size_t i) -> const std::string& {
            static const std::string none;
            return i < row.cells.size() ? row.cells[i] : none;
        };
        std::vector<std::pair<std::string, std::string>> keys;
        for (size_t k = 0; k < byColumns.size(); ++k)
            keys.emplace_back(byNames[k], cell(byColumns[k]));
        auto [found, fresh] = setOf.emplace(joinedKey(keys), file.sets.size());
        if (fresh) {
            Table t;
            t.keys = std::move(keys);
            t.lines = emptyLines(type);
            for (int i = 0; i < 6; ++i)
                if (fieldAt[i]) t.fieldColumn[i] = spelt[*fieldAt[i]];
            file.sets.push_back(std::move(t));
            totals.emplace_back();
        }
        Table& t = file.sets[found->second];
        Totals& sums = totals[found->second];

        const std::string& label = cell(ageAt);
        if (isTotal(label) && type != DataType::Ratios) {
            Totals::Row total{row.line, label, {}};
            for (int i = 0; i < 6; ++i)
                if (fieldAt[i]) total.value[i] = readNumber(cell(*fieldAt[i]), file.numbers);
            sums.rows.push_back(std::move(total));
            continue;
        }
        auto group = groupOf(label);
        if (!group) {
            problem(t, row.line, "", spelt[ageAt],
                    isTotal(label)
                        ? "a row of totals has no place among ratios"
                        : quotedCell(label) + " is not an age group from 15-19 to 45-49");
            continue;
        }
        const std::string rowName = "age group " + ageGroupLabel(*group);
        if (t.rowLine[*group]) {
            // Once for the table, the hint of what a table of several data sets needs.
            std::string also = " (also on line " + std::to_string(t.rowLine[*group]) + ")";
            problem(t, row.line, rowName, spelt[ageAt],
                    !by.empty() ? "given twice in one data set" + also
                    : hinted    ? "given twice" + also
                                : "given twice" + also +
                                   "; a table of several data sets needs --by, naming the "
                                   "columns that tell them apart");
            hinted = true;
            continue;
        }
        t.rowLine[*group] = row.line;
        std::string& line = t.lines[2 + *group];
        for (int i = 0; i < 6; ++i) {
            if (!fieldAt[i]) continue;
            const std::string& text = cell(*fieldAt[i]);
            if (text.empty()) continue;
            std::string why;
            auto v = readNumber(text, file.numbers, &why);
            if (!v) {
                problem(t, row.line, rowName, spelt[*fieldAt[i]], why);
                continue;
            }
            sums.sum[i] += *v;
            FieldSpec s = i < 5 ? groupField(type, i) : birthsField(type);
            auto fitted = fieldText(*v, s.lastColumn - s.firstColumn + 1);
            if (!fitted) {
                problem(t, row.line, rowName, spelt[*fieldAt[i]],
                        quotedCell(text) + " does not fit the 10 columns of a data set's field");
                continue;
            }
            put(line, s.firstColumn, s.lastColumn, *fitted);
        }
        // The first two lines' values: the same on every row of the data set that gives one.
        for (size_t f = 0; f < ownAt.size(); ++f) {
            if (!ownAt[f]) continue;
            const std::string& text = cell(*ownAt[f]);
            if (text.empty()) continue;
            const std::string& name = spelt[*ownAt[f]];
            Overrides value;
            if (f == 0) {
                value.title = text;
            } else if (f == 2) {
                value.family = familyFromName(text);
                if (!value.family) {
                    problem(t, row.line, rowName, name,
                            quotedCell(text) + " is not a model family (a name or a code 1 to 9)");
                    continue;
                }
            } else {
                std::string why;
                auto v = readNumber(text, file.numbers, &why);
                if (!v) {
                    problem(t, row.line, rowName, name, why);
                    continue;
                }
                (f == 1 ? value.surveyDate : f == 3 ? value.sexRatio : value.meanAge) = *v;
            }
            Table::Place& place = t.ownPlace[f];
            if (place.line == 0) {
                place = {row.line, name};
                sums.ownText[f] = text;
                if (value.title) t.own.title = value.title;
                if (value.surveyDate) t.own.surveyDate = value.surveyDate;
                if (value.family) t.own.family = value.family;
                if (value.sexRatio) t.own.sexRatio = value.sexRatio;
                if (value.meanAge) t.own.meanAge = value.meanAge;
                continue;
            }
            bool same = f == 0   ? value.title == t.own.title
                        : f == 1 ? value.surveyDate == t.own.surveyDate
                        : f == 2 ? value.family == t.own.family
                        : f == 3 ? value.sexRatio == t.own.sexRatio
                                 : value.meanAge == t.own.meanAge;
            if (same) continue;
            Problem p{row.line, 0, 0, name,
                      quotedCell(text) + ", but " + quotedCell(sums.ownText[f]) + " on line " +
                          std::to_string(place.line) + ": one data set has one " +
                          std::string(headerField(kOwnFields[f]).name)};
            p.inTable = true;
            p.row = rowName;
            t.ownConflicts[f].push_back(std::move(p));
        }
    }
    // Rows of totals against the sums of the age groups above them.
    for (size_t s = 0; s < file.sets.size(); ++s) {
        Table& t = file.sets[s];
        for (const Totals::Row& total : totals[s].rows)
            for (int i = 0; i < 6; ++i) {
                if (!total.value[i]) continue;
                double sum = totals[s].sum[i], given = *total.value[i];
                double apart = std::fabs(given - sum);
                if (apart <= 0.005 * std::fabs(sum) && !(sum == 0 && given != 0)) continue;
                char percent[32];
                std::snprintf(percent, sizeof percent, "%.1f",
                              sum == 0 ? 100.0 : 100 * apart / std::fabs(sum));
                Problem p{total.line, 0, 0, spelt[*fieldAt[i]],
                          figure(given) + ", but the age groups add up to " + figure(sum) + " (" +
                              percent + " per cent apart); the row of totals is passed over"};
                p.inTable = true;
                p.row = total.label;
                t.warnings.push_back(std::move(p));
            }
    }
    // A table without rows still makes its data set, refused for the groups it lacks.
    if (file.sets.empty()) {
        Table t;
        t.lines = emptyLines(type);
        file.sets.push_back(std::move(t));
    }
    return file;
}

Table readTable(std::string_view csv) {
    return std::move(readTables(csv).sets.front());
}

Problem tableProblem(const Table& t, const Problem& p, const Overrides& given) {
    Problem out = p;
    out.inTable = true;
    out.firstColumn = out.lastColumn = 0;
    if (p.line <= 2) {
        // The field of line 1 or 2 that the problem is about, when a column of the table gave it.
        auto own = std::find(kOwnFields.begin(), kOwnFields.end(), p.id);
        int field = own == kOwnFields.end() ? -1 : static_cast<int>(own - kOwnFields.begin());
        const bool option[] = {bool(given.title), bool(given.surveyDate), bool(given.family),
                               bool(given.sexRatio), bool(given.meanAge)};
        out.line = 0;
        if (field >= 0 && t.ownPlace[field].line && !option[field]) {
            out.line = t.ownPlace[field].line;
            out.field = t.ownPlace[field].column;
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
    const FieldSpec& typeField = headerField(FieldId::DataType);
    const std::string& line2 = t.lines[static_cast<size_t>(typeField.line - 1)];
    auto at = static_cast<size_t>(typeField.firstColumn - 1);
    const dataset::DataTypeLayout* layout =
        dataset::dataTypeLayout(line2.size() > at ? line2[at] - '0' : 0);
    if (layout && p.id != FieldId::None)
        for (int i = 0; i <= layout->figures; ++i)
            if (layout->fields[static_cast<size_t>(i)].id == p.id)
                out.field = t.fieldColumn[static_cast<size_t>(i == layout->figures ? 5 : i)];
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
