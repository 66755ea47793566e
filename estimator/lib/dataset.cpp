#include "zolan/estimator/detail/dataset.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "zolan/estimator/detail/families.hpp"

namespace zolan::estimator {

std::vector<std::string> splitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;               // characters (or a line end) seen since the last line end
    bool afterLoneLineFeed = false;  // a carriage return right after one is ordinary too
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == 26) break;
        if (c == 0) continue;
        if (c == '\r' && !afterLoneLineFeed) {
            lines.push_back(std::move(line));
            line.clear();
            open = false;
            // The line feed of a CR LF pair; byte 0 between them is dropped as anywhere.
            size_t j = i + 1;
            while (j < bytes.size() && bytes[j] == 0) ++j;
            if (j < bytes.size() && bytes[j] == '\n') i = j;
            continue;
        }
        line.push_back(c);
        afterLoneLineFeed = c == '\n';
        open = true;
    }
    if (open) lines.push_back(std::move(line));
    return lines;
}

namespace {

std::string printable(std::string_view s) {
    std::string out;
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        out.push_back(u < 32 || u == 127 ? '?' : c);
    }
    return out;
}

std::string quoted(std::string_view s) {
    std::string out(1, '"');
    out += printable(s);
    out += '"';
    return out;
}

// An optional sign, digits, and an optional decimal point with digits; a leading or
// trailing point (".5", "5.") is taken too, as people type them.
bool isNumber(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    return digits > 0 && i == s.size();
}

using dataset::headerField;

struct Reader {
    const std::vector<std::string>& lines;
    std::vector<Problem>& problems;

    std::string_view line(int n) const {
        return n <= static_cast<int>(lines.size()) ? std::string_view(lines[n - 1])
                                                   : std::string_view();
    }
    void problem(int n, int first, int last, std::string_view field, std::string what) {
        problems.push_back({n, first, last, std::string(field), std::move(what)});
    }
    // A problem of a field; `n`, the line of an age group for a field of lines 3 to 9.
    void problem(const FieldSpec& f, std::string what, int n = 0) {
        problems.push_back(fieldProblem(f, std::move(what), n));
    }
    Field read(const FieldSpec& f, int n = 0) const {
        return readField(line(n ? n : f.line), f.firstColumn, f.lastColumn);
    }
    // A whole number from a set of codes; `blank` when the field may be left empty.
    std::optional<int> code(const FieldSpec& spec, int low, int high, std::optional<int> blank,
                            std::string_view choices) {
        Field f = read(spec);
        if (f.kind == Field::Kind::Blank) {
            if (blank) return blank;
            problem(spec, "missing; " + std::string(choices));
            return std::nullopt;
        }
        if (f.kind == Field::Kind::Number && f.value == std::floor(f.value) && f.value >= low &&
            f.value <= high)
            return static_cast<int>(f.value);
        problem(spec,
                quoted(f.text) + " is not " + (blank ? "blank or " : "") + std::string(choices));
        return std::nullopt;
    }
};

// "a model family: 1 North, 2 South, ... or 9 General"
std::string familyChoices() {
    std::string s = "a model family: ";
    for (size_t i = 0; i < kFamilies.size(); ++i)
        s += std::string(i == 0                      ? ""
                         : i + 1 == kFamilies.size() ? " or "
                                                     : ", ") +
             std::to_string(static_cast<int>(kFamilies[i])) + " " +
             std::string(familyName(kFamilies[i]));
    return s;
}

}  // namespace

