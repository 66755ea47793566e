/*
 * Adds up survey records of women aged 15 to 49 into weighted sums by set, cluster and five-year
 * age group, and hands them on for estimation. recordRoles turns the choices into roles; a
 * RecordTally then takes the file's variables in variables(), a record's values through value()
 * and its close through endRecord(), and gives the result in finish(). variables() ties the roles
 * to numbered slots, taking the user's columns before the preset's, so the per-record work needs
 * no search by name. Problems and counts gather in State, and finish() gives sums only when there
 * are no problems. estimateRecordSets runs the estimates set by set.
 */
#include "zolan/estimator/detail/records.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "zolan/ascii_case.hpp"
#include "zolan/estimator/detail/dataset.hpp"
#include "zolan/estimator/detail/report.hpp"

namespace zolan::estimator {

namespace {

struct RoleSpec {
    Role role;
    std::string_view name, words;
};
// spec() indexes this table by the role's enum value, so the rows must stand in the order of Role
// and number kRoleCount. The loops over the table also take their order from it, and so do the
// problems and the summary's list of roles.
constexpr std::array<RoleSpec, kRoleCount> kRoles = {{
    {Role::Age, "age", "age"},
    {Role::Born, "born", "children ever born"},
    {Role::Dead, "dead", "children dead"},
    {Role::SonsBorn, "sons_born", "sons born"},
    {Role::DaughtersBorn, "daughters_born", "daughters born"},
    {Role::SonsDead, "sons_dead", "sons dead"},
    {Role::DaughtersDead, "daughters_dead", "daughters dead"},
    {Role::Births, "births", "births in the last 12 months"},
    {Role::Weight, "weight", "sample weight"},
    {Role::Cluster, "cluster", "cluster"},
    {Role::Stratum, "stratum", "stratum"},
    {Role::Interview, "interview", "date of interview"},
    {Role::Select, "select", "records to keep"},
}};

const RoleSpec& spec(Role r) {
    return kRoles[static_cast<size_t>(r)];
}

// A preset's expression of a role, in order of preference: the first whose variables the
// file has is taken.
struct PresetRole {
    Role role;
    std::vector<std::string_view> choices;
};
// Codes that stand for an answer not known in one variable of a preset. eval compares them with
// the raw value of the variable, before any sum, difference or division.
struct UnknownCodes {
    std::string_view variable;
    std::vector<double> codes;
};
struct Preset {
    std::string_view name;
    std::vector<PresetRole> roles;
    std::vector<UnknownCodes> unknown;
    bool childrenByLabel = false;  // sons and daughters found by their variable labels
};

const std::vector<Preset>& presets() {
    // Built once and kept for the life of the program, so the pointers that presetNamed gives out,
    // one of which State holds, stay valid.
    static const std::vector<Preset> all = {
        {"dhs",
         {{Role::Age, {"v012"}},
          {Role::Born, {"v201"}},
          {Role::Dead, {"v206+v207"}},
          {Role::SonsBorn, {"v202+v204+v206"}},
          {Role::DaughtersBorn, {"v203+v205+v207"}},
          {Role::SonsDead, {"v206"}},
          {Role::DaughtersDead, {"v207"}},
          {Role::Births, {"v209"}},
          {Role::Weight, {"v005/1000000"}},
          {Role::Cluster, {"v021", "v001"}},
          {Role::Stratum, {"v022", "v023"}},
          {Role::Interview, {"v008"}}},
         {},
         false},
        {"mics",
         {{Role::Age, {"WB2", "WB4", "wage"}},
          {Role::Born, {"CM10", "CEB"}},
          {Role::Dead, {"CM9A+CM9B"}},
          {Role::Weight, {"wmweight"}},
          {Role::Cluster, {"HH1"}},
          {Role::Stratum, {"HH7*HH6"}},
          {Role::Interview, {"WDOI"}}},
         {},
         true},
        {"ipums",
         {{Role::Age, {"AGE"}},
          {Role::Born, {"CHBORN"}},
          {Role::Dead, {"CHBORN-CHSURV"}},
          {Role::Weight, {"PERWT"}},
          {Role::Stratum, {"STRATA"}},
          {Role::Select, {"SEX=2"}}},
         {{"AGE", {999}}, {"CHBORN", {98, 99}}, {"CHSURV", {98, 99}}},
         false},
    };
    return all;
}

// Gives null for a name that matches no preset; callers use that as the test of a valid name.
const Preset* presetNamed(std::string_view name) {
    for (const Preset& p : presets())
        if (sameIgnoringCase(p.name, name)) return &p;
    return nullptr;
}

// Strips spaces and tabs only, from both ends. A text of nothing but blanks gives an empty string,
// which isName and plainNumberOf both refuse.
std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string_view::npos ? "" : std::string(s.substr(b, e - b + 1));
}

// The whole text must be one finite number: "2" passes, while "2x", "inf" and an empty text give
// nothing. The parse does not depend on the locale, so the decimal mark is a point.
std::optional<double> plainNumberOf(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The operators + - * / = and blanks are not allowed, which lets parseRoleExpression cut an
// expression at them. Digits alone do pass, so "age=12" asks for a variable named 12 and not for
// the constant.
bool isName(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' ||
               c == '@' || c == '#';
    });
}

}  // namespace

std::string_view roleName(Role r) {
    return spec(r).name;
}

std::string_view roleWords(Role r) {
    return spec(r).words;
}

std::optional<Role> roleNamed(std::string_view name) {
    for (const RoleSpec& r : kRoles)
        if (sameIgnoringCase(r.name, name)) return r.role;
    return std::nullopt;
}

bool isPreset(std::string_view name) {
    return presetNamed(name) != nullptr;
}

// Joins the names for messages, with "or" before the last: "dhs, mics or ipums".
std::string presetNames() {
    std::string out;
    const auto& all = presets();
    for (size_t i = 0; i < all.size(); ++i)
        out += std::string(i == 0                ? ""
                           : i + 1 == all.size() ? " or "
                                                 : ", ") +
               std::string(all[i].name);
    return out;
}

