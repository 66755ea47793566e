#pragma once
// The text of output.res: the results, or the problems that stopped them, laid out in
// printed pages of at most 80 columns.

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zolan/estimator/detail/brass.hpp"
#include "zolan/estimator/detail/dataset.hpp"

namespace zolan::estimator {

inline constexpr int kReportWidth = 80;
// The lines of the viewer's screen: a block that fits on one is never split between two.
inline constexpr int kScreenLines = 23;
// 46 lines to the page, two screens of the viewer, so that every page opens at the top of a
// screen; it leaves ample margins on a 66-line form (11 inches at 6 lines per inch) and A4.
inline constexpr int kPageLines = 2 * kScreenLines;

// Lines that should stay on one page when they fit there.
using Block = std::vector<std::string>;

// runDate, the day of the run as the heading shows it: today's when empty. meanAgeFrom: where
// M came from in the reader's terms (meanAgeWords); the worksheet's when empty. The checks of
// the data follow the figures, and mark the rows they name. With a design, each series also
// shows its standard errors and 95% intervals.
std::vector<Block> resultsReport(const DataSet& d, const std::vector<SeriesEstimate>& series,
                                 const std::string& runDate = {}, const Conversion& c = {},
                                 const std::string& meanAgeFrom = {},
                                 const std::vector<DataCheck>& checks = {},
                                 const SamplingDesign& design = {});
// Under a table with a row that a check of the data names.
inline constexpr std::string_view kCheckMark =
    "! a check of the data names this age group: see CHECKS OF THE DATA above.";
std::vector<Block> refusalReport(const DataSet& d, const std::vector<Problem>& problems,
                                 const std::string& runDate = {}, const Conversion& c = {});
std::string today();  // YYYY-MM-DD, local time

// The chart of q(5) against the reference date for one series.
Block q5Chart(const SeriesEstimate& s);

// Where a chart's q(5) axis starts: at half its highest point or lower, so that the height
// of a chart always stands for a change of half the level or more. A series that hardly
// moves stays flat instead of being stretched over the whole chart, and a real fall shows.
inline double q5AxisBottom(double lowest, double highest) {
    return std::min(lowest, highest / 2);
}

// The bytes of output.res: every line starts with its carriage-control character ("1"
// opens a page, a blank otherwise) and ends with CR LF. Each page opens with the title and
// "Page n of N" and opens at the top of a viewer screen. A block stays on one page when it
// fits there, and on one screen of the viewer when it fits there (blank lines fill the rest
// of the screen before it).
std::string paginate(const std::vector<Block>& blocks, std::string_view title,
                     int pageLines = kPageLines);
std::string paginate(const std::vector<Block>& blocks, int pageLines = kPageLines);  // no title

// A series named in words ("both sexes", "males", "females") and as a heading ("BOTH
// SEXES" ...).
std::string_view seriesWords(Sex s);
std::string_view seriesHeading(Sex s);
// The paragraphs of the guide to reading the results of these families: the method of each
// of their systems, the sentences of one system led by its families' names when there are
// two.
std::vector<std::string> readingGuide(std::span<const Family> families, const Conversion& c);
// The note under a series with a group whose women have no children, or "".
std::string noChildrenNote(const SeriesEstimate& s);
// The notes under the table of a series, as every report gives them, made from its rows:
// those of the data set (the mark *, the groups not given, those without children), then
// those of its estimates under the family and conversion (the q(x) that are no probability,
// those beyond the levels, where the levels come from).
struct TableNotes {
    std::vector<std::string> ofData, ofEstimates;
};
TableNotes tableNotes(const DataSet& d, const SeriesEstimate& s, const Conversion& c);
// The heading's line on the method: "Brass method, Trussell's multipliers, Coale-Demeny (1983)
// model life tables", or the extended tables of the logit conversion.
std::string methodLine(Family family, const Conversion& c);
// The logit conversion as the heading's Conversion line gives it: "relational logit (alpha), on
// a standard of e0 50.3, the data's own level: the West extended model life tables" (each
// series' e0 when they differ).
std::string conversionWords(Family family, const std::vector<SeriesEstimate>& series,
                            const Conversion& c);
// Where M came from: in the worksheet's terms ("as given on page 1 of the worksheet") for the
// front end's run, else in those of the command line: --mean-age, the table's mean_age or
// births column, the records' births, the data set's line 2 or page 2.
std::string meanAgeWords(const DataSet& d, const Estimation* onCommandLine);
// The heading of the level column: "Level", "e0" or "alpha".
std::string_view levelHeading(Family family, const Conversion& c);
// Why an estimate has no level (or alpha), in the few words of its row: "below 1",
// "above 75", "q(x) is 0" ...
std::string outsideWords(Family family, const Conversion& c, Where where);
// The standard of a logit conversion for one series in words: "the West extended model life
// table of females of e0 60".
std::string standardWords(Family family, const SeriesEstimate& series, double sexRatio);

// What a data set made from records was made of, as labelled items of a report's heading:
// the file and preset, each role with its variables and their labels, the women kept and
// left out by reason, where the survey date came from, the checks of the data, El-Badry's
// alpha and beta.
std::vector<std::pair<std::string, std::string>> surveyItems(const SurveySummary& s);
// The same as the blocks of a text report: the file and its roles as a table, the women,
// the checks.
std::vector<Block> surveyBlocks(const SurveySummary& s);

// A figure with at most three decimals and no trailing zeros: 1.05, 1978.5.
std::string shortNumber(double v);
// The same without the decimal point of a whole number: 60, 61.25.
std::string plainNumber(double v);

// Words of `text` in lines of at most `width` characters; later lines indented.
std::vector<std::string> wrap(const std::string& text, size_t width, size_t indent);

}  // namespace zolan::estimator
