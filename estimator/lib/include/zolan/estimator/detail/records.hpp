#pragma once
// Files of women's records (a DHS women's recode, a MICS women's file, an IPUMS census
// extract) read through roles into the sums by cluster and age group of survey.hpp, in one
// pass that keeps no record: memory grows with the clusters, never with the women.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/survey.hpp"

namespace zolan::estimator {

enum class Role {
    Age,
    Born,
    Dead,
    SonsBorn,
    DaughtersBorn,
    SonsDead,
    DaughtersDead,
    Births,
    Weight,
    Cluster,
    Stratum,
    Interview,
    Select,
};
inline constexpr size_t kRoleCount = 13;
std::string_view roleName(Role r);   // as --record-columns names it: "sons_born"
std::string_view roleWords(Role r);  // "children ever born"
std::optional<Role> roleNamed(std::string_view name);

// What a role reads: a variable, a sum (or difference) of variables, or a variable divided by
// a number; for cluster and stratum the combination of several (HH7*HH6); for select a
// variable equal to a number (SEX=2).
struct RoleExpression {
    struct Term {
        std::string variable;
        double sign = 1;
    };
    std::vector<Term> terms;
    double divisor = 1;
    bool combination = false;
    std::optional<double> equals;
    std::string text;  // as written
};
// Nullopt, with `error`, for what is not an expression of the role.
std::optional<RoleExpression> parseRoleExpression(Role role, std::string_view text,
                                                  std::string& error);
// --record-columns: ROLE=EXPR parted by commas.
std::optional<std::vector<std::pair<Role, RoleExpression>>> parseRecordColumns(
    std::string_view list, std::string& error);

// The presets by name ("dhs", "mics", "ipums"), and their names as a message lists them.
bool isPreset(std::string_view name);
std::string presetNames();
// What a statistical file is by its first bytes ("a Stata file"); empty for anything else.
std::string_view recordFormatOfBytes(std::string_view head);

// A variable of a file of records, as the file declares it.
struct RecordVariableInfo {
    std::string name, label;
    bool text = false;
    std::string labelSet;  // the name of its value labels, where it has any
    // Numbers declared missing (SPSS's user-missing values and ranges).
    std::vector<std::pair<double, double>> missingRanges;
};

// One value of a record as the file holds it.
struct RecordValue {
    enum class Kind { Number, Missing, Text } kind = Kind::Missing;
    double number = 0;
    std::string_view text;
};

// What a file of records comes to.
struct RecordsRead {
    std::vector<std::string> problems;  // what refuses the whole file, without its name
    std::vector<std::string> warnings;  // told, nothing refused
    std::vector<SurveyTally> sets;      // one per combination of the values of the by variables
    std::vector<std::vector<DataCheck>> checks;  // of each set's women, one by one
    SurveySummary summary;                       // what the report of each set tells of the file
};

struct RecordRoles {
    std::string preset;  // "" for --record-columns alone
    std::vector<std::pair<Role, RoleExpression>> columns;
    std::vector<std::string> by;
    bool elBadry = false;
    bool dateGiven = false;             // --date: the interviews are not read
    std::function<bool()> interrupted;  // asked every 4096 records: true stops the reading
};

// The one pass over the records of a file: told its variables, then each record's values in
// any order, then any value labels (a Stata file keeps them after the records).
class RecordTally {
  public:
    RecordTally(std::string file, RecordRoles roles);
    ~RecordTally();
    RecordTally(const RecordTally&) = delete;
    RecordTally& operator=(const RecordTally&) = delete;

    // False when the roles cannot be read from these variables (finish() tells why).
    bool variables(std::vector<RecordVariableInfo> vars);
    // The slot of a variable that a role reads, or -1 for one that is skipped.
    int slot(size_t variable) const;
    void value(int slot, const RecordValue& v);
    void endRecord();
    void valueLabel(std::string_view labelSet, double value, std::string_view label);
    // The file cannot be read on: it is refused with `why`.
    void fail(std::string why);
    long records() const;
    // Whether `interrupted` said to stop: the reader stops, and throws Interrupted.
    bool stopped() const;
    RecordsRead finish();

  private:
    void resolveByLabel();
    void resolveKeys();
    void addWoman();
    ClusterSums& clusterOfRecord();
    void addInterview(ClusterSums& cluster, double weight);
    struct State;
    State* s_;
};

// A file of records read whole: by ReadStat for .dta, .sav, .zsav, .por, .sas7bdat and .xpt
// (or what the first bytes say), as CSV otherwise. `progress` gets the share of the file read
// and the records so far, now and then.
using RecordProgress = std::function<void(double share, long records)>;
RecordsRead readRecordFile(const std::string& path, const std::string& name,
                           const RecordRoles& roles, const RecordProgress& progress = {});
// Records held as columns (an R or pandas data frame).
RecordsRead readRecordColumns(const std::vector<RecordColumn>& columns, const std::string& name,
                              const RecordRoles& roles);

// The roles of the public choices; throws BadChoice for an unknown preset or a malformed list.
RecordRoles recordRoles(const RecordChoices& r, const Choices& c);

// The data sets of a file of records, each estimated under each family (none: that of `o`),
// with the file's summary in each estimation, and the jackknife's errors unless
// `samplingErrors` is false.
std::vector<std::vector<Estimation>> estimateRecordSets(const RecordsRead& read, const Overrides& o,
                                                        const Conversion& c,
                                                        const std::vector<Family>& families,
                                                        bool samplingErrors = true);

}  // namespace zolan::estimator