std::string figure(double v) {
    char buf[32];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

Problem fieldProblem(const FieldSpec& f, std::string what, int line) {
    return {line ? line : f.line, f.firstColumn,   f.lastColumn,
            std::string(f.name),  std::move(what), f.id};
}

std::string visible(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        auto u = static_cast<unsigned char>(s[i]);
        auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0u;
        char buf[8];
        if (u == '\n' || u == '\r' || u == '\t') {
            out += u == '\n' ? "\\n" : u == '\r' ? "\\r" : "\\t";
        } else if (u < 32 || u == 127) {
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else if (u == 0xC2 && next >= 0x80 && next <= 0x9F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", next);  // a C1 control, as UTF-8
            out += buf;
            ++i;
        } else {
            out += static_cast<char>(u);
        }
    }
    return out;
}

std::string describe(const Problem& p) {
    // Line 0: a value from outside the lines (an option, or what a table cannot hold). The
    // names of columns and the words of a problem may hold a table's own text.
    if (p.line <= 0) return visible((p.field.empty() ? "" : p.field + ": ") + p.what);
    if (p.inTable) {
        std::string s = "line " + std::to_string(p.line);
        if (!p.row.empty()) s += " (" + p.row + ")";
        if (!p.field.empty()) s += ", column " + p.field;
        return visible(s + ": " + p.what);
    }
    std::string s = "Line " + std::to_string(p.line);
    if (p.firstColumn == p.lastColumn && p.firstColumn > 0)
        s += ", column " + std::to_string(p.firstColumn);
    else if (p.firstColumn > 0)
        s += ", columns " + std::to_string(p.firstColumn) + "-" + std::to_string(p.lastColumn);
    if (!p.field.empty()) s += " (" + p.field + ")";
    return visible(s + ": " + p.what);
}

std::string worksheetPlace(const Problem& p) {
    if (p.line == 1) return "page 1, title";
    if (p.line == 2) return p.firstColumn == 0 ? "page 1" : "page 1, " + p.field;
    if (p.line >= 3 && p.line <= 2 + kGroups) return "page 2, women " + ageGroupLabel(p.line - 3);
    return "below the data, where nothing belongs";
}

Field readField(std::string_view line, int firstColumn, int lastColumn) {
    Field f;
    auto first = static_cast<size_t>(firstColumn - 1);
    if (first < line.size()) {
        std::string_view raw =
            line.substr(first, static_cast<size_t>(lastColumn - firstColumn + 1));
        size_t b = raw.find_first_not_of(' '), e = raw.find_last_not_of(' ');
        if (b != std::string_view::npos) f.text = std::string(raw.substr(b, e - b + 1));
    }
    if (f.text.empty()) return f;
    f.kind = Field::Kind::Malformed;
    if (!isNumber(f.text)) return f;
    // from_chars takes neither a plus sign nor a leading point; hand it what it reads.
    std::string digits = f.text[0] == '+' ? f.text.substr(1) : f.text;
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.erase(0, 1);
    if (digits[0] == '.') digits.insert(digits.begin(), '0');
    double v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || end != digits.data() + digits.size()) return f;
    f.kind = Field::Kind::Number;
    f.value = negative ? -v : v;
    return f;
}

const dataset::DataTypeLayout& layoutOf(DataType type) {
    // A DataType is only ever made from a code of the layout.
    return *dataset::dataTypeLayout(static_cast<int>(type));
}

std::string_view dataTypeWords(DataType type) {
    const dataset::DataTypeLayout* layout = dataset::dataTypeLayout(static_cast<int>(type));
    return layout ? layout->words : "?";
}

int fieldCount(DataType type) {
    return layoutOf(type).figures;
}

const FieldSpec& groupField(DataType type, int field) {
    return layoutOf(type).fields[static_cast<size_t>(field)];
}

const FieldSpec& birthsField(DataType type) {
    return layoutOf(type).births();
}

std::optional<double> meanAgeFromBirths(const DataSet& d) {
    double sum = 0, weighted = 0;
    bool any = false;
    for (int g = 0; g < kGroups; ++g) {
        const GroupFigures& f = d.groups[g];
        if (!f.given || !f.hasBirths) continue;
        any = true;
        double perWoman = d.dataType == DataType::Ratios ? f.births
                          : f.value[0] > 0               ? f.births / f.value[0]
                                                         : 0;
        sum += perWoman;
        weighted += (17.5 + 5 * g) * perWoman;
    }
    if (!any || sum <= 0) return std::nullopt;
    return weighted / sum - 0.5;
}

namespace {

// M from the births, and the births checked, only where M is used and not given: elsewhere
// the births are echoed and left alone. Used, the births must be there for every group
// given: a blank one among them is more likely forgotten than none, and would move M without
// a word. `birthsFaults` are what is wrong with each group's births field, if anything.
void checkMeanAge(Reader& r, DataSet& d, bool familyKnown,
                  const std::array<std::string, kGroups>& birthsFaults) {
    // Only the families whose multipliers take M need it.
    if (!familyKnown || !systemOf(d.family).needsMeanAge) return;
    bool anyBirths = false;
    for (const GroupFigures& f : d.groups) anyBirths = anyBirths || f.hasBirths;
    if (d.meanAgeFrom == MeanAgeSource::None) {
        const FieldSpec& bs = birthsField(d.dataType);
        for (int g = 0; g < kGroups; ++g) {
            const GroupFigures& f = d.groups[g];
            if (!birthsFaults[g].empty())
                r.problem(bs, birthsFaults[g], 3 + g);
            else if (anyBirths && f.given && !f.hasBirths)
                r.problem(bs, "missing; give the births of every age group, or of none", 3 + g);
        }
        if (auto m = anyBirths ? meanAgeFromBirths(d) : std::nullopt) {
            d.meanAge = *m;
            d.meanAgeFrom = MeanAgeSource::Births;
        }
    }
    std::string range =
        "outside " + figure(kLowestMeanAge) + " to " + figure(kHighestMeanAge) + " years";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", d.meanAge);
    const FieldSpec& meanAge = headerField(FieldId::MeanAge);
    switch (d.meanAgeFrom) {
        case MeanAgeSource::None:
            r.problem(meanAge, std::string(anyBirths ? "blank, and the births on page 2 add up to 0"
                                                     : "blank, and no births on page 2") +
                                   ": mean age of childbearing needed for the " +
                                   std::string(familyName(d.family)) + " family");
            break;
        case MeanAgeSource::Given:
            if (d.meanAge < kLowestMeanAge || d.meanAge > kHighestMeanAge)
                r.problem(meanAge, figure(d.meanAge) + " is " + range);
            break;
        case MeanAgeSource::Births:
            if (d.meanAge < kLowestMeanAge || d.meanAge > kHighestMeanAge)
                r.problem(meanAge, std::string("blank; computed from the births on page 2 it is ") +
                                       buf + ", " + range);
            break;
    }
}

}  // namespace