// Reads one of three forms: NAME=NUMBER for select, names joined by * for cluster and stratum, and
// for the other roles a sum or difference of names or a single name over a number. On failure it
// returns nothing and sets error, with the role and the text in front; on success error is left as
// it was.
std::optional<RoleExpression> parseRoleExpression(Role role, std::string_view text,
                                                  std::string& error) {
    RoleExpression e;
    e.text = trim(text);
    std::string_view s = e.text;
    const std::string lead = std::string(roleName(role)) + "=" + e.text + ": ";
    if (role == Role::Select) {
        // With no = in the text, value stays empty and name takes the whole text, so the test
        // below refuses it.
        size_t eq = s.find('=');
        auto value =
            eq == std::string_view::npos ? std::nullopt : plainNumberOf(trim(s.substr(eq + 1)));
        std::string name = trim(s.substr(0, eq));
        if (!value || !isName(name)) {
            error = lead + "select takes a variable equal to a number, such as SEX=2";
            return std::nullopt;
        }
        e.terms.push_back({name, 1});
        e.equals = value;
        return e;
    }
    // Cluster and stratum are identities and not quantities: their variables stand side by side,
    // so that the pairs 1, 2 and 2, 1 stay apart where a sum would merge them. A divisor has no
    // meaning for them and is refused.
    const bool keys = role == Role::Cluster || role == Role::Stratum;
    if (size_t slash = s.find('/'); slash != std::string_view::npos) {
        // What follows the first slash must be a number and nothing more, so "a/10+b" fails here,
        // since "10+b" is not one. "v005/1000000" leaves "v005" in s and the divisor 1000000.
        auto divisor = plainNumberOf(trim(s.substr(slash + 1)));
        if (!divisor || *divisor <= 0 || keys) {
            error = lead + (keys ? "a " + std::string(roleName(role)) + " is not divided"
                                 : std::string("a variable is divided by a number above 0"));
            return std::nullopt;
        }
        e.divisor = *divisor;
        s = s.substr(0, slash);
    }
    double sign = 1;
    size_t i = 0;
    // The bound includes s.size() on purpose: after a trailing operator, as in "v206+", i equals
    // the size and one more pass finds the empty name and reports it. An empty expression and a
    // leading sign end in the same error.
    while (i <= s.size()) {
        size_t end = s.find_first_of(keys ? "*" : "+-", i);
        if (end == std::string_view::npos) end = s.size();
        std::string name = trim(s.substr(i, end - i));
        if (!isName(name)) {
            error = lead + (name.empty() ? "a variable's name is missing"
                                         : "\"" + name + "\" is not a variable's name");
            return std::nullopt;
        }
        e.terms.push_back({name, sign});
        if (end == s.size()) break;
        // The operator just passed gives the sign of the name after it, so "CHBORN-CHSURV" becomes
        // CHBORN with 1 and CHSURV with -1.
        sign = s[end] == '-' ? -1 : 1;
        e.combination = s[end] == '*';
        i = end + 1;
    }
    // The divisor would apply to the whole sum in eval, though it is written after the last name
    // only; a divisor of 1 changes nothing and is let through.
    if (e.divisor != 1 && e.terms.size() > 1) {
        error = lead + "only a single variable is divided by a number";
        return std::nullopt;
    }
    return e;
}

// Splits the list at commas and each item at its first =, so "select=SEX=2" gives the role select
// and the expression "SEX=2". Empty items are skipped, an empty list gives an empty result, and
// the first bad item ends the parse with error set.
std::optional<std::vector<std::pair<Role, RoleExpression>>> parseRecordColumns(
    std::string_view list, std::string& error) {
    std::vector<std::pair<Role, RoleExpression>> out;
    size_t i = 0;
    while (i < list.size()) {
        size_t end = std::min(list.find(',', i), list.size());
        std::string item = trim(list.substr(i, end - i));
        i = end + 1;
        if (item.empty()) continue;
        size_t eq = item.find('=');
        auto role = eq == std::string::npos ? std::nullopt : roleNamed(trim(item.substr(0, eq)));
        if (!role) {
            std::string names;
            for (const RoleSpec& r : kRoles)
                names += (names.empty() ? "" : ", ") + std::string(r.name);
            error = "\"" + item + "\" is not ROLE=EXPR with a role of " + names;
            return std::nullopt;
        }
        auto e = parseRoleExpression(*role, item.substr(eq + 1), error);
        if (!e) return std::nullopt;
        // A role given twice keeps its first place in the list but takes the later expression, so
        // a role appears at most once in the result.
        auto same =
            std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == *role; });
        if (same != out.end())
            same->second = std::move(*e);
        else
            out.emplace_back(*role, std::move(*e));
    }
    return out;
}

// Checks the choices before a file's variables are looked at: an unknown preset or a column list
// that does not parse throws BadChoice. Whether the named variables exist is settled later, in
// RecordTally::variables.
RecordRoles recordRoles(const RecordChoices& r, const Choices& c) {
    RecordRoles roles;
    if (!r.preset.empty()) {
        const Preset* p = presetNamed(r.preset);
        if (!p)
            throw BadChoice("preset: \"" + r.preset + "\" is not a preset (" + presetNames() + ")");
        // The table's own spelling is kept, so "DHS" becomes "dhs" in messages and in the summary.
        roles.preset = p->name;
    }
    std::string error;
    auto columns = parseRecordColumns(r.columns, error);
    if (!columns) throw BadChoice("columns: " + error);
    roles.columns = std::move(*columns);
    roles.by = c.by;
    roles.elBadry = r.elBadry;
    roles.dateGiven = c.overrides.surveyDate.has_value();
    roles.interrupted = c.interrupted;
    return roles;
}

// Must differ from the values of RecordValue::Kind. Being neither Number nor Text, it makes eval
// report Missing and partWords write "(missing)".
constexpr unsigned char kNotGiven = 3;

// The tally itself: the roles compiled to the slots of the variables they read, the record
// being read, and the sums.
struct RecordTally::State {
    std::string file;
    RecordRoles roles;
    const Preset* preset = nullptr;
    std::vector<RecordVariableInfo> vars;
    std::vector<int> slotOf;  // by variable: its slot, or -1

    struct Slot {
        size_t variable = 0;
        std::vector<double> unknown;  // the survey's codes of unknown
        bool key = false;             // of a by, cluster or stratum: its words are kept
    };
    std::vector<Slot> slots;

    // A role tied to the file. While present is false the role is not available and the other
    // members mean nothing; text is the expression in the file's own spelling of the names, for
    // messages.
    struct Compiled {
        bool present = false;
        std::vector<std::pair<int, double>> terms;  // slot, sign
        double divisor = 1;
        std::optional<double> equals;
        std::string text, label;
        bool byLabel = false;  // found by the variables' labels
    };
    // Indexed by the value of Role, as kRoles is.
    std::array<Compiled, kRoleCount> role;
    std::vector<int> bySlots;

