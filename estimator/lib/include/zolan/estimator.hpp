#pragma once
// The estimator y4 as a library: child mortality by the Brass method from the figures of a
// data set, as values in and values out. This header is the one a caller includes: it holds
// the value types (DataSet, SeriesEstimate, ...) and the entry points, and every function
// takes its input first, then the choices that shape the result. The parts that make the
// estimates live under zolan/estimator/detail/ and are not part of this surface.
//
//   auto e = zolan::estimator::estimateData(bytesOfAFile);
//   if (e.refused()) for (auto& p : e.problems) puts(describe(p).c_str());
//   else for (auto& s : e.series) use(s.groups[3].q);  // q(5) from women 30-34

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zolan/dataset_layout.hpp"

namespace zolan::estimator {

// The codes are those of the data set: 1 to 4 Coale-Demeny, 5 to 9 United Nations (1982).
enum class Family {
    North = 1,
    South = 2,
    East = 3,
    West = 4,
    LatinAmerican = 5,
    Chilean = 6,
    SouthAsian = 7,
    FarEastern = 8,
    General = 9
};
enum class Sex { Both, Male, Female };

std::string_view familyName(Family family);  // "North" ... "Latin American" ...

// Age groups of women 15-19 ... 45-49, and the age x to which each one's q(x) refers.
inline constexpr int kGroups = 7;
inline constexpr std::array<int, kGroups> kAgeX = {1, 2, 3, 5, 10, 15, 20};
std::string ageGroupLabel(int group);  // 0-based: 0 -> "15-19"

// Where an estimate of q(x) falls on a family's scale of mortality levels. Below: more
// mortality than the lowest level (level 1, or e0 35); Above: less than the highest.
enum class Where { Inside, Below, Above };
struct Level {
    Where where = Where::Inside;
    // When inside: the fractional level, e0 for the UN families, or alpha for the logit
    // conversion; and the common indices of the matching model table (or of the standard).
    double level = 0;
    double q1 = 0, q5 = 0;
};

using dataset::FieldId;
using dataset::FieldSpec;

struct Problem {
    Problem() = default;
    Problem(int n, int first, int last, std::string name, std::string text,
            FieldId of = FieldId::None)
        : line(n),
          firstColumn(first),
          lastColumn(last),
          field(std::move(name)),
          what(std::move(text)),
          id(of) {}
    int line = 0;
    int firstColumn = 0, lastColumn = 0;  // 0: the whole line
    std::string field;                    // the field's name, or the table's column
    std::string what;
    FieldId id = FieldId::None;  // the field, when the problem is of one
    // Told in the terms of a CSV table: its line, the row ("age group 20-24", "Total") and
    // the column named by `field`.
    bool inTable = false;
    std::string row;
};

// "Line n, columns a-b (field name): what is wrong"; for a table
// "line n (age group 20-24), column dead: what is wrong".
std::string describe(const Problem& p);
// Where the field is on the worksheet: "page 1, model family", "page 2, women 45-49".
std::string worksheetPlace(const Problem& p);

enum class DataType { Dead = 1, Surviving = 2, DeadBySex = 3, SurvivingBySex = 4, Ratios = 5 };
std::string_view dataTypeWords(DataType type);

struct GroupFigures {
    bool given = false;
    // By data type: women, born, dead or surviving (1, 2); women, born male, born female,
    // dead or surviving male, female (3, 4); mean parity, proportion dead (5).
    std::array<double, 5> value{};
    std::array<std::string, 5> text;  // as typed, for the echo
    // Births in the last 12 months (per woman for data type 5), when given.
    bool hasBirths = false;
    double births = 0;
    std::string birthsText;
};

// Where the mean age of the mothers at childbearing came from.
enum class MeanAgeSource { None, Given, Births };

struct DataSet {
    std::string title;
    std::string name;  // the data set's own name where its file is not it ("C:CHILD.DAT")
    double surveyDate = 0;
    DataType dataType = DataType::Dead;
    Family family = Family::West;
    Sex sex = Sex::Both;  // the children counted, for data types 1, 2 and 5
    double sexRatio = 1.05;
    bool everMarried = false;
    double meanAge = 0;  // M, in years; used by the UN families
    MeanAgeSource meanAgeFrom = MeanAgeSource::None;
    std::array<GroupFigures, kGroups> groups;
};

// Why a q(x) cannot be a probability; such an estimate gets no level.
enum class Impossible {
    No,
    AllChildrenDead,  // D(i) = 1 and k(i) above 1
    AboveOne,         // k(i) D(i) above 1
    BelowZero,        // a negative multiplier
};

// The sampling error of one estimate, from the jackknife over the survey's clusters: its
// standard error and, for a probability, its 95% interval taken on the logit scale (so that it
// stays within 0 and 1). NaN where the input has no clusters or the replicates give none.
inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
struct SamplingError {
    double se = kNoValue, low = kNoValue, high = kNoValue;
};
struct GroupErrors {
    SamplingError q, q1, q5;
    double levelSe = kNoValue;  // of the level, e0 or alpha, as the conversion gives it
    double dateSe = kNoValue;   // of the reference date
    // Of D(i): the jackknife's standard error over that of a simple random sample of the
    // same women (the square root of the design effect).
    double deft = kNoValue;
};

struct GroupEstimate {
    bool given = false;
    double P = 0, D = 0, k = 0, q = 0, t = 0, date = 0;
    Impossible impossible = Impossible::No;
    Level level;  // with the common indices q(1) and q(5) when inside
    // Given, but no child ever born to the group (P(i) = 0): no estimate, only P(i).
    bool noChildren = false;
    GroupErrors errors{};
};

struct SeriesEstimate {
    Sex sex = Sex::Both;
    std::array<GroupEstimate, kGroups> groups;
    // The logit conversion: the e0 of this series' standard, the table of its sex (of females
    // for both sexes, as the levels are indexed); with an automatic standard, the series' own
    // level. Both sexes mix it with the male table of e0 standardE0OfMales: the same e0 on a
    // standard given, the males' own level on an automatic one. 0 with levels.
    double standardE0 = 0, standardE0OfMales = 0;
};

// How each q(x) is turned into the common indices q(1) and q(5): through the levels of the
// family's model tables, or through the relational logit model on a standard of the family
// (its extended model life table of e0 standardE0), whose alpha then stands in place of the
// level. q(1) and q(5) of the logit conversion are biased the further the population's level
// lies from the standard's; autoStandard (y4 --standard-e0 auto) puts each series' standard
// at its own level: the median of the e0 of the model tables that the levels give the rows
// of women 25-29, 30-34 and 35-39, to a tenth of a year (SeriesEstimate::standardE0).
enum class ConversionKind { Level, Logit };
struct Conversion {
    ConversionKind kind = ConversionKind::Level;
    double standardE0 = 60;     // logit: the e0 of the standard
    bool autoStandard = false;  // logit: standardE0 left aside for the data's own level
    bool logit() const { return kind == ConversionKind::Logit; }
};

// How the sampling errors were found: none (no clusters, or not asked for), the jackknife
// deleting one cluster at a time of all (JK1), or within each stratum (JKn).
enum class Replication { None, JK1, JKn };
struct SamplingDesign {
    Replication method = Replication::None;
    int clusters = 0, strata = 0;
    int loneStrata = 0;  // strata of one cluster, which add nothing
};

// Line 1 and the line-2 fields that a caller sets in place of the data set's own. Each is
// written into its columns as the worksheet would hold it, so that it is checked by the
// same rules as a typed value; a number is rounded to the width of its field.
struct Overrides {
    std::optional<std::string> title;
    std::optional<double> surveyDate;
    std::optional<Family> family;
    std::optional<double> sexRatio;
    std::optional<double> meanAge;
    bool sets(FieldId id) const;  // whether the value of this field is given
};

// One column: numbers (NaN where there is none) or words ("" where there is none). Words
// may come coded, as a factor: `codes` in place of `texts`, 0 for none and n for levels[n-1],
// so that a million rows of a few words cost four bytes each. A Frame's words are coded.
struct Column {
    std::string name;
    bool numeric = false;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::vector<std::uint32_t> codes = {};
    std::vector<std::string> levels = {};
    bool coded() const { return !codes.empty() || !levels.empty(); }
    size_t size() const { return numeric ? numbers.size() : coded() ? codes.size() : texts.size(); }
    std::string_view text(size_t row) const {
        if (!coded()) return texts[row];
        return codes[row] == 0 ? std::string_view() : std::string_view(levels[codes[row] - 1]);
    }
    // The words row by row, however held.
    std::vector<std::string> words() const {
        std::vector<std::string> out;
        for (size_t r = 0; r < size(); ++r) out.emplace_back(text(r));
        return out;
    }
};

// What shapes the estimates besides the figures, as y4's options do. The names in problems
// are the callers' own: a problem of the survey date says "survey date (date)".
struct Choices {
    std::vector<std::string> families;  // names or codes, or "all"; none: each input's own
    Overrides overrides;
    Conversion conversion;
    std::vector<std::string> by;  // the columns that split a table into data sets (y4 --by)
    bool samplingErrors = true;   // where the input has clusters (y4 --se none: false)
    // Asked between data sets (and every few thousand rows): true stops the estimate, which
    // then throws Interrupted and returns nothing. A caller's Ctrl-C.
    std::function<bool()> interrupted;
};

// Thrown when Choices::interrupted said to stop.
struct Interrupted : std::runtime_error {
    Interrupted() : std::runtime_error("interrupted") {}
};

// A caller's own check for an interrupt asked at most once every `milliseconds`, so that a
// million data sets do not pay for a million checks: for Choices::interrupted.
std::function<bool()> atMostEvery(int milliseconds, std::function<bool()> check);

// The estimates: one row per input, data set, family, series and age group given, with the
// columns of the `by` keys first. The problems are those of every input, data set and
// family refused, each once: led by the input's name and the data set's keys ("region
// North: "), and one that only some of the families have by "family <name>: ". A frame
// without rows but with problems is a refusal; with both, the rows are what could be
// estimated. The warnings refuse nothing (a column that nothing reads, a row of totals that
// does not add up).
struct Frame {
    std::vector<Column> columns;
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
    size_t rows() const { return columns.empty() ? 0 : columns.front().size(); }
};

// A choice that makes no estimate at all, as a usage error of y4 does: a family that does
// not exist, columns of different lengths.
struct BadChoice : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// An input read from a file: a data set as the worksheet saves it, or a CSV table when its
// name ends in .csv.
struct InputFile {
    std::string name;
    std::string bytes;
};

// "1.0": the version of the program and the library.
std::string_view version();

// What the figures say against themselves, though nothing is refused: mean parity falling
// with age, the proportion dead falling steeply, a q(x) that is no probability. The rows of
// its age groups are marked.
enum class CheckKind {
    ParityFalls,       // mean parity lower than in the age group before
    DeadFallsSteeply,  // the proportion dead under three quarters of the group's before
    NotProbability,    // q(x) = k(i) D(i) outside 0 to 1
    // Of records, woman by woman:
    ImplausibleParity,  // more children than one birth every 18 months since age 12 allows
    BornNotItsParts,    // children ever born not the sum of those at home, elsewhere and dead
};
struct DataCheck {
    CheckKind kind = CheckKind::ParityFalls;
    // The series whose rows it marks; none: every series of the data set.
    std::optional<Sex> sex;
    std::vector<int> groups;  // 0-based: the later group of each fall, the group of each q(x)
    std::string text;         // "mean parity falls with age: from 1.3 at 20-24 to 0.003 at 25-29"
};

// What a data set made from a file of women's records was made of, as its report tells it.
struct RecordRole {
    std::string role;        // "born"
    std::string words;       // "children ever born"
    std::string expression;  // "v206+v207", "v005/1000000"
    std::string label;       // the variable labels of its variables, where the file has them
};
struct RecordCount {
    std::string reason;  // "children ever born (v201) missing"
    long women = 0;
};
struct SurveySummary {
    std::string file;
    std::string preset;  // "dhs", "mics", "ipums"; "" for --record-columns alone
    std::vector<RecordRole> roles;
    long records = 0;    // every record read
    long womenKept = 0;  // women 15-49 counted in their groups
    std::vector<RecordCount> leftOut;
    std::string dateSource;                   // what the survey date was taken from, in words
    std::array<long, kGroups> sampleWomen{};  // unweighted women of each group
    std::array<long, kGroups> clusters{};     // clusters with women in each group
    bool hasClusters = false;
    // The El-Badry correction of women whose parity is not stated: U = alpha + beta Z.
    bool elBadry = false;
    double alpha = 0, beta = 0;
};

// The whole estimate of one data set: the figures as read, every problem found in them, and
// the series estimated (both sexes, and males and females for counts by sex). A refused data
// set has problems and no series.
struct Estimation {
    DataSet data;
    std::vector<Problem> problems;
    std::vector<SeriesEstimate> series;
    // The data set as estimated (with the overrides written in): what the worksheet would
    // open. Empty when no data set could be made.
    std::vector<std::string> lines;
    Conversion conversion;  // how the levels (or alpha) and q(1), q(5) were found
    // A data set of a table split by columns (y4 --by): those columns and their values.
    std::vector<std::pair<std::string, std::string>> keys;
    // Said of the input, though nothing in it is refused (a row of totals that does not add up).
    std::vector<Problem> warnings;
    std::vector<DataCheck> checks;  // of the figures and the estimates, when estimated
    // Where the values came from, so that a report names M's source in the input's terms: a
    // CSV table (else a data set), and M given by the caller (y4 --mean-age).
    bool fromTable = false;
    bool meanAgeByCaller = false;
    // A data set made from a file of records: how.
    std::optional<SurveySummary> survey;
    SamplingDesign design;  // of the standard errors in the groups' errors, where there are any
    bool refused() const { return !problems.empty(); }
};

// What is wrong with the standard of a logit conversion ("115 is not an e0 of ..."), if
// anything: the extended tables give one only within standardE0Range().
std::optional<std::string> standardProblem(const Conversion& c);

// Each of these estimates with the conversion `c` (levels by default) and throws BadChoice
// when it has a standardProblem.
// The lines of a data set, read, checked and estimated.
Estimation estimateLines(std::vector<std::string> lines, const Conversion& c = {});
// The bytes of a data-set file (with the file rules of a data set), with `o` in place of
// its own line-1 and line-2 values.
Estimation estimateData(std::string_view bytes, const Overrides& o = {}, const Conversion& c = {});
// A CSV table, as y4 reads one, with `o` for the values a table cannot hold (the survey
// date, the family ...); its problems are told by the table's lines and columns.
Estimation estimateTable(std::string_view csv, const Overrides& o = {}, const Conversion& c = {});

// A table held in memory, estimated as y4 estimates a CSV table under the choices `c`: columns
// named as a table's (any order; case, blanks and underscores alike). Its problems name the
// rows of the frame (row 1 is the first) and its columns. Throws BadChoice.
Frame estimateColumns(const std::vector<Column>& table, const Choices& c);
// Inputs read from files, as y4 reads them (a table's title is its file's name), into one
// frame whose rows and problems are led by each input's name. Throws BadChoice.
Frame estimateInputs(const std::vector<InputFile>& inputs, const Choices& c);

// One variable of a file of women's records held in memory (a column of an R or pandas data
// frame): numbers (NaN where missing: system, tagged or any other missing value) or words.
struct RecordColumn {
    std::string name;
    std::string label;  // the variable label, or ""
    bool numeric = true;
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::vector<std::pair<double, std::string>> valueLabels;
    std::vector<double> missingValues;  // numbers that stand for missing (SPSS's user-missing)
    size_t size() const { return numeric ? numbers.size() : texts.size(); }
};

// How records are read, beside the Choices of every input (families, overrides, conversion,
// by: the variables whose values split the women into data sets, named by their labels).
struct RecordChoices {
    std::string preset;    // "dhs", "mics", "ipums", or "" (then columns name age, born, dead)
    std::string columns;   // as y4 --record-columns: "born=v201,dead=v206+v207,weight=v005/1e6"
    bool elBadry = false;  // count women of parity not stated by the El-Badry correction
};

// Women's records estimated as y4 --records estimates them: from a file (.dta, .sav, .zsav,
// .por, .sas7bdat, .xpt or .csv, read by the library), or from columns in memory. The frame's
// rows carry sample_women and clusters; its warnings hold the women left out and the checks
// of the data. Throws BadChoice (an unknown preset, a malformed list of columns).
Frame estimateRecords(const std::string& path, const RecordChoices& r, const Choices& c);
Frame estimateRecords(const std::vector<RecordColumn>& records, const RecordChoices& r,
                      const Choices& c, const std::string& name = "records");

// The keys of a data set of a split table in words: "region North, residence urban".
std::string keysText(const Estimation& e);
// The report of an estimation as the pages of output.res.
std::string reportText(const Estimation& e);

// The family named in any case, with blanks, hyphens and underscores alike ("west",
// "Latin American", "far_eastern"), or by its code.
std::optional<Family> familyFromName(std::string_view name);
// The families of a list of names or codes (as familyFromName takes them), or "all" for the
// nine, each once in the order first named. Nullopt, with the name that is none in
// `unknown`, when one names no family.
std::optional<std::vector<Family>> familiesNamed(const std::vector<std::string>& names,
                                                 std::string& unknown);
// "North, South, ..., General": the names as a message lists them.
std::string familyNameList();
// What the level of an estimate means for a family: "CD level" (the Coale-Demeny level,
// 1 to 25) or "e0" (the life expectancy at birth of the matching table).
std::string_view levelMeaning(Family family);

}  // namespace zolan::estimator