namespace {

void readTitle(Reader& r, DataSet& d) {
    const FieldSpec& titleField = headerField(FieldId::Title);
    std::string_view title =
        r.line(titleField.line).substr(0, static_cast<size_t>(titleField.lastColumn));
    size_t end = title.find_last_not_of(' ');
    d.title = end == std::string_view::npos ? "" : printable(title.substr(0, end + 1));
}

void readSurveyDate(Reader& r, DataSet& d) {
    const FieldSpec& spec = headerField(FieldId::SurveyDate);
    Field date = r.read(spec);
    if (date.kind == Field::Kind::Blank)
        r.problem(spec, "missing; give a decimal year such as 1976.7");
    else if (date.kind != Field::Kind::Number || date.value < 1900 || date.value > 2100)
        r.problem(spec, quoted(date.text) +
                            " is not a year from 1900 to 2100; give a decimal year such as 1976.7");
    else
        d.surveyDate = date.value;
}

// The codes of line 2 and its values after the survey date. The data type and the family
// come back as read, if they are.
struct LineTwoCodes {
    std::optional<int> type, family;
};

LineTwoCodes readLineTwo(Reader& r, DataSet& d) {
    LineTwoCodes codes;
    codes.type =
        r.code(headerField(FieldId::DataType), 1, 5, std::nullopt, "a data type from 1 to 5");
    codes.family = r.code(headerField(FieldId::Family), 1, static_cast<int>(kFamilies.size()),
                          std::nullopt, familyChoices());
    if (codes.type) d.dataType = static_cast<DataType>(*codes.type);
    if (codes.family) d.family = static_cast<Family>(*codes.family);
    // Only data types 1, 2 and 5 count the children of one sex or of both.
    if (codes.type && !bySex(d.dataType)) {
        auto sex =
            r.code(headerField(FieldId::ChildSex), 1, 3, 1, "1 both sexes, 2 male or 3 female");
        if (sex) d.sex = *sex == 2 ? Sex::Male : *sex == 3 ? Sex::Female : Sex::Both;
    }
    const FieldSpec& ratioField = headerField(FieldId::SexRatio);
    Field ratio = r.read(ratioField);
    if (ratio.kind == Field::Kind::Number && ratio.value >= 0.8 && ratio.value <= 1.3)
        d.sexRatio = ratio.value;
    else if (ratio.kind != Field::Kind::Blank)
        r.problem(ratioField,
                  quoted(ratio.text) +
                      " is not blank (1.05) or a number of males per female from 0.8 to 1.3");
    auto women =
        r.code(headerField(FieldId::WomenCounted), 1, 2, 1, "1 all women or 2 ever-married women");
    if (women) d.everMarried = *women == 2;
    const FieldSpec& meanAge = headerField(FieldId::MeanAge);
    Field m = r.read(meanAge);
    if (m.kind == Field::Kind::Malformed)
        r.problem(meanAge, quoted(m.text) + " is not a number of years");
    if (m.kind == Field::Kind::Number) {
        d.meanAge = m.value;
        d.meanAgeFrom = MeanAgeSource::Given;
    }
    return codes;
}

// The line of age group `g` into its figures. True when they are all there and numbers; the
// births are echoed as typed, and what is wrong with them goes to `birthsFault`, told only
// where they are used.
bool readGroup(Reader& r, DataSet& d, int g, std::string& birthsFault) {
    const DataType t = d.dataType;
    const int fields = fieldCount(t), n = 3 + g;
    GroupFigures& fig = d.groups[g];
    std::array<Field, 5> f;
    for (int i = 0; i < fields; ++i) {
        f[i] = r.read(groupField(t, i), n);
        fig.given = fig.given || f[i].kind != Field::Kind::Blank;
    }
    Field births = r.read(birthsField(t), n);
    fig.given = fig.given || births.kind != Field::Kind::Blank;
    if (!fig.given) {
        // Groups 4 to 7 may be left out; the multipliers need the first three.
        if (g < 3)
            r.problem(n, 1, 10 * fields, "age group " + ageGroupLabel(g),
                      "no figures; the groups 15-19, 20-24 and 25-29 are needed");
        return false;
    }
    bool usable = true;
    for (int i = 0; i < fields; ++i) {
        const FieldSpec& s = groupField(t, i);
        fig.text[i] = printable(f[i].text);
        if (f[i].kind == Field::Kind::Blank) {
            r.problem(s, "missing", n);
            usable = false;
        } else if (f[i].kind == Field::Kind::Malformed) {
            r.problem(s, quoted(f[i].text) + " is not a number", n);
            usable = false;
        } else if (f[i].value < 0) {
            r.problem(s, figure(f[i].value) + " is negative", n);
            usable = false;
        } else {
            fig.value[i] = f[i].value;
        }
    }
    fig.birthsText = printable(births.text);
    if (births.kind == Field::Kind::Malformed) {
        birthsFault = quoted(births.text) + " is not a number";
    } else if (births.kind == Field::Kind::Number && births.value < 0) {
        birthsFault = figure(births.value) + " is negative";
    } else if (births.kind == Field::Kind::Number) {
        fig.hasBirths = true;
        fig.births = births.value;
    }
    return usable;
}

// What the figures of a group cannot be together.
void checkGroup(Reader& r, DataType t, const GroupFigures& fig, int g) {
    const int n = 3 + g;
    auto flag = [&](int i, std::string what) { r.problem(groupField(t, i), std::move(what), n); };
    // Young women without children are common in small samples, and an older group
    // without any is a row with nothing to estimate: that row gives no estimate, and the
    // others theirs. P(2) and P(3) divide in the multipliers, so they must be above zero.
    bool childless = g != 1 && g != 2;
    if (t == DataType::Ratios) {
        if (fig.value[0] == 0 && !childless) flag(0, "0: the mean parity must be above zero");
        if (fig.value[1] > 1) flag(1, figure(fig.value[1]) + " is a proportion outside 0 to 1");
        return;
    }
    if (fig.value[0] == 0) flag(0, "0: no women in this age group");
    int sexes = bySex(t) ? 2 : 1;
    for (int s = 0; s < sexes; ++s) {
        int born = 1 + s, other = 1 + sexes + s;
        std::string_view sex = bySex(t) ? (s == 0 ? ", male" : ", female") : "";
        if (fig.value[born] == 0 && !childless)
            flag(born, "0: no children ever born" + std::string(sex));
        if (fig.value[other] > fig.value[born]) {
            bool dead = t == DataType::Dead || t == DataType::DeadBySex;
            flag(other, "more children " + std::string(dead ? "dead" : "surviving") + " (" +
                            figure(fig.value[other]) + ") than born" + std::string(sex) + " (" +
                            figure(fig.value[born]) + ")");
        }
    }
}

}  // namespace

