#include <charconv>

#include "zolan/ascii_case.hpp"
#include "zolan/estimator.hpp"

namespace zolan::estimator {

std::string_view version() {
    return ZOLAN_ESTIMATOR_VERSION;
}

Estimation estimateLines(std::vector<std::string> lines) {
    ReadResult read = readDataSet(lines);
    Estimation e{std::move(read.data), std::move(read.problems), {}, std::move(lines)};
    if (e.problems.empty()) e.series = estimate(e.data);
    return e;
}

namespace {

Estimation estimateWith(std::vector<std::string> lines, const Overrides& o) {
    FieldId tooWide = FieldId::None;
    if (applyOverrides(lines, o, tooWide)) return estimateLines(std::move(lines));
    Estimation e = estimateLines(std::move(lines));
    const FieldSpec& f = dataset::headerField(tooWide);
    e.problems.insert(e.problems.begin(), Problem{f.line, 0, 0, std::string(f.name),
                                                  "the value given does not fit its field", f.id});
    e.series.clear();
    e.lines.clear();
    return e;
}

}  // namespace

Estimation estimateData(std::string_view bytes, const Overrides& o) {
    return estimateWith(splitLines(bytes), o);
}

Estimation estimateTable(std::string_view csv, const Overrides& o) {
    return estimateTable(readTable(csv), o);
}

Estimation estimateTable(const Table& table, const Overrides& o) {
    if (!table.problems.empty()) {
        Estimation e;
        e.data.title = o.title.value_or("");
        e.problems = table.problems;
        return e;
    }
    Estimation e = estimateWith(table.lines, o);
    for (Problem& p : e.problems) p = tableProblem(table, p);
    return e;
}

std::string reportText(const Estimation& e) {
    return paginate(
        e.refused() ? refusalReport(e.data, e.problems) : resultsReport(e.data, e.series),
        e.data.title);
}

std::optional<Family> familyFromName(std::string_view name) {
    auto key = [](std::string_view s) {
        std::string k;
        for (char c : s) {
            if (c == ' ' || c == '-' || c == '_') continue;
            k.push_back(lowerAscii(c));
        }
        return k;
    };
    std::string wanted = key(name);
    if (wanted.empty()) return std::nullopt;
    for (Family f : kFamilies) {
        if (key(familyName(f)) == wanted) return f;
        int code = 0;
        auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), code);
        if (ec == std::errc() && end == wanted.data() + wanted.size() &&
            code == static_cast<int>(f))
            return f;
    }
    return std::nullopt;
}

std::string_view levelMeaning(Family family) {
    return isUnitedNations(family) ? "e0" : "CD level";
}

}  // namespace zolan::estimator
