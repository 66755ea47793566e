/*
 * Reads tables whose rows are split by survey cluster, and estimates them from the sums of the
 * clusters. readClusterTable lets the ordinary table reader treat each cluster as a set of its
 * own, then clusterSums takes the figures back out of the lines that reader made. They are
 * gathered in one tally for each set of keys, which estimateClusterSets passes to estimateTally.
 * In a ClusterTable, sets, problems and own run in parallel: one index means the same set in all
 * three. estimateAnyTable chooses between this path and the ordinary one.
 */
#include "zolan/estimator/detail/clusters.hpp"

#include <unordered_map>

#include "zolan/estimator/detail/dataset.hpp"

namespace zolan::estimator {

namespace {

// The first match wins. Header cells are compared in the form columnKey gives them, so key must be
// written in that form.
std::optional<size_t> columnNamed(const std::vector<std::string>& header, std::string_view key) {
    for (size_t i = 0; i < header.size(); ++i)
        if (columnKey(header[i]) == key) return i;
    return std::nullopt;
}

// A group below 0 means that the problem concerns no single age group, and the row is then left
// unnamed.
Problem rowProblem(int line, int group, std::string column, std::string what) {
    Problem p{line, 0, 0, std::move(column), std::move(what)};
    p.inTable = true;
    if (group >= 0) p.row = "age group " + ageGroupLabel(group);
    return p;
}

// The table's column of a field, as the table spells it ("" without one).
std::string columnOf(const Table& t, FieldId id) {
    const std::string* column = t.columnOf(id);
    return column ? *column : "";
}

// A cluster's figures as the table's reading put them in the lines of its data set.
std::optional<DataType> clusterSums(const Table& t, ClusterSums& out, bool& births,
                                    std::vector<Problem>& problems) {
    // The type is read back from the second line, where the table's reading put it, so these lines
    // must be there before this is called.
    const FieldSpec& typeField = dataset::headerField(FieldId::DataType);
    const Field code = readField(t.lines[1], typeField.firstColumn, typeField.lastColumn);
    const auto type = static_cast<DataType>(static_cast<int>(code.value));
    // Parities and proportions cannot be added up over clusters. The sums are left untouched and
    // the caller refuses the type.
    if (type == DataType::Ratios) return type;
    const int figures = fieldCount(type);
    for (int g = 0; g < kGroups; ++g) {
        // A line of 0 means that the cluster has no row for this group; its sums stay as they
        // were.
        if (t.rowLine[g] == 0) continue;
        // kFirstGroupLine counts lines from 1 and the vector from 0, hence the 1 taken off.
        const std::string& line = t.lines[static_cast<size_t>(dataset::kFirstGroupLine - 1 + g)];
        std::array<double, 6> v{};
        // One step more than the figures: the last one reads the births, which go to slot 5
        // whatever the type. With three figures, slots 0 to 2 are filled, then 5, and slots 3 and
        // 4 stay 0.
        for (int i = 0; i <= figures; ++i) {
            const FieldSpec& f = i < figures ? groupField(type, i) : birthsField(type);
            const Field read = readField(line, f.firstColumn, f.lastColumn);
            v[static_cast<size_t>(i < figures ? i : 5)] = read.value;
            if (read.value < 0)
                problems.push_back(
                    rowProblem(t.rowLine[g], g, columnOf(t, f.id),
                               "a count of cluster " + out.cluster + " is negative"));
        }
        GroupSums& s = out.groups[g];
        s.women = v[0];
        // A mark that the cluster has women in this group, not their number.
        s.sampleWomen = v[0] > 0 ? 1 : 0;
        s.births = v[5];
        births = births || !columnOf(t, FieldId::Births).empty();
        if (bySex(type)) {
            const bool dead = type == DataType::DeadBySex;
            s.sonsBorn = v[1];
            s.daughtersBorn = v[2];
            // Surviving children are turned into dead ones, so that all later sums are of one
            // kind: 120 sons born and 108 surviving give 12 dead.
            s.sonsDead = dead ? v[3] : v[1] - v[3];
            s.daughtersDead = dead ? v[4] : v[2] - v[4];
            s.born = s.sonsBorn + s.daughtersBorn;
            s.dead = s.sonsDead + s.daughtersDead;
        } else {
            s.born = v[1];
            s.dead = type == DataType::Dead ? v[2] : v[1] - v[2];
        }
        // Each sex is tested as well as the total, which can hide a fault: 10 dead of 8 sons and 2
        // of 20 daughters make 12 of 28.
        if (s.dead > s.born || s.sonsDead > s.sonsBorn || s.daughtersDead > s.daughtersBorn)
            problems.push_back(rowProblem(
                t.rowLine[g], g, "", "more children dead than born in cluster " + out.cluster));
    }
    return type;
}

// A problem of the tally in a table's terms: the table's reader names the option of a value
// itself, and the values missing may come from the table's columns too.
Problem asTableProblem(Problem p) {
    const FieldSpec* f = dataset::fieldSpec(p.id);
    // Problems that point at a line, or whose field has no option, already suit a table and pass
    // unchanged.
    if (p.line != 0 || !f || f->option.empty()) return p;
    const std::string option = " (" + std::string(f->option) + ")";
    if (p.field.size() > option.size() && p.field.ends_with(option))
        p.field.resize(p.field.size() - option.size());
    // These texts are compared whole with the tally's own messages. If the wording changes there,
    // it must change here too, or the table's column is no longer mentioned.
    const std::string give = "give " + std::string(f->option);
    if (p.what == "no date of interview was read; " + give || p.what == "missing; " + give)
        p.what = "missing; " + give + " or a " + std::string(f->tableColumn) + " column";
    return p;
}

}  // namespace

// Looks at the header alone, so a table with a cluster column takes this path even when its cells
// are blank.
bool isClusterTable(std::string_view csv) {
    return columnNamed(tableHeader(csv), "cluster").has_value();
}

ClusterTable readClusterTable(std::string_view csv, const std::vector<std::string>& by) {
    const std::vector<std::string> header = tableHeader(csv);
    const auto stratumAt = columnNamed(header, "stratum");
    const auto clusterAt = columnNamed(header, "cluster");
    // The table is read as one split by its keys and its clusters: each part is a cluster.
    std::vector<std::string> keys = by;
    if (stratumAt) keys.push_back(header[*stratumAt]);
    if (clusterAt) keys.push_back(header[*clusterAt]);
    TableFile parsed = readTables(csv, keys);
    ClusterTable out;
    out.unused = std::move(parsed.unused);
    out.numbers = parsed.numbers;
    // Finds the set with these keys or adds it. A new set grows sets, problems and own together,
    // which keeps their indexes in step.
    auto setFor = [&](std::vector<std::pair<std::string, std::string>> setKeys) -> size_t {
        for (size_t i = 0; i < out.sets.size(); ++i)
            if (out.sets[i].keys == setKeys) return i;
        out.sets.emplace_back().keys = std::move(setKeys);
        out.sets.back().hasClusters = true;
        out.sets.back().hasStrata = stratumAt.has_value();
        out.problems.emplace_back();
        out.own.emplace_back();
        return out.sets.size() - 1;
    };
    // A header that makes no table refuses it whole.
    if (parsed.sets.size() == 1 && parsed.sets[0].keys.size() != keys.size()) {
        // A table that was read carries one value for each key asked for; a single set with
        // another number of keys brings the header's problems. No set exists yet, so setFor gives
        // 0.
        out.problems.resize(setFor({}) + 1);
        out.problems[0] = std::move(parsed.sets[0].problems);
        return out;
    }
    std::unordered_map<std::string, size_t> index;
    for (Table& t : parsed.sets) {
        std::vector<std::pair<std::string, std::string>> setKeys(t.keys.begin(),
                                                                 t.keys.begin() + by.size());
        std::string joined;
        // The separator keeps different keys apart: "a", "bc" and "ab", "c" would both join to
        // "abc" without it.
        for (const auto& k : setKeys) (joined += k.second) += '\x1f';
        // The size before adding is the index that a new set will get, so the stored number agrees
        // with what setFor returns.
        auto [at, fresh] = index.try_emplace(joined, out.sets.size());
        const size_t s = fresh ? setFor(setKeys) : at->second;
        // Taken after setFor, which may grow the vectors and move their elements; these references
        // serve for this pass only.
        SurveyTally& tally = out.sets[s];
        std::vector<Problem>& problems = out.problems[s];
        ClusterSums cluster;
        cluster.cluster = t.keys.back().second;
        for (Problem p : t.problems) {
            // Each cluster is a data set of the table as read.
            if (size_t from = p.what.find("in one data set"); from != std::string::npos)
                p.what.replace(from, 15, "in cluster " + cluster.cluster);
            problems.push_back(std::move(p));
        }
        if (stratumAt) cluster.stratum = t.keys[t.keys.size() - 2].second;
        int firstLine = 0;
        for (int line : t.rowLine)
            if (line && (!firstLine || line < firstLine)) firstLine = line;
        if (cluster.cluster.empty())
            problems.push_back(
                rowProblem(firstLine, -1, header[*clusterAt], "blank; each row needs its cluster"));
        // Done even when the cluster already has problems, so that those of its figures are told
        // in the same run.
        auto type = clusterSums(t, cluster, tally.hasBirths, problems);
        if (type == DataType::Ratios) {
            problems.push_back(rowProblem(firstLine, -1, "",
                                          "a table of clusters needs counts (women, born and dead "
                                          "or surviving), not parities and proportions dead"));
            continue;
        }
        tally.hasBySex = type && bySex(*type);
        // The set's own title, date and other values come from its first cluster that is kept.
        // This must stand before the push, after which the list is no longer empty.
        if (tally.clusters.empty()) out.own[s] = t.own;
        tally.clusters.push_back(std::move(cluster));
    }
    return out;
}

// Gives one entry for each set, in the order of the table, refused sets included.
std::vector<TableSetEstimate> estimateClusterSets(const ClusterTable& table, const Overrides& o,
                                                  const Conversion& c,
                                                  const std::vector<Family>& families,
                                                  const std::optional<std::string>& title,
                                                  bool samplingErrors) {
    std::vector<TableSetEstimate> out;
    for (size_t s = 0; s < table.sets.size(); ++s) {
        const SurveyTally& t = table.sets[s];
        // The table's own columns where no option gives the value.
        Overrides merged = o;
        const Overrides& own = table.own[s];
        if (!merged.title) merged.title = own.title ? own.title : title;
        if (!merged.surveyDate) merged.surveyDate = own.surveyDate;
        // The table's family counts only when neither an option nor the list names one; otherwise
        // it would stand beside the families asked for.
        if (!merged.family && families.empty()) merged.family = own.family;
        if (!merged.sexRatio) merged.sexRatio = own.sexRatio;
        if (!merged.meanAge) merged.meanAge = own.meanAge;
        TableSetEstimate set;
        // A set with any problem is refused whole and not estimated from its remaining clusters.
        // It still gets one run, which carries the problems and the keys.
        if (!table.problems[s].empty() || t.clusters.empty()) {
            Estimation e;
            e.keys = t.keys;
            e.data.title = merged.title.value_or("");
            e.problems = table.problems[s];
            // A refusal must say why, even when the reading left no problem and merely no cluster.
            if (e.problems.empty())
                e.problems.push_back(rowProblem(0, -1, "", "no cluster has a row of figures"));
            set.runs.push_back(std::move(e));
        } else {
            set.runs = estimateTally(t, merged, c, families, samplingErrors);
            for (Estimation& e : set.runs)
                for (Problem& p : e.problems) p = asTableProblem(std::move(p));
        }
        // Read from the first run, so runs must not be empty here.
        set.keys = keysText(set.runs.front());
        out.push_back(std::move(set));
    }
    return out;
}

// Reads either kind of table into the same result. samplingErrors has an effect only with
// clusters; the ordinary path does not take it.
TableEstimate estimateAnyTable(std::string_view csv, const std::vector<std::string>& by,
                               const Overrides& o, const Conversion& c,
                               const std::vector<Family>& families,
                               const std::optional<std::string>& title, bool samplingErrors) {
    TableEstimate out;
    if (isClusterTable(csv)) {
        ClusterTable parsed = readClusterTable(csv, by);
        out.sets = estimateClusterSets(parsed, o, c, families, title, samplingErrors);
        out.unused = std::move(parsed.unused);
        out.numbers = parsed.numbers;
    } else {
        TableFile parsed = readTables(csv, by);
        out.sets = estimateTableSets(parsed, o, c, families, title);
        out.unused = std::move(parsed.unused);
        out.numbers = parsed.numbers;
    }
    return out;
}

}  // namespace zolan::estimator
