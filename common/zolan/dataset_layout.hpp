#pragma once
// Where each value of a data set stands: its line, its columns, its name in messages, the
// option of y4 that sets it and its column in a CSV table. The worksheet's pages, the
// estimator's reader and the table reader all take the layout from here.

#include <array>
#include <stdexcept>
#include <string_view>

namespace zolan::dataset {

inline constexpr int kLineWidth = 72;      // a line as the worksheet saves it
inline constexpr int kAgeGroups = 7;       // women 15-19 ... 45-49
inline constexpr int kFirstGroupLine = 3;  // women 15-19; 45-49 on line 9
inline constexpr int kLines = kFirstGroupLine + kAgeGroups - 1;

enum class FieldId {
    None,  // a problem of no one field (a line missing, an age group left out)
    Title,
    SurveyDate,
    DataType,
    Family,
    ChildSex,
    SexRatio,
    WomenCounted,
    MeanAge,
    Women,
    ChildrenEverBorn,
    ChildrenDead,
    ChildrenSurviving,
    BornMale,
    BornFemale,
    DeadMale,
    DeadFemale,
    SurvivingMale,
    SurvivingFemale,
    MeanParity,
    ProportionDead,
    Births,
    BirthsPerWoman,
};

struct FieldSpec {
    FieldId id = FieldId::None;
    int line = 0;  // 1 or 2; kFirstGroupLine for a field of every age-group line
    int firstColumn = 0, lastColumn = 0;
    bool numeric = true;
    std::string_view name;         // as messages name it
    std::string_view option;       // the option of y4 that sets it, or ""
    std::string_view tableColumn;  // its column in a CSV table, or ""
    constexpr int width() const { return lastColumn - firstColumn + 1; }
};

// Lines 1 and 2.
inline constexpr std::array<FieldSpec, 8> kHeaderFields = {{
    {FieldId::Title, 1, 1, 72, false, "title", "--title", "title"},
    {FieldId::SurveyDate, 2, 1, 7, true, "survey date", "--date", "survey_date"},
    {FieldId::DataType, 2, 17, 17, true, "data type", "", ""},
    {FieldId::Family, 2, 20, 21, true, "model family", "--family", "family"},
    {FieldId::ChildSex, 2, 25, 25, true, "sex of the children", "", ""},
    {FieldId::SexRatio, 2, 28, 33, true, "sex ratio at birth", "--srb", "srb"},
    {FieldId::WomenCounted, 2, 36, 36, true, "women counted", "", ""},
    {FieldId::MeanAge, 2, 39, 44, true, "mean age at childbearing", "--mean-age", "mean_age"},
}};

// The age-group lines of a data type (line 2, column 17): its figures in the order of their
// columns, then the optional births in the last 12 months.
struct DataTypeLayout {
    int code = 0;
    std::string_view words;
    int figures = 0;
    std::array<FieldSpec, 6> fields{};  // fields[figures] is the births
    constexpr const FieldSpec& births() const { return fields[static_cast<size_t>(figures)]; }
};

namespace detail {
constexpr FieldSpec group(FieldId id, int column, std::string_view name,
                          std::string_view tableColumn) {
    return {id, kFirstGroupLine, column, column + 9, true, name, "", tableColumn};
}
}  // namespace detail

inline constexpr std::array<DataTypeLayout, 5> kDataTypes = {{
    {1,
     "counts, children dead",
     3,
     {detail::group(FieldId::Women, 1, "women", "women"),
      detail::group(FieldId::ChildrenEverBorn, 11, "children ever born", "born"),
      detail::group(FieldId::ChildrenDead, 21, "children dead", "dead"),
      detail::group(FieldId::Births, 31, "births, last 12 months", "births")}},
    {2,
     "counts, children surviving",
     3,
     {detail::group(FieldId::Women, 1, "women", "women"),
      detail::group(FieldId::ChildrenEverBorn, 11, "children ever born", "born"),
      detail::group(FieldId::ChildrenSurviving, 21, "children surviving", "surviving"),
      detail::group(FieldId::Births, 31, "births, last 12 months", "births")}},
    {3,
     "counts by sex, children dead",
     5,
     {detail::group(FieldId::Women, 1, "women", "women"),
      detail::group(FieldId::BornMale, 11, "born, male", "born_male"),
      detail::group(FieldId::BornFemale, 21, "born, female", "born_female"),
      detail::group(FieldId::DeadMale, 31, "dead, male", "dead_male"),
      detail::group(FieldId::DeadFemale, 41, "dead, female", "dead_female"),
      detail::group(FieldId::Births, 51, "births, last 12 months", "births")}},
    {4,
     "counts by sex, children surviving",
     5,
     {detail::group(FieldId::Women, 1, "women", "women"),
      detail::group(FieldId::BornMale, 11, "born, male", "born_male"),
      detail::group(FieldId::BornFemale, 21, "born, female", "born_female"),
      detail::group(FieldId::SurvivingMale, 31, "surviving, male", "surviving_male"),
      detail::group(FieldId::SurvivingFemale, 41, "surviving, female", "surviving_female"),
      detail::group(FieldId::Births, 51, "births, last 12 months", "births")}},
    {5,
     "ratios: mean parity and proportion dead",
     2,
     {detail::group(FieldId::MeanParity, 1, "mean parity", "parity"),
      detail::group(FieldId::ProportionDead, 11, "proportion dead", "proportion_dead"),
      detail::group(FieldId::BirthsPerWoman, 21, "births per woman, last 12 months", "births")}},
}};

// The layout of a data type, or nullptr for a code that is none.
constexpr const DataTypeLayout* dataTypeLayout(int code) {
    for (const DataTypeLayout& t : kDataTypes)
        if (t.code == code) return &t;
    return nullptr;
}

// A field of line 1 or 2; a field of the age-group lines in the first data type that has it.
constexpr const FieldSpec* fieldSpec(FieldId id) {
    for (const FieldSpec& f : kHeaderFields)
        if (f.id == id) return &f;
    for (const DataTypeLayout& t : kDataTypes)
        for (int i = 0; i <= t.figures; ++i)
            if (t.fields[static_cast<size_t>(i)].id == id) return &t.fields[static_cast<size_t>(i)];
    return nullptr;
}

constexpr const FieldSpec& headerField(FieldId id) {
    for (const FieldSpec& f : kHeaderFields)
        if (f.id == id) return f;
    throw std::logic_error("not a field of line 1 or 2");
}

}  // namespace zolan::dataset
