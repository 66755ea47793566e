// The systems of model families: each family in one, and the words and limits the reports
// take from it.
#include "zolan/estimator/detail/families.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zolan::estimator {
namespace {

TEST(FamilySystems, EachFamilyBelongsToOneSystem) {
    for (Family f : kFamilies) {
        int count = 0;
        for (const FamilySystem& s : familySystems())
            count += static_cast<int>(std::count(s.families.begin(), s.families.end(), f));
        EXPECT_EQ(count, 1) << familyName(f);
    }
}

TEST(FamilySystems, TheReportsWordsAndLimits) {
    struct Case {
        Family family;
        std::string system, meaning, heading, below, above;
        bool needsMeanAge;
    };
    const Case cases[] = {
        {Family::North, "Coale-Demeny", "CD level", "Level", "below 1", "above 25", false},
        {Family::West, "Coale-Demeny", "CD level", "Level", "below 1", "above 25", false},
        {Family::LatinAmerican, "United Nations", "e0", "e0", "below 35", "above 75", true},
        {Family::General, "United Nations", "e0", "e0", "below 35", "above 75", true},
    };
    for (const Case& c : cases) {
        const FamilySystem& s = systemOf(c.family);
        const std::string name(familyName(c.family));
        EXPECT_EQ(s.name, c.system) << name;
        EXPECT_EQ(s.levelMeaning, c.meaning) << name;
        EXPECT_EQ(s.levelHeading, c.heading) << name;
        EXPECT_EQ(s.beyond(Where::Below), c.below) << name;
        EXPECT_EQ(s.beyond(Where::Above), c.above) << name;
        EXPECT_EQ(s.beyond(Where::Inside), "") << name;
        EXPECT_EQ(s.needsMeanAge, c.needsMeanAge) << name;
        // The multipliers of a system that takes no M have no term in it.
        const auto& m = multipliers(c.family);
        bool usesM = std::any_of(m.begin(), m.end(), [](const Multipliers& r) { return r.d != 0; });
        EXPECT_EQ(usesM, c.needsMeanAge) << name;
    }
}

}  // namespace
}  // namespace zolan::estimator
