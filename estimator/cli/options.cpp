/*
 * Turns the command line into Options and writes the help, both from one table of option rows. A
 * row holds an option's names, its help text and the function that stores its value, so an option
 * is added by adding a row to one of the groups. parse applies the rows from left to right and
 * checks what the options mean together only at the end, so that a check sees all of them whatever
 * their order. The output formats come from outputFormats, and the table, the help and the parsed
 * options all refer to its entries. What is wrong with the command line is thrown as a UsageError.
 */
#include "options.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "writers.hpp"
#include "zolan/ascii_case.hpp"
#include "zolan/codepage437.hpp"
#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/families.hpp"
#include "zolan/estimator/detail/records.hpp"
#include "zolan/estimator/detail/report.hpp"
#include "zolan/estimator/detail/table.hpp"

namespace zolan::estimator {

using namespace std::string_view_literals;

// The whole text must be one finite number: "1976.7x" stops strtod before the end, "1e999" sets
// ERANGE, and "inf" and "nan", which strtod accepts, fail isfinite.
double OptionValue::number() const {
    const char* b = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an earlier error
    // would otherwise refuse a good number.
    errno = 0;
    double v = std::strtod(b, &end);
    if (text.empty() || *end != 0 || errno == ERANGE || !std::isfinite(v))
        refuse("\"" + text + "\" is not a number");
    return v;
}

// Splits at commas and trims blanks, keeping empty items so that the caller can refuse them:
// "West, 5," gives "West", "5" and "".
std::vector<std::string> OptionValue::list() const {
    std::vector<std::string> out;
    size_t i = 0;
    // `<=` and not `<`: it lets an empty text give one empty item, and a comma at the end give an
    // empty last item.
    while (i <= text.size()) {
        size_t end = std::min(text.find(',', i), text.size());
        std::string item = text.substr(i, end - i);
        size_t b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
        out.push_back(b == std::string::npos ? "" : item.substr(b, e - b + 1));
        i = end + 1;
    }
    return out;
}

// The case of the value does not matter, but `first` and `second` must be given in small letters,
// as the value is lowered before it is compared. The result is one of the two, so a caller needs
// to test for only one.
std::string OptionValue::oneOf(std::string_view first, std::string_view second) const {
    std::string word = lower();
    if (word != first && word != second)
        refuse("\"" + word + "\" is not " + std::string(first) + " or " + std::string(second));
    return word;
}

// Always throws, which callers rely on: they go on after it as if the value were good, and
// standardFormat has no return after its call.
void OptionValue::refuse(const std::string& why) const {
    throw UsageError{std::string(option) + ": " + why};
}

namespace {

// "the United Nations families 5 to 9": the families whose multipliers take M, by their
// systems.
std::string familiesNeedingMeanAge() {
    std::string out;
    for (const FamilySystem& system : familySystems()) {
        if (!system.needsMeanAge || system.families.empty()) continue;
        out.append(out.empty() ? "the " : " and the ").append(system.name).append(" families ");
        int first = static_cast<int>(system.families.front());
        int last = static_cast<int>(system.families.back());
        // A range is written only when the codes have no gaps, which the count shows if they are
        // distinct and in rising order: 5 to 9 spans 9 - 5 + 1 = 5 codes, and there are 5
        // families. Otherwise the codes are listed one by one.
        if (last - first + 1 == static_cast<int>(system.families.size())) {
            out.append(std::to_string(first)).append(" to ").append(std::to_string(last));
        } else {
            for (size_t i = 0; i < system.families.size(); ++i)
                out.append(i ? ", " : "")
                    .append(std::to_string(static_cast<int>(system.families[i])));
        }
    }
    return out;
}

std::vector<Family> familyList(const OptionValue& v) {
    std::string unknown;
    // On failure the result is empty and `unknown` holds the name that was not recognised, for the
    // message.
    auto families = familiesNamed(v.list(), unknown);
    if (!families)
        v.refuse("\"" + unknown + "\" is not a model family (" + familyNameList() +
                 ", their codes, or all)");
    return *families;
}

// "a, b or c"
std::string choiceList(const std::vector<std::string_view>& names) {
    std::string out;
    // The last name is tested after the first, so a single name stands alone without "or".
    for (size_t i = 0; i < names.size(); ++i)
        out.append(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ").append(names[i]);
    return out;
}

std::vector<std::string_view> formatNames(Channel channel) {
    std::vector<std::string_view> names;
    for (const OutputFormat& f : outputFormats())
        if (f.channel == channel) names.push_back(f.name);
    return names;
}

// The format of standard output named by --format; a usage error names the choices.
const OutputFormat& standardFormat(const OptionValue& v) {
    // The result refers to the entry of outputFormats itself, and Options keeps its address, so
    // those entries must outlive the parsed options. A format that has a file of its own is not
    // found here: it is chosen by its own option.
    const std::string name = v.lower();
    for (const OutputFormat& f : outputFormats())
        if (f.channel == Channel::StandardOutput && f.name == name) return f;
    v.refuse("\"" + name + "\" is not " + choiceList(formatNames(Channel::StandardOutput)));
}

// The help's column of descriptions, and the width the help keeps within.
constexpr size_t kHelpColumn = 26, kHelpWidth = 79;

// An option and its description, wrapped into the description column (under the option
// when the option reaches into it).
std::string helpItem(const std::string& option, const std::string& text,
                     size_t column = kHelpColumn) {
    std::string out = option;
    // At least two blanks must part the option from its description. With the column at 26, an
    // option of 24 characters still shares its line, and one of 25 gets a line to itself.
    if (out.size() + 2 > column) {
        out += '\n';
        out.append(column, ' ');
    } else {
        out.resize(column, ' ');
    }
    bool first = true;
    // The text is wrapped to what is left beside the column, 79 - 26 = 53 characters by default;
    // the lines after the first are then indented to the column here.
    for (const std::string& line : wrap(text, kHelpWidth - column, 0)) {
        if (!first) out.append(column, ' ');
        out += line;
        out += '\n';
        first = false;
    }
    return out;
}

// --format: its choices are the formats of standard output, each with a line of its own.
OptionRow formatRow() {
    // The choices, the default and the options that replace standard output are all gathered from
    // the format list, so a new format appears in the help without a change here.
    std::string names, fallback;
    for (const OutputFormat& f : outputFormats())
        if (f.channel == Channel::StandardOutput) {
            names.append(names.empty() ? "" : "|").append(f.name);
            if (f.isDefault) fallback = f.name;
        }
    std::string files;
    for (std::string_view f : formatNames(Channel::OwnFile))
        files.append(files.empty() ? "--" : " or --").append(f);
    OptionRow row{
        "", "--format", names,
        "what standard output gets (" + fallback + ", or nothing when " + files + " is given):",
        [](Options& o, const OptionValue& v) { o.format = &standardFormat(v); }};
    // These lines go in `more` because they have a layout of their own: names indented by 28 and
    // descriptions from column 34, so that a name of up to 4 letters shares the line with its
    // description. usage adds them as they are.
    for (const OutputFormat& f : outputFormats())
        if (f.channel == Channel::StandardOutput)
            row.more += helpItem(std::string(kHelpColumn + 2, ' ') + std::string(f.name),
                                 std::string(f.help), kHelpColumn + 8);
    return row;
}

// --pdf FILE and each other format of its own file; given twice, the last file counts.
OptionRow fileFormatRow(const OutputFormat& f) {
    // The function keeps the address of the format, not a copy, and fileFormats is later searched
    // by that address. So `f` must be an entry of the lasting list, never a temporary.
    return {"", "--" + std::string(f.name), "FILE", std::string(f.help),
            [format = &f](Options& o, const OptionValue& v) {
                auto same = std::find_if(o.fileFormats.begin(), o.fileFormats.end(),
                                         [&](const FileFormat& x) { return x.format == format; });
                if (same != o.fileFormats.end())
                    same->path = v.text;
                else
                    o.fileFormats.push_back({format, v.text});
            }};
}

// The rows by what they are about, in the order of the help.

// What comes out.
std::vector<OptionRow> outputOptions() {
    // --format comes first and the options for files follow in the order of the format list, which
    // is also their order in the help.
    std::vector<OptionRow> rows{formatRow()};
    for (const OutputFormat& f : outputFormats())
        if (f.channel == Channel::OwnFile) rows.push_back(fileFormatRow(f));
    rows.push_back({"", "--paper", "a4|letter",
                    "paper of the PDF (default: ZOLAN_PAPER, else the locale's)",
                    [](Options& o, const OptionValue& v) {
                        o.paper = v.oneOf("a4", "letter") == "a4" ? Paper::A4 : Paper::Letter;
                    }});
    return rows;
}

// The values of a data set's first two lines, in place of its own.
std::vector<OptionRow> dataSetOptions() {
    // Each value goes into `overrides` or `families` only when its option is given, so that an
    // option left out can be told from one with a value. A "\n" in a help text starts a new line
    // of the description (see usage).
    return {
        {"", "--family", "LIST",
         "estimate with these families instead of each data set's own: names or codes "
         "separated by commas, or all (the nine)",
         [](Options& o, const OptionValue& v) { o.families = familyList(v); }},
        {"", "--date", "YEAR", "survey date, as a decimal year (for example 1976.7)",
         [](Options& o, const OptionValue& v) { o.overrides.surveyDate = v.number(); }},
        {"", "--title", "TEXT", "title of the data set",
         [](Options& o, const OptionValue& v) { o.overrides.title = v.text; }},
        {"", "--srb", "RATIO", "sex ratio at birth, males per female",
         [](Options& o, const OptionValue& v) { o.overrides.sexRatio = v.number(); }},
        {"", "--mean-age", "YEARS",
         "mean age of the mothers at childbearing M, which " + familiesNeedingMeanAge() +
             " need (else it is computed from the births)\n"
             "(these four replace a data set's own values; without them, a table has no date, "
             "a sex ratio of 1.05, and its file's name as its title)",
         [](Options& o, const OptionValue& v) { o.overrides.meanAge = v.number(); }},
    };
}

// How the estimates are made from the data.
std::vector<OptionRow> methodOptions() {
    return {
        {"", "--conversion", "level|logit",
         "how each q(x) gives q(1) and q(5): through the level of the family's model life "
         "tables (the default), or through alpha, its distance in logit from a standard (the "
         "relational logit model)",
         [](Options& o, const OptionValue& v) {
             // oneOf has already refused every other word, so what is not "level" can only be
             // "logit".
             o.conversion.kind = v.oneOf("level", "logit") == "level" ? ConversionKind::Level
                                                                      : ConversionKind::Logit;
         }},
        {"", "--standard-e0", "E|auto",
         "the standard of --conversion logit: the family's extended model life tables of e0 E "
         "(default 60), or auto: each series' own level, the median e0 of the model tables "
         "that its rows 25-29 to 35-39 match (q(1) and q(5) grow biased the further the level "
         "lies from the standard's)",
         [](Options& o, const OptionValue& v) {
             // Set on every use, so that the last --standard-e0 counts: "auto" followed by 50
             // turns the automatic standard off again.
             o.conversion.autoStandard = v.lower() == "auto";
             if (!o.conversion.autoStandard) {
                 // Parsed here and not by number(), so that the message can name auto as the other
                 // choice.
                 char* end = nullptr;
                 const double e0 = std::strtod(v.text.c_str(), &end);
                 if (v.text.empty() || *end != 0 || !std::isfinite(e0))
                     v.refuse("\"" + v.text + "\" is not a number or auto");
                 o.conversion.standardE0 = e0;
             }
             // Remembers that the option was there, whatever its value: even the default of 60
             // given outright is refused without --conversion logit (see checkConversion).
             o.standardGiven = true;
         }},
        {"", "--se", "jackknife|none",
         "standard errors and 95% intervals of every estimate from the jackknife over the "
         "survey's clusters (the default, where the input has clusters), or none",
         [](Options& o, const OptionValue& v) {
             o.samplingErrors = v.oneOf("jackknife", "none") == "jackknife";
         }},
    };
}

// What the inputs are, and what is made of them.
std::vector<OptionRow> inputOptions() {
    return {
        {"", "--by", "COL[,COL...]",
         "split each CSV table into one data set for each combination of the values of these "
         "columns",
         [](Options& o, const OptionValue& v) {
             // A second --by replaces the columns of the first, unlike --record-columns, which
             // adds to them.
             o.by.clear();
             for (const std::string& column : v.list()) {
                 if (column.empty()) v.refuse("a column name is empty");
                 // A column of figures can't split a table into data sets, so it is refused as a
                 // key before any file is read.
                 if (figureColumn(column))
                     v.refuse(visible(column) + " " + std::string(kFigureKey));
                 if (std::any_of(o.by.begin(), o.by.end(), [&](const std::string& b) {
                         // Names are compared by columnKey and not by spelling, so two spellings
                         // with the same key count as one column.
                         return columnKey(b) == columnKey(column);
                     }))
                     v.refuse(visible(column) + " is named twice");
                 o.by.push_back(column);
             }
         }},
        {"", "--records", "PRESET",
         "every FILE is a file of women's records, one record a woman, in the layout of "
         "PRESET: dhs (a DHS women's recode), mics (a MICS women's file) or ipums (an IPUMS "
         "International census extract); Stata .dta, SPSS .sav, .zsav or .por, SAS .sas7bdat "
         "or .xpt, or CSV with a header row (a folder: its files of these names). The women "
         "15-49 are weighted and summed by age group (and cluster); --by names variables of "
         "the file",
         [](Options& o, const OptionValue& v) {
             if (!isPreset(v.text))
                 v.refuse("\"" + v.text + "\" is not a preset (" + presetNames() + ")");
             // --record-columns may have come first and made the records already; making them anew
             // would lose its columns. Either option alone is enough to turn the reading of
             // records on.
             if (!o.records) o.records.emplace();
             o.records->preset = v.lower();
         }},
        {"", "--record-columns", "ROLE=EXPR[,ROLE=EXPR...]",
         "set or override the variables of roles of the records: age, born, dead, sons_born, "
         "daughters_born, sons_dead, daughters_dead, births, weight, cluster, stratum, "
         "interview (century-month code), select; EXPR a variable, a sum of variables "
         "(v206+v207), a variable divided by a number (v005/1000000), for cluster and stratum "
         "a combination (HH7*HH6), for select a variable and its value (SEX=2). Without "
         "--records it reads records of no preset, and needs at least age, born and dead",
         [](Options& o, const OptionValue& v) {
             std::string error;
             // Only the check is wanted here: the text itself is kept, and each use is checked
             // alone so that the error belongs to the option just given.
             if (!parseRecordColumns(v.text, error)) v.refuse(error);
             if (!o.records) o.records.emplace();
             // Several uses are joined by commas into one list: "age=v012" and then "born=v201"
             // make "age=v012,born=v201".
             o.records->columns += (o.records->columns.empty() ? "" : ",") + v.text;
         }},
        {"", "--el-badry", "",
         "count the women of records whose children ever born are not stated by the El-Badry "
         "correction (where the shares not stated rise in a line with the shares childless), "
         "instead of leaving them out",
         [](Options& o, const OptionValue&) { o.elBadry = true; }},
        {"", "--files-from", "LIST",
         "read the names of more FILEs from LIST, one to a line (\"-\": standard input)",
         [](Options& o, const OptionValue& v) { o.filesFrom = v.text; }},
        {"", "--to-dataset", "",
         "write the data set made from the one FILE (CR LF lines, as the worksheet opens it) "
         "instead of estimating",
         [](Options& o, const OptionValue&) { o.toDataSet = true; }},
    };
}

// Where standard output goes, and the answers that end the program at once.
std::vector<OptionRow> programOptions() {
    return {
        {"-o", "--output", "FILE", "write what goes to standard output to FILE, whole",
         [](Options& o, const OptionValue& v) { o.output = v.text; }},
        {"-h", "--help", "", "show this help and end",
         [](Options& o, const OptionValue&) { o.help = true; }},
        {"-V", "--version", "", "show the version and end",
         [](Options& o, const OptionValue&) { o.version = true; }},
    };
}

std::vector<OptionRow> makeTable() {
    std::vector<OptionRow> rows;
    // The order of the groups is the order of the help. Moving the rows out is sound because the
    // vector that group() returns lives until the inner loop ends.
    for (auto group : {outputOptions, dataSetOptions, methodOptions, inputOptions, programOptions})
        for (OptionRow& row : group()) rows.push_back(std::move(row));
    return rows;
}

const OptionRow* rowNamed(std::string_view name) {
    // The test for an empty short name keeps the many rows without one from matching an empty
    // name.
    for (const OptionRow& row : optionTable())
        if (name == row.name || (!row.shortName.empty() && name == row.shortName)) return &row;
    return nullptr;
}

// Whether two paths name one file, as far as their spelling tells.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    // Works on the text of the paths and never asks the disk about links: "out/../a.pdf" and
    // "a.pdf" are the same file, but a link and its target are not. When a path can't be made
    // absolute, the spellings are compared as given.
    std::filesystem::path pa = std::filesystem::absolute(a, ea).lexically_normal(),
                          pb = std::filesystem::absolute(b, eb).lexically_normal();
    return ea || eb ? a == b : pa == pb;
}

void checkInputs(const Options& o) {
    if (o.files.empty() && !o.filesFrom) throw UsageError{"no input file given"};
    // Standard input can be read through only once, so it can't serve as the list and as a data
    // set.
    if (o.filesFrom && *o.filesFrom == "-" &&
        std::any_of(o.files.begin(), o.files.end(), [](const char* f) { return f == "-"sv; }))
        throw UsageError{"standard input cannot be both the list of --files-from and a data set"};
}

void checkConversion(const Options& o) {
    // Without the option the default standard stands and needs no check, whichever conversion is
    // used.
    if (!o.standardGiven) return;
    if (!o.conversion.logit())
        throw UsageError{"--standard-e0 is the standard of --conversion logit"};
    if (auto problem = standardProblem(o.conversion))
        throw UsageError{"--standard-e0: " + *problem};
}

// Takes the options to change them: the El-Badry choice is copied into the records here, once both
// options are known, so they may come in either order.
void checkRecords(Options& o) {
    if (o.elBadry && !o.records) throw UsageError{"--el-badry corrects records: give --records"};
    if (!o.records) return;
    o.records->elBadry = o.elBadry;
    if (std::any_of(o.files.begin(), o.files.end(), [](const char* f) { return f == "-"sv; }))
        throw UsageError{"records are read from files, not from standard input"};
}

void checkToDataSet(const Options& o) {
    if (!o.toDataSet) return;
    // The count of files is certain only without --files-from, whose list could add more, so that
    // option is refused even beside a single file.
    if (o.files.size() != 1 || o.filesFrom)
        throw UsageError{"--to-dataset makes one data set from one file"};
    if (!o.by.empty()) throw UsageError{"--to-dataset makes one data set; --by makes many"};
    // No family at all is allowed, and the data set then keeps its own; "all" is refused like any
    // list of more than one.
    if (o.families.size() > 1) throw UsageError{"--to-dataset takes one family"};
    if (!o.fileFormats.empty())
        throw UsageError{"--to-dataset writes no " + uppercase(o.fileFormats[0].format->name)};
}

// Each is written whole and put in place at the end: one would replace another.
void checkOutputsDiffer(const Options& o) {
    for (size_t i = 0; i < o.fileFormats.size(); ++i) {
        const FileFormat& f = o.fileFormats[i];
        if (o.output && sameFile(f.path, *o.output))
            throw UsageError{"-o and --" + std::string(f.format->name) + " name the same file"};
        // Starting below i compares each pair once. One format given twice can't meet itself here,
        // since its second path has replaced the first.
        for (size_t j = 0; j < i; ++j)
            if (sameFile(f.path, o.fileFormats[j].path))
                throw UsageError{"--" + std::string(o.fileFormats[j].format->name) + " and --" +
                                 std::string(f.format->name) + " name the same file"};
    }
}

// What the options say only together, in the order a usage error is told.
void checkTogether(Options& o) {
    // The first check that fails throws, so this order decides which of several mistakes the user
    // is told. checkRecords is the one that also changes the options.
    checkInputs(o);
    checkConversion(o);
    checkRecords(o);
    checkToDataSet(o);
    checkOutputsDiffer(o);
    // A file format is the result; standard output gets a format too only when asked for.
    if (!o.format && o.fileFormats.empty())
        for (const OutputFormat& f : outputFormats())
            if (f.isDefault) o.format = &f;
    // The limit is on characters and not bytes, so a title with accented letters, which take more
    // than one byte each in UTF-8, is not refused too early.
    if (o.overrides.title && codepage::utf8Characters(*o.overrides.title) > 72)
        throw UsageError{"--title: at most 72 characters (a data set's title line)"};
}

}  // namespace

// The table is made on the first call and kept until the program ends, so the span and the row
// pointers from rowNamed stay good.
std::span<const OptionRow> optionTable() {
    static const std::vector<OptionRow> rows = makeTable();
    return rows;
}

// Throws UsageError at the first argument that is wrong. Names of files are kept as the pointers
// from argv, not copied, so argv must outlive the result.
Options parse(int argc, char** argv) {
    Options o;
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // A lone "-" is a file (standard input), and so is an empty argument; after "--"
        // everything is, even a name that begins with a dash.
        if (filesOnly || arg == "-" || arg.empty() || arg[0] != '-') {
            o.files.push_back(argv[i]);
            continue;
        }
        if (arg == "--") {
            filesOnly = true;
            continue;
        }
        // Only a long option takes its value after "=".
        std::string_view name = arg;
        std::optional<std::string> inlineValue;
        // The split is at the first "=", so "--title=a=b" has the value "a=b", and "--title=" has
        // an empty value rather than none. "-o=x" is not split: it is looked up whole and refused
        // as unknown.
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = std::string(arg.substr(eq + 1));
        }
        const OptionRow* row = rowNamed(name);
        if (!row) throw UsageError{"unknown option " + std::string(name)};
        OptionValue value{name, {}};
        if (row->valueName.empty()) {
            if (inlineValue) throw UsageError{std::string(name) + " takes no value"};
        } else if (inlineValue) {
            value.text = std::move(*inlineValue);
        } else {
            if (i + 1 >= argc) throw UsageError{std::string(name) + " needs a value"};
            // The next argument is the value whatever it looks like, so "--title --date" makes
            // "--date" the title. Moving i past it keeps it from being read again as an option or
            // a file.
            value.text = argv[++i];
        }
        // The rows work from left to right, so for an option that holds one value the last use
        // counts.
        row->apply(o, value);
    }
    // Help and version need no input, so "y4 --help" must not fail for want of a file. An unknown
    // option or a bad value on the same line has thrown before this.
    if (!o.help && !o.version) checkTogether(o);
    return o;
}

