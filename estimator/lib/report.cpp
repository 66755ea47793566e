/*
 * Turns a data set and its mortality estimates into a plain-text report of fixed width. The text
 * is first built as blocks, vectors of lines that should stay together: resultsReport lines up the
 * heading, the input figures, the checks, the blocks of each series and the reading guide, while
 * refusalReport puts the problems found in place of results. paginate then spreads the blocks over
 * numbered pages and screens and joins them into one string, so blocks must be complete before it
 * runs. The wording helpers (tableNotes, conversionWords, surveyItems and the like) sit outside
 * the unnamed namespaces, so that other output can use the same words. Nothing here keeps state
 * between calls; columns line up only because headings and rows are built with the same field
 * widths.
 */
#include "zolan/estimator/detail/report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include "zolan/ascii_case.hpp"
#include "zolan/estimator/detail/checks.hpp"
#include "zolan/estimator/detail/families.hpp"
#include "zolan/estimator/detail/jackknife.hpp"
#include "zolan/estimator/detail/rows.hpp"

namespace zolan::estimator {

namespace {

// A number in a field of `width` characters that always starts with a blank, so that it
// stays apart from the field before it; one that does not fit is shown as stars, so that a
// wild figure can never push the columns out of line.
std::string num(double v, int width, int decimals) {
    // The limit is half a unit of the last decimal shown: with 4 decimals, -0.00003 is under
    // 0.00005 and becomes a plain 0, where printf would round it to zero but keep the minus sign.
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;  // no "-0.0000"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    std::string s = buf;
    // A figure that exactly fills the field has lost its leading blank, so it is starred too:
    // 123.4567 in width 8 with 4 decimals gives a blank and seven stars. A number too long for buf
    // is cut by snprintf, yet what remains is still longer than the widths used here and ends up
    // as stars.
    if (static_cast<int>(s.size()) > width || s[0] != ' ')
        return std::string(1, ' ').append(static_cast<size_t>(width - 1), '*');
    return s;
}

// Pads on the left. Text as long as the field or longer comes back whole, neither cut nor led by a
// blank as num does; the early return also keeps the unsigned subtraction from wrapping round.
std::string right(std::string_view s, size_t width) {
    if (s.size() >= width) return std::string(s);
    return std::string(width - s.size(), ' ') + std::string(s);
}

// Pads on the right to a minimum width; longer text is kept whole.
std::string left(std::string_view s, size_t width) {
    std::string out(s);
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

// When the spare room is odd, the extra blank is left over on the right. Text wider than the
// report gets no padding, since the subtraction is unsigned and would wrap.
std::string centred(std::string_view s) {
    size_t pad = s.size() < kReportWidth ? (kReportWidth - s.size()) / 2 : 0;
    return std::string(pad, ' ') + std::string(s);
}

// Text that is empty or all blanks adds no line, because wrap returns none for it.
void addWrapped(Block& b, const std::string& text, size_t indent = 2) {
    for (std::string& line : wrap(text, kReportWidth, indent)) b.push_back(std::move(line));
}

// Builds the opening block in two forms. With `complete` false, for refused data, it stops after
// the run date, as the later lines show figures that a refused set may not have. The defaults for
// `series` and `meanAgeFrom` serve that short form.
Block heading(const DataSet& d, bool complete, const std::string& runDate, const Conversion& c = {},
              const std::vector<SeriesEstimate>& series = {}, const std::string& meanAgeFrom = {}) {
    Block b;
    b.push_back(centred("ZOLAN  -  CHILD MORTALITY ESTIMATES"));
    // A family is only ever set from a valid code, so a refused data set names its own.
    const FamilySystem& system = systemOf(d.family);
    b.push_back(centred(methodLine(d.family, c)));
    b.push_back("");
    b.push_back("Title:  " + d.title);
    // The label column is 21 wide here and in `items` below, which wraps to the report width less
    // the same 21; the two must change together.
    auto item = [&](std::string_view label, const std::string& value) {
        b.push_back(left(label, 21) + value);
    };
    // A value too long for its column goes on under it.
    auto items = [&](std::string_view label, const std::string& value) {
        // An empty value wraps to no lines, so then not even the label is printed.
        std::vector<std::string> lines = wrap(value, kReportWidth - 21, 0);
        for (size_t i = 0; i < lines.size(); ++i) item(i == 0 ? label : "", lines[i]);
    };
    if (!d.name.empty()) item("Data set:", d.name);
    if (!complete) {
        item("Checked on:", runDate);
        return b;
    }
    item("Estimated on:", runDate);
    item("Survey date:", shortNumber(d.surveyDate));
    item("Data type:", std::to_string(static_cast<int>(d.dataType)) + "  " +
                           std::string(dataTypeWords(d.dataType)));
    // With data by sex there is no single sex to name here: each series carries its own heading
    // further on.
    if (!bySex(d.dataType)) item("Children counted:", std::string(seriesWords(d.sex)));
    item("Model family:", std::to_string(static_cast<int>(d.family)) + "  " +
                              std::string(familyName(d.family)) + " (" + std::string(system.name) +
                              ")");
    if (system.needsMeanAge) {
        char m[128];
        std::snprintf(m, sizeof m, "M = %.1f years (mean age of the mothers at childbearing),",
                      d.meanAge);
        item("Mean age at birth:", m);
        // Words given by the caller win. Without them meanAgeWords gets a null pointer and speaks
        // of the pages of the worksheet, not of the command line.
        items("", meanAgeFrom.empty() ? meanAgeWords(d, nullptr) : meanAgeFrom);
    }
    item("Women counted:", d.everMarried ? "ever-married women" : "all women");
    item("Sex ratio at birth:", shortNumber(d.sexRatio) + " males per female");
    // The line on the conversion appears for the logit method alone; with the other method the
    // line under the title already names the model tables.
    if (c.logit()) items("Conversion:", conversionWords(d.family, series, c));
    return b;
}

// The two lines of a column's heading. They are views that own nothing, so they must point at text
// that outlives them, as the string literals used here do.
struct Column {
    std::string_view top, bottom;
};

// The order of the columns is the order of the figures in GroupFigures: inputBlock prints text[i]
// and adds up value[i] under column i. A column moved here without its figure would stand over the
// wrong numbers.
std::vector<Column> inputColumns(DataType t) {
    switch (t) {
        case DataType::Dead:
            return {{"", "Women"}, {"Children", "ever born"}, {"Children", "dead"}};
        case DataType::Surviving:
            return {{"", "Women"}, {"Children", "ever born"}, {"Children", "surviving"}};
        case DataType::DeadBySex:
            return {{"", "Women"},
                    {"Born,", "male"},
                    {"Born,", "female"},
                    {"Dead,", "male"},
                    {"Dead,", "female"}};
        case DataType::SurvivingBySex:
            return {{"", "Women"},
                    {"Born,", "male"},
                    {"Born,", "female"},
                    {"Surviving,", "male"},
                    {"Surviving,", "female"}};
        case DataType::Ratios:
            return {{"Mean", "parity"}, {"Proportion", "dead"}};
    }
    return {};
}

// Labels joined by commas, as in "15-19, 45-49"; empty when every group was given, which
// tableNotes takes to mean that no note is needed.
std::string missingGroups(const DataSet& d) {
    std::string list;
    for (int g = 0; g < kGroups; ++g)
        if (!d.groups[g].given) list += (list.empty() ? "" : ", ") + ageGroupLabel(g);
    return list;
}

// Echoes the figures as the user typed them (the `text` fields) but adds up the parsed values, so
// the table can be compared with its source while the totals are true sums.
Block inputBlock(const DataSet& d) {
    Block b{"", "INPUT DATA", ""};
    std::vector<Column> cols = inputColumns(d.dataType);
    // The births, when given, are echoed too, as typed: they are where a computed M comes
    // from. Their total only when every group has a number of them.
    bool births = std::any_of(d.groups.begin(), d.groups.end(), [](const GroupFigures& f) {
        return f.given && !f.birthsText.empty();
    });
    // Groups not given pass this test, since they add nothing to the total; one given group
    // without a number of births is enough to fail it.
    bool allBirths = std::all_of(d.groups.begin(), d.groups.end(),
                                 [](const GroupFigures& f) { return !f.given || f.hasBirths; });
    // The births must be the last column: the loop below counts on that to find their total, and
    // the total is dropped with pop_back.
    if (births)
        cols.push_back(d.dataType == DataType::Ratios ? Column{"Births per", "woman"}
                                                      : Column{"Births,", "12 months"});
    std::string top = "Age   ", bottom = "group ";
    for (const Column& c : cols) {
        top += right(c.top, 12);
        bottom += right(c.bottom, 12);
    }
    b.push_back(top);
    b.push_back(bottom);
    // Sized after the births column has been added, so that there is a slot for its total.
    std::vector<double> totals(cols.size(), 0);
    for (int g = 0; g < kGroups; ++g) {
        const GroupFigures& f = d.groups[g];
        std::string row = left(ageGroupLabel(g), 6);
        if (!f.given) {
            b.push_back(row + "    not given: left out of the results");
            continue;
        }
        // The number of columns that come from text[] and value[]; it is also the index of the
        // births' total, one past them.
        size_t figures = cols.size() - (births ? 1 : 0);
        for (size_t i = 0; i < figures; ++i) {
            row += right(f.text[i], 12);
            totals[i] += f.value[i];
        }
        if (births) {
            row += right(f.birthsText, 12);
            totals[figures] += f.births;
        }
        b.push_back(row);
    }
    // Ratios have no total row: mean parities and proportions dead cannot be added up over age
    // groups.
    if (d.dataType != DataType::Ratios) {
        std::string row = "Total ";
        // A births total that lacks some group's births would mislead, so the last total is
        // removed and the row simply ends one column earlier.
        if (births && !allBirths) totals.pop_back();
        // A whole total is shown without decimals, any other with up to three: 1200 gives "1200"
        // and 1200.5 gives "1200.5".
        for (double t : totals)
            row += t == std::floor(t) ? num(t, 12, 0) : right(shortNumber(t), 12);
        b.push_back(row);
    }
    return b;
}

// The words follow the age group in the note under the table. tableNotes asks only for rows that
// are impossible, so the empty text for `No` is never shown there.
std::string_view impossibleReason(Impossible why) {
    switch (why) {
        case Impossible::AllChildrenDead:
            return "all the children born have died, and k(i) is above 1";
        case Impossible::AboveOne:
            return "k(i) D(i) is above 1";
        case Impossible::BelowZero:
            return "k(i) is negative: P(1)/P(2) or P(2)/P(3) lies far outside the usual range";
        case Impossible::No:
            break;
    }
    return "";
}

// A row of the table; `marked`: a check of the data names it, shown by a '!' in the blank that
// always leads the figure of P(i).
std::string tableRow(const EstimateRow& r, const FamilySystem& system, bool marked) {
    // The label takes 6 characters, which "15-19*" fills exactly, so the figure of P(i) begins at
    // index 6.
    std::string row = left(ageGroupLabel(r.group) + (r.biased ? "*" : ""), 6) + num(r.P, 8, 4);
    // num always returns a leading blank, even before stars, so no digit is overwritten: "20-24*"
    // with P = 1.2345 becomes "20-24*! 1.2345".
    if (marked) row[6] = '!';
    // Women without children have no D(i), and nothing after it can be worked out; P(i) and the
    // note are the whole row.
    if (r.noChildren) return row + " " + r.note;
    // A q(x) that is no probability is no figure, nor is its date.
    const bool none = r.impossible != Impossible::No;
    // The widths here (8, 8, 4, 8, 6, 8 after a label of 6 and a P(i) of 8) are those of the
    // heading line in seriesBlocks. The "-" of an impossible row is set to the same widths, so the
    // note after it starts where it does in other rows.
    row += num(r.D, 8, 4) + num(r.k, 8, 4) + right(std::to_string(r.x), 4) +
           (none ? right("-", 8) : num(r.q, 8, 4)) + (none ? right("-", 6) : num(r.t, 6, 1)) +
           (none ? right("-", 8) : num(r.date, 8, 1));
    // The same column holds either the level, with the decimals its family system asks for, or
    // alpha, which has 4.
    if (r.hasLevel)
        return row + num(r.level, 8, r.alpha ? 4 : system.levelDecimals) + num(r.q1, 8, 4) +
               num(r.q5, 8, 4);
    // The words stand one blank after the date, like the figures of the other rows.
    return row + " " + r.note;
}

// "0.0426-0.0901", or blanks where there is no interval.
std::string interval(const SamplingError& e) {
    // Both results are 14 wide: 7 for the low end, 1 for the dash, and 6 for the high end, whose
    // leading blank is cut by substr. The blanks keep later columns in place.
    if (!std::isfinite(e.low) || !std::isfinite(e.high)) return std::string(14, ' ');
    return num(e.low, 7, 4) + "-" + num(e.high, 7, 4).substr(1);
}

// The standard errors of a series' estimates and their 95% intervals, with the method; none
// without clusters.
Block errorsBlock(const SeriesEstimate& s, const SamplingDesign& design) {
    // An empty block means there is nothing to print, and seriesBlocks then leaves it out.
    Block b;
    if (design.method == Replication::None) return b;
    b.push_back("");
    // The series is named: the block may open a page of its own, below no heading.
    std::string note = "Sampling errors, " + std::string(seriesWords(s.sex)) +
                       ", by the jackknife over the clusters (" + designWords(design) +
                       "): the standard error of q(x), and 95% intervals "
                       "taken on the logit scale.";
    if (design.loneStrata > 0)
        note += " " + std::to_string(design.loneStrata) +
                (design.loneStrata == 1 ? " stratum has one cluster and adds"
                                        : " strata have one cluster and add") +
                " nothing.";
    addWrapped(b, note, 0);
    const std::string range = right("95% interval", 14);
    // Built from the same widths as the rows below: 6, 8 and 7, then 14 for each interval and 8
    // for each figure.
    b.push_back(left("Age", 6) + right("q(x)", 8) + right("SE", 7) + range + right("q(1)", 8) +
                range + right("q(5)", 8) + range);
    std::vector<std::string> none;
    bool blank = false;
    for (int g = 0; g < kGroups; ++g) {
        const GroupEstimate& e = s.groups[g];
        // A q(x) that is no probability has no error either (its row above says why).
        if (!e.given || e.noChildren || e.impossible != Impossible::No) continue;
        // No standard error means no row: the group is kept for the sentence at the end. This
        // differs from a finite error with an interval that is not, which does get a row, with
        // blanks.
        if (!std::isfinite(e.errors.q.se)) {
            none.push_back(ageGroupLabel(g));
            continue;
        }
        std::string row = left(ageGroupLabel(g) + (g < 2 ? "*" : ""), 6) + num(e.q, 8, 4) +
                          num(e.errors.q.se, 7, 4) + interval(e.errors.q);
        // q(1) and q(5) exist only when the estimate lies inside the model levels; otherwise the
        // row ends after the interval of q(x).
        const bool level = e.level.where == Where::Inside;
        blank =
            blank || !std::isfinite(e.errors.q.low) || (level && !std::isfinite(e.errors.q5.low));
        // Tested on q(1) alone: when its interval is missing, q(1) and q(5) are both left out of
        // the row along with their intervals.
        if (level && std::isfinite(e.errors.q1.low))
            row += num(e.level.q1, 8, 4) + interval(e.errors.q1) + num(e.level.q5, 8, 4) +
                   interval(e.errors.q5);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        b.push_back(std::move(row));
    }
    // What a replicate lacked is said, so that a blank is not read as a figure left out.
    if (blank)
        addWrapped(b,
                   "A blank interval: some replicate gave that figure none (a q(x) of 0 or 1 "
                   "has no logit; one outside the model levels has no q(1) or q(5)).",
                   0);
    if (!none.empty()) {
        std::string at;
        for (const std::string& group : none) at += (at.empty() ? "" : ", ") + group;
        addWrapped(b, "No sampling error at " + at + ": some replicate has no estimate there.", 0);
    }
    return b;
}

// A series: its table, the notes under it, its standard errors and its chart, as blocks that
// each fit on a screen of the viewer; the notes stay with the table when both fit on one.
std::vector<Block> seriesBlocks(const DataSet& d, const SeriesEstimate& s, const Conversion& c,
                                const std::vector<DataCheck>& checks,
                                const SamplingDesign& design) {
    const FamilySystem& system = systemOf(d.family);
    // Starts with two blank lines to set the series apart; paginate drops them when the block
    // opens a page or a screen.
    Block table{"", "", std::string(seriesHeading(s.sex)), ""};
    Block& b = table;
    // Each heading ends at the right edge of its field in tableRow; a change of width there must
    // be made here as well.
    b.push_back("Age       P(i)    D(i)    k(i)   x    q(x)  t(x)    Date" +
                right(levelHeading(d.family, c), 8) + "    q(1)    q(5)");
    bool anyMarked = false;
    for (int g = 0; g < kGroups; ++g) {
        if (!s.groups[g].given) continue;
        bool marked = !rowChecks(checks, s.sex, g).empty();
        anyMarked = anyMarked || marked;
        b.push_back(tableRow(estimateRow(s, g, d.family, c), system, marked));
    }
    // Marks where the block may be cut in two. The blank line added next goes with the notes, so
    // they are still set apart if they follow the table on the same screen.
    size_t rowsEnd = table.size();
    b.push_back("");
    if (anyMarked) addWrapped(b, std::string(kCheckMark), 0);
    TableNotes notes = tableNotes(d, s, c);
    // Notes on the data come before those on the estimates, whatever the caller's conversion.
    for (const std::vector<std::string>* part : {&notes.ofData, &notes.ofEstimates})
        for (const std::string& note : *part) addWrapped(b, note, 0);
    std::vector<Block> out;
    // When the two do not fit on one screen together, the table and its notes become separate
    // blocks, so that paginate can move each one whole.
    if (table.size() <= static_cast<size_t>(kScreenLines)) {
        out.push_back(table);
    } else {
        out.emplace_back(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(rowsEnd));
        out.emplace_back(table.begin() + static_cast<std::ptrdiff_t>(rowsEnd), table.end());
    }
    if (Block errors = errorsBlock(s, design); !errors.empty()) out.push_back(std::move(errors));
    // The chart opens with a blank line of its own, since q5Chart returns only its text.
    Block chart{""};
    for (std::string& line : q5Chart(s)) chart.push_back(std::move(line));
    out.push_back(std::move(chart));
    return out;
}

// What the checks of the data found, after the figures they were made on.
Block checksBlock(const std::vector<DataCheck>& checks) {
    Block b{"", "CHECKS OF THE DATA", ""};
    // The text of a check carries no full stop; it is added here, and continuation lines are set
    // in 2 to clear the dash.
    for (const DataCheck& check : checks) addWrapped(b, "- " + check.text + ".", 2);
    return b;
}

Block guideBlock(const DataSet& d, const Conversion& c) {
    Block b{"", "", "HOW TO READ THESE RESULTS", ""};
    // readingGuide takes a span, so that a caller can explain several families at once; here there
    // is just the one of this data set.
    const Family family[] = {d.family};
    for (const std::string& p : readingGuide(family, c)) addWrapped(b, "- " + p, 2);
    return b;
}

}  // namespace

namespace {

// The model tables of the levels of these families: "Coale-Demeny (1983) model life tables".
std::string levelTables(std::span<const Family> families) {
    // Two families can share their tables, so each name is kept once, in the order first met.
    // Three names come out as "A, B or C": the second gets a comma, and the last, where i + 1
    // equals the count, gets " or ".
    std::vector<std::string_view> names;
    for (Family f : families)
        if (std::find(names.begin(), names.end(), systemOf(f).tablesName) == names.end())
            names.push_back(systemOf(f).tablesName);
    std::string out;
    for (size_t i = 0; i < names.size(); ++i)
        out.append(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ").append(names[i]);
    return out;
}

}  // namespace

// Returns the paragraphs without bullets, which guideBlock adds. The opening and closing
// paragraphs are common to both methods; the middle ones depend on the conversion and, if the
// standard moves with the data, on the families' tables.
std::vector<std::string> readingGuide(std::span<const Family> families, const Conversion& c) {
    // Each system of families among them, with its families; a sentence of one system's
    // method is led by its families' names when there are two.
    struct Among {
        // Systems are told apart by address, so systemOf must give back the same object for all
        // the families of one system.
        const FamilySystem* system;
        std::string names;
    };
    std::vector<Among> among;
    for (Family f : families) {
        const FamilySystem* s = &systemOf(f);
        auto at =
            std::find_if(among.begin(), among.end(), [&](const Among& a) { return a.system == s; });
        if (at == among.end()) at = among.insert(among.end(), {s, ""});
        at->names += (at->names.empty() ? "" : ", ") + std::string(familyName(f));
    }
    // Takes a pointer to a member, so that one loop can gather either the multiplier sentences or
    // the level sentences. With a single system its text is used unchanged; with more, each
    // sentence is led by the system and its families, and its first letter is made small to follow
    // the comma.
    auto each = [&](std::string_view FamilySystem::*part) {
        std::string out;
        for (const Among& a : among) {
            std::string sentence(a.system->*part);
            if (among.size() > 1) {
                sentence[0] = lowerAscii(sentence[0]);
                // After "; " the sentence goes on; after ". " a new one starts.
                bool goesOn = out.size() > 1 && out[out.size() - 2] == ';';
                sentence = (goesOn ? "with the " : "With the ") + std::string(a.system->name) +
                           " families (" + a.names + "), " + sentence;
            }
            out += sentence;
        }
        return out;
    };
    // The strings gathered by `each` are joined straight to the text after them, so they must
    // bring their own closing blank.
    std::vector<std::string> guide = {
        "P(i) is the mean number of children ever born to the women of age group i, and D(i) "
        "the proportion of those children who have died. " +
            each(&FamilySystem::multiplierGuide) +
            "q(x) = k(i) D(i) estimates the probability of dying before exact age x.",
        "t(x) is the number of years before the survey to which q(x) refers when mortality "
        "has been changing steadily; the date column gives it as a calendar date.",
        c.logit()
            ? "alpha is how far logit q(x) lies from that of the standard, an extended model "
              "life table of the family (the relational logit model of the IUSSP's Tools for "
              "Demographic Estimation). q(1) and q(5) are the infant and under-five mortality "
              "of the standard moved by alpha: they put the estimates from every age group on "
              "one scale."
            : each(&FamilySystem::levelGuide) +
                  "q(1) and q(5) are the infant and under-five mortality of the model table at "
                  "that level: they put the estimates from every age group on one scale.",
    };
    // Three cases, one paragraph each: the model tables' own levels, a standard put at the data's
    // level, and a standard of fixed e0. The order matters, because autoStandard has a meaning
    // only with the logit method.
    if (!c.logit())
        guide.push_back(
            "The model tables give q(2) and q(3) the single-year shape of the UN Population "
            "Division's extended model life tables of the family, between the tables' own q(1) "
            "and q(5): mortality falls steeply from age 1 to 5. This is why the rows 20-24 and "
            "25-29 may differ by 1 to 3 per cent from other software, which may take another "
            "shape or a constant force of mortality between ages 1 and 5.");
    else if (c.autoStandard)
        guide.push_back(
            "q(1) and q(5) depend on the e0 of the standard, and grow biased the further the "
            "population's level lies from it. Here the standard is at the data's own level "
            "(--standard-e0 auto): for each series and sex, the median e0 of the " +
            levelTables(families) +
            " whose q(x) equal the estimates from women 25-29, 30-34 and 35-39, to a tenth of a "
            "year.");
    else
        guide.push_back(
            "q(1) and q(5) depend on the e0 of the standard, and grow biased the further the "
            "population's level lies from it: too high where mortality is higher than the "
            "standard's, too low where it is lower. With "
            "--standard-e0 auto the standard is put at the data's own level.");
    guide.push_back(
        "The estimates from women 15-19 and 20-24 (marked *) are usually biased: the children "
        "of young mothers die more often than others, and those few children weigh heavily. "
        "They are shown, but should not be relied on.");
    guide.push_back(
        "Read trends from the reference dates: when q(5) falls as the date comes nearer the "
        "survey (see the chart), mortality has been falling. The estimates from older women "
        "refer furthest back, and are the most affected by dead children left unreported.");
    return guide;
}

// Keeps the notes on the input apart from those on the results, so that a caller can place them
// separately; seriesBlocks prints both under the table. The sentence on the star and the one on
// the source are always there, the others only when some group calls for them.
TableNotes tableNotes(const DataSet& d, const SeriesEstimate& s, const Conversion& c) {
    TableNotes notes;
    notes.ofData.push_back("* usually biased; shown, but see the guide at the end.");
    if (std::string missing = missingGroups(d); !missing.empty())
        notes.ofData.push_back("Not given, so left out: " + missing + ".");
    if (std::string none = noChildrenNote(s); !none.empty()) notes.ofData.push_back(none);

    const FamilySystem& system = systemOf(d.family);
    bool outside = false;
    std::string impossible;
    for (int g = 0; g < kGroups; ++g) {
        if (!s.groups[g].given) continue;
        // Works the row out by the same call as the table, so a note can never disagree with the
        // row it explains.
        const EstimateRow r = estimateRow(s, g, d.family, c);
        // Impossible rows are dealt with first: they have no level either, and would otherwise
        // also set `outside` and bring in a note that does not fit them. Rows without children
        // count for neither.
        if (r.impossible != Impossible::No)
            impossible += (impossible.empty() ? "" : "; ") + ageGroupLabel(g) + ": " +
                          std::string(impossibleReason(r.impossible));
        else if (!r.noChildren)
            outside = outside || !r.hasLevel;
    }
    if (!impossible.empty())
        notes.ofEstimates.push_back(
            "impossible: q(x) = k(i) D(i) lies outside 0 to 1, so it is not a probability and "
            "has no level (" +
            impossible + ").");
    if (outside)
        notes.ofEstimates.push_back(c.logit() ? "q(x) is 0 or 1: its logit is infinite, so no "
                                                "alpha and no common indices are given."
                                              : std::string(system.beyondNote));
    // Says where the last columns come from, so it has to follow the method: with the logit it
    // names the standard, otherwise the model tables of the system for this sex.
    std::string source = c.logit() ? "alpha: logit q(x) less that of the standard, " +
                                         standardWords(d.family, s, d.sexRatio) +
                                         "; q(1) and q(5) are the standard's moved by alpha"
                                   : system.levelSource(d.family, s.sex, d.sexRatio);
    notes.ofEstimates.push_back(source + "; t(x) in years before the survey.");
    return notes;
}

// Empty when every given group has children, which callers take as no note.
std::string noChildrenNote(const SeriesEstimate& s) {
    std::string groups;
    for (int g = 0; g < kGroups; ++g)
        if (s.groups[g].given && s.groups[g].noChildren)
            groups += (groups.empty() ? "" : ", ") + ageGroupLabel(g);
    if (groups.empty()) return "";
    std::string note = "no children born: the women " + groups +
                       " have no children, so their row gives no estimate.";
    // The first group matters to the others because its P(1) is part of a ratio used for the
    // multipliers: with P(1) = 0 that ratio is 0 whatever P(2) is.
    if (s.groups[0].given && s.groups[0].noChildren)
        note +=
            " P(1) = 0 still enters P(1)/P(2), which then lies outside the range the "
            "multipliers were fitted on: read the other rows with care.";
    return note;
}

std::string conversionWords(Family family, const std::vector<SeriesEstimate>& series,
                            const Conversion& c) {
    // The e0 asked for. It stands when the standard is fixed, and also when no series is there to
    // supply its own.
    std::string e0 = plainNumber(c.standardE0);
    if (c.autoStandard && !series.empty()) {
        // One figure is enough when the series share it: two at 55 give "55, the data's own
        // level".
        bool one = std::all_of(series.begin(), series.end(), [&](const SeriesEstimate& s) {
            return s.standardE0 == series.front().standardE0;
        });
        e0.clear();
        // Otherwise each figure is named by its series: males at 52.3 and females at 55 give "52.3
        // (males) and 55 (females)", the last one joined by " and ", any in between by commas.
        for (size_t i = 0; i < series.size(); ++i) {
            if (one && i > 0) break;
            e0 += i == 0 ? "" : i + 1 == series.size() ? " and " : ", ";
            e0 += plainNumber(series[i].standardE0);
            if (!one) e0 += " (" + std::string(seriesWords(series[i].sex)) + ")";
        }
        e0 += ", the data's own level";
    }
    return "relational logit (alpha), on a standard of e0 " + e0 + ": the " +
           std::string(familyName(family)) + " extended model life tables";
}

// The logit method changes only the life tables named; the multipliers k(i) remain those of the
// family's system.
std::string methodLine(Family family, const Conversion& c) {
    const FamilySystem& s = systemOf(family);
    return "Brass method, " + std::string(s.multipliersName) + ", " +
           std::string(c.logit() ? "UN extended model life tables" : s.tablesName);
}

// Says where M came from, in the terms the user knows: without an Estimation those of the
// worksheet, with one those of the command line, where it may come from an option, survey records,
// a table or a data set file.
std::string meanAgeWords(const DataSet& d, const Estimation* onCommandLine) {
    bool given = d.meanAgeFrom == MeanAgeSource::Given;
    if (!onCommandLine)
        return given ? "as given on page 1 of the worksheet"
                     : "computed from the births in the last 12 months on page 2";
    const Estimation& e = *onCommandLine;
    // The caller's own value is tested before the table and the file, since M would otherwise be
    // credited to one of those.
    if (given && e.meanAgeByCaller)
        return "as given by " + std::string(dataset::headerField(FieldId::MeanAge).option);
    // Survey records name the variables behind the births through their role. If no role is called
    // "births", control falls through to the general wording below.
    if (!given && e.survey)
        for (const RecordRole& r : e.survey->roles)
            if (r.role == "births")
                return "computed from the births in the last 12 months of the records (" +
                       r.expression + ")";
    if (given)
        return e.fromTable
                   ? "as given in the table's " +
                         std::string(dataset::headerField(FieldId::MeanAge).tableColumn) + " column"
                   : "as given on line 2 of the data set";
    return e.fromTable ? "computed from the births in the last 12 months, the table's births column"
                       : "computed from the births in the last 12 months on page 2 of the data set";
}

// Short words, because seriesBlocks sets them in a column of 8.
std::string_view levelHeading(Family family, const Conversion& c) {
    return c.logit() ? "alpha" : systemOf(family).levelHeading;
}

// `where` speaks of the level, not of q(x), so the two run opposite ways: below every level is the
// highest mortality, q(x) = 1, and above every level the lowest, q(x) = 0. Those are the two
// values without a finite logit. Inside gives an empty text.
std::string outsideWords(Family family, const Conversion& c, Where where) {
    if (!c.logit()) return systemOf(family).beyond(where);
    switch (where) {
        case Where::Inside:
            break;
        case Where::Below:
            return "q(x) is 1";
        case Where::Above:
            return "q(x) is 0";
    }
    return "";
}

std::string standardWords(Family family, const SeriesEstimate& series, double sexRatio) {
    // For both sexes together standardE0 is the figure of the females and standardE0OfMales that
    // of the males; for one sex only the first is used.
    std::string e = plainNumber(series.standardE0), males = plainNumber(series.standardE0OfMales);
    std::string s = "the " + std::string(familyName(family)) + " extended model life table";
    if (series.sex != Sex::Both)
        return s + " of " + std::string(seriesWords(series.sex)) + " of e0 " + e;
    std::string mixed = ", mixed by the sex ratio at birth " + shortNumber(sexRatio);
    // The figures are compared as printed, so two that differ by less than the decimals shown are
    // given once, with "each". The "s" that opens both texts makes "table" plural.
    if (males == e) return s + "s of males and of females of e0 " + e + " each" + mixed;
    return s + "s of males of e0 " + males + " and of females of e0 " + e + mixed;
}

// Pairs of label and value, in the order they are printed. An empty label means a further line of
// the item above. surveyBlocks sorts these items by the exact text of the labels, so a label
// changed here must be changed there too.
std::vector<std::pair<std::string, std::string>> surveyItems(const SurveySummary& s) {
    std::vector<std::pair<std::string, std::string>> items;
    items.emplace_back("Records", s.file + (s.preset.empty() ? ", roles by --record-columns"
                                                             : ", the " + s.preset + " preset"));
    // Only the first role carries the label; the flag is used again in the same way for the women
    // left out.
    bool first = true;
    for (const RecordRole& r : s.roles) {
        items.emplace_back(first ? "Roles" : "", r.role + " = " + r.expression +
                                                     (r.label.empty() ? "" : " (" + r.label + ")"));
        first = false;
    }
    auto count = [](long n, std::string_view one, std::string_view many) {
        return std::to_string(n) + " " + std::string(n == 1 ? one : many);
    };
    items.emplace_back("Women", count(s.records, "record", "records") + " read, " +
                                    count(s.womenKept, "woman", "women") + " 15-49 kept");
    first = true;
    for (const RecordCount& c : s.leftOut) {
        items.emplace_back(first ? "Left out" : "",
                           count(c.women, "woman", "women") + ": " + c.reason);
        first = false;
    }
    if (!s.dateSource.empty()) items.emplace_back("Survey date from", s.dateSource);
    // The fitted line is shown only when the correction was made, since alpha and beta mean
    // nothing without it.
    if (s.elBadry) {
        char fit[96];
        std::snprintf(fit, sizeof fit, "alpha %.4f, beta %.4f (U = alpha + beta Z)", s.alpha,
                      s.beta);
        items.emplace_back("El-Badry", fit);
    }
    return items;
}

std::vector<Block> surveyBlocks(const SurveySummary& s) {
    constexpr size_t kLabel = 21, kExpression = 22;
    // Lays items out like the heading of the report, with values wrapped beside a label column of
    // 21. The colon is added here, and only to a label that is not empty.
    auto itemsOf = [&](const std::vector<std::pair<std::string, std::string>>& items) {
        Block b;
        for (const auto& [label, value] : items) {
            std::vector<std::string> lines = wrap(value, kReportWidth - kLabel, 0);
            for (size_t i = 0; i < lines.size(); ++i)
                b.push_back(left(i == 0 && !label.empty() ? label + ":" : "", kLabel) + lines[i]);
        }
        return b;
    };
    // surveyItems always puts "Records" first, so front() exists and is the line naming the file.
    const auto items = surveyItems(s);
    std::vector<Block> blocks;
    // The file, then a row per role: its variables and their labels.
    Block roles = itemsOf({items.front()});
    roles.push_back(left("Role", kLabel) + left("Variables", kExpression) + "Labels");
    // The roles are laid out afresh from s.roles, in three columns, because the items hold
    // variables and labels run together in one text. A role without a label shows "-", which also
    // makes sure that wrap returns a line and the role is not lost.
    for (const RecordRole& r : s.roles) {
        std::vector<std::string> labels =
            wrap(r.label.empty() ? "-" : r.label, kReportWidth - kLabel - kExpression, 0);
        for (size_t i = 0; i < labels.size(); ++i)
            roles.push_back(left(i == 0 ? r.role : "", kLabel) +
                            left(i == 0 ? r.expression : "", kExpression) + labels[i]);
    }
    blocks.push_back(std::move(roles));
    std::vector<std::pair<std::string, std::string>> women, checks;
    // The block that unlabelled lines go to. It keeps its value from one item to the next, so a
    // second "Left out" line joins the first; null means skip, for the file and the roles already
    // shown above.
    std::vector<std::pair<std::string, std::string>>* group = nullptr;
    for (const auto& item : items) {
        // An item without a label is a further line of the one above.
        if (!item.first.empty()) {
            // Items with a label not listed here or below fall to the second block, as "El-Badry"
            // does.
            const bool own = item.first == "Women" || item.first == "Left out" ||
                             item.first == "Survey date from";
            group = item.first == "Records" || item.first == "Roles" ? nullptr
                    : own                                            ? &women
                                                                     : &checks;
        }
        if (group) group->push_back(item);
    }
    // The women come before the checks, each as a block of its own led by a blank line; an empty
    // group would leave only that blank line, so it is passed over.
    for (auto* each : {&women, &checks}) {
        if (each->empty()) continue;
        Block b = itemsOf(*each);
        b.insert(b.begin(), "");
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// For numbers read as whole: "55.0" becomes "55", while "52.5" stays. shortNumber always leaves
// one decimal, so ".0" is the only ending to remove.
std::string plainNumber(double v) {
    std::string s = shortNumber(v);
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

// Up to three decimals and never fewer than one: 1.05 is printed as "1.050" and cut to "1.05", 2
// as "2.000" and cut to "2.0", because the loop stops at the zero right after the point.
std::string shortNumber(double v) {
    if (std::fabs(v) < 0.0005) v = 0;  // no "-0.0"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    return s;
}

std::string_view seriesWords(Sex s) {
    return s == Sex::Male ? "males" : s == Sex::Female ? "females" : "both sexes";
}

std::string_view seriesHeading(Sex s) {
    return s == Sex::Male ? "MALES" : s == Sex::Female ? "FEMALES" : "BOTH SEXES";
}

// Fills each line with as many words as fit. Runs of blanks shrink to one, and blanks at either
// end are dropped, so indents must come from `indent`, which applies to every line but the first.
// Text without words gives no lines.
std::vector<std::string> wrap(const std::string& text, size_t width, size_t indent) {
    std::vector<std::string> lines;
    std::string line;
    // The indent is kept below a positive width, so that at least one character of a long word
    // fits on each line; without that room the cutting loop below would never get shorter.
    const std::string pad(std::min(indent, width > 0 ? width - 1 : 0), ' ');
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        // A view into `text`, so cutting pieces off the front copies nothing but the pieces.
        std::string_view word(text.data() + i, end - i);
        i = end;
        // Reached when only blanks were left at the end of the text.
        if (word.empty()) break;
        if (!line.empty() && line.size() + 1 + word.size() <= width) {
            (line += ' ') += word;
            continue;
        }
        if (!line.empty()) lines.push_back(std::move(line));
        // Decided after the push above, so that the first line alone goes without the indent. It
        // also gives `line` a fresh value after it has been moved from.
        line = lines.empty() ? std::string() : pad;
        // A word longer than the line is cut, never allowed to overrun it: piece by piece,
        // so that a huge one takes time in proportion to its length.
        while (line.size() + word.size() > width) {
            // Here `line` is empty or just the indent. For width 10 and indent 2, a word of 25
            // letters is cut into 10, then 8, and the last 7 go on as the current line.
            size_t room = width - line.size();
            lines.push_back(line.append(word.substr(0, room)));
            word.remove_prefix(room);
            line = pad;
        }
        line += word;
    }
    // A line that holds just the indent has no words and is not kept.
    if (!line.empty() && line != pad) lines.push_back(line);
    return lines;
}

// Draws q(5) against the reference date with characters: it collects the points, rounds both axes
// out to even steps, marks the points in a grid, then prints the grid with its labels, the axis,
// the years and a legend.
Block q5Chart(const SeriesEstimate& s) {
    struct Point {
        double date, q5;
        char mark;
    };
    std::vector<Point> points;
    std::string unplotted;
    for (int g = 0; g < kGroups; ++g) {
        const GroupEstimate& e = s.groups[g];
        if (!e.given) continue;
        // Only estimates inside the model levels have a q(5). Every other given group, those
        // without children included, is named in the legend instead. The mark is the number of the
        // group: g = 0 gives '1', g = 6 gives '7'.
        if (e.level.where == Where::Inside)
            points.push_back({e.date, e.level.q5, static_cast<char>('1' + g)});
        else
            unplotted += (unplotted.empty() ? "" : ", ") + ageGroupLabel(g);
    }
    Block b{"q(5) by reference date, " + std::string(seriesWords(s.sex)) +
            " (1 = women 15-19 ... 7 = women 45-49)"};
    // The search for the lowest and highest values below needs at least one point.
    if (points.empty()) {
        b.push_back("  No point to plot: no estimate lies within the model levels.");
        return b;
    }
    auto [qLo, qHi] = std::minmax_element(points.begin(), points.end(),
                                          [](auto& a, auto& c) { return a.q5 < c.q5; });
    auto [dLo, dHi] = std::minmax_element(points.begin(), points.end(),
                                          [](auto& a, auto& c) { return a.date < c.date; });
    // Round the ranges out to steps that give at most 6 bands of q(5) and 6 of years.
    auto scale = [](double lo, double hi, std::initializer_list<double> steps, int most) {
        for (double step : steps) {
            // The 1e-9 keeps a bound that lies on a step, but is a hair off through rounding, from
            // adding a whole band. For 0.05 to 0.148, step 0.01 needs 10 bands; step 0.02 runs
            // from 2 to 8 steps, so it gives 6 bands from 0.04 to 0.16 and is taken.
            double first = std::floor(lo / step + 1e-9), last = std::ceil(hi / step - 1e-9);
            // At least one band: a single point lying on a step would otherwise give none, and the
            // scale would be divided by zero.
            int n = std::max(1, static_cast<int>(last - first));
            if (n <= most) return std::pair{first * step, std::pair{step, n}};
        }
        // When even the widest step needs too many bands, the axis stops short of the highest
        // values; clamp then puts such points on the edge.
        double step = *(steps.end() - 1);
        return std::pair{std::floor(lo / step) * step, std::pair{step, most}};
    };
    double qTop = qHi->q5, qBottom = q5AxisBottom(qLo->q5, qTop);
    auto [q0, qs] =
        scale(qBottom, qTop, {0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1}, 6);
    // Dates from 1985.3 to 1996.8 need 12 bands of 1 year or 7 of 2, so 5 is taken: 3 bands, from
    // 1985 to 2000.
    auto [d0, ds] = scale(dLo->date, dHi->date, {1, 2, 5, 10, 20, 50, 100, 200, 500}, 6);
    auto [qStep, qBands] = qs;
    auto [dStep, dBands] = ds;
    // Column 0 of the grid is the axis itself, under the first year's tick; a point there
    // takes the place of the axis line.
    int rows = 2 * qBands + 1, cols = 10 * dBands + 1;
    std::vector<std::string> grid(static_cast<size_t>(rows),
                                  std::string(static_cast<size_t>(cols), ' '));
    for (auto& row : grid) row[0] = '|';
    bool shared = false;
    for (const Point& p : points) {
        // Scaled so that a tick falls on a whole column: on an axis from 1985 to 2000 with 31
        // columns, 1990 is a third of 30, column 10.
        int col = static_cast<int>(std::lround((p.date - d0) / (dStep * dBands) * (cols - 1)));
        int row = static_cast<int>(std::lround((p.q5 - q0) / (qStep * qBands) * (rows - 1)));
        col = std::clamp(col, 0, cols - 1);
        row = std::clamp(row, 0, rows - 1);
        // q(5) grows upwards but the grid is printed from the top, so the row is turned over.
        char& cell = grid[static_cast<size_t>(rows - 1 - row)][static_cast<size_t>(col)];
        bool empty = cell == ' ' || (col == 0 && cell == '|');
        shared = shared || !empty;
        // Once a cell holds '*' it stays so for a third point, as '*' does not count as empty.
        cell = empty ? p.mark : '*';
    }
    // Even lines fall on a step and carry its value, the top one first; odd lines lie half way and
    // get 8 blanks, the width of a label with its blank.
    for (int r = 0; r < rows; ++r) {
        std::string label =
            (r % 2 == 0) ? num(q0 + qStep * (qBands - r / 2), 7, 4) + " " : std::string(8, ' ');
        std::string line = label + grid[static_cast<size_t>(r)];
        b.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    }
    std::string axis(8, ' '), years(8, ' ');
    axis += "+";
    for (int c = 1; c < cols; ++c) axis += c % 10 == 0 ? '+' : '-';
    for (int t = 0; t <= dBands; ++t) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", d0 + dStep * t);
        // The axis begins at character 8, so a four-digit year from 6 to 9 has its third digit
        // under the tick.
        size_t at = 6 + static_cast<size_t>(10 * t);  // a year centred under its tick
        if (years.size() < at) years.append(at - years.size(), ' ');
        years = years.substr(0, at) + buf;
    }
    b.push_back(axis);
    // After the years when there is room, else on a line of its own under the axis.
    const std::string words = "reference date";
    // With 6 bands the years take 70 characters and the words with their gap 17 more, so they stay
    // on the line only in a report at least 87 wide.
    if (years.size() + 3 + words.size() <= kReportWidth) {
        b.push_back(years + "   " + words);
    } else {
        b.push_back(years);
        b.push_back(std::string(8 + (axis.size() - 8 - words.size()) / 2, ' ') + words);
    }
    std::string legend;
    if (shared) legend = "* = two or more groups at one point.";
    if (!unplotted.empty())
        legend +=
            (legend.empty() ? "" : " ") + std::string("Not plotted (no level): ") + unplotted + ".";
    if (!legend.empty()) addWrapped(b, legend, 0);
    return b;
}

// The local date, year first. A clock or format failure gives "?", so the report is still written.
std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char buf[32];
    if (!localtime_r(&now, &local) || !std::strftime(buf, sizeof buf, "%Y-%m-%d", &local))
        return "?";
    return buf;
}

std::vector<Block> resultsReport(const DataSet& d, const std::vector<SeriesEstimate>& series,
                                 const std::string& runDate, const Conversion& c,
                                 const std::string& meanAgeFrom,
                                 const std::vector<DataCheck>& checks,
                                 const SamplingDesign& design) {
    // An empty runDate stands for today; a caller that gives one gets the same text on any day.
    std::vector<Block> blocks{
        heading(d, true, runDate.empty() ? today() : runDate, c, series, meanAgeFrom),
        inputBlock(d)};
    if (!checks.empty()) blocks.push_back(checksBlock(checks));
    // The blocks of a series stay together and in order, each series complete before the next.
    for (const SeriesEstimate& s : series)
        for (Block& b : seriesBlocks(d, s, c, checks, design)) blocks.push_back(std::move(b));
    blocks.push_back(guideBlock(d, c));
    return blocks;
}

std::vector<Block> refusalReport(const DataSet& d, const std::vector<Problem>& problems,
                                 const std::string& runDate, const Conversion& c) {
    // The short form of the heading, since the figures of a refused data set were not accepted.
    Block intro = heading(d, false, runDate.empty() ? today() : runDate, c);
    intro.push_back("");
    intro.push_back("THE DATA SET WAS REFUSED: NO RESULTS WERE COMPUTED.");
    intro.push_back("");
    addWrapped(intro,
               "Correct " + std::string(problems.size() == 1 ? "this problem" : "these problems") +
                   " and run the estimation again:",
               0);
    intro.push_back("");
    std::vector<Block> blocks{intro};
    for (const Problem& p : problems) {
        Block b = wrap(describe(p), kReportWidth, 4);
        // A table's problems are told by its own lines and columns: it has no pages.
        if (!p.inTable)
            for (std::string& line :
                 wrap("On the worksheet: " + worksheetPlace(p) + ".", kReportWidth - 4, 4))
                b.push_back("    " + line);
        blocks.push_back(b);
    }
    return blocks;
}

// Lays all the blocks out first and writes the text afterwards, because "Page 1 of N" needs the
// final count. Two limits hold at once: pageLines, which counts the two head lines, and the
// screens of kScreenLines, which run on through the whole text. A block is kept on one screen when
// it can be.
std::string paginate(const std::vector<Block>& blocks, std::string_view title, int pageLines) {
    struct Line {
        std::string text;
        int pageHead = 0;  // the number of the page this line heads, or 0
    };
    constexpr int kHeadLines = 2;  // the title and page number, then a blank
    std::vector<Line> lines;
    int used = 0, pages = 0;  // lines on the page so far; pages opened
    auto openPage = [&] {
        // Every page opens at the top of a screen of the viewer.
        while (!lines.empty() && lines.size() % kScreenLines != 0) lines.push_back({""});
        // The head line is left empty and only numbered; its text is filled in at the end.
        lines.push_back({"", ++pages});
        lines.push_back({""});
        // The blank lines that fill up the last screen of the page before are not counted for
        // either page.
        used = kHeadLines;
    };
    // Opens a page first when the current one is full, which is how a block longer than a page
    // runs on. Text is cut to the report's width and loses its trailing blanks.
    auto add = [&](std::string text) {
        if (used >= pageLines) openPage();
        text.resize(std::min(text.size(), static_cast<size_t>(kReportWidth)));
        size_t end = text.find_last_not_of(' ');
        text.resize(end == std::string::npos ? 0 : end + 1);
        lines.push_back({std::move(text)});
        ++used;
    };
    openPage();
    for (const Block& block : blocks) {
        size_t start = 0;
        while (true) {
            // Goes round again after each move, as a new place changes what fits. It ends because
            // a move leaves the block at the top of a page or of a screen, where no further move
            // is made for the same reason.
            bool fresh = used == kHeadLines;
            // Lines left on the current screen, from 1 to kScreenLines; the full number means that
            // the next line opens a screen.
            int room = kScreenLines - static_cast<int>(lines.size() % kScreenLines);
            // A block at the top of a page or of a screen needs no blank lines above it.
            if (fresh || room == kScreenLines)
                while (start < block.size() && block[start].empty()) ++start;
            int n = static_cast<int>(block.size() - start);
            // The block held nothing but blank lines, and at the top of a page or screen those are
            // dropped.
            if (n == 0) break;
            // A block that does not fit on the rest of the page starts a new one, even if it is
            // longer than a whole page.
            if (!fresh && used + n > pageLines) {
                openPage();
                continue;
            }
            // A page opens with its block, never with a screen of blank lines: a block
            // that the rest of its first screen cannot hold runs on into the second.
            if (n <= kScreenLines && n > room && !fresh) {
                // The filler lines count on the page too. If a screen held 20 lines and a page 50,
                // then with 37 used and 3 left on the screen a block of 10 would just fit after
                // the filler, 50 in all, while one of 11 would go to a new page.
                if (used + room + n <= pageLines)
                    for (int i = 0; i < room; ++i) add("");
                else
                    openPage();
                continue;
            }
            break;
        }
        for (size_t i = start; i < block.size(); ++i) add(block[i]);
    }
    std::string out;
    for (const Line& l : lines) {
        std::string text = l.text;
        if (l.pageHead) {
            std::string page =
                "Page " + std::to_string(l.pageHead) + " of " + std::to_string(pages);
            // A long title is cut so that at least two blanks stay before the page number, which
            // always ends at the right edge.
            std::string head(
                title.substr(0, std::min(title.size(), kReportWidth - page.size() - 2)));
            text = head + std::string(kReportWidth - head.size() - page.size(), ' ') + page;
        }
        // The first character of each line is a printer control, in the manner of Fortran
        // listings: '1' starts a page, a blank moves on one line. Lines are therefore one
        // character longer than the report's width.
        out += l.pageHead ? '1' : ' ';
        out += text;
        out += "\r\n";
    }
    return out;
}

// Without a title the head lines show the page number alone.
std::string paginate(const std::vector<Block>& blocks, int pageLines) {
    return paginate(blocks, "", pageLines);
}

}  // namespace zolan::estimator