    // The record being read.
    std::vector<double> number;
    std::vector<unsigned char> kind;  // RecordValue::Kind, or 3: not given
    std::vector<std::string> text;    // of the slots of keys

    // The sums: one tally per combination of the by values, clusters within it.
    std::vector<SurveyTally> sets;
    struct KeyPart {
        unsigned char kind = 0;
        double number = 0;
        std::string text;
    };
    // Runs parallel to sets and oddWomen: the three grow together in clusterOfRecord, and finish
    // reads them by the same index. Within a set the parts follow the order of bySlots.
    std::vector<std::vector<KeyPart>> setKeys;
    // From the full key of a record to the index of its set and of its cluster within that set.
    // Indexes are kept rather than pointers because sets may move its elements as it grows. setOf
    // does the same for the leading by part of the key alone.
    std::unordered_map<std::string, std::pair<size_t, size_t>> where;
    std::unordered_map<std::string, size_t> setOf;
    std::string key, lastKey;
    std::pair<size_t, size_t> lastWhere{0, 0};
    bool haveLast = false;

    std::map<std::string, std::map<double, std::string>> labels;
    // Women left out by reason, as plain counts without weights. The reason's wording is the map's
    // key, so the same reason on many records adds to one entry.
    std::map<std::string, long> leftOut;
    long records = 0, kept = 0, missingWeight = 0, negativeWeight = 0, noInterview = 0;
    long missingBirths = 0, unstated = 0;
    // Of each set, by age group: the women of implausible parities, and those whose children
    // ever born are not the sum of their parts.
    std::vector<std::array<std::array<long, kGroups>, 2>> oddWomen;
    std::vector<std::string> problems, notes;
    long wordsInNumbers = 0;
    std::string firstWords;
    bool failed = false, stopped = false;

    // The outcome of one role on one record. value holds the result when the status is Ok and the
    // code itself when it is Unknown; slot is set only when something is at fault.
    struct Got {
        enum Status { Ok, Missing, Unknown, Words } status = Ok;
        double value = 0;
        int slot = -1;  // the variable at fault
    };
    Got eval(Role r) const;
    int slotFor(size_t v);
    Compiled compile(const RoleExpression& e, std::string& lacking);
    bool userGave(Role r) const;
};

// s_ is owned by the tally and freed in the destructor. The preset is looked up again by name
// here, so a RecordRoles needs to carry only the name.
RecordTally::RecordTally(std::string file, RecordRoles roles) : s_(new State) {
    s_->file = std::move(file);
    s_->roles = std::move(roles);
    if (!s_->roles.preset.empty()) s_->preset = presetNamed(s_->roles.preset);
}

RecordTally::~RecordTally() {
    delete s_;
}

long RecordTally::records() const {
    return s_->records;
}

// Only the first failure is kept; later calls do nothing. Reading is not halted by it: the reason
// waits among the problems, and finish then gives no sums.
void RecordTally::fail(std::string why) {
    if (s_->failed) return;
    s_->failed = true;
    s_->problems.push_back(std::move(why));
}

// Gives -1 for a variable that no role or by uses, as for an index out of range, so a reader can
// pass over its values. The answer holds once variables() has run, and only a slot of 0 or more
// may go to value().
int RecordTally::slot(size_t variable) const {
    return variable < s_->slotOf.size() ? s_->slotOf[variable] : -1;
}

namespace {

// The variable of a name: the same spelling, else the same in another case (a file exported
// by another program may change it).
std::optional<size_t> findVariable(const std::vector<RecordVariableInfo>& vars,
                                   std::string_view name) {
    for (size_t i = 0; i < vars.size(); ++i)
        if (vars[i].name == name) return i;
    for (size_t i = 0; i < vars.size(); ++i)
        if (sameIgnoringCase(vars[i].name, name)) return i;
    return std::nullopt;
}

bool isRequired(Role r) {
    return r == Role::Age || r == Role::Born || r == Role::Dead;
}

bool isKeyRole(Role r) {
    return r == Role::Cluster || r == Role::Stratum;
}

// A variable as messages name it: "v201 (total children ever born)".
std::string named(const RecordVariableInfo& v) {
    return v.label.empty() ? v.name : v.name + " (" + v.label + ")";
}

// Turns a label into lower-case words with a space at both ends and in place of punctuation, so
// that a search for " sons " finds the word wherever it stands and does not find it inside a
// longer one.
std::string lowerWords(std::string_view s) {
    std::string out;
    for (char c : s)
        out.push_back(std::isalnum(static_cast<unsigned char>(c)) ? lowerAscii(c) : ' ');
    return " " + out + " ";
}

bool hasWord(const std::string& words, std::initializer_list<std::string_view> any) {
    for (std::string_view w : any)
        if (words.find(" " + std::string(w) + " ") != std::string::npos) return true;
    return false;
}

// Unlike hasWord it adds no spaces: a phrase that must begin and end at whole words carries its
// own.
bool hasPhrase(const std::string& words, std::initializer_list<std::string_view> any) {
    for (std::string_view w : any)
        if (words.find(w) != std::string::npos) return true;
    return false;
}

// The children of one sex and place by the variable labels MICS gives them ("Sons living
// with you", "Daughters elsewhere", "Boys dead"): [sex][place], place 0 home, 1 away, 2 dead.
std::array<std::array<std::optional<size_t>, 3>, 2> childrenByLabel(
    const std::vector<RecordVariableInfo>& vars) {
    std::array<std::array<std::optional<size_t>, 3>, 2> found{};
    for (size_t i = 0; i < vars.size(); ++i) {
        if (vars[i].text) continue;
        const std::string w = lowerWords(vars[i].label);
        // A total over the places would otherwise be taken for one of them and its children
        // counted twice.
        if (hasPhrase(w, {"ever born", " total "})) continue;
        int sex = hasWord(w, {"son", "sons", "boy", "boys"})               ? 0
                  : hasWord(w, {"daughter", "daughters", "girl", "girls"}) ? 1
                                                                           : -1;
        // The order of the tests matters. " sons not living with you " holds both " not living "
        // and " with you ", and is rightly away only because away is tried before home; dead goes
        // before both for labels that also name a place.
        int place = hasWord(w, {"dead", "died", "deceased"})                  ? 2
                    : hasPhrase(w, {" elsewhere ", " not living ", " away "}) ? 1
                    : hasPhrase(w, {" with you ", " at home ", " living with ", " in household "})
                        ? 0
                        : -1;
        if (sex < 0 || place < 0) continue;
        auto& slot = found[static_cast<size_t>(sex)][static_cast<size_t>(place)];
        // The first variable in file order wins; later ones with a label of the same sex and place
        // are ignored.
        if (!slot) slot = i;
    }
    return found;
}

}  // namespace