ReadResult readDataSet(const std::vector<std::string>& lines) {
    ReadResult result;
    DataSet& d = result.data;
    Reader r{lines, result.problems};
    readTitle(r, d);
    if (lines.size() == 1 && lines[0].find('\n') != std::string::npos) {
        // Made on a system whose lines end in a line feed alone: one line, as read here.
        r.problem(2, 0, 0, "survey date, data type, model family", std::string(kLineFeedOnly));
        return result;
    }
    LineTwoCodes codes;
    if (lines.size() < 2) {
        r.problem(2, 0, 0, "survey date, data type, model family",
                  "missing; the data set has " + std::to_string(lines.size()) +
                      (lines.size() == 1 ? " line" : " lines"));
    } else {
        readSurveyDate(r, d);
        codes = readLineTwo(r, d);
    }
    // Without a data type the columns of the age-group lines have no meaning to check.
    if (!codes.type) return result;

    std::array<std::string, kGroups> birthsFaults;
    for (int g = 0; g < kGroups; ++g)
        if (readGroup(r, d, g, birthsFaults[g])) checkGroup(r, d.dataType, d.groups[g], g);
    checkMeanAge(r, d, codes.family.has_value(), birthsFaults);
    // In the order of the file, as a reader goes through the worksheet.
    std::stable_sort(result.problems.begin(), result.problems.end(),
                     [](const Problem& a, const Problem& b) {
                         return a.line != b.line ? a.line < b.line : a.firstColumn < b.firstColumn;
                     });
    return result;
}

}  // namespace zolan::estimator
