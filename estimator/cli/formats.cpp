/*
 * Writes the results of a run as plain text, CSV or JSON. Each format has a writer that receives
 * one input at a time between a begin and an end, and passes finished text to the destination. The
 * CSV and JSON rows take their cells from the same rowCells and their names from csvColumns, so
 * both depend on the order of those columns: file first, title second, the figures after. The JSON
 * writer also keeps track of whether an object has gone out already, for the commas between
 * objects.
 */
#include "formats.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "zolan/estimator/detail/report.hpp"
#include "zolan/estimator/detail/table.hpp"

namespace zolan::estimator {

namespace {

// The length of the well-formed UTF-8 sequence of more than one byte that `s` starts with,
// or 0 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
size_t utf8Length(std::string_view s) {
    // Reading past the end gives 0, which lies outside every range of continuation bytes, so a
    // sequence cut short is refused without a length check of its own.
    auto at = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    unsigned lead = at(0);
    size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
    if (n == 0) return 0;
    // Only the second byte has limits that depend on the first: after E0 it starts at A0 and after
    // F0 at 90 (less would be overlong), after ED it ends at 9F (more would be a surrogate), and
    // after F4 at 8F (more would pass U+10FFFF).
    unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (at(1) < low || at(1) > high) return 0;
    for (size_t i = 2; i < n; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    return n;
}

// A numeric cell goes out unquoted as it stands, so its text must already be a valid JSON number;
// an empty one becomes null, since nothing after the colon would break the object.
std::string jsonValue(const std::string& s, bool numeric) {
    if (!numeric) return jsonString(s);
    return s.empty() ? "null" : s;
}

}  // namespace

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 32 || u == 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else if (u >= 128) {
            // File names are UTF-8 and pass whole; any other byte (a data set's title is
            // code page 437) becomes '?', so that the JSON stays valid.
            size_t n = utf8Length(s.substr(i));
            if (n == 0) {
                out += '?';
            } else {
                out += s.substr(i, n);
                // The loop's own ++i steps over the last byte: a sequence of 3 bytes at 4 moves i
                // to 6, and the next turn starts at 7.
                i += n - 1;
            }
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The order here (columns of --by, then csvColumns) must stay that of csvRows, which writes its
// cells by position.
std::string csvHeader(const std::vector<std::string>& by) {
    std::string out;
    for (const std::string& b : by) (out += csvCell(keyColumn(b))) += ',';
    bool first = true;
    for (std::string_view c : csvColumns()) {
        if (!first) out += ',';
        first = false;
        out += c;
    }
    return out + "\n";
}

std::string csvRows(const Run& r, const std::vector<std::string>& by) {
    std::string out;
    // The cells of the keys, the file and the title are the same on every row: quoted once.
    std::string lead;
    for (size_t i = 0; i < by.size(); ++i) {
        const auto& keys = r.estimation.keys;
        // A run with fewer keys than columns in `by` still gets the comma, so that the cells after
        // it stay under their headings.
        if (i < keys.size()) appendCell(lead, keys[i].second);
        lead += ',';
    }
    lead += csvCell(r.file) + "," + csvCell(r.estimation.data.title) + ",";
    RowCells v;
    for (const SeriesEstimate& s : r.estimation.series)
        for (int g = 0; g < kGroups; ++g) {
            if (!s.groups[g].given) continue;
            rowCells(r, s, g, v);
            out += lead;
            // Cells 0 and 1, the file and the title, are already in `lead`.
            for (size_t i = 2; i < v.size(); ++i) {
                if (i > 2) out += ',';
                appendCell(out, v[i]);
            }
            out += '\n';
        }
    return out;
}

// Needs at least one estimation: the keys, the data set and the sampling design are taken from the
// first, and the others add only their problems, checks and estimates.
std::string jsonObject(const std::string& file, const std::vector<Estimation>& byFamily) {
    const Estimation& first = byFamily.front();
    const DataSet& d = first.data;
    std::string o = "{";
    for (const auto& [column, value] : first.keys)
        o += jsonString(keyColumn(column)) + ":" + jsonString(value) + ",";
    o += "\"file\":" + jsonString(file) + ",\"title\":" + jsonString(d.title);
    // One refused family is enough to leave the figures out, even when the other families were
    // estimated.
    bool readable = true;
    for (const Estimation& e : byFamily) readable = readable && !e.refused();
    // The figures are echoed only when they were read whole.
    if (readable) {
        o += ",\"survey_date\":" + jsonValue(number(d.surveyDate), true);
        o += ",\"data_type\":" + std::to_string(static_cast<int>(d.dataType));
        o += ",\"data_type_words\":" + jsonString(dataTypeWords(d.dataType));
        if (!bySex(d.dataType)) o += ",\"children_counted\":" + jsonString(seriesWords(d.sex));
        o += ",\"women_counted\":" + jsonString(d.everMarried ? "ever-married women" : "all women");
        o += ",\"sex_ratio\":" + number(d.sexRatio);
        // Without a source there is no mean age to show, and both keys are left out rather than
        // written as null.
        if (d.meanAgeFrom != MeanAgeSource::None) {
            o += ",\"mean_age\":" + number(d.meanAge);
            o += ",\"mean_age_source\":" + jsonString(meanAgeSourceName(d.meanAgeFrom));
        }
        if (const SamplingDesign& sd = first.design; sd.method != Replication::None)
            o += ",\"sampling_errors\":{\"method\":" +
                 jsonString(sd.method == Replication::JKn ? "JKn" : "JK1") +
                 ",\"clusters\":" + std::to_string(sd.clusters) +
                 ",\"strata\":" + std::to_string(sd.strata) +
                 ",\"strata_of_one_cluster\":" + std::to_string(sd.loneStrata) + "}";
        o += ",\"groups\":[";
        // The figures under the names of a table's columns.
        std::span<const std::string_view> names = tableColumns(d.dataType);
        bool firstGroup = true;
        for (int g = 0; g < kGroups; ++g) {
            const GroupFigures& f = d.groups[g];
            if (!f.given) continue;
            o += firstGroup ? "" : ",";
            firstGroup = false;
            o += "{\"age_group\":" + jsonString(ageGroupLabel(g));
            for (size_t i = 0; i < names.size(); ++i)
                o += ",\"" + std::string(names[i]) + "\":" + number(f.value[i]);
            if (f.hasBirths) o += ",\"births\":" + number(f.births);
            o += "}";
        }
        o += "]";
    }
    // With two families of which one is refused, `readable` is false and `any` true, which gives
    // "partly refused"; with both refused, "refused".
    o += ",\"status\":";
    bool any = false;
    for (const Estimation& e : byFamily) any = any || !e.refused();
    o += jsonString(readable ? "estimated" : any ? "partly refused" : "refused");
    o += ",\"problems\":[";
    bool firstProblem = true;
    for (const Estimation& e : byFamily)
        for (const Problem& p : e.problems) {
            o += firstProblem ? "" : ",";
            firstProblem = false;
            o += "{\"family\":" + jsonString(familyName(e.data.family)) +
                 ",\"line\":" + std::to_string(p.line) + ",\"field\":" + jsonString(p.field) +
                 ",\"text\":" + jsonString(describe(p)) + "}";
        }
    o += "],\"checks\":[";
    bool firstCheck = true;
    for (const std::string& line : checkLines(byFamily)) {
        if (!firstCheck) o += ',';
        o += jsonString(line);
        firstCheck = false;
    }
    o += "],\"estimates\":[";
    bool firstRow = true;
    for (const Estimation& e : byFamily) {
        Run r{file, e};
        for (const SeriesEstimate& s : e.series)
            for (int g = 0; g < kGroups; ++g) {
                if (!s.groups[g].given) continue;
                RowCells v;
                rowCells(r, s, g, v);
                o += firstRow ? "{" : ",{";
                firstRow = false;
                // Cell 1, the title, is skipped because the object has it already, so cell 2 is
                // the first one written and the only one without a comma before it. Moving the
                // title among the columns would break the commas.
                for (size_t i = 1; i < v.size(); ++i) {  // the file is the object's own
                    std::string_view key = csvColumns()[i];
                    if (key == "title") continue;
                    o += (i == 2 ? "\"" : ",\"") + std::string(key) +
                         "\":" + jsonValue(v[i], numericColumn(key));
                }
                o += "}";
            }
    }
    return o + "]}";
}

std::string jsonUnreadable(const std::string& file, const std::string& why) {
    return "{\"file\":" + jsonString(file) +
           ",\"status\":\"unreadable\",\"problems\":[{\"text\":" + jsonString(why) +
           "}],\"estimates\":[]}";
}

// The first character of each line is its carriage control: "1" begins a page, and it is dropped
// from the text in any case. A blank printed line still holds that character, so "1Title", " " and
// "1Next" become "Title", an empty line, a form feed and "Next".
std::string plainReport(std::string_view pages) {
    std::string out;
    bool first = true;
    while (!pages.empty()) {
        size_t end = pages.find("\r\n");
        std::string_view line = pages.substr(0, end);
        // A last line without CR LF is taken whole, and the loop ends there.
        pages.remove_prefix(end == std::string_view::npos ? pages.size() : end + 2);
        // Not even a control character is here, so this is no printed line; going on would read
        // line[0] of an empty view.
        if (line.empty()) continue;
        if (line[0] == '1' && !first) out += '\f';
        first = false;
        out += line.substr(1);
        out += '\n';
    }
    return out;
}

namespace {

// Each input's report, refused or not, as the pages of output.res would print it.
class TextWriter final : public FormatWriter {
  public:
    void add(const Input& in, Destination& out) override {
        for (const Estimation& e : in.runs) out.write(plainReport(reportText(e)));
    }
};

// One table for all the inputs; a refused run has no rows (standard error says why).
class CsvWriter final : public FormatWriter {
  public:
    explicit CsvWriter(std::vector<std::string> by) : by_(std::move(by)) {}
    void begin(Destination& out) override { out.write(csvHeader(by_)); }
    void add(const Input& in, Destination& out) override {
        // The header is already out from begin, so an input whose runs are all refused simply adds
        // nothing to the table.
        for (const Estimation& e : in.runs)
            if (!e.refused()) out.write(csvRows(Run{in.name, e}, by_));
    }

  private:
    std::vector<std::string> by_;
};

// An array of one object per input, an unreadable one too.
class JsonWriter final : public FormatWriter {
  public:
    void begin(Destination& out) override { out.write("["); }
    void add(const Input& in, Destination& out) override {
        // The separator goes before each object, as a writer can't know which input is the last.
        // With no inputs at all, begin and end alone still make a valid empty array.
        out.write(first_ ? "\n" : ",\n");
        first_ = false;
        // An input without runs is one that could not be read, and `unreadable` then holds the
        // reason.
        out.write(in.runs.empty() ? jsonUnreadable(in.name, in.unreadable)
                                  : jsonObject(in.name, in.runs));
    }
    void end(Destination& out) override { out.write("\n]\n"); }

  private:
    bool first_ = true;
};

}  // namespace

std::unique_ptr<FormatWriter> textWriter(const WriterSettings&) {
    return std::make_unique<TextWriter>();
}

// The only writer here that uses the settings: it keeps its own copy of the --by columns, for the
// header and for every row.
std::unique_ptr<FormatWriter> csvWriter(const WriterSettings& settings) {
    return std::make_unique<CsvWriter>(settings.by);
}

std::unique_ptr<FormatWriter> jsonWriter(const WriterSettings&) {
    return std::make_unique<JsonWriter>();
}

}  // namespace zolan::estimator