// Gives a variable one slot however many roles read it, so a record's value is stored once. Slots
// may be added only until resolveKeys sizes the arrays of the record.
int RecordTally::State::slotFor(size_t v) {
    if (slotOf[v] >= 0) return slotOf[v];
    Slot slot{v, {}, false};
    // The codes go by the variable's name and not by who named it, so they hold too for a variable
    // the user gave in place of the preset's, provided its name is in the preset's list.
    if (preset)
        for (const UnknownCodes& u : preset->unknown)
            if (sameIgnoringCase(u.variable, vars[v].name)) slot.unknown = u.codes;
    slotOf[v] = static_cast<int>(slots.size());
    slots.push_back(std::move(slot));
    return slotOf[v];
}

// Ties an expression to the file. If a variable is not there, the result is not present and
// lacking names the first one missing.
RecordTally::State::Compiled RecordTally::State::compile(const RoleExpression& e,
                                                         std::string& lacking) {
    Compiled c;
    // The names are checked in full before the first slot is taken, so an expression that fails
    // leaves no slots behind for a reader to fill.
    for (const RoleExpression::Term& t : e.terms)
        if (!findVariable(vars, t.variable)) {
            lacking = t.variable;
            return c;
        }
    c.present = true;
    c.divisor = e.divisor;
    c.equals = e.equals;
    for (const RoleExpression::Term& t : e.terms) {
        size_t v = *findVariable(vars, t.variable);
        c.terms.emplace_back(slotFor(v), t.sign);
        c.text += c.text.empty() ? "" : e.combination ? "*" : t.sign < 0 ? "-" : "+";
        c.text += vars[v].name;
        if (!vars[v].label.empty()) c.label += (c.label.empty() ? "" : "; ") + vars[v].label;
    }
    if (e.divisor != 1) c.text += "/" + plainNumber(e.divisor);
    if (e.equals) c.text += "=" + plainNumber(*e.equals);
    return c;
}

bool RecordTally::State::userGave(Role r) const {
    return std::any_of(roles.columns.begin(), roles.columns.end(),
                       [&](const auto& p) { return p.first == r; });
}

// Must run once, before the first value(). The steps build on each other: the roles by name, then
// those by label, then the keys and the sizes of the record's arrays. Returns false when there are
// problems, fail()'s included, and collects them rather than stopping at the first, so the user
// sees them together.
bool RecordTally::variables(std::vector<RecordVariableInfo> vars) {
    State& s = *s_;
    s.vars = std::move(vars);
    s.slotOf.assign(s.vars.size(), -1);
    const std::string presetName(s.preset ? s.preset->name : "");
    for (const RoleSpec& r : kRoles) {
        // A survey date given by the user makes the interview date needless, so its variable is
        // neither looked for nor read, even when the user named one.
        if (r.role == Role::Interview && s.roles.dateGiven) continue;
        State::Compiled& c = s.role[static_cast<size_t>(r.role)];
        auto user = std::find_if(s.roles.columns.begin(), s.roles.columns.end(),
                                 [&](const auto& p) { return p.first == r.role; });
        std::string lacking;
        // A column from the user settles the role: if its variable is missing that is a problem,
        // even for an optional role, and the preset is not tried in its place.
        if (user != s.roles.columns.end()) {
            c = s.compile(user->second, lacking);
            if (!c.present)
                s.problems.push_back("no variable " + lacking + " for " + std::string(r.words) +
                                     " (given by --record-columns " + std::string(r.name) + "=" +
                                     user->second.text + ")");
            continue;
        }
        const PresetRole* p = nullptr;
        if (s.preset)
            for (const PresetRole& each : s.preset->roles)
                if (each.role == r.role) p = &each;
        std::string first;
        // Tries the preset's choices until one compiles. For the cluster in dhs, v021 is taken if
        // the file has it and v001 if not. The expressions come from the table above and are used
        // without a test, so an entry added there must parse.
        for (size_t i = 0; p && i < p->choices.size() && !c.present; ++i) {
            std::string error;
            auto e = parseRoleExpression(r.role, p->choices[i], error);
            c = s.compile(*e, lacking);
            // The message names the variable lacking from the preferred choice, and not the one
            // from the last choice tried.
            if (i == 0) first = lacking;
        }
        // MICS's children dead may yet be found by their labels.
        if (c.present || !isRequired(r.role) ||
            (p && s.preset->childrenByLabel && r.role == Role::Dead))
            continue;
        s.problems.push_back(p ? "no variable " + first + " for " + std::string(r.words) +
                                     " (the " + presetName + " preset's " + std::string(r.name) +
                                     "); give --record-columns " + std::string(r.name) + "=NAME"
                               : "no variable for " + std::string(r.words) +
                                     "; give --record-columns " + std::string(r.name) + "=NAME");
    }
    resolveByLabel();
    resolveKeys();
    return s.problems.empty();
}

void RecordTally::resolveByLabel() {
    State& s = *s_;
    if (!s.preset || !s.preset->childrenByLabel) return;
    const auto f = childrenByLabel(s.vars);
    std::string took;
    // Fills a role only if neither the user nor the preset's expressions settled it, and only if a
    // variable was found for each of its parts: sons born without the sons elsewhere would be too
    // few, so the role is then left absent.
    auto byLabel = [&](Role r, std::initializer_list<std::optional<size_t>> parts) {
        State::Compiled& c = s.role[static_cast<size_t>(r)];
        if (s.userGave(r) || c.present) return;
        RoleExpression e;
        for (const auto& part : parts) {
            if (!part) return;
            e.terms.push_back({s.vars[*part].name, 1});
        }
        std::string lacking;
        c = s.compile(e, lacking);
        c.byLabel = true;
        took += (took.empty() ? "" : ", ") + std::string(roleName(r)) + "=" + c.text;
    };
    byLabel(Role::Dead, {f[0][2], f[1][2]});
    byLabel(Role::SonsBorn, {f[0][0], f[0][1], f[0][2]});
    byLabel(Role::DaughtersBorn, {f[1][0], f[1][1], f[1][2]});
    byLabel(Role::SonsDead, {f[0][2]});
    byLabel(Role::DaughtersDead, {f[1][2]});
    if (!took.empty()) s.notes.push_back("the mics preset took by the variables' labels: " + took);
    // This is the report that variables() put off for children dead, made once the labels have
    // been tried too. A dead column of the user's that failed was reported there already.
    if (!s.role[static_cast<size_t>(Role::Dead)].present && !s.userGave(Role::Dead))
        s.problems.push_back(
            "no variable CM9A for children dead (the mics preset's dead), nor any labelled as "
            "boys or girls dead; give --record-columns dead=NAME");
}

