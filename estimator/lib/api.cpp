/*
 * Turns the bytes of a data set or a CSV table into Estimations, and an Estimation into report
 * text. estimateData and estimateTable both pass through estimateWith, which writes the options
 * into the fixed-width lines, has estimateLines read and estimate them, then puts back the title
 * and date that the fields cannot hold in full. Bad input comes back as problems in the
 * Estimation, with no series, while a bad standard e0 is thrown as BadChoice. The table functions
 * add keys and warnings, and restate problems in the table's terms.
 */
#include <algorithm>
#include <charconv>

#include "zolan/ascii_case.hpp"
#include "zolan/codepage437.hpp"
#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/checks.hpp"
#include "zolan/estimator/detail/families.hpp"
#include "zolan/estimator/detail/report.hpp"
#include "zolan/estimator/detail/table.hpp"

namespace zolan::estimator {

std::string_view version() {
    return ZOLAN_ESTIMATOR_VERSION;
}

// Empty when there is nothing to refuse. The value matters only to a logit conversion with a fixed
// standard: with autoStandard the e0 is worked out from the series. Both limits are accepted, and
// a NaN fails both comparisons, so it is reported too.
std::optional<std::string> standardProblem(const Conversion& c) {
    auto [low, high] = standardE0Range();
    if (!c.logit() || c.autoStandard || (c.standardE0 >= low && c.standardE0 <= high))
        return std::nullopt;
    return plainNumber(c.standardE0) + " is not an e0 of the extended model life tables (" +
           plainNumber(low) + " to " + plainNumber(high) + ")";
}

namespace {

constexpr size_t kTitleLength = static_cast<size_t>(dataset::kLineWidth);

// An empty value is written out as "(blank)", so that a set whose key cell was empty can still be
// told from the others.
std::string keysWords(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string s;
    for (const auto& [column, value] : keys)
        s += (s.empty() ? "" : ", ") + visible(column) + " " +
             (value.empty() ? "(blank)" : visible(value));
    return s;
}

// Thrown, not listed among the problems, because it concerns the conversion asked for and no line
// of the data.
void checkConversion(const Conversion& c) {
    if (auto problem = standardProblem(c)) throw BadChoice("standard e0: " + *problem);
}

}  // namespace

Estimation estimateLines(std::vector<std::string> lines, const Conversion& c) {
    checkConversion(c);
    ReadResult read = readDataSet(lines);
    Estimation e;
    e.data = std::move(read.data);
    e.problems = std::move(read.problems);
    // Moved only now, because the reading above still needs the lines.
    e.lines = std::move(lines);
    e.conversion = c;
    // Figures that were refused are not estimated: series and checks stay empty, and the problems
    // are all there is to show.
    if (e.problems.empty()) {
        e.series = estimate(e.data, c);
        e.checks = dataChecks(e.data, e.series);
    }
    return e;
}

namespace {

// A title given as UTF-8, as the outputs show it: control characters as blanks, at most the
// 72 characters of a title line, no blanks after it.
std::string shownTitle(std::string_view utf8) {
    std::string t;
    size_t characters = 0;
    // The limit counts characters while i walks bytes, so a character of several bytes is kept
    // whole or left out whole.
    for (size_t i = 0; i < utf8.size() && characters < kTitleLength; ++characters) {
        char32_t c = 0;
        // At least one byte is taken each time; a count of 0 from the decoder would otherwise
        // leave i where it is and the loop would not end.
        size_t n = std::max(codepage::decodeUtf8(utf8.substr(i), c), 1);
        std::string_view one = utf8.substr(i, n);
        // The control characters replaced here are single bytes, so longer sequences pass through
        // unchanged.
        t += n == 1 && (static_cast<unsigned char>(one[0]) < 32 || one[0] == 127) ? " " : one;
        i += n;
    }
    // When the title is all blanks, find_last_not_of gives npos; npos + 1 wraps to 0 and the whole
    // string is erased.
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

// Runs the estimate on the lines with the options written in, then mends what the fixed fields cut
// short. The caller's title and date are put back after the reading, because the reading fills
// e.data from the lines.
Estimation estimateWith(std::vector<std::string> lines, const Overrides& o, const Conversion& c) {
    FieldId tooWide = FieldId::None;
    // Writes into lines, so it must come before they are moved into the estimate. tooWide is
    // looked at only when this returns false.
    const bool fits = applyOverrides(lines, o, tooWide);
    Estimation e = estimateLines(std::move(lines), c);
    // The data set's line holds the title in code page 437; the outputs keep it as given.
    if (o.title) e.data.title = shownTitle(*o.title);
    // Its date field keeps two decimals; the estimates use the date as given.
    if (o.surveyDate && !e.refused() && e.data.surveyDate != *o.surveyDate) {
        // The series and the checks made above used the date as the field holds it. Both are made
        // again, in this order, because the checks read the series.
        e.data.surveyDate = *o.surveyDate;
        e.series = estimate(e.data, c);
        e.checks = dataChecks(e.data, e.series);
    }
    // Kept apart from e.problems, so that they can be put before what the reader found.
    std::vector<Problem> refusals;
    if (o.title && codepage::utf8Characters(*o.title) > kTitleLength)
        refusals.push_back({1, 1, static_cast<int>(kTitleLength), "title",
                            std::to_string(codepage::utf8Characters(*o.title)) +
                                " characters; a title has at most 72 (a data set's title line)",
                            FieldId::Title});
    // A value that does not fit stands in its field as its reader refuses it, in the words of
    // that field.
    if (!fits && !e.refused()) {
        // Reached only when the reader found nothing to refuse; otherwise its own problem already
        // stands and a second one is not added.
        const FieldSpec& f = dataset::headerField(tooWide);
        refusals.push_back(Problem{f.line, f.firstColumn, f.lastColumn, std::string(f.name),
                                   "the value given does not fit its field", f.id});
    }
    // refusals may be empty although a value did not fit, when the reader has refused the lines
    // itself. Such an estimate still goes on to lose its lines below.
    if (fits && refusals.empty()) return e;
    e.problems.insert(e.problems.begin(), refusals.begin(), refusals.end());
    // The lines are no data set to open.
    e.series.clear();
    e.checks.clear();
    e.lines.clear();
    return e;
}

}  // namespace

// The conversion is checked here as well as in estimateLines, because the early return below does
// not get that far.
Estimation estimateData(std::string_view bytes, const Overrides& o, const Conversion& c) {
    checkConversion(c);
    std::vector<std::string> lines = splitLines(bytes);
    // Made on a system whose lines end in a line feed alone: one line as read here, whatever
    // values the options put on the lines after it.
    if (lines.size() == 1 && lines[0].find('\n') != std::string::npos) {
        Estimation e;
        e.data.title = o.title.value_or("");
        e.problems.push_back(
            {2, 0, 0, "survey date, data type, model family", std::string(kLineFeedOnly)});
        e.conversion = c;
        return e;
    }
    Estimation e = estimateWith(std::move(lines), o, c);
    e.meanAgeByCaller = o.meanAge.has_value();
    return e;
}

Estimation estimateTable(std::string_view csv, const Overrides& o, const Conversion& c) {
    return estimateTable(readTable(csv), o, c);
}

// Estimates one set of a table. The table is not changed, so it can be estimated again under
// another family.
Estimation estimateTable(const Table& table, const Overrides& o, const Conversion& c) {
    checkConversion(c);
    // The table's own first-two-lines values where no option replaces them.
    std::vector<Problem> refusals = table.problems;
    Overrides merged = withOwnValues(table, o, refusals);
    // Problems of the table's reading, or of the values merged above, end the work here, before
    // its lines are used.
    if (!refusals.empty()) {
        Estimation e;
        e.keys = table.keys;
        e.data.title = merged.title.value_or("");
        // In the order of the table's lines; being stable, the sort keeps problems of the same
        // line in the order they were found.
        std::stable_sort(refusals.begin(), refusals.end(),
                         [](const Problem& a, const Problem& b) { return a.line < b.line; });
        e.problems = std::move(refusals);
        e.conversion = c;
        return e;
    }
    // The lines are copied, since the estimate writes the options into them and the table must
    // stay as read.
    Estimation e = estimateWith(table.lines, merged, c);
    for (Problem& p : e.problems) p = tableProblem(table, p, o);
    e.keys = table.keys;
    e.warnings = table.warnings;
    e.fromTable = true;
    // Asked of o and not of merged, so that a mean age from the table's own column does not count
    // as the caller's.
    e.meanAgeByCaller = o.meanAge.has_value();
    return e;
}

// Collects what the version below hands out one at a time. The callback gets each set by plain
// reference, so it may move it away.
std::vector<TableSetEstimate> estimateTableSets(const TableFile& parsed, const Overrides& o,
                                                const Conversion& c,
                                                const std::vector<Family>& families,
                                                const std::optional<std::string>& title) {
    std::vector<TableSetEstimate> sets;
    estimateTableSets(parsed, o, c, families, title,
                      [&](TableSetEstimate& set) { sets.push_back(std::move(set)); });
    return sets;
}

// Makes and hands over one set at a time, so a caller need not hold them all. Each set has at
// least one run, which callers may rely on.
void estimateTableSets(const TableFile& parsed, const Overrides& o, const Conversion& c,
                       const std::vector<Family>& families, const std::optional<std::string>& title,
                       const std::function<void(TableSetEstimate&)>& use) {
    for (const Table& t : parsed.sets) {
        Overrides over = o;
        // The order of titles: the option first, then the table's own, then the one given here as
        // a fallback. Setting it in over when the table has its own would override that.
        if (!over.title && !t.own.title) over.title = title;
        TableSetEstimate set;
        set.keys = keysWords(t.keys);
        // A table that makes no data set is refused as it stands, whatever the family.
        if (!t.problems.empty() || families.empty()) {
            // One run is enough here. For a refused table, one run for each family would repeat
            // the same problems.
            set.runs.push_back(estimateTable(t, over, c));
        } else {
            for (Family f : families) {
                Overrides each = over;
                each.family = f;
                set.runs.push_back(estimateTable(t, each, c));
            }
        }
        use(set);
    }
}

std::vector<Estimation> estimateDataUnder(std::string_view bytes, const Overrides& o,
                                          const Conversion& c,
                                          const std::vector<Family>& families) {
    // Optionals, so that the case of no families can be run too: it makes one run under o.family,
    // whether that is set or not.
    std::vector<std::optional<Family>> each(families.begin(), families.end());
    if (each.empty()) each.push_back(o.family);
    std::vector<Estimation> runs;
    for (const std::optional<Family>& f : each) {
        Overrides under = o;
        under.family = f;
        runs.push_back(estimateData(bytes, under, c));
        // A title read from the data set is in code page 437 and is converted for the outputs. One
        // given as an option is already UTF-8, and converting it again would spoil it.
        if (!o.title) runs.back().data.title = codepage::utf8FromCp437(runs.back().data.title);
    }
    return runs;
}

// "data/north.csv" gives "north": the part after the last slash is "north.csv", and its last four
// bytes, the place of an extension such as ".csv", are dropped.
std::string tableTitle(std::string_view fileName) {
    size_t slash = fileName.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    if (base.size() >= 4) base.remove_suffix(4);
    return shownTitle(base);
}

std::string keysText(const Estimation& e) {
    return keysWords(e.keys);
}

// Builds the blocks of a refusal or of results, adds the table's keys and the survey's blocks
// where there are any, and only then splits into pages, since the additions change the length.
std::string reportText(const Estimation& e) {
    std::vector<Block> blocks = e.refused()
                                    ? refusalReport(e.data, e.problems, {}, e.conversion)
                                    : resultsReport(e.data, e.series, {}, e.conversion,
                                                    meanAgeWords(e.data, &e), e.checks, e.design);
    // The data set's place in its table, under the title.
    if (!e.keys.empty()) {
        // The first block is the heading, so it must be there for any estimate that has keys.
        Block& head = blocks.front();
        auto at = std::find_if(head.begin(), head.end(),
                               [](const std::string& l) { return l.rfind("Title:", 0) == 0; });
        // Steps past the title's line, so the keys go under it. In a heading without that line, at
        // is the end and they are added last.
        if (at != head.end()) ++at;
        constexpr size_t kLabel = 21;  // as the heading's other items
        // "Rows of:" has 8 characters and takes 13 blanks to reach column 21. Later rows get 21
        // blanks, so the wrapped text lines up, and the wrap width leaves that room.
        Block rows = wrap(keysText(e), kReportWidth - kLabel, 0);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = (i == 0 ? std::string("Rows of:").append(kLabel - 8, ' ')
                              : std::string(kLabel, ' ')) +
                      rows[i];
        head.insert(at, rows.begin(), rows.end());
    }
    // A data set made from records: of what, under the heading.
    if (e.survey) {
        // A refusal's problems come first: they are what the reader must act on.
        std::vector<Block> from = surveyBlocks(*e.survey);
        blocks.insert(e.refused() ? blocks.end() : blocks.begin() + 1, from.begin(), from.end());
    }
    return paginate(blocks, e.data.title);
}

// Takes a family's name or its number. Case, blanks, hyphens and underscores do not count:
// "Far-East" and "far_east" both become "fareast".
std::optional<Family> familyFromName(std::string_view name) {
    auto key = [](std::string_view s) {
        std::string k;
        for (char c : s) {
            if (c == ' ' || c == '-' || c == '_') continue;
            k.push_back(lowerAscii(c));
        }
        return k;
    };
    std::string wanted = key(name);
    // A name of separators alone leaves nothing to compare.
    if (wanted.empty()) return std::nullopt;
    for (Family f : kFamilies) {
        if (key(familyName(f)) == wanted) return f;
        int code = 0;
        auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), code);
        // The whole text must be the number: "3x" stops the parse before its end and is no code.
        if (ec == std::errc() && end == wanted.data() + wanted.size() &&
            code == static_cast<int>(f))
            return f;
    }
    return std::nullopt;
}

// The families in the order first named, each once, so that "all" after a single name adds just
// the rest. No names give an empty list, which differs from nullopt: that means a name was not
// known, and unknown then holds it.
std::optional<std::vector<Family>> familiesNamed(const std::vector<std::string>& names,
                                                 std::string& unknown) {
    std::vector<Family> out;
    auto add = [&](Family f) {
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    };
    for (const std::string& name : names) {
        if (lowercase(name) == "all") {
            for (Family f : kFamilies) add(f);
        } else if (auto f = familyFromName(name)) {
            add(*f);
        } else {
            unknown = name;
            return std::nullopt;
        }
    }
    return out;
}

std::string familyNameList() {
    std::string list;
    for (Family f : kFamilies) list += (list.empty() ? "" : ", ") + std::string(familyName(f));
    return list;
}

std::string_view levelMeaning(Family family) {
    return systemOf(family).levelMeaning;
}

}  // namespace zolan::estimator
