/*
 * Turns a SurveyDesign into test records together with the sums they should yield. simulateSurvey
 * draws the vector of Woman, and two paths lead from it: tabulate adds the women up directly,
 * while recordVariables lays them out as columns that writeCsvRecords or writeStatRecords puts in
 * a file. Between layout and writing, a column can be fetched with variableNamed and changed, for
 * instance to add missing values. The state of the one Random in simulateSurvey runs through the
 * whole drawing, so the order of the draws is part of the result.
 */
#pragma once
// Synthetic surveys: women drawn one by one from a population of known mortality (a model life
// table of each sex) and fertility (Brass's polynomial), in clusters within strata, with
// sample weights and interview dates; and their records written as a survey programme lays
// them out (DHS, MICS, IPUMS), as CSV, Stata .dta or SPSS .sav. Everything is drawn from one
// seed with a generator of its own, so a survey is the same on every machine.

#include <readstat.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "simulation.hpp"
#include "zolan/estimator/detail/survey.hpp"

namespace zolan::estimator::sim {

// splitmix64: small, fast and the same everywhere (the standard distributions are not).
class Random {
  public:
    // The seed is the whole state, so two generators with equal seeds give equal sequences.
    explicit Random(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        // The state moves by a fixed odd step and wraps modulo 2^64. The mixing below works on a
        // copy, so it never feeds back into the state.
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Dropping 11 of the 64 bits leaves 53, as many as a double holds exactly, so the result lies
    // in [0, 1) and never reaches 1.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Gives 0 to n - 1 for a positive n, since uniform() stays below 1. It uses up one draw
    // whatever n is.
    int below(int n) { return static_cast<int>(uniform() * n); }

  private:
    uint64_t s_;
};

// One respondent. Each child is counted in exactly one of the six home, away and dead fields, and
// the totals are computed from those, so born() cannot disagree with its parts.
struct Woman {
    int age = 0;  // completed years
    int sonsHome = 0, daughtersHome = 0, sonsAway = 0, daughtersAway = 0;
    int sonsDead = 0, daughtersDead = 0;
    // Counts a child whether or not it is still alive, so this overlaps the six counts above and
    // is not part of born().
    int births12 = 0;               // births in the 12 months before the interview
    int cluster = 0, stratum = 0;   // from 1
    int region = 0, residence = 0;  // 1 to 4; 1 urban, 2 rural
    int interview = 0;              // century-month code
    double weight = 1;              // relative sample weight
    int born() const { return sonsHome + daughtersHome + sonsAway + daughtersAway + dead(); }
    int dead() const { return sonsDead + daughtersDead; }
    int sons() const { return sonsHome + sonsAway + sonsDead; }
    int daughters() const { return daughtersHome + daughtersAway + daughtersDead; }
};

// The defaults give 2 regions x 2 residences x 6 clusters x 25 women = 600 women in 24 clusters.
struct SurveyDesign {
    Family family = Family::West;
    // simulateSurvey cuts this to a whole level: 17.9 uses the tables of level 17.
    double level = 17;           // Coale-Demeny level of both sexes' tables
    double fertilityStart = 15;  // s of Brass's polynomial
    double tfr = 5.5;
    // recordVariables has labels for regions 1 to 4 only.
    int regions = 2;  // strata: region by residence
    int clustersPerStratum = 6;
    int womenPerCluster = 25;
    int firstInterview = 1369;  // January 2014
    // Clusters start in one of this many months, and some women are interviewed a month later.
    // With 5 months from 1369, the interviews run from 1369 to 1374.
    int fieldworkMonths = 5;
    uint64_t seed = 1;
};

// The women of a survey: ages 13 to 52 at the interview, so that some fall outside 15-49.
inline std::vector<Woman> simulateSurvey(const SurveyDesign& d) {
    // Every random choice below takes from this one sequence. Adding, removing or reordering a
    // draw changes all that follows it, and so every survey made from a given seed.
    Random rng(d.seed);
    ModelTable male(d.family, Sex::Male, static_cast<int>(d.level));
    ModelTable female(d.family, Sex::Female, static_cast<int>(d.level));
    // The integral of u(33 - u)^2 from 0 to 33 is 33^4 / 12 = 98826.75, so dividing by it makes
    // the yearly rates add up to d.tfr.
    const double c = d.tfr / (33.0 * 33 * 33 * 33 / 12);  // f integrates to the TFR
    // Births per year of a woman aged exactly x; zero outside the 33 years that follow
    // fertilityStart.
    auto fertility = [&](double x) {
        double u = x - d.fertilityStart;
        return u <= 0 || u >= 33 ? 0.0 : c * u * (33 - u) * (33 - u);
    };
    std::vector<Woman> women;
    int cluster = 0;
    for (int region = 1; region <= d.regions; ++region)
        for (int residence = 1; residence <= 2; ++residence) {
            // Numbers the strata from 1 without gaps: region 1 gives 1 (urban) and 2 (rural),
            // region 2 gives 3 and 4.
            const int stratum = 2 * (region - 1) + residence;
            // Weights rise with the stratum, 0.85 in the first and 1.6 in the fourth, so sums that
            // leave the weights out differ from weighted ones.
            const double stratumWeight = 0.6 + 0.25 * stratum;
            for (int k = 0; k < d.clustersPerStratum; ++k) {
                // Runs on across strata and is not reset, so a cluster number is unique in the
                // whole survey.
                ++cluster;
                // Six decimals, as a DHS file's v005 keeps it.
                const double clusterWeight =
                    std::round(stratumWeight * (0.8 + 0.4 * rng.uniform()) * 1e6) / 1e6;
                // Drawn once for the cluster, so its women are interviewed in this month or the
                // next.
                const int month = d.firstInterview + rng.below(d.fieldworkMonths);
                for (int i = 0; i < d.womenPerCluster; ++i) {
                    Woman w;
                    w.cluster = cluster;
                    w.stratum = stratum;
                    w.region = region;
                    w.residence = residence;
                    w.weight = clusterWeight;
                    w.interview = month + (rng.uniform() < 0.3 ? 1 : 0);
                    // Exact age in [13, 53). The births are timed by this value, and only the
                    // completed years are kept in the record.
                    const double exact = 13 + 40 * rng.uniform();
                    w.age = static_cast<int>(exact);
                    // A birth in each month of her life with the probability of that month.
                    for (double x = d.fertilityStart + 1.0 / 24; x < exact; x += 1.0 / 12) {
                        // The yearly rate over 12 is the chance for this month, taken at the
                        // month's middle, which is why x starts at 1/24 of a year. With the
                        // default design the rate peaks 11 years after the start at about 0.296, a
                        // chance of about 0.025 a month. Each month has its own draw and gives one
                        // birth at most.
                        if (rng.uniform() >= fertility(x) / 12) continue;
                        const double childAge = exact - x;
                        // 1.05 boys to each girl, the same ratio that modelSurvival takes by
                        // default.
                        const bool son = rng.uniform() < 1.05 / 2.05;
                        // The chance that a child born childAge years ago is still alive, from the
                        // table of its own sex.
                        const double l = (son ? male : female).survival(childAge);
                        if (childAge < 1) ++w.births12;
                        // With l = 0.85, a draw of 0.85 or more, 15 per cent of them, makes the
                        // child dead. A survivor older than 12 takes one more draw, with a 0.6
                        // chance of living elsewhere; younger survivors are at home and take none.
                        if (rng.uniform() >= l)
                            ++(son ? w.sonsDead : w.daughtersDead);
                        else if (childAge > 12 && rng.uniform() < 0.6)
                            ++(son ? w.sonsAway : w.daughtersAway);
                        else
                            ++(son ? w.sonsHome : w.daughtersHome);
                    }
                    women.push_back(w);
                }
            }
        }
    return women;
}

// The decimal year of the middle of a century month.
inline double middleOfMonth(int cmc) {
    // Month 1 is January 1900, and the half month taken off leads to the middle: 1369 gives 1900 +
    // 1368.5 / 12, about 2014.04.
    return 1900 + (cmc - 0.5) / 12;
}

// The women 15-49 tabulated directly: the sums that records of them must give.
inline std::array<GroupSums, kGroups> tabulate(const std::vector<Woman>& women,
                                               double* meanDate = nullptr) {
    // Value-initialised, so a group without women stays at zero.
    std::array<GroupSums, kGroups> t{};
    double dateSum = 0, weightSum = 0;
    for (const Woman& w : women) {
        if (w.age < 15 || w.age > 49) continue;
        // Whole division gives the group: ages 15 to 19 give 0, and 49 gives 34 / 5 = 6, the last.
        // The age test above keeps the index in range.
        GroupSums& g = t[static_cast<size_t>((w.age - 15) / 5)];
        g.women += w.weight;
        g.born += w.weight * w.born();
        g.dead += w.weight * w.dead();
        g.births += w.weight * w.births12;
        g.sonsBorn += w.weight * w.sons();
        g.daughtersBorn += w.weight * w.daughters();
        g.sonsDead += w.weight * w.sonsDead;
        g.daughtersDead += w.weight * w.daughtersDead;
        // The plain count of women, the one sum here that takes no weight.
        ++g.sampleWomen;
        dateSum += w.weight * middleOfMonth(w.interview);
        weightSum += w.weight;
    }
    // The weighted mean interview date of the women counted above, not of the whole survey.
    // Without any woman aged 15 to 49 it is 0 / 0, which is NaN.
    if (meanDate) *meanDate = dateSum / weightSum;
    return t;
}

// One variable of a file of records: numbers (NaN: system missing) or words, with what a
// statistical file keeps beside them.
struct RecordVariable {
    // A variable fills either numbers or texts, one entry per woman in the same order, so that a
    // row index means the same woman in every variable.
    std::string name, label;
    std::vector<double> numbers;
    std::vector<std::string> texts;  // a string variable where not empty
    std::map<int, std::string> valueLabels;
    // Takes precedence over numbers in writeStatRecords. writeCsvRecords looks at numbers alone,
    // so a tagged row needs NaN there to come out empty.
    std::map<size_t, char> tagged;    // Stata's .a to .z, by row
    // Only declared to the format as missing codes; the rows that hold such a value still carry it
    // in numbers.
    std::vector<double> userMissing;  // SPSS's missing values of the variable
    // With no rows texts is empty too, so such a variable counts as numeric.
    bool isText() const { return !texts.empty(); }
};

enum class Layout { Dhs, Mics, Ipums };

// The women's records in a survey programme's layout, with `filler` more numeric variables
// that no role reads (a DHS file has thousands).
inline std::vector<RecordVariable> recordVariables(const std::vector<Woman>& women, Layout layout,
                                                   int filler = 0) {
    std::vector<RecordVariable> vars;
    // Appends one numeric column and returns its index, not a reference, because a later push_back
    // may move the elements. The index lets the caller attach value labels at once.
    auto add = [&](std::string name, std::string label, auto value) {
        RecordVariable v{std::move(name), std::move(label), {}, {}, {}, {}, {}};
        for (const Woman& w : women) v.numbers.push_back(static_cast<double>(value(w)));
        vars.push_back(std::move(v));
        return vars.size() - 1;
    };
    const std::map<int, std::string> regions = {
        {1, "North"}, {2, "South"}, {3, "East"}, {4, "West"}};
    const std::map<int, std::string> residences = {{1, "urban"}, {2, "rural"}};
    switch (layout) {
        case Layout::Dhs: {
            // The row index makes each identifier unique: woman 57 in cluster 3 gets "3 57". As
            // this first column is text, the writers must look at texts as well as numbers to
            // count rows.
            RecordVariable caseid{"caseid", "case identification", {}, {}, {}, {}, {}};
            for (size_t i = 0; i < women.size(); ++i)
                caseid.texts.push_back(std::to_string(women[i].cluster) + " " + std::to_string(i));
            vars.push_back(std::move(caseid));
            add("v001", "cluster number", [](const Woman& w) { return w.cluster; });
            // The weight times a million as a whole number: 0.85 becomes 850000. Nothing is lost,
            // since simulateSurvey already rounds weights to six decimals.
            add("v005", "women's individual sample weight (6 decimals)",
                [](const Woman& w) { return std::round(w.weight * 1e6); });
            add("v008", "date of interview (cmc)", [](const Woman& w) { return w.interview; });
            add("v012", "respondent's current age", [](const Woman& w) { return w.age; });
            add("v021", "primary sampling unit", [](const Woman& w) { return w.cluster; });
            add("v022", "sample strata for sampling errors",
                [](const Woman& w) { return w.stratum; });
            vars[add("v024", "region", [](const Woman& w) { return w.region; })].valueLabels =
                regions;
            vars[add("v025", "type of place of residence", [](const Woman& w) {
                return w.residence;
            })].valueLabels = residences;
            add("v201", "total children ever born", [](const Woman& w) { return w.born(); });
            add("v202", "sons at home", [](const Woman& w) { return w.sonsHome; });
            add("v203", "daughters at home", [](const Woman& w) { return w.daughtersHome; });
            add("v204", "sons elsewhere", [](const Woman& w) { return w.sonsAway; });
            add("v205", "daughters elsewhere", [](const Woman& w) { return w.daughtersAway; });
            add("v206", "sons who have died", [](const Woman& w) { return w.sonsDead; });
            add("v207", "daughters who have died", [](const Woman& w) { return w.daughtersDead; });
            add("v209", "births in past year", [](const Woman& w) { return w.births12; });
            break;
        }
        case Layout::Mics: {
            // This layout has no column for the stratum, only area and region, which together
            // determine it, and none for the births of the last 12 months.
            add("HH1", "Cluster number", [](const Woman& w) { return w.cluster; });
            vars[add("HH6", "Area", [](const Woman& w) { return w.residence; })].valueLabels =
                residences;
            vars[add("HH7", "Region", [](const Woman& w) { return w.region; })].valueLabels =
                regions;
            add("WB2", "Age of woman", [](const Woman& w) { return w.age; });
            add("WDOI", "Date of interview women (CMC)",
                [](const Woman& w) { return w.interview; });
            add("CM5A", "Sons living with you", [](const Woman& w) { return w.sonsHome; });
            add("CM5B", "Daughters living with you",
                [](const Woman& w) { return w.daughtersHome; });
            add("CM7A", "Sons living elsewhere", [](const Woman& w) { return w.sonsAway; });
            add("CM7B", "Daughters living elsewhere",
                [](const Woman& w) { return w.daughtersAway; });
            add("CM9A", "Boys dead", [](const Woman& w) { return w.sonsDead; });
            add("CM9B", "Girls dead", [](const Woman& w) { return w.daughtersDead; });
            add("CM10", "Children ever born", [](const Woman& w) { return w.born(); });
            add("wmweight", "Women's sample weight", [](const Woman& w) { return w.weight; });
            break;
        }
        case Layout::Ipums: {
            add("SERIAL", "Household serial number", [](const Woman& w) { return w.cluster; });
            // Ten times the relative weight. The scale cancels from ratios such as children per
            // woman, but not from sums, which come out ten times those of tabulate.
            add("PERWT", "Person weight", [](const Woman& w) { return w.weight * 10; });
            add("STRATA", "Strata", [](const Woman& w) { return w.stratum; });
            add("SEX", "Sex", [](const Woman&) { return 2; });
            add("AGE", "Age", [](const Woman& w) { return w.age; });
            add("CHBORN", "Children ever born", [](const Woman& w) { return w.born(); });
            // Deaths are not given directly here: a reader gets them as CHBORN less CHSURV.
            add("CHSURV", "Children surviving", [](const Woman& w) { return w.born() - w.dead(); });
            vars[add("GEO1", "Region", [](const Woman& w) { return w.region; })].valueLabels =
                regions;
            break;
        }
    }
    // Digits 0 to 9 that depend on age and column: age 20 in x3 gives (140 + 3) % 10 = 3. They
    // take no random draws, so the other columns are the same for any filler.
    for (int i = 0; i < filler; ++i)
        add("x" + std::to_string(i), "", [i](const Woman& w) { return (w.age * 7 + i) % 10; });
    return vars;
}

// Returns the first variable with exactly this name, case included, or null. The pointer goes into
// vars and is lost once the vector grows.
inline RecordVariable* variableNamed(std::vector<RecordVariable>& vars, const std::string& name) {
    for (RecordVariable& v : vars)
        if (v.name == name) return &v;
    return nullptr;
}

// The records as CSV: a header row of the names, "" for a missing number.
inline bool writeCsvRecords(const std::vector<RecordVariable>& vars, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    for (size_t i = 0; i < vars.size(); ++i)
        std::fprintf(f, "%s%s", i ? "," : "", vars[i].name.c_str());
    std::fputc('\n', f);
    // The first variable sets the row count for all, so the others must have at least as many
    // entries.
    const size_t rows = vars.empty() ? 0 : std::max(vars[0].numbers.size(), vars[0].texts.size());
    for (size_t r = 0; r < rows; ++r) {
        for (size_t i = 0; i < vars.size(); ++i) {
            if (i) std::fputc(',', f);
            const RecordVariable& v = vars[i];
            if (v.isText())
                std::fprintf(f, "\"%s\"", v.texts[r].c_str());
            else if (std::isfinite(v.numbers[r]))
                std::fprintf(f, "%.17g", v.numbers[r]);
        }
        std::fputc('\n', f);
    }
    // Closing writes out what is still buffered, so a full disk may show only here.
    return std::fclose(f) == 0;
}

enum class StatFormat { Dta, Sav, Zsav, Por, Sas, Xport };

// The format of a file's extension: .dta, .sav, .zsav, .por, .sas7bdat, .xpt (any case).
inline StatFormat statFormatOf(std::string ext) {
    // tolower is defined only for values of unsigned char and EOF, hence the cast before a
    // possibly negative char is passed.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The extension includes its dot. Anything not listed, an empty string too, falls through to
    // Dta.
    return ext == ".sav"        ? StatFormat::Sav
           : ext == ".zsav"     ? StatFormat::Zsav
           : ext == ".por"      ? StatFormat::Por
           : ext == ".sas7bdat" ? StatFormat::Sas
           : ext == ".xpt"      ? StatFormat::Xport
                                : StatFormat::Dta;
}

namespace detail {
// ReadStat's output callback: ctx is the FILE* given to the readstat_begin_writing call, and a
// count below len tells the library that the write failed.
inline ssize_t writeBytes(const void* data, size_t len, void* ctx) {
    return static_cast<ssize_t>(std::fwrite(data, 1, len, static_cast<std::FILE*>(ctx)));
}
}  // namespace detail

// The records in a statistical format, through ReadStat's writer (value labels where the
// format keeps them with the data: not SAS's).
inline bool writeStatRecords(const std::vector<RecordVariable>& vars, const std::string& path,
                             StatFormat format) {
    // ReadStat needs the labels, variables and options declared before writing begins, and the
    // rows after that, so the steps below have to keep this order.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    readstat_writer_t* w = readstat_writer_init();
    readstat_set_data_writer(w, detail::writeBytes);
    std::vector<readstat_variable_t*> handles;
    for (const RecordVariable& v : vars) {
        readstat_label_set_t* labels = nullptr;
        const bool sas = format == StatFormat::Sas || format == StatFormat::Xport;
        if (!v.valueLabels.empty() && !sas) {
            // Named after its variable, such as v024_lbl, so that each labelled variable has a set
            // of its own.
            labels = readstat_add_label_set(w, READSTAT_TYPE_INT32, (v.name + "_lbl").c_str());
            for (const auto& [value, text] : v.valueLabels)
                readstat_label_int32_value(labels, value, text.c_str());
        }
        // A string column has one storage width for all its rows, so the longest text is found
        // first. If every text is empty the width is still 1.
        size_t width = 0;
        for (const std::string& t : v.texts) width = std::max(width, t.size());
        readstat_variable_t* h = readstat_add_variable(
            w, v.name.c_str(), v.isText() ? READSTAT_TYPE_STRING : READSTAT_TYPE_DOUBLE,
            v.isText() ? std::max<size_t>(width, 1) : 0);
        if (!v.label.empty()) readstat_variable_set_label(h, v.label.c_str());
        if (labels) readstat_variable_set_label_set(h, labels);
        for (double m : v.userMissing) readstat_variable_add_missing_double_value(h, m);
        // Kept in the order of vars, so handles[i] belongs to vars[i] when the rows are written.
        handles.push_back(h);
    }
    const long rows =
        vars.empty() ? 0
                     : static_cast<long>(std::max(vars[0].numbers.size(), vars[0].texts.size()));
    // Zsav has no begin function of its own: it goes through the .sav writer, and this setting is
    // what makes the difference.
    if (format == StatFormat::Zsav) readstat_writer_set_compression(w, READSTAT_COMPRESS_BINARY);
    if (format == StatFormat::Dta) readstat_writer_set_file_format_version(w, 118);
    readstat_error_t err = format == StatFormat::Dta   ? readstat_begin_writing_dta(w, f, rows)
                           : format == StatFormat::Por ? readstat_begin_writing_por(w, f, rows)
                           : format == StatFormat::Sas ? readstat_begin_writing_sas7bdat(w, f, rows)
                           : format == StatFormat::Xport ? readstat_begin_writing_xport(w, f, rows)
                                                         : readstat_begin_writing_sav(w, f, rows);
    // Stops at the first error and keeps its code, so that the return value reports it.
    for (long r = 0; r < rows && err == READSTAT_OK; ++r) {
        readstat_begin_row(w);
        for (size_t i = 0; i < vars.size(); ++i) {
            const RecordVariable& v = vars[i];
            auto row = static_cast<size_t>(r);
            // The order of the cases matters: a tag is looked up before the number, since a tagged
            // row may hold NaN and would otherwise become a plain missing value. Infinities are
            // written as missing too.
            if (v.isText())
                readstat_insert_string_value(w, handles[i], v.texts[row].c_str());
            else if (auto t = v.tagged.find(row); t != v.tagged.end())
                readstat_insert_tagged_missing_value(w, handles[i], t->second);
            else if (!std::isfinite(v.numbers[row]))
                readstat_insert_missing_value(w, handles[i]);
            else
                readstat_insert_double_value(w, handles[i], v.numbers[row]);
        }
        err = readstat_end_row(w);
    }
    if (err == READSTAT_OK) err = readstat_end_writing(w);
    readstat_writer_free(w);
    // fclose stands first so that the file is closed even when err is set. After a failure, an
    // incomplete file may remain at path.
    return std::fclose(f) == 0 && err == READSTAT_OK;
}

}  // namespace zolan::estimator::sim