// Settles what depends on the roles as a whole: the by variables, the four roles of sons and
// daughters, and which slots hold identities and which numbers.
void RecordTally::resolveKeys() {
    State& s = *s_;
    for (const std::string& b : s.roles.by) {
        auto v = findVariable(s.vars, b);
        if (!v) {
            s.problems.push_back("no variable " + b + " (named by --by)");
            continue;
        }
        s.bySlots.push_back(s.slotFor(*v));
    }
    // Sons and daughters go together, or not at all.
    constexpr std::array<Role, 4> bySex = {Role::SonsBorn, Role::DaughtersBorn, Role::SonsDead,
                                           Role::DaughtersDead};
    size_t present = 0;
    bool given = false;
    for (Role r : bySex) {
        present += s.role[static_cast<size_t>(r)].present ? 1 : 0;
        given = given || s.userGave(r);
    }
    // A preset may find only some of the four in a file; they are then dropped without a word, and
    // a problem arises only if the user named one of them. Later code relies on this and tests
    // SonsBorn alone to know that the four are there.
    if (present > 0 && present < bySex.size()) {
        if (given)
            s.problems.push_back(
                "sons_born, daughters_born, sons_dead and daughters_dead go together: give all "
                "four");
        for (Role r : bySex) s.role[static_cast<size_t>(r)] = {};
    }
    // Text is allowed in cluster and stratum and refused in the other roles. This comes after the
    // drop above, so a role no longer in use cannot cause a problem.
    for (const RoleSpec& r : kRoles) {
        const State::Compiled& c = s.role[static_cast<size_t>(r.role)];
        for (auto [slot, sign] : c.terms) {
            State::Slot& each = s.slots[static_cast<size_t>(slot)];
            if (isKeyRole(r.role))
                each.key = true;
            else if (s.vars[each.variable].text)
                s.problems.push_back(named(s.vars[each.variable]) + " holds words, where " +
                                     std::string(r.words) + " needs a number");
        }
    }
    for (int slot : s.bySlots) s.slots[static_cast<size_t>(slot)].key = true;
    // The arrays of the record are sized last, when no more slots will be added. They start as not
    // given, the state endRecord returns them to.
    s.number.assign(s.slots.size(), 0);
    s.kind.assign(s.slots.size(), kNotGiven);
    s.text.assign(s.slots.size(), "");
}

// Stores one value of the record being read. Order within the record does not matter, and a slot
// given twice keeps the later value.
void RecordTally::value(int slot, const RecordValue& v) {
    State& s = *s_;
    auto i = static_cast<size_t>(slot);
    s.kind[i] = static_cast<unsigned char>(v.kind);
    s.number[i] = v.number;
    // Text is copied only where it serves as a key. The old text stays behind when a later value
    // is a number or missing, so text[i] means something only while kind[i] is Text; the code that
    // builds keys and words tests the kind first.
    if (v.kind == RecordValue::Kind::Text && s.slots[i].key) s.text[i].assign(v.text);
}

void RecordTally::valueLabel(std::string_view labelSet, double value, std::string_view label) {
    std::string clean(label);
    bool control = false;
    // The cast keeps bytes of 128 and above, as in UTF-8 letters, from counting as negative and so
    // as control characters.
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?', control = true;
    if (control)
        s_->notes.push_back("value labels " + std::string(labelSet) +
                            ": a label holds control characters, shown as ? (\"" + clean + "\")");
    // A label given again for the same set and value replaces the earlier one.
    s_->labels[std::string(labelSet)][value] = std::move(clean);
}

// Adds the signed terms and divides at the end: a v005 of 1250000 over 1000000 gives a weight of
// 1.25. It stops at the first term that is not a usable number and reports that slot. A select's
// number to equal is not applied here; addWoman compares it.
RecordTally::State::Got RecordTally::State::eval(Role r) const {
    const Compiled& c = role[static_cast<size_t>(r)];
    Got g;
    for (auto [slot, sign] : c.terms) {
        auto i = static_cast<size_t>(slot);
        auto k = static_cast<RecordValue::Kind>(kind[i]);
        if (k != RecordValue::Kind::Number) {
            g.status = k == RecordValue::Kind::Text ? Got::Words : Got::Missing;
            g.slot = slot;
            return g;
        }
        const double v = number[i];
        const auto& unknown = slots[i].unknown;
        // The test is made on each term before it enters the sum. With CHBORN 99 and CHSURV 98,
        // both unknown, the difference would be a believable 1 child dead.
        if (std::find(unknown.begin(), unknown.end(), v) != unknown.end())
            return {Got::Unknown, v, slot};
        g.value += sign * v;
    }
    g.value /= c.divisor;
    return g;
}

namespace {

// One woman of weight w, b children ever born and d dead, into her cluster's group.
void addWomanTo(GroupSums& sums, double w, double b, double d, double births,
                const std::array<double, 4>& bySex) {
    sums.women += w;
    sums.born += w * b;
    sums.dead += w * d;
    sums.births += w * births;
    sums.sonsBorn += w * bySex[0];
    sums.daughtersBorn += w * bySex[1];
    sums.sonsDead += w * bySex[2];
    sums.daughtersDead += w * bySex[3];
    ++sums.sampleWomen;
    // The weight enters once and the counts are squared, not the weighted counts. A woman of
    // weight 0.5 with 4 born and 1 dead adds 2 to born, 0.5 to dead, 8 to wBornSq and 2 to
    // wBornDead, while sampleWomen counts her as one.
    sums.wBornSq += w * b * b;
    sums.wDeadSq += w * d * d;
    sums.wBornDead += w * b * d;
    if (b == 0) sums.childless += w;
}

}  // namespace

bool RecordTally::stopped() const {
    return s_->stopped;
}

void RecordTally::endRecord() {
    State& s = *s_;
    // The interrupt is asked for once in 4096 records to keep its cost down. It only sets a flag:
    // the present record is still added, and the reader has to ask stopped() and end the reading.
    if (++s.records % 4096 == 0 && s.roles.interrupted && s.roles.interrupted()) s.stopped = true;
    addWoman();
    // Without this, a value not given in the next record would be taken over from this one. number
    // and text need no reset, since they are read only as kind allows.
    std::fill(s.kind.begin(), s.kind.end(), kNotGiven);
}

