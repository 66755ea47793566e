#pragma once
// The systems of model families, Coale-Demeny and United Nations: for each, the multipliers
// and the model life tables the method takes, and how the reports speak of them. Everything
// that differs between the systems is asked of a family's system, so that another system is
// a row of families.cpp and its tables, and another family a name and its tables.

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "zolan/estimator/detail/tables.hpp"

namespace zolan::estimator {

struct FamilySystem {
    std::string_view name;  // "Coale-Demeny", "United Nations"
    std::span<const Family> families;
    // The multipliers and the model tables in the heading's words ("Trussell's multipliers",
    // "Coale-Demeny (1983) model life tables"), and the guide's sentences on k(i) and on the
    // level.
    std::string_view multipliersName, tablesName, multiplierGuide, levelGuide;
    // The level: its name in the estimates ("CD level", "e0"), the heading of its column
    // ("Level", "e0"), its name in words, its limits (the most mortality first) and the
    // decimals it is shown with.
    std::string_view levelMeaning, levelHeading, levelWords;
    double mostMortality, leastMortality;
    int levelDecimals;
    // Under a table: why a q(x) beyond the limits has no level.
    std::string_view beyondNote;
    // Whether the multipliers take M, the mean age of the mothers at childbearing.
    bool needsMeanAge;
    const std::array<Multipliers, kGroups>& (*multipliers)(Family);
    std::unique_ptr<LevelScale> (*scale)(Family, Sex, double sexRatio);
    // Under a table: the model tables the levels of a series come from.
    std::string (*levelSource)(Family, Sex, double sexRatio);

    // A level beyond the limits in words: "below 1", "above 75"; "" inside them.
    std::string beyond(Where where) const;
};

const FamilySystem& systemOf(Family family);
std::span<const FamilySystem> familySystems();

}  // namespace zolan::estimator