// The options' lines are made from their table, the formats' from their list and the
// families that need M from theirs.
std::string usage() {
    std::string options;
    for (const OptionRow& row : optionTable()) {
        std::string label = "  " + (row.shortName.empty() ? "" : row.shortName + ", ") + row.name;
        if (!row.valueName.empty()) label += " " + row.valueName;
        size_t start = 0;
        // A help text is printed in pieces, one for each "\n" in it. The label goes with the first
        // piece and is then cleared, so the later ones begin at the description column with blanks
        // before them.
        for (size_t end; (end = row.help.find('\n', start)) != std::string::npos;
             start = end + 1, label.clear())
            options += helpItem(label, row.help.substr(start, end - start));
        // The last piece, or the whole text when it has no line break; a row's ready-made lines,
        // such as the choices of --format, follow it unwrapped.
        options += helpItem(label, row.help.substr(start)) + row.more;
    }
    return "Usage: y4 [OPTION]... FILE...\n"
           "Estimates child mortality by the Brass method from each FILE: a data set as\n"
           "the worksheet saves it, or a CSV table whose name ends in .csv (\"-\" reads a\n"
           "data set from standard input); a folder stands for its *.dat (in any case)\n"
           "and *.csv files, sorted by name. Without any argument, y4 works as the front\n"
           "end starts it: input.res in the working directory in, output.res and\n"
           "output.pdf out.\n"
           "\n" +
           options +
           "\n"
           "CSV columns (any order; case, blanks and underscores alike): age_group and\n"
           "women, born, dead or surviving; or the by-sex forms born_male, born_female,\n"
           "dead_male, dead_female (or surviving_male, surviving_female); or parity and\n"
           "proportion_dead; births optional; also ceb, deaths, cd, cs, mothers and the\n"
           "like. Optional, the same on every row of a data set: title, survey_date,\n"
           "family, srb, mean_age (an option given wins). Cells are parted by commas, or\n"
           "by the semicolons or tabs (with decimal commas) of a header row without\n"
           "commas. Rows of totals (Total, All, 15-49) are passed over. A table with a\n"
           "column cluster (and stratum) has a row for each cluster and age group: its\n"
           "estimates get the jackknife's standard errors, as records with clusters do.\n"
           "\n"
           "Records (--records): the survey date is the weighted mean date of interview,\n"
           "each woman at the middle of her month (--date replaces it). A woman whose age,\n"
           "children ever born or children dead is missing (system, tagged or user-missing\n"
           "values, or the survey's codes of unknown) is left out of her group, and the\n"
           "count left out by reason is told on standard error; so are the checks of the\n"
           "data. Value labels name the groups of --by. Each row gains sample_women and\n"
           "clusters.\n"
           "\n"
           "Exit status: 0 when every input was estimated, 1 when some input was refused\n"
           "(its problems are on standard error, each line led by the file name), 2 for a\n"
           "usage error or a file that cannot be read or written.\n"
           "\n"
           "Examples:\n"
           "  y4 --format csv surveys > estimates.csv\n"
           "  y4 --date 1998.5 --family all --mean-age 28 --pdf region.pdf region.csv\n"
           "  y4 --records dhs --family West --format csv IR.DTA\n"
           "  y4 --records mics --family West --by HH7 --pdf wm.pdf wm.sav\n"
           "  y4 --records ipums --date 2010.5 --family South ipums.dta\n";
}

}  // namespace zolan::estimator