// Takes the record through its tests in turn and adds it only at the end, so a woman left out
// leaves no part of herself in the sums and opens no set or cluster.
void RecordTally::addWoman() {
    State& s = *s_;
    using Got = State::Got;
    auto eval = [&](Role r) { return s.eval(r); };
    auto has = [&](Role r) { return s.role[static_cast<size_t>(r)].present; };
    auto variableOf = [&](const Got& g) {
        return s.vars[s.slots[static_cast<size_t>(g.slot)].variable].name;
    };
    // Left out, the reason counted; words where a number belongs refuse the file.
    auto leave = [&](Role r, const Got& g) {
        if (g.status == Got::Words) {
            if (s.wordsInNumbers++ == 0)
                s.firstWords = variableOf(g) + " (" + std::string(roleWords(r)) +
                               ") holds words on record " + std::to_string(s.records);
            return;
        }
        std::string why = std::string(roleWords(r)) + " (" + variableOf(g) + ") " +
                          (g.status == Got::Unknown ? "unknown (code " + plainNumber(g.value) + ")"
                                                    : std::string("missing"));
        ++s.leftOut[why];
    };
    if (has(Role::Select)) {
        // A record that does not match, or whose variable is missing, is passed over without a
        // count, as it is not a woman meant to be in the tally.
        Got sel = eval(Role::Select);
        if (sel.status != Got::Ok || sel.value != *s.role[static_cast<size_t>(Role::Select)].equals)
            return;
    }
    Got age = eval(Role::Age);
    if (age.status != Got::Ok) return leave(Role::Age, age);
    // Ages outside 15 to 49 are passed over without a count too. The upper bound is exclusive, so
    // 49.9 stays in.
    if (age.value < 15 || age.value >= 50) return;
    // Whole years first, then fives: 34.9 becomes 34, (34 - 15) / 5 is 3.8, and the cast cuts it
    // to group 3, the ages 30 to 34. The age test above keeps the result within 0 to 6.
    const int group = static_cast<int>((std::floor(age.value) - 15) / 5);
    double w = 1;
    if (has(Role::Weight)) {
        Got weight = eval(Role::Weight);
        // A missing or negative weight is counted apart from leftOut because finish makes a
        // problem of it and refuses the file, where the reasons in leftOut become warnings. A
        // weight of 0 is accepted.
        if (weight.status != Got::Ok) {
            if (weight.status == Got::Words) return leave(Role::Weight, weight);
            ++s.missingWeight;
            return;
        }
        if (weight.value < 0) {
            ++s.negativeWeight;
            return;
        }
        w = weight.value;
    }
    GroupSums* sums = nullptr;
    ClusterSums* cluster = nullptr;
    // Called only once it is certain that the woman adds something, because clusterOfRecord
    // creates the set and the cluster if they are new.
    auto locate = [&] {
        if (!cluster) cluster = &clusterOfRecord();
        sums = &cluster->groups[static_cast<size_t>(group)];
    };
    Got born = eval(Role::Born);
    if (born.status != Got::Ok) {
        // With the El-Badry correction chosen, a woman whose parity is missing or unknown still
        // counts, by her weight, in the unstated sum of her age group, but not among the women
        // kept. Words in the variable remain a fault of the file.
        if (born.status == Got::Words || !s.roles.elBadry) return leave(Role::Born, born);
        ++s.unstated;
        locate();
        sums->unstated += w;
        return;
    }
    Got dead = eval(Role::Dead);
    if (dead.status != Got::Ok) return leave(Role::Dead, dead);
    std::array<double, 4> bySex{};
    if (has(Role::SonsBorn)) {
        // The order must match the one in which addWomanTo reads bySex: sons born, daughters born,
        // sons dead, daughters dead. One of them missing leaves the woman out entirely, so the
        // sums by sex cover the same women as the totals.
        constexpr std::array<Role, 4> roles = {Role::SonsBorn, Role::DaughtersBorn, Role::SonsDead,
                                               Role::DaughtersDead};
        for (size_t i = 0; i < roles.size(); ++i) {
            Got g = eval(roles[i]);
            if (g.status != Got::Ok) return leave(roles[i], g);
            bySex[i] = g.value;
        }
    }
    if (dead.value > born.value || born.value < 0 || dead.value < 0) {
        ++s.leftOut["children dead (" + s.role[static_cast<size_t>(Role::Dead)].text +
                    ") more than born (" + s.role[static_cast<size_t>(Role::Born)].text +
                    ") or below 0"];
        return;
    }
    double births = 0;
    if (has(Role::Births)) {
        // A missing answer on births does not cost the woman her place: she counts with 0 births,
        // and finish warns how many there were.
        Got b = eval(Role::Births);
        if (b.status == Got::Ok)
            births = b.value;
        else
            ++s.missingBirths;
    }
    locate();
    ++s.kept;
    // Needs locate() to have run, as that is what sets lastWhere to this record's set. The counts
    // only feed the checks; the women in them stay in the sums.
    auto& odd = s.oddWomen[s.lastWhere.first];
    // At age 20 the bound is 2/3 of 25 less 8, about 8.67, so 9 children are counted here and 8
    // are not.
    if (born.value > 2.0 / 3.0 * (std::floor(age.value) + 5) - 8)
        ++odd[0][static_cast<size_t>(group)];
    if (has(Role::SonsBorn) && bySex[0] + bySex[1] != born.value)
        ++odd[1][static_cast<size_t>(group)];
    addWomanTo(*sums, w, born.value, dead.value, births, bySex);
    if (has(Role::Interview)) addInterview(*cluster, w);
}

namespace {

// Words for one part of a key, chosen by its kind. Anything that is neither text nor a number, not
// given included, reads "(missing)".
std::string partWords(unsigned char kind, double number, const std::string& text) {
    if (kind == static_cast<unsigned char>(RecordValue::Kind::Text)) return text;
    if (kind != static_cast<unsigned char>(RecordValue::Kind::Number)) return "(missing)";
    return plainNumber(number);
}

}  // namespace

