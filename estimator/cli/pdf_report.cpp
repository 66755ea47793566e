#include "pdf_report.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "zolan/ascii_case.hpp"
#include "zolan/descriptor.hpp"
#include "zolan/estimator/detail/checks.hpp"
#include "zolan/estimator/detail/families.hpp"
#include "zolan/estimator/detail/jackknife.hpp"
#include "zolan/estimator/detail/report.hpp"
#include "zolan/estimator/detail/rows.hpp"
#include "zolan/pdf_document.hpp"

namespace zolan::estimator {

namespace {

constexpr float kMargin = 50;
constexpr float kBody = 9.5f;      // text size
constexpr float kLeading = 12.5f;  // line spacing of the text

struct Rgb {
    float r, g, b;
};
// The look of each line of a chart: the Okabe-Ito colours, told apart with most kinds of
// colour blindness, then grey; and a marker of its own, so that the lines are told apart in
// grey print too. A family has the style of its code, the same in every chart.
enum class Marker {
    Circle,
    Square,
    TriangleUp,
    Diamond,
    TriangleDown,
    Pentagon,
    Star,
    Plus,
    Hexagon
};
struct LineStyle {
    Rgb colour;
    Marker marker;
};
constexpr std::array<LineStyle, 9> kStyles = {{
    {{0.00f, 0.45f, 0.70f}, Marker::Circle},        // North: blue
    {{0.84f, 0.37f, 0.00f}, Marker::Square},        // South: vermillion
    {{0.00f, 0.62f, 0.45f}, Marker::TriangleUp},    // East: bluish green
    {{0.80f, 0.47f, 0.65f}, Marker::Diamond},       // West: reddish purple
    {{0.90f, 0.62f, 0.00f}, Marker::TriangleDown},  // Latin American: orange
    {{0.34f, 0.71f, 0.91f}, Marker::Pentagon},      // Chilean: sky blue
    {{0.00f, 0.00f, 0.00f}, Marker::Star},          // South Asian: black
    {{0.94f, 0.89f, 0.26f}, Marker::Plus},          // Far Eastern: yellow
    {{0.50f, 0.50f, 0.50f}, Marker::Hexagon},       // General: grey
}};

size_t styleOf(Family f) {
    return static_cast<size_t>(f) - 1;
}

// A marker of radius about 3 points at (x, y): filled in its colour with a dark rim, or
// hollow (white inside, its colour around) for an estimate that is usually biased.
void drawMarker(pdf::Canvas& p, const LineStyle& st, float x, float y, bool hollow) {
    constexpr double r = 3.2;
    const Rgb c = st.colour;
    std::vector<std::pair<double, double>> v;
    auto polygon = [&](int n, double turn, double inner) {
        int points = inner > 0 ? 2 * n : n;
        for (int i = 0; i < points; ++i) {
            double a = turn + 2 * std::numbers::pi * i / points;
            double rr = inner > 0 && i % 2 ? inner * r : r;
            v.push_back({x + rr * std::cos(a), y + rr * std::sin(a)});
        }
    };
    constexpr double pi = std::numbers::pi;
    switch (st.marker) {
        case Marker::Circle:
            break;
        case Marker::Square:
            polygon(4, pi / 4, 0);
            break;
        case Marker::TriangleUp:
            polygon(3, pi / 2, 0);
            break;
        case Marker::Diamond:
            polygon(4, 0, 0);
            break;
        case Marker::TriangleDown:
            polygon(3, -pi / 2, 0);
            break;
        case Marker::Pentagon:
            polygon(5, pi / 2, 0);
            break;
        case Marker::Star:
            polygon(5, pi / 2, 0.45);
            break;
        case Marker::Plus: {
            // Two crossed bars a third of the width wide.
            constexpr double t = 1.0 / 3;
            const double corners[][2] = {{-1, t}, {-t, t}, {-t, 1}, {t, 1},   {t, t},   {1, t},
                                         {1, -t}, {t, -t}, {t, -1}, {-t, -1}, {-t, -t}, {-1, -t}};
            for (const auto& k : corners) v.push_back({x + k[0] * r, y + k[1] * r});
            break;
        }
        case Marker::Hexagon:
            polygon(6, 0, 0);
            break;
    }
    if (hollow) {
        p.fillColour(1, 1, 1);
        p.strokeColour(c.r, c.g, c.b);
        p.lineWidth(1.1);
    } else {
        p.fillColour(c.r, c.g, c.b);
        p.strokeColour(0.2, 0.2, 0.2);
        p.lineWidth(0.4);
    }
    if (v.empty()) {
        p.circle(x, y, r * 0.9);
    } else {
        p.moveTo(v[0].first, v[0].second);
        for (size_t i = 1; i < v.size(); ++i) p.lineTo(v[i].first, v[i].second);
    }
    p.raw("b\n");  // close, fill and stroke
}

std::string fixed(double v, int decimals) {
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Steps of 1, 2 or 5 times a power of ten that cut [lo, hi] into at most `most` bands.
struct Axis {
    double first, step;
    int bands;
};
Axis niceAxis(double lo, double hi, int most) {
    if (hi - lo < 1e-9) {
        double pad = std::max(std::fabs(lo) * 0.05, 1e-3);
        lo -= pad;
        hi += pad;
    }
    double raw = (hi - lo) / most;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    // 20: a range just past a power of ten (an interval's whisker reaching below 0.07)
    // still gets round steps.
    for (double m : {1.0, 2.0, 5.0, 10.0, 20.0}) {
        double step = m * power;
        double first = std::floor(lo / step + 1e-9) * step;
        int bands = static_cast<int>(std::ceil((hi - first) / step - 1e-9));
        if (bands <= most) return {first, step, std::max(bands, 1)};
    }
    return {lo, (hi - lo) / most, most};
}

std::string tickLabel(double v, double step) {
    int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    return fixed(v, decimals);
}

// Lays the report out in pages of the document, each written out when the next is opened.
class Writer {
  public:
    Writer(pdf::Document& doc, Paper paper) : doc_(doc) {
        width_ = paper == Paper::Letter ? 612.0f : 595.276f;
        height_ = paper == Paper::Letter ? 792.0f : 841.89f;
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void newPage() {
        endPage();
        open_ = true;
        y_ = height_ - kMargin;
        ++pages_;
        text(std::to_string(pages_), width_ / 2, kMargin / 2, 8, false, Align::Centre);
    }
    // The page being made goes out.
    void endPage() {
        if (open_) doc_.page(width_, height_, canvas_.content());
        canvas_.clear();
        open_ = false;
    }
    // Room for `height` points on this page, else a new one.
    void need(float height) {
        if (!open_ || y_ - height < kMargin) newPage();
    }
    float left() const { return kMargin; }
    float right() const { return width_ - kMargin; }
    float& y() { return y_; }

    enum class Align { Left, Right, Centre };
    void text(const std::string& s, float x, float y, float size, bool bold,
              Align align = Align::Left) {
        std::string t = pdf::winAnsiFromUtf8(s);
        auto w = static_cast<float>(pdf::textWidth(font(bold), t, size));
        if (align == Align::Right) x -= w;
        if (align == Align::Centre) x -= w / 2;
        canvas_.text(x, y, bold ? 1 : 0, size, t);
    }
    float width(const std::string& s, float size, bool bold) {
        return static_cast<float>(pdf::textWidth(font(bold), pdf::winAnsiFromUtf8(s), size));
    }

    // A line of text at the cursor, then the cursor moves down.
    void line(const std::string& s, float size = kBody, bool bold = false, float indent = 0) {
        need(size * 1.35f);
        y_ -= size * 1.35f;
        text(s, left() + indent, y_, size, bold);
    }
    // Words filled into lines of the body width.
    void paragraph(const std::string& s, float size = kBody, float indent = 0) {
        for (const std::string& l : filled(s, size, right() - left() - indent))
            line(l, size, false, indent);
    }
    // Words filled into lines of `room` points.
    std::vector<std::string> filled(const std::string& s, float size, float room) {
        std::vector<std::string> lines;
        std::string lineText;
        size_t i = 0;
        while (i <= s.size()) {
            size_t end = s.find(' ', i);
            if (end == std::string::npos) end = s.size();
            std::string word = s.substr(i, end - i);
            i = end + 1;
            if (word.empty()) continue;
            std::string tryLine = lineText.empty() ? word : lineText + " " + word;
            if (!lineText.empty() && width(tryLine, size, false) > room) {
                lines.push_back(std::move(lineText));
                lineText = word;
            } else {
                lineText = tryLine;
            }
        }
        if (!lineText.empty()) lines.push_back(std::move(lineText));
        return lines;
    }
    void gap(float points) { y_ -= points; }

    pdf::Canvas& page() { return canvas_; }

  private:
    static pdf::Font font(bool bold) {
        return bold ? pdf::Font::HelveticaBold : pdf::Font::Helvetica;
    }
    pdf::Document& doc_;
    pdf::Canvas canvas_;
    bool open_ = false;
    float width_ = 0, height_ = 0, y_ = 0;
    int pages_ = 0;
};

void inputTable(Writer& w, const DataSet& d) {
    // The fields' own names, as the refusals name them too, headed with a capital.
    std::vector<std::string> cols;
    for (int i = 0; i < fieldCount(d.dataType); ++i) {
        std::string name(groupField(d.dataType, i).name);
        name[0] = upperAscii(name[0]);
        cols.push_back(name);
    }
    bool births = std::any_of(d.groups.begin(), d.groups.end(), [](const GroupFigures& f) {
        return f.given && !f.birthsText.empty();
    });
    if (births) cols.push_back(d.dataType == DataType::Ratios ? "Births per woman" : "Births");
    w.need(kLeading * 10);
    w.gap(6);
    w.line("Input data", 11, true);
    float step = std::min(110.0f, (w.right() - w.left() - 50) / static_cast<float>(cols.size()));
    auto rowOut = [&](const std::string& label, const std::vector<std::string>& cells, bool bold) {
        w.need(kLeading);
        w.y() -= kLeading;
        w.text(label, w.left(), w.y(), kBody, bold);
        for (size_t i = 0; i < cells.size(); ++i)
            w.text(cells[i], w.left() + 50 + step * static_cast<float>(i + 1), w.y(), kBody, bold,
                   Writer::Align::Right);
    };
    rowOut("Age", cols, true);
    for (int g = 0; g < kGroups; ++g) {
        const GroupFigures& f = d.groups[g];
        if (!f.given) {
            rowOut(ageGroupLabel(g), {"not given"}, false);
            continue;
        }
        std::vector<std::string> cells(f.text.begin(),
                                       f.text.begin() + static_cast<long>(cols.size()) - births);
        if (births) cells.push_back(f.birthsText);
        rowOut(ageGroupLabel(g), cells, false);
    }
}

// What the checks of the data found, under the figures they were made on.
void checksOf(Writer& w, const std::vector<Estimation>& byFamily) {
    std::vector<std::string> lines = checkLines(byFamily);
    if (lines.empty()) return;
    w.need(kLeading * 3);
    w.gap(6);
    w.line("Checks of the data", 11, true);
    for (const std::string& line : lines) w.paragraph("- " + line + ".", kBody, 8);
    w.paragraph("The rows of the age groups they name are marked ! in the tables below.", 8.5f);
}

void estimateTable(Writer& w, const Estimation& e, const SeriesEstimate& s) {
    const DataSet& d = e.data;
    const Conversion& conv = e.conversion;
    static const char* const heads[] = {"P(i)", "D(i)", "k(i)", "x",    "q(x)",
                                        "t(x)", "Date", "",     "q(1)", "q(5)"};
    static const float rights[] = {95, 145, 195, 222, 272, 312, 362, 412, 455, 495};
    const FamilySystem& system = systemOf(d.family);
    auto rowOut = [&](const std::string& label, const std::vector<std::string>& cells, bool bold) {
        w.need(kLeading);
        w.y() -= kLeading;
        w.text(label, w.left(), w.y(), kBody, bold);
        for (size_t i = 0; i < cells.size() && i < 10; ++i)
            w.text(cells[i], w.left() + rights[i], w.y(), kBody, bold, Writer::Align::Right);
    };
    std::vector<std::string> head(std::begin(heads), std::end(heads));
    head[7] = levelHeading(d.family, conv);
    w.gap(4);
    std::string family =
        std::string(familyName(d.family)) + " family; " +
        (conv.logit() ? "alpha on the standard of e0 " + plainNumber(s.standardE0) +
                            (conv.autoStandard ? ", the data's own level" : "")
                      : "level: " + std::string(system.levelWords));
    if (system.needsMeanAge) family += "; M = " + shortNumber(d.meanAge);
    w.line(family, kBody, true);
    rowOut("Age", head, true);
    for (int g = 0; g < kGroups; ++g) {
        if (!s.groups[g].given) continue;
        const EstimateRow r = estimateRow(s, g, d.family, conv);
        // A q(x) that is no probability is no figure, nor are its time location and date.
        const bool none = r.impossible != Impossible::No;
        std::vector<std::string> c = {fixed(r.P, 4),
                                      fixed(r.D, 4),
                                      fixed(r.k, 4),
                                      std::to_string(r.x),
                                      none ? "-" : fixed(r.q, 4),
                                      none ? "-" : fixed(r.t, 1),
                                      none ? "-" : fixed(r.date, 1)};
        if (r.noChildren) {
            c = {fixed(r.P, 4), "", "", "", "", "", "", r.note};
        } else if (r.hasLevel) {
            c.push_back(fixed(r.level, r.alpha ? 4 : system.levelDecimals));
            c.push_back(fixed(r.q1, 4));
            c.push_back(fixed(r.q5, 4));
        } else {
            c.push_back(r.note);
        }
        const bool marked = !rowChecks(e.checks, s.sex, g).empty();
        rowOut(ageGroupLabel(g) + (r.biased ? "*" : "") + (marked ? "!" : ""), c, false);
    }
}

// "0.0426-0.0901": a 95% interval; "" where there is none.
std::string intervalText(const SamplingError& e) {
    if (!std::isfinite(e.low) || !std::isfinite(e.high)) return "";
    return fixed(e.low, 4) + "-" + fixed(e.high, 4);
}

// The rows of a series that have a standard error: none without clusters.
int errorRows(const Estimation& e, const SeriesEstimate& s) {
    if (e.design.method == Replication::None) return 0;
    return static_cast<int>(std::count_if(s.groups.begin(), s.groups.end(), [](const auto& g) {
        return g.given && !g.noChildren && g.impossible == Impossible::No &&
               std::isfinite(g.errors.q.se);
    }));
}

// Under a family's table, where the input has clusters: each q(x), q(1) and q(5) with its
// standard error or 95% interval, and the method.
void errorsTable(Writer& w, const Estimation& e, const SeriesEstimate& s) {
    if (errorRows(e, s) == 0) return;
    static const char* const heads[] = {"q(x)",         "SE",   "95% interval", "q(1)",
                                        "95% interval", "q(5)", "95% interval"};
    static const float rights[] = {85, 128, 210, 258, 340, 388, 470};
    auto rowOut = [&](const std::string& label, const std::vector<std::string>& cells, bool bold) {
        w.y() -= kLeading;
        w.text(label, w.left(), w.y(), kBody, bold);
        for (size_t i = 0; i < cells.size() && i < 7; ++i)
            w.text(cells[i], w.left() + rights[i], w.y(), kBody, bold, Writer::Align::Right);
    };
    w.gap(4);
    w.line("Sampling errors by the jackknife over the clusters (" + designWords(e.design) +
               "); 95% intervals on the logit scale",
           8.5f, true);
    rowOut("Age", {std::begin(heads), std::end(heads)}, true);
    for (int g = 0; g < kGroups; ++g) {
        const GroupEstimate& r = s.groups[g];
        // A q(x) that is no probability has no error either (its row above says why).
        if (!r.given || r.noChildren || r.impossible != Impossible::No ||
            !std::isfinite(r.errors.q.se))
            continue;
        std::vector<std::string> c = {fixed(r.q, 4), fixed(r.errors.q.se, 4),
                                      intervalText(r.errors.q)};
        if (std::isfinite(r.errors.q1.low))
            c.insert(c.end(), {fixed(r.level.q1, 4), intervalText(r.errors.q1),
                               fixed(r.level.q5, 4), intervalText(r.errors.q5)});
        rowOut(ageGroupLabel(g) + (g < 2 ? "*" : ""), c, false);
    }
}

// A family's table of one series, and the notes of its estimates under it in lines.
struct FamilyTable {
    const Estimation& e;
    size_t series;
    std::vector<std::string> notes;
    float height;
};
FamilyTable familyTable(Writer& w, const Estimation& e, size_t series) {
    const SeriesEstimate& s = e.series[series];
    FamilyTable t{e, series, {}, 0};
    for (const std::string& note : tableNotes(e.data, s, e.conversion).ofEstimates)
        for (std::string& l : w.filled(note, 8.5f, w.right() - w.left()))
            t.notes.push_back(std::move(l));
    const auto rows = std::count_if(s.groups.begin(), s.groups.end(),
                                    [](const GroupEstimate& g) { return g.given; });
    t.height = 4 + kBody * 1.35f + kLeading * static_cast<float>(1 + rows) + 2 +
               8.5f * 1.35f * static_cast<float>(t.notes.size());
    if (int errors = errorRows(e, s); errors > 0)
        t.height += 4 + 8.5f * 1.35f + kLeading * static_cast<float>(1 + errors);
    return t;
}

// On one page: a table is never parted from its heading.
void draw(Writer& w, const FamilyTable& t) {
    w.need(t.height);
    estimateTable(w, t.e, t.e.series[t.series]);
    w.gap(2);
    for (const std::string& l : t.notes) w.line(l, 8.5f);
    errorsTable(w, t.e, t.e.series[t.series]);
}

// A line of a chart: q(5) at the reference date of each age group, sorted by date, with
// its 95% interval where the input has clusters (NaN where it has none).
struct ChartPoint {
    double date, q5;
    int group;
    double low = kNoValue, high = kNoValue;
    bool whisker() const { return std::isfinite(low) && std::isfinite(high); }
};
struct ChartLine {
    std::string label;
    size_t style;  // in kStyles
    std::vector<ChartPoint> points;
};

ChartLine chartLine(const SeriesEstimate& s, std::string label, size_t style) {
    ChartLine line{std::move(label), style % kStyles.size(), {}};
    for (int i = 0; i < kGroups; ++i) {
        const GroupEstimate& g = s.groups[i];
        if (g.given && !g.noChildren && g.impossible == Impossible::No &&
            g.level.where == Where::Inside)
            line.points.push_back({g.date, g.level.q5, i, g.errors.q5.low, g.errors.q5.high});
    }
    std::sort(line.points.begin(), line.points.end(),
              [](const ChartPoint& a, const ChartPoint& b) { return a.date < b.date; });
    return line;
}

// The dates and the q(5) of the points of `lines` and their whiskers; empty (lo above hi)
// without points.
struct Extent {
    double dLo = 1e300, dHi = -1e300, qLo = 1e300, qHi = -1e300;
};

Extent extentOf(const std::vector<ChartLine>& lines) {
    Extent e;
    for (const ChartLine& l : lines)
        for (const ChartPoint& pt : l.points) {
            e.dLo = std::min(e.dLo, pt.date);
            e.dHi = std::max(e.dHi, pt.date);
            e.qLo = std::min(e.qLo, pt.whisker() ? pt.low : pt.q5);
            e.qHi = std::max(e.qHi, pt.whisker() ? pt.high : pt.q5);
        }
    return e;
}

// Where the plot stands on the page, and its axes: a date and a q(5) as a point of the page.
struct PlotArea {
    float x0, x1, y0, y1;
    Axis dx, qy;
    float X(double d) const {
        return static_cast<float>(x0 + (d - dx.first) / (dx.step * dx.bands) * (x1 - x0));
    }
    float Y(double q) const {
        return static_cast<float>(y0 + (q - qy.first) / (qy.step * qy.bands) * (y1 - y0));
    }
};

// Frame, grid, the ticks' labels and the name of the axis of dates.
void drawFrame(Writer& w, const PlotArea& a, float bottom) {
    pdf::Canvas& p = w.page();
    p.lineWidth(0.4);
    p.strokeColour(0.85, 0.85, 0.85);
    for (int i = 0; i <= a.dx.bands; ++i) {
        p.moveTo(a.X(a.dx.first + a.dx.step * i), a.y0);
        p.lineTo(a.X(a.dx.first + a.dx.step * i), a.y1);
    }
    for (int i = 0; i <= a.qy.bands; ++i) {
        p.moveTo(a.x0, a.Y(a.qy.first + a.qy.step * i));
        p.lineTo(a.x1, a.Y(a.qy.first + a.qy.step * i));
    }
    p.stroke();
    p.strokeColour(0, 0, 0);
    p.lineWidth(0.8);
    p.rectangle(a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
    p.stroke();
    p.fillColour(0, 0, 0);
    for (int i = 0; i <= a.dx.bands; ++i)
        w.text(tickLabel(a.dx.first + a.dx.step * i, a.dx.step), a.X(a.dx.first + a.dx.step * i),
               a.y0 - 11, 8, false, Writer::Align::Centre);
    for (int i = 0; i <= a.qy.bands; ++i)
        w.text(tickLabel(a.qy.first + a.qy.step * i, a.qy.step), a.x0 - 4,
               a.Y(a.qy.first + a.qy.step * i) - 3, 8, false, Writer::Align::Right);
    w.text("reference date", (a.x0 + a.x1) / 2, bottom + 4, 8.5f, false, Writer::Align::Centre);
}

// Each 95% interval of a point as a whisker with its ends marked, in the line's colour.
void drawWhiskers(pdf::Canvas& p, const PlotArea& a, const std::vector<ChartLine>& lines) {
    for (const ChartLine& l : lines) {
        const Rgb c = kStyles[l.style].colour;
        p.strokeColour(c.r, c.g, c.b);
        p.lineWidth(0.8);
        for (const ChartPoint& pt : l.points) {
            if (!pt.whisker()) continue;
            const float x = a.X(pt.date), lo = a.Y(pt.low), hi = a.Y(pt.high);
            p.moveTo(x, lo);
            p.lineTo(x, hi);
            for (float end : {lo, hi}) {
                p.moveTo(x - 2.5f, end);
                p.lineTo(x + 2.5f, end);
            }
            p.stroke();
        }
    }
}

// The points of each line and the line that joins them, the lines first and every marker
// over them.
void drawLines(Writer& w, const PlotArea& a, const std::vector<ChartLine>& lines) {
    pdf::Canvas& p = w.page();
    auto biased = [](const ChartPoint& pt) { return pt.group < 2; };
    for (const ChartLine& l : lines) {
        const Rgb c = kStyles[l.style].colour;
        p.strokeColour(c.r, c.g, c.b);
        p.lineWidth(1.4);
        int joined = 0;
        for (const ChartPoint& pt : l.points) {
            if (biased(pt)) continue;
            if (joined++ == 0)
                p.moveTo(a.X(pt.date), a.Y(pt.q5));
            else
                p.lineTo(a.X(pt.date), a.Y(pt.q5));
        }
        if (joined > 1)
            p.stroke();
        else if (joined == 1)
            p.raw("n\n");  // a single point: no line
    }
    drawWhiskers(p, a, lines);
    for (const ChartLine& l : lines)
        for (const ChartPoint& pt : l.points)
            drawMarker(p, kStyles[l.style], a.X(pt.date), a.Y(pt.q5), biased(pt));
    // With one line, each point is marked with its age group (1 = women 15-19 ...).
    if (lines.size() == 1) {
        p.fillColour(0.25, 0.25, 0.25);
        for (const ChartPoint& pt : lines.front().points)
            w.text(std::to_string(pt.group + 1), a.X(pt.date), a.Y(pt.q5) + 6, 7, false,
                   Writer::Align::Centre);
        w.text("points: 1 = women 15-19 ... 7 = women 45-49", a.x1, a.y1 + 4, 7.5f, false,
               Writer::Align::Right);
    }
}

// The legend: up to three names to a row, as the longest name allows, and as many rows as
// a page holds below the chart.
struct Legend {
    static constexpr size_t kMost = 60;
    size_t named, perRow;
    bool whiskers;  // a line more, that says what they are
};

Legend legendOf(Writer& w, const std::vector<ChartLine>& lines) {
    const size_t named = std::min(lines.size(), Legend::kMost);
    float widest = 0;
    for (size_t f = 0; f < named; ++f)
        widest = std::max(widest, w.width(lines[f].label, 8.5f, false));
    const bool whiskers = std::any_of(lines.begin(), lines.end(), [](const ChartLine& l) {
        return std::any_of(l.points.begin(), l.points.end(),
                           [](const ChartPoint& pt) { return pt.whisker(); });
    });
    return {named,
            std::clamp<size_t>(static_cast<size_t>((w.right() - w.left()) / (widest + 34)), 1, 3),
            whiskers};
}

void drawLegend(Writer& w, const std::vector<ChartLine>& lines, const Legend& legend) {
    pdf::Canvas& p = w.page();
    p.fillColour(0, 0, 0);
    float col = (w.right() - w.left()) / static_cast<float>(legend.perRow);
    for (size_t f = 0; f < legend.named; ++f) {
        if (f % legend.perRow == 0) w.y() -= 14;
        float x = w.left() + col * static_cast<float>(f % legend.perRow);
        const LineStyle& st = kStyles[lines[f].style];
        p.strokeColour(st.colour.r, st.colour.g, st.colour.b);
        p.lineWidth(1.4);
        p.moveTo(x, w.y() + 3);
        p.lineTo(x + 18, w.y() + 3);
        p.stroke();
        drawMarker(p, st, x + 9, w.y() + 3, false);
        p.fillColour(0, 0, 0);
        std::string label = lines[f].label;
        while (label.size() > 4 && w.width(label, 8.5f, false) > col - 28)
            label.resize(label.size() - 4), label += "...";
        w.text(label, x + 24, w.y(), 8.5f, false);
    }
    if (legend.named < lines.size()) {
        w.y() -= 14;
        w.text("... and " + std::to_string(lines.size() - legend.named) + " more", w.left(), w.y(),
               8.5f, false);
    }
    w.y() -= 14;
    drawMarker(p, {{0.35f, 0.35f, 0.35f}, Marker::Circle}, w.left() + 9, w.y() + 3, true);
    p.fillColour(0, 0, 0);
    w.text(
        "hollow: the estimates from women 15-19 and 20-24, usually biased, and not joined "
        "into the line",
        w.left() + 24, w.y(), 8.5f, false);
    if (legend.whiskers) {
        w.y() -= 14;
        p.strokeColour(0.35f, 0.35f, 0.35f);
        p.lineWidth(0.8);
        const float x = w.left() + 9, y = w.y() + 3;
        p.moveTo(x, y - 5);
        p.lineTo(x, y + 5);
        for (float end : {y - 5, y + 5}) {
            p.moveTo(x - 2.5f, end);
            p.lineTo(x + 2.5f, end);
        }
        p.stroke();
        w.text("whiskers: the 95% interval of each q(5), from the jackknife over the clusters",
               w.left() + 24, w.y(), 8.5f, false);
    }
    p.strokeColour(0, 0, 0);
}

// The chart of q(5) against the reference date for each of `lines` (a family, or a data set
// of a table), told apart by colour and marker and named in a legend below: its points, the
// usually biased ones of women 15-19 and 20-24 hollow and left out of the line that joins
// the others.
void chart(Writer& w, const std::string& title, const std::vector<ChartLine>& lines) {
    const Extent e = extentOf(lines);
    const Legend legend = legendOf(w, lines);
    const float height = 230;
    w.need(height + 16 +
           14 * static_cast<float>((legend.named + legend.perRow - 1) / legend.perRow +
                                   (legend.named < lines.size()) + 1 + legend.whiskers));
    w.gap(8);
    float top = w.y(), bottom = w.y() - height;
    PlotArea a{w.left() + 48, w.right() - 10, bottom + 28, top - 18, {}, {}};
    w.text(title, w.left(), top - 10, 10, true);
    if (e.dLo > e.dHi) {
        w.text("No point to plot: no estimate lies within the model levels.", a.x0,
               (a.y0 + a.y1) / 2, kBody, false);
        w.y() = bottom;
        return;
    }
    // The axis fits the points drawn, but spans at least a quarter of the highest q(5): a
    // series that hardly moves stays flat, and one that falls shows it.
    a.dx = niceAxis(e.dLo, e.dHi, 6);
    const double qBottom = std::min(e.qLo, 0.75 * e.qHi);
    a.qy = niceAxis(qBottom, e.qHi, 6);
    // One line numbers its points above them: room for the highest number under the top.
    constexpr float kNumberRoom = 14;
    for (int widen = 0; lines.size() == 1 && widen < 4 && a.Y(e.qHi) > a.y1 - kNumberRoom; ++widen)
        a.qy = niceAxis(qBottom,
                        a.qy.first + a.qy.step * a.qy.bands * (1 + kNumberRoom / (a.y1 - a.y0)), 6);
    drawFrame(w, a, bottom);
    drawLines(w, a, lines);
    w.y() = bottom;
    drawLegend(w, lines, legend);
}

// The heading of an input's pages: what the data set is, and its figures.
void inputHeading(Writer& w, const PdfInput& in, const std::vector<const Estimation*>& estimated) {
    const Estimation& first = in.byFamily.front();
    w.line("ZOLAN - Child mortality estimates", 15, true);
    w.line("Brass method of indirect estimation from children ever born and children dead", 9);
    w.gap(6);
    // The values in one column, clear of the longest label.
    const float valueAt = w.width("Mean age at childbearing", kBody, true) + 12;
    auto item = [&](const std::string& label, const std::string& value) {
        std::vector<std::string> lines = w.filled(value, kBody, w.right() - w.left() - valueAt);
        if (lines.empty()) lines.emplace_back();
        for (size_t i = 0; i < lines.size(); ++i) {
            w.need(kLeading);
            w.y() -= kLeading;
            if (i == 0) w.text(label, w.left(), w.y(), kBody, true);
            w.text(lines[i], w.left() + valueAt, w.y(), kBody, false);
        }
    };
    item("Title", first.data.title);
    if (!first.keys.empty()) item("Rows of", keysText(first));
    item("File", in.file);
    if (first.survey)
        for (const auto& [label, value] : surveyItems(*first.survey)) item(label, value);
    if (estimated.empty()) return;
    const DataSet& e = estimated.front()->data;
    item("Survey date", shortNumber(e.surveyDate));
    item("Data type", std::to_string(static_cast<int>(e.dataType)) + "  " +
                          std::string(dataTypeWords(e.dataType)));
    if (!bySex(e.dataType)) item("Children counted", std::string(seriesWords(e.sex)));
    std::string families;
    for (const Estimation* x : estimated)
        families += (families.empty() ? "" : ", ") + std::string(familyName(x->data.family));
    item(estimated.size() > 1 ? "Model families" : "Model family", families);
    // The multipliers and tables of each system among the families.
    for (const FamilySystem& system : familySystems()) {
        std::string names;
        for (const Estimation* x : estimated)
            if (&systemOf(x->data.family) == &system)
                names += (names.empty() ? "" : ", ") + std::string(familyName(x->data.family));
        if (names.empty()) continue;
        std::string method = methodLine(system.families.front(), estimated.front()->conversion);
        method = method.substr(method.find(", ") + 2);  // after "Brass method"
        item("Method", estimated.size() > 1 ? method + " (" + names + ")" : method);
    }
    if (std::any_of(estimated.begin(), estimated.end(),
                    [](const Estimation* x) { return systemOf(x->data.family).needsMeanAge; }))
        item("Mean age at childbearing",
             shortNumber(e.meanAge) + " years, " +
                 meanAgeWords(e, in.worksheet ? nullptr : estimated.front()));
    item("Women counted", e.everMarried ? "ever-married women" : "all women");
    item("Sex ratio at birth", shortNumber(e.sexRatio) + " males per female");
    const Conversion& conv = estimated.front()->conversion;
    if (conv.logit())
        item("Conversion", estimated.size() == 1
                               ? conversionWords(e.family, estimated.front()->series, conv)
                               : "relational logit (alpha), on a standard " +
                                     (conv.autoStandard ? std::string("at the data's own level")
                                                        : "of e0 " + plainNumber(conv.standardE0)) +
                                     ": each family's extended model life tables");
    inputTable(w, e);
    checksOf(w, in.byFamily);
}

void refusals(Writer& w, const PdfInput& in) {
    for (const Estimation& e : in.byFamily) {
        if (!e.refused()) continue;
        w.gap(8);
        w.line(in.byFamily.size() > 1
                   ? "Refused for the " + std::string(familyName(e.data.family)) +
                         " family: no results were computed."
                   : "The data set was refused: no results were computed.",
               10.5f, true);
        for (const Problem& p : e.problems) w.paragraph("- " + describe(p), kBody, 8);
    }
}

// Series `s` of every family estimated: the tables, their notes and the chart.
void seriesPages(Writer& w, const std::vector<const Estimation*>& estimated, size_t s) {
    const Sex sex = estimated.front()->series[s].sex;
    std::vector<FamilyTable> tables;
    for (const Estimation* e : estimated) tables.push_back(familyTable(w, *e, s));
    // The series' heading stays with its first table.
    w.need(12 + 12 * 1.35f + tables.front().height);
    w.gap(12);
    w.line(std::string(seriesHeading(sex)), 12, true);
    // The notes of the text report: those of each family's estimates under its table, then
    // those of the data set, which the families share.
    for (const FamilyTable& t : tables) draw(w, t);
    w.gap(4);
    const Estimation& shared = *estimated.front();
    for (const std::string& note :
         tableNotes(shared.data, shared.series[s], shared.conversion).ofData)
        w.paragraph(note, 8.5f);
    std::vector<ChartLine> lines;
    for (const Estimation* e : estimated)
        lines.push_back(chartLine(e->series[s], std::string(familyName(e->data.family)),
                                  styleOf(e->data.family)));
    chart(w, "q(5) by reference date, " + std::string(seriesWords(sex)), lines);
}

// The guide speaks of the method of every family shown.
void readingGuidePages(Writer& w, const std::vector<const Estimation*>& estimated) {
    std::vector<Family> shown;
    for (const Estimation* x : estimated) shown.push_back(x->data.family);
    std::vector<std::string> guide = readingGuide(shown, estimated.front()->conversion);
    if (guide.empty()) return;
    w.need(kLeading * 6);
    w.gap(14);
    w.line("How to read these results", 12, true);
    for (const std::string& para : guide) {
        w.gap(3);
        w.paragraph(para);
    }
}

void inputPages(Writer& w, const PdfInput& in) {
    w.newPage();
    std::vector<const Estimation*> estimated;
    for (const Estimation& e : in.byFamily)
        if (!e.refused()) estimated.push_back(&e);
    inputHeading(w, in, estimated);
    refusals(w, in);
    if (estimated.empty()) return;
    for (size_t s = 0; s < estimated.front()->series.size(); ++s) seriesPages(w, estimated, s);
    readingGuidePages(w, estimated);
}

// The bytes of the document, onto a destination of the command line or into memory.
class DestinationOutput final : public pdf::Output {
  public:
    explicit DestinationOutput(Destination& to) : to_(to) {}
    bool write(std::string_view bytes) override {
        to_.write(bytes);
        return true;
    }

  private:
    Destination& to_;
};

class StringOutput final : public pdf::Output {
  public:
    bool write(std::string_view bytes) override {
        bytes_ += bytes;
        return true;
    }
    std::string bytes_;
};

// The scratch file of the document's offsets: in memory, never on a drive.
int offsetsFile() {
    return ::memfd_create("y4-pdf-offsets", MFD_CLOEXEC);
}

// The document of the command line, made as the inputs come: each input's pages go out
// when they are laid out. What stays is one line of points for each data set of a split
// table, for the charts that compare them at the end.
class Report {
  public:
    Report(pdf::Output& out, int offsets, Paper paper)
        : doc_(out, offsets, {pdf::Font::Helvetica, pdf::Font::HelveticaBold}, "ZOLAN y4"),
          w_(doc_, paper) {}
    void add(const PdfInput& in) {
        if (in.byFamily.empty()) return;
        inputPages(w_, in);
        const Estimation* e = nullptr;
        for (const Estimation& x : in.byFamily)
            if (!x.refused() && !e) e = &x;
        if (!e || e->keys.empty()) return;
        for (const SeriesEstimate& s : e->series) {
            auto& lines = bySeries_[static_cast<size_t>(s.sex)];
            lines.push_back(chartLine(s, keysText(*e), lines.size()));
        }
        if (families_.empty()) families_ = familyName(e->data.family);
    }
    bool finish() {
        // The data sets of split tables side by side, a chart for each series.
        bool any = false;
        for (const auto& lines : bySeries_) any = any || lines.size() > 1;
        if (any) {
            w_.newPage();
            w_.line("Data sets compared", 15, true);
            w_.paragraph(
                "q(5) by reference date, one line for each data set, as the first family "
                "estimated gives it (" +
                families_ + ").");
            for (Sex sex : {Sex::Both, Sex::Male, Sex::Female}) {
                const auto& lines = bySeries_[static_cast<size_t>(sex)];
                if (lines.size() > 1)
                    chart(w_, "q(5) by reference date, " + std::string(seriesWords(sex)), lines);
            }
        }
        if (doc_.pages() == 0) w_.newPage();
        w_.endPage();
        return doc_.finish();
    }

  private:
    pdf::Document doc_;
    Writer w_;
    std::array<std::vector<ChartLine>, 3> bySeries_;
    std::string families_;
};

}  // namespace

std::optional<std::string> pdfReport(const std::vector<PdfInput>& inputs, Paper paper) {
    const Descriptor offsets(offsetsFile());
    if (!offsets) return std::nullopt;
    StringOutput out;
    bool ok;
    {
        Report report(out, offsets.get(), paper);
        for (const PdfInput& in : inputs) report.add(in);
        ok = report.finish();
    }
    if (!ok) return std::nullopt;
    return std::move(out.bytes_);
}

namespace {

class PdfWriter final : public FormatWriter {
  public:
    explicit PdfWriter(Paper paper) : paper_(paper) {}
    void begin(Destination& out) override {
        offsets_.reset(offsetsFile());
        if (!offsets_) {
            out.fail(std::string("cannot make a scratch file: ") + std::strerror(errno));
            return;
        }
        output_ = std::make_unique<DestinationOutput>(out);
        report_ = std::make_unique<Report>(*output_, offsets_.get(), paper_);
    }
    void add(const Input& in, Destination&) override {
        if (report_ && !in.runs.empty()) report_->add(PdfInput{in.name, in.runs});
    }
    void end(Destination& out) override {
        if (report_ && !report_->finish()) out.fail("cannot write the cross-reference table");
    }

  private:
    Paper paper_;
    Descriptor offsets_;
    std::unique_ptr<DestinationOutput> output_;
    std::unique_ptr<Report> report_;
};

}  // namespace

std::unique_ptr<FormatWriter> pdfWriter(const WriterSettings& settings) {
    return std::make_unique<PdfWriter>(settings.paper);
}

}  // namespace zolan::estimator
