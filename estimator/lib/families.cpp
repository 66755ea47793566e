/*
 * Ties each model family to one of two systems, Coale-Demeny or United Nations, and so to its
 * multipliers, its level scale and the words that explain its results. One constant table holds a
 * row for each system, with plain functions as entries where the systems differ in behaviour.
 * Callers go from a family to its row through systemOf and then use that row, so they need no
 * branch on the system themselves. checkMeanAge, for one, asks the row whether a mean age of
 * childbearing is needed.
 */
#include "zolan/estimator/detail/families.hpp"

#include <algorithm>
#include <cstdio>

#include "zolan/estimator/detail/report.hpp"

namespace zolan::estimator {

namespace {

// Each call builds a new scale, which the caller owns. The ratio is handed on even when the sex is
// not Both.
std::unique_ptr<LevelScale> coaleDemenyScale(Family family, Sex sex, double sexRatio) {
    return std::make_unique<LevelTables>(family, sex, sexRatio);
}

std::unique_ptr<LevelScale> unitedNationsScale(Family family, Sex sex, double sexRatio) {
    return std::make_unique<UnLevels>(family, sex, sexRatio);
}

std::string coaleDemenySource(Family family, Sex sex, double sexRatio) {
    std::string s = "Levels from the " + std::string(familyName(family)) + " model life tables, " +
                    std::string(seriesWords(sex));
    // The ratio is named only for both sexes together; for one sex the text ends at the series
    // words.
    if (sex == Sex::Both) s += " (sex ratio at birth " + shortNumber(sexRatio) + ")";
    return s;
}

std::string unitedNationsSource(Family family, Sex sex, double sexRatio) {
    std::string table = std::string(familyName(family)) + " one-parameter model life table";
    // For both sexes the q(x) is a mixture but the level is still the e0 of females, so the text
    // has to say both.
    if (sex == Sex::Both)
        return "Level: the e0 of females, the life expectancy at birth in years of the " + table +
               " for females whose q(x) mixed with that of the male table of the same a1 (by "
               "the sex ratio at birth " +
               shortNumber(sexRatio) + ") is this q(x)";
    std::string who(seriesWords(sex));
    return "Level: the e0 of " + who + ", the life expectancy at birth in years of the " + table +
           " for " + who + " that has this q(x)";
}

// The entries are matched to the members of FamilySystem by position, so a member added or moved
// there must be added or moved in both rows. The limits of the levels also stand as literals in
// the sentences, such as "below 1, above 25"; a changed limit needs those words changed too.
const std::array<FamilySystem, 2> kSystems = {{
    {"Coale-Demeny", kCoaleDemenyFamilies, "Trussell's multipliers",
     "Coale-Demeny (1983) model life tables",
     "k(i) is Trussell's multiplier, which allows for the pace of childbearing through "
     "P(1)/P(2) and P(2)/P(3); ",
     "The level is that of the model life table (1 to 25; female life expectancy 20 to 80 "
     "years) whose q(x) equals the estimate. ",
     "CD level", "Level", "Coale-Demeny level (1 to 25)", 1, kLevels, 2,
     "below 1, above 25: q(x) lies outside the model levels 1 to 25, so no level and no common "
     "indices are given.",
     false, trussellMultipliers, coaleDemenyScale, coaleDemenySource},
    {"United Nations", kUnitedNationsFamilies, "Palloni-Heligman multipliers",
     "UN (1982) model life tables",
     "k(i) is Palloni and Heligman's multiplier, which allows for the pace of childbearing "
     "through P(1)/P(2), P(2)/P(3) and the mean age at childbearing; ",
     "The level, e0, is the life expectancy at birth of the one-parameter model life table (e0 "
     "35 to 75 years) whose q(x) equals the estimate: for males the e0 of the male table, for "
     "females that of the female table, and for both sexes that of the female table too (its "
     "q(x) mixed with that of the male table of the same a1 by the sex ratio at birth), as the "
     "Coale-Demeny levels are indexed by female e0. e0 is computed from the whole table, l(x) at "
     "ages 0, 1, 5, 10, ..., 85, with a constant force of mortality within each age interval "
     "and, beyond 85, a force that goes on rising as it rises from ages 75-79 to 80-84 (a "
     "Gompertz curve). ",
     "e0", "e0", "life expectancy at birth e0", UnLevels::kLowestE0, UnLevels::kHighestE0, 1,
     "below 35, above 75: q(x) lies outside the model tables of e0 35 to 75 years, so no level "
     "and no common indices are given.",
     true, palloniHeligmanMultipliers, unitedNationsScale, unitedNationsSource},
}};

// %g drops trailing zeros, so a limit of 35.0 is written "35".
std::string limit(double level) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", level);
    return buf;
}

}  // namespace

// Low levels mean high mortality, so Below is paired with mostMortality: for Coale-Demeny it gives
// "below 1". Inside gives an empty string.
std::string FamilySystem::beyond(Where where) const {
    switch (where) {
        case Where::Inside:
            break;
        case Where::Below:
            return "below " + limit(mostMortality);
        case Where::Above:
            return "above " + limit(leastMortality);
    }
    return "";
}

// The first row whose list holds the family wins. The reference is to the constant table, so it
// can be kept; a family in neither list throws TableError.
const FamilySystem& systemOf(Family family) {
    for (const FamilySystem& s : kSystems)
        if (std::find(s.families.begin(), s.families.end(), family) != s.families.end()) return s;
    throw TableError("a family of no system: " + std::to_string(static_cast<int>(family)));
}

std::span<const FamilySystem> familySystems() {
    return kSystems;
}

// A family of no system throws here too, from systemOf, before any multiplier is looked up.
const std::array<Multipliers, kGroups>& multipliers(Family family) {
    return systemOf(family).multipliers(family);
}

}  // namespace zolan::estimator