// The woman's interview date into her cluster's mean, weighted as she is.
void RecordTally::addInterview(ClusterSums& cluster, double w) {
    State& s = *s_;
    State::Got cmc = s.eval(Role::Interview);
    if (cmc.status == State::Got::Ok && cmc.value >= 1) {
        // The date counts months from January 1900 as 1, and the half month taken off puts it in
        // the middle of the month: 1321 gives 1900 + 1320.5 / 12, about 2010.04, which is
        // mid-January 2010. Values below 1 are treated as missing.
        cluster.dateSum += w * (1900 + (cmc.value - 0.5) / 12);
        cluster.dateWeight += w;
    } else {
        ++s.noInterview;
    }
}

ClusterSums& RecordTally::clusterOfRecord() {
    State& s = *s_;
    // The key is the by values, then the stratum, then the cluster. With the stratum in it,
    // clusters that share a number in two strata stay two clusters. With no by the first part is
    // empty and the file makes one set; with no cluster role the women of a stratum share one
    // entry.
    s.key.clear();
    auto append = [&](int slot) {
        auto i = static_cast<size_t>(slot);
        const unsigned char k = s.kind[i];
        // The kind goes in front so that a missing value, a number and a text cannot pass for one
        // another. A number takes a fixed count of bytes and a text ends in a zero byte, so "ab"
        // with "c" and "a" with "bc" give different keys.
        s.key.push_back(static_cast<char>(k));
        if (k == static_cast<unsigned char>(RecordValue::Kind::Number))
            s.key.append(reinterpret_cast<const char*>(&s.number[i]), sizeof(double));
        else if (k == static_cast<unsigned char>(RecordValue::Kind::Text))
            s.key.append(s.text[i]).push_back('\0');
    };
    for (int slot : s.bySlots) append(slot);
    // Marks where the by part ends; that prefix alone finds the set further down.
    const size_t byLength = s.key.size();
    s.key.push_back('|');
    for (auto [slot, sign] : s.role[static_cast<size_t>(Role::Stratum)].terms) append(slot);
    s.key.push_back('|');
    for (auto [slot, sign] : s.role[static_cast<size_t>(Role::Cluster)].terms) append(slot);
    // Records come cluster by cluster in most files: the last one's place is kept.
    if (!s.haveLast || s.key != s.lastKey) {
        // The zeros only hold the place: a new key gets its real indexes below, before anything
        // reads them.
        auto [at, fresh] = s.where.try_emplace(s.key, 0, 0);
        if (fresh) {
            // sets.size() is the index the new set will have, and it is read before the set is
            // added. For a known prefix the stored index is kept.
            auto [set, newSet] = s.setOf.try_emplace(s.key.substr(0, byLength), s.sets.size());
            if (newSet) {
                SurveyTally t;
                t.hasClusters = s.role[static_cast<size_t>(Role::Cluster)].present;
                t.hasStrata = s.role[static_cast<size_t>(Role::Stratum)].present;
                t.hasBirths = s.role[static_cast<size_t>(Role::Births)].present;
                t.hasBySex = s.role[static_cast<size_t>(Role::SonsBorn)].present;
                t.elBadry = s.roles.elBadry;
                s.sets.push_back(std::move(t));
                // Starts with its counts at 0. It must be added together with the set and its key
                // parts, or the indexes of the three would drift apart.
                s.oddWomen.emplace_back();
                std::vector<State::KeyPart> parts;
                for (int slot : s.bySlots) {
                    auto i = static_cast<size_t>(slot);
                    parts.push_back({s.kind[i], s.number[i], s.text[i]});
                }
                s.setKeys.push_back(std::move(parts));
            }
            ClusterSums c;
            auto words = [&](Role r) {
                std::string out;
                for (auto [slot, sign] : s.role[static_cast<size_t>(r)].terms) {
                    auto i = static_cast<size_t>(slot);
                    out += (out.empty() ? "" : " ") + partWords(s.kind[i], s.number[i], s.text[i]);
                }
                return out;
            };
            c.stratum = words(Role::Stratum);
            c.cluster = words(Role::Cluster);
            std::deque<ClusterSums>& clusters = s.sets[set->second].clusters;
            // The cluster's index is taken before the push, while the size still equals it.
            at->second = {set->second, clusters.size()};
            clusters.push_back(std::move(c));
        }
        // Remembered for a known key as well as a new one, so that further records of this cluster
        // skip both maps. addWoman reads lastWhere too.
        s.lastKey = s.key;
        s.lastWhere = at->second;
        s.haveLast = true;
    }
    return s.sets[s.lastWhere.first].clusters[s.lastWhere.second];
}

namespace {

std::string women(long n) {
    return std::to_string(n) + (n == 1 ? " woman" : " women");
}

}  // namespace

namespace {

// The checks of the women of one set, one by one: how many, and in which age groups.
std::vector<DataCheck> oddWomenChecks(const std::array<std::array<long, kGroups>, 2>& odd,
                                      const std::string& born) {
    std::vector<DataCheck> checks;
    const std::string what[] = {
        " with more children than one birth every 18 months since age 12 allows (children "
        "ever born above (2/3)(age + 5) - 8)",
        " whose children ever born (" + born +
            ") are not the sum of the sons and daughters at home, elsewhere and dead"};
    const CheckKind kinds[] = {CheckKind::ImplausibleParity, CheckKind::BornNotItsParts};
    for (size_t k = 0; k < 2; ++k) {
        DataCheck c;
        c.kind = kinds[k];
        long all = 0;
        std::string where;
        for (int g = 0; g < kGroups; ++g) {
            const long n = odd[k][static_cast<size_t>(g)];
            if (n == 0) continue;
            all += n;
            c.groups.push_back(g);
            where += (where.empty() ? ": " : ", ") + std::to_string(n) + " at " + ageGroupLabel(g);
        }
        if (all == 0) continue;
        c.text = women(all) + what[k] + where;
        checks.push_back(std::move(c));
    }
    return checks;
}

}  // namespace

// Closes the tally. The sets are moved out at the end, so it is to be called once, after the last
// record.
RecordsRead RecordTally::finish() {
    State& s = *s_;
    RecordsRead out;
    out.problems = s.problems;
    auto text = [&](Role r) { return s.role[static_cast<size_t>(r)].text; };
    // Words found where numbers belong are reported once, with the first place they were seen and
    // the count of the rest.
    if (s.wordsInNumbers > 0)
        out.problems.push_back(s.firstWords +
                               (s.wordsInNumbers > 1
                                    ? " (and " + std::to_string(s.wordsInNumbers - 1) + " more)"
                                    : std::string()) +
                               ", where a number is needed");
    if (s.missingWeight > 0)
        out.problems.push_back("sample weight (" + text(Role::Weight) + ") missing for " +
                               women(s.missingWeight));
    if (s.negativeWeight > 0)
        out.problems.push_back("sample weight (" + text(Role::Weight) + ") below 0 for " +
                               women(s.negativeWeight));
    // Women of unstated parity count as something found, so a file that holds only those passes
    // this test.
    if (out.problems.empty() && s.kept == 0 && s.unstated == 0)
        out.problems.push_back("no women 15 to 49 among the " + std::to_string(s.records) +
                               " records");
    // From here on there are no problems. A result with problems carries neither sums nor summary
    // nor warnings.
    if (!out.problems.empty()) return out;
    SurveySummary& sum = out.summary;
    sum.file = s.file;
    sum.preset = s.roles.preset;
    sum.records = s.records;
    sum.womenKept = s.kept;
    for (const RoleSpec& r : kRoles) {
        const State::Compiled& c = s.role[static_cast<size_t>(r.role)];
        if (c.present)
            sum.roles.push_back({std::string(r.name), std::string(r.words), c.text, c.label});
    }
    out.warnings = s.notes;
    // The map is in order of its text, so the warnings come in the same order whatever the order
    // of the records.
    for (const auto& [why, n] : s.leftOut) {
        sum.leftOut.push_back({why, n});
        out.warnings.push_back(women(n) + " left out: " + why);
    }
    if (s.unstated > 0)
        out.warnings.push_back(women(s.unstated) + " of parity not stated (" + text(Role::Born) +
                               "), for the El-Badry correction");
    if (s.missingBirths > 0)
        out.warnings.push_back(women(s.missingBirths) + ": births in the last 12 months (" +
                               text(Role::Births) + ") missing, counted as none");
    if (s.noInterview > 0)
        out.warnings.push_back(women(s.noInterview) + ": date of interview (" +
                               text(Role::Interview) + ") missing, left out of the survey date");
    if (s.roles.dateGiven)
        sum.dateSource = "--date";
    else if (s.role[static_cast<size_t>(Role::Interview)].present)
        sum.dateSource = "the weighted mean date of interview (" + text(Role::Interview) +
                         "), each woman at the middle of her month";
    // The by keys in words: a variable by its label, a value by its value label.
    for (size_t i = 0; i < s.sets.size(); ++i) {
        for (size_t k = 0; k < s.bySlots.size(); ++k) {
            const RecordVariableInfo& v =
                s.vars[s.slots[static_cast<size_t>(s.bySlots[k])].variable];
            const State::KeyPart& part = s.setKeys[i][k];
            std::string words = partWords(part.kind, part.number, part.text);
            // Only numbers have value labels. One without a label, or whose variable has no label
            // set among those given, keeps its plain figure.
            if (part.kind == static_cast<unsigned char>(RecordValue::Kind::Number)) {
                auto set = s.labels.find(v.labelSet);
                if (set != s.labels.end())
                    if (auto l = set->second.find(part.number); l != set->second.end())
                        words = l->second;
            }
            s.sets[i].keys.emplace_back(v.label.empty() ? v.name : v.label, words);
        }
    }
    // One entry for each set, even where it is empty, since estimateRecordSets pairs checks with
    // sets by index.
    for (const auto& odd : s.oddWomen) out.checks.push_back(oddWomenChecks(odd, text(Role::Born)));
    out.sets = std::move(s.sets);
    return out;
}

// Gives one list of estimations for each set, in the order of read.sets. If read has problems it
// has no sets, and the result is empty.
std::vector<std::vector<Estimation>> estimateRecordSets(const RecordsRead& read, const Overrides& o,
                                                        const Conversion& c,
                                                        const std::vector<Family>& families,
                                                        bool samplingErrors) {
    std::vector<std::vector<Estimation>> out;
    // Without a title of its own, a data set of records is named by its file.
    Overrides titled = o;
    if (!titled.title) {
        // A path without a slash works as well: the search then gives npos, and adding 1 brings it
        // to 0, the start of the name. "data/survey.2010.dta" gives "survey.2010"; a name whose
        // only dot comes first is kept whole. The title is then cut to the width of a data set's
        // line.
        std::string base = read.summary.file.substr(read.summary.file.find_last_of('/') + 1);
        if (size_t dot = base.find_last_of('.'); dot != std::string::npos && dot > 0)
            base.resize(dot);
        titled.title = base.substr(0, static_cast<size_t>(dataset::kLineWidth));
    }
    for (size_t i = 0; i < read.sets.size(); ++i) {
        const SurveyTally& t = read.sets[i];
        std::vector<Estimation> runs = estimateTally(t, titled, c, families, samplingErrors);
        // Each set gets its own copy of the file's summary, as the counts filled in below differ
        // from set to set.
        SurveySummary summary = read.summary;
        summary.hasClusters = t.hasClusters;
        const std::array<GroupSums, kGroups> sums = totals(t);
        // Counts women without weights, and the clusters that have at least one woman of the age
        // group; a cluster may so count in several groups.
        for (int g = 0; g < kGroups; ++g) {
            summary.sampleWomen[g] = sums[g].sampleWomen;
            for (const ClusterSums& cl : t.clusters)
                if (cl.groups[g].sampleWomen > 0) ++summary.clusters[g];
        }
        std::optional<std::string> refusal;
        // The fit is made on the totals of the whole set and so is the same for its runs. If it
        // cannot be used, the reason becomes a refusal of each of them.
        if (t.elBadry) {
            ElBadryFit fit = elBadryFit(sums);
            summary.elBadry = fit.usable;
            summary.alpha = fit.alpha;
            summary.beta = fit.beta;
            if (!fit.usable)
                refusal = "the El-Badry correction does not apply: " + fit.why +
                          "; without --el-badry the women of parity not stated are left out";
        }
        for (Estimation& e : runs) {
            e.survey = summary;
            // A run that is already refused gets no checks of the records, as it has no estimates
            // for them to bear on.
            if (!e.refused() && i < read.checks.size())
                e.checks.insert(e.checks.end(), read.checks[i].begin(), read.checks[i].end());
            if (refusal) {
                Problem p{0, 0, 0, "--el-badry", *refusal};
                p.inTable = true;  // no place on the worksheet
                // The refusal goes in front of any other problem, and the series, lines and checks
                // are cleared so that no figures stand beside it.
                e.problems.insert(e.problems.begin(), p);
                e.series.clear();
                e.lines.clear();
                e.checks.clear();
            }
        }
        out.push_back(std::move(runs));
    }
    return out;
}

}  // namespace zolan::estimator
