#include "pdf_report.hpp"

#include <hpdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "zolan/ascii_case.hpp"
#include "zolan/estimator/detail/families.hpp"
#include "zolan/estimator/detail/report.hpp"
#include "zolan/estimator/detail/rows.hpp"

namespace zolan::estimator {

namespace {

constexpr float kMargin = 50;
constexpr float kBody = 9.5f;      // text size
constexpr float kLeading = 12.5f;  // line spacing of the text

struct Rgb {
    float r, g, b;
};

// UTF-8 in the fonts' WinAnsi encoding, which is Latin-1 from 160 on; anything else is '?'.
std::string pdfText(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        auto u = static_cast<unsigned char>(s[i]);
        char32_t c = u;
        size_t n = u < 0x80 ? 1 : (u & 0xE0) == 0xC0 ? 2 : (u & 0xF0) == 0xE0 ? 3 : 4;
        if (n > 1) {
            c = u & (0x3F >> (n - 1));
            for (size_t k = 1; k < n; ++k) {
                auto b = i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
                if ((b & 0xC0) != 0x80) {
                    c = '?';
                    n = k;
                    break;
                }
                c = (c << 6) | (b & 0x3F);
            }
        }
        i += n;
        out.push_back(c < 32 || (c >= 127 && c < 160) || c > 255 ? '?' : static_cast<char>(c));
    }
    return out;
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
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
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

class Writer {
  public:
    Writer(HPDF_Doc pdf, Paper paper) : pdf_(pdf), paper_(paper) {
        regular_ = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
        bold_ = HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding");
    }

    void newPage() {
        page_ = HPDF_AddPage(pdf_);
        HPDF_Page_SetSize(page_,
                          paper_ == Paper::Letter ? HPDF_PAGE_SIZE_LETTER : HPDF_PAGE_SIZE_A4,
                          HPDF_PAGE_PORTRAIT);
        width_ = HPDF_Page_GetWidth(page_);
        y_ = HPDF_Page_GetHeight(page_) - kMargin;
        ++pages_;
        text(std::to_string(pages_), width_ / 2, kMargin / 2, 8, false, Align::Centre);
    }
    // Room for `height` points on this page, else a new one.
    void need(float height) {
        if (!page_ || y_ - height < kMargin) newPage();
    }
    float left() const { return kMargin; }
    float right() const { return width_ - kMargin; }
    float& y() { return y_; }

    enum class Align { Left, Right, Centre };
    void text(const std::string& s, float x, float y, float size, bool bold,
              Align align = Align::Left) {
        std::string t = pdfText(s);
        HPDF_Page_SetFontAndSize(page_, bold ? bold_ : regular_, size);
        float w = HPDF_Page_TextWidth(page_, t.c_str());
        if (align == Align::Right) x -= w;
        if (align == Align::Centre) x -= w / 2;
        HPDF_Page_BeginText(page_);
        HPDF_Page_TextOut(page_, x, y, t.c_str());
        HPDF_Page_EndText(page_);
    }
    float width(const std::string& s, float size, bool bold) {
        HPDF_Page_SetFontAndSize(page_, bold ? bold_ : regular_, size);
        return HPDF_Page_TextWidth(page_, pdfText(s).c_str());
    }

    // A line of text at the cursor, then the cursor moves down.
    void line(const std::string& s, float size = kBody, bool bold = false, float indent = 0) {
        need(size * 1.35f);
        y_ -= size * 1.35f;
        text(s, left() + indent, y_, size, bold);
    }
    // Words filled into lines of the body width.
    void paragraph(const std::string& s, float size = kBody, float indent = 0) {
        float room = right() - left() - indent;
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
                line(lineText, size, false, indent);
                lineText = word;
            } else {
                lineText = tryLine;
            }
        }
        if (!lineText.empty()) line(lineText, size, false, indent);
    }
    void gap(float points) { y_ -= points; }

    HPDF_Page page() const { return page_; }

  private:
    HPDF_Doc pdf_;
    Paper paper_;
    HPDF_Font regular_ = nullptr, bold_ = nullptr;
    HPDF_Page page_ = nullptr;
    float width_ = 0, y_ = 0;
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

void estimateTable(Writer& w, const DataSet& d, const SeriesEstimate& s, const Conversion& conv) {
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
    w.need(kLeading * 3);
    w.gap(4);
    std::string family = std::string(familyName(d.family)) + " family; " +
                         (conv.logit() ? "alpha on the standard e0 " + plainNumber(conv.standardE0)
                                       : "level: " + std::string(system.levelWords));
    if (system.needsMeanAge) family += "; M = " + shortNumber(d.meanAge);
    w.line(family, kBody, true);
    rowOut("Age", head, true);
    for (int g = 0; g < kGroups; ++g) {
        if (!s.groups[g].given) continue;
        const EstimateRow r = estimateRow(s, g, d.family, conv);
        std::vector<std::string> c = {fixed(r.P, 4),       fixed(r.D, 4), fixed(r.k, 4),
                                      std::to_string(r.x), fixed(r.q, 4), fixed(r.t, 1),
                                      fixed(r.date, 1)};
        if (r.noChildren) {
            c = {fixed(r.P, 4), "", "", "", "", "", "", r.note};
        } else if (r.hasLevel) {
            c.push_back(fixed(r.level, r.alpha ? 4 : system.levelDecimals));
            c.push_back(fixed(r.q1, 4));
            c.push_back(fixed(r.q5, 4));
        } else {
            c.push_back(r.note);
        }
        rowOut(ageGroupLabel(g) + (r.biased ? "*" : ""), c, false);
    }
}

// The look of each family in a chart, by its code: the Okabe-Ito colours, told apart with
// most kinds of colour blindness, then grey; and a marker of its own, so that the families
// are told apart in grey print too.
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
struct FamilyStyle {
    Rgb colour;
    Marker marker;
};
constexpr std::array<FamilyStyle, 9> kFamilyStyles = {{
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

const FamilyStyle& styleOf(Family f) {
    return kFamilyStyles[static_cast<size_t>(f) - 1];
}

// A marker of radius about r at (x, y): filled in its colour with a dark rim, or hollow (white
// inside, its colour around) for an estimate that is usually biased.
void drawMarker(HPDF_Page p, const FamilyStyle& st, float x, float y, bool hollow) {
    constexpr float r = 3.2f;
    const Rgb c = st.colour;
    std::vector<std::pair<float, float>> v;
    auto polygon = [&](int n, double turn, float inner) {
        int points = inner > 0 ? 2 * n : n;
        for (int i = 0; i < points; ++i) {
            double a = turn + 2 * std::numbers::pi * i / points;
            float rr = inner > 0 && i % 2 ? inner * r : r;
            v.push_back({x + rr * static_cast<float>(std::cos(a)),
                         y + rr * static_cast<float>(std::sin(a))});
        }
    };
    switch (st.marker) {
        case Marker::Circle:
            break;
        case Marker::Square:
            polygon(4, std::numbers::pi / 4, 0);
            break;
        case Marker::TriangleUp:
            polygon(3, std::numbers::pi / 2, 0);
            break;
        case Marker::Diamond:
            polygon(4, 0, 0);
            break;
        case Marker::TriangleDown:
            polygon(3, -std::numbers::pi / 2, 0);
            break;
        case Marker::Pentagon:
            polygon(5, std::numbers::pi / 2, 0);
            break;
        case Marker::Star:
            polygon(5, std::numbers::pi / 2, 0.45f);
            break;
        case Marker::Plus:
            // A cross of two bars a third of the width wide.
            for (auto [dx, dy] :
                 std::initializer_list<std::pair<float, float>>{{-1, 1.f / 3},
                                                                {-1.f / 3, 1.f / 3},
                                                                {-1.f / 3, 1},
                                                                {1.f / 3, 1},
                                                                {1.f / 3, 1.f / 3},
                                                                {1, 1.f / 3},
                                                                {1, -1.f / 3},
                                                                {1.f / 3, -1.f / 3},
                                                                {1.f / 3, -1},
                                                                {-1.f / 3, -1},
                                                                {-1.f / 3, -1.f / 3},
                                                                {-1, -1.f / 3}})
                v.push_back({x + dx * r, y + dy * r});
            break;
        case Marker::Hexagon:
            polygon(6, 0, 0);
            break;
    }
    // The colours are set before the path: a PDF takes none while one is being drawn.
    if (hollow) {
        HPDF_Page_SetRGBFill(p, 1, 1, 1);
        HPDF_Page_SetRGBStroke(p, c.r, c.g, c.b);
        HPDF_Page_SetLineWidth(p, 1.1f);
    } else {
        HPDF_Page_SetRGBFill(p, c.r, c.g, c.b);
        HPDF_Page_SetRGBStroke(p, 0.2f, 0.2f, 0.2f);
        HPDF_Page_SetLineWidth(p, 0.4f);
    }
    if (v.empty()) {
        HPDF_Page_Circle(p, x, y, r * 0.9f);
    } else {
        HPDF_Page_MoveTo(p, v[0].first, v[0].second);
        for (size_t i = 1; i < v.size(); ++i) HPDF_Page_LineTo(p, v[i].first, v[i].second);
        HPDF_Page_ClosePath(p);
    }
    HPDF_Page_FillStroke(p);
}

// q(5) against the reference date: for each family its points, the usually biased ones of
// women 15-19 and 20-24 hollow and left out of the line that joins the others.
void chart(Writer& w, const std::vector<const Estimation*>& runs, size_t series) {
    struct Point {
        double date, q5;
        int group;
    };
    std::vector<std::vector<Point>> lines;
    double dLo = 1e300, dHi = -1e300, qLo = 1e300, qHi = -1e300;
    for (const Estimation* e : runs) {
        std::vector<Point> pts;
        for (int i = 0; i < kGroups; ++i) {
            const GroupEstimate& g = e->series[series].groups[i];
            if (g.given && !g.noChildren && g.impossible == Impossible::No &&
                g.level.where == Where::Inside) {
                pts.push_back({g.date, g.level.q5, i});
                dLo = std::min(dLo, g.date);
                dHi = std::max(dHi, g.date);
                qLo = std::min(qLo, g.level.q5);
                qHi = std::max(qHi, g.level.q5);
            }
        }
        std::sort(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.date < b.date; });
        lines.push_back(std::move(pts));
    }
    const float height = 230;
    const float legendRows = static_cast<float>((runs.size() + 2) / 3 + 1);
    w.need(height + 16 + 14 * legendRows);
    w.gap(8);
    HPDF_Page p = w.page();
    float top = w.y(), bottom = w.y() - height;
    float x0 = w.left() + 48, x1 = w.right() - 10, y0 = bottom + 28, y1 = top - 18;
    Sex sex = runs.front()->series[series].sex;
    w.text("q(5) by reference date, " + std::string(seriesWords(sex)), w.left(), top - 10, 10,
           true);
    if (dLo > dHi) {
        w.text("No point to plot: no estimate lies within the model levels.", x0, (y0 + y1) / 2,
               kBody, false);
        w.y() = bottom;
        return;
    }
    // The axis fits the points drawn, but spans at least a quarter of the highest q(5): a
    // series that hardly moves stays flat, and one that falls shows it.
    Axis dx = niceAxis(dLo, dHi, 6), qy = niceAxis(std::min(qLo, 0.75 * qHi), qHi, 6);
    auto X = [&](double d) {
        return static_cast<float>(x0 + (d - dx.first) / (dx.step * dx.bands) * (x1 - x0));
    };
    auto Y = [&](double q) {
        return static_cast<float>(y0 + (q - qy.first) / (qy.step * qy.bands) * (y1 - y0));
    };
    // Frame and grid.
    HPDF_Page_SetLineWidth(p, 0.4f);
    HPDF_Page_SetRGBStroke(p, 0.85f, 0.85f, 0.85f);
    for (int i = 0; i <= dx.bands; ++i) {
        HPDF_Page_MoveTo(p, X(dx.first + dx.step * i), y0);
        HPDF_Page_LineTo(p, X(dx.first + dx.step * i), y1);
    }
    for (int i = 0; i <= qy.bands; ++i) {
        HPDF_Page_MoveTo(p, x0, Y(qy.first + qy.step * i));
        HPDF_Page_LineTo(p, x1, Y(qy.first + qy.step * i));
    }
    HPDF_Page_Stroke(p);
    HPDF_Page_SetRGBStroke(p, 0, 0, 0);
    HPDF_Page_SetLineWidth(p, 0.8f);
    HPDF_Page_Rectangle(p, x0, y0, x1 - x0, y1 - y0);
    HPDF_Page_Stroke(p);
    HPDF_Page_SetRGBFill(p, 0, 0, 0);
    for (int i = 0; i <= dx.bands; ++i)
        w.text(tickLabel(dx.first + dx.step * i, dx.step), X(dx.first + dx.step * i), y0 - 11, 8,
               false, Writer::Align::Centre);
    for (int i = 0; i <= qy.bands; ++i)
        w.text(tickLabel(qy.first + qy.step * i, qy.step), x0 - 4, Y(qy.first + qy.step * i) - 3, 8,
               false, Writer::Align::Right);
    w.text("reference date", (x0 + x1) / 2, bottom + 4, 8.5f, false, Writer::Align::Centre);
    auto biased = [](const Point& pt) { return pt.group < 2; };
    // The lines first, then every marker over them.
    for (size_t f = 0; f < lines.size(); ++f) {
        const Rgb c = styleOf(runs[f]->data.family).colour;
        HPDF_Page_SetRGBStroke(p, c.r, c.g, c.b);
        HPDF_Page_SetLineWidth(p, 1.4f);
        int joined = 0;
        for (const Point& pt : lines[f]) {
            if (biased(pt)) continue;
            if (joined++ == 0)
                HPDF_Page_MoveTo(p, X(pt.date), Y(pt.q5));
            else
                HPDF_Page_LineTo(p, X(pt.date), Y(pt.q5));
        }
        if (joined > 1)
            HPDF_Page_Stroke(p);
        else if (joined == 1)
            HPDF_Page_EndPath(p);
    }
    for (size_t f = 0; f < lines.size(); ++f)
        for (const Point& pt : lines[f])
            drawMarker(p, styleOf(runs[f]->data.family), X(pt.date), Y(pt.q5), biased(pt));
    // With one family, each point is marked with its age group (1 = women 15-19 ...).
    HPDF_Page_SetRGBFill(p, 0.25f, 0.25f, 0.25f);
    if (lines.size() == 1) {
        for (const Point& pt : lines.front())
            w.text(std::to_string(pt.group + 1), X(pt.date), Y(pt.q5) + 6, 7, false,
                   Writer::Align::Centre);
        w.text("points: 1 = women 15-19 ... 7 = women 45-49", x1, y1 + 4, 7.5f, false,
               Writer::Align::Right);
    }
    // The legend, under the chart and clear of it: three to a row, each family's line and
    // marker, then what a hollow marker means.
    w.y() = bottom;
    {
        float col = (w.right() - w.left()) / 3;
        for (size_t f = 0; f < runs.size(); ++f) {
            if (f % 3 == 0) w.y() -= 14;
            float x = w.left() + col * static_cast<float>(f % 3);
            const FamilyStyle& st = styleOf(runs[f]->data.family);
            HPDF_Page_SetRGBStroke(p, st.colour.r, st.colour.g, st.colour.b);
            HPDF_Page_SetLineWidth(p, 1.4f);
            HPDF_Page_MoveTo(p, x, w.y() + 3);
            HPDF_Page_LineTo(p, x + 18, w.y() + 3);
            HPDF_Page_Stroke(p);
            drawMarker(p, st, x + 9, w.y() + 3, false);
            HPDF_Page_SetRGBFill(p, 0, 0, 0);
            w.text(std::string(familyName(runs[f]->data.family)), x + 24, w.y(), 8.5f, false);
        }
        w.y() -= 14;
        drawMarker(p, {{0.35f, 0.35f, 0.35f}, Marker::Circle}, w.left() + 9, w.y() + 3, true);
        HPDF_Page_SetRGBFill(p, 0, 0, 0);
        w.text(
            "hollow: the estimates from women 15-19 and 20-24, usually biased, and not joined "
            "into the line",
            w.left() + 24, w.y(), 8.5f, false);
    }
    HPDF_Page_SetRGBStroke(p, 0, 0, 0);
    HPDF_Page_SetRGBFill(p, 0, 0, 0);
}

void inputPages(Writer& w, const PdfInput& in) {
    w.newPage();
    const Estimation& first = in.byFamily.front();
    const DataSet& d = first.data;
    std::vector<const Estimation*> estimated;
    for (const Estimation& e : in.byFamily)
        if (!e.refused()) estimated.push_back(&e);

    w.line("ZOLAN - Child mortality estimates", 15, true);
    w.line("Brass method of indirect estimation from children ever born and children dead", 9);
    w.gap(6);
    // The values in one column, clear of the longest label.
    const float valueAt = w.width("Mean age at childbearing", kBody, true) + 12;
    auto item = [&](const std::string& label, const std::string& value) {
        w.need(kLeading);
        w.y() -= kLeading;
        w.text(label, w.left(), w.y(), kBody, true);
        w.text(value, w.left() + valueAt, w.y(), kBody, false);
    };
    item("Title", d.title);
    item("File", in.file);
    if (!estimated.empty()) {
        const DataSet& e = estimated.front()->data;
        item("Survey date", shortNumber(e.surveyDate));
        item("Data type", std::to_string(static_cast<int>(e.dataType)) + "  " +
                              std::string(dataTypeWords(e.dataType)));
        if (!bySex(e.dataType)) item("Children counted", std::string(seriesWords(e.sex)));
        std::string families;
        for (const Estimation* x : estimated)
            families += (families.empty() ? "" : ", ") + std::string(familyName(x->data.family));
        item(estimated.size() > 1 ? "Model families" : "Model family", families);
        if (std::any_of(estimated.begin(), estimated.end(),
                        [](const Estimation* x) { return systemOf(x->data.family).needsMeanAge; }))
            item("Mean age at childbearing",
                 shortNumber(e.meanAge) + (e.meanAgeFrom == MeanAgeSource::Births
                                               ? " years, from the births by age group"
                                               : " years, as given"));
        item("Women counted", e.everMarried ? "ever-married women" : "all women");
        item("Sex ratio at birth", shortNumber(e.sexRatio) + " males per female");
        const Conversion& conv = estimated.front()->conversion;
        if (conv.logit())
            item("Conversion",
                 "relational logit (alpha), on a standard: each family's extended "
                 "model life tables of e0 " +
                     plainNumber(conv.standardE0));
        inputTable(w, e);
    }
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
    if (estimated.empty()) return;
    for (size_t s = 0; s < estimated.front()->series.size(); ++s) {
        w.need(kLeading * 14);
        w.gap(12);
        w.line(std::string(seriesHeading(estimated.front()->series[s].sex)), 12, true);
        for (const Estimation* e : estimated)
            estimateTable(w, e->data, e->series[s], e->conversion);
        w.gap(4);
        w.paragraph(
            "* usually biased; shown, but see the guide at the end. t(x) in years before the "
            "survey; the date is the survey date less t(x).",
            8.5f);
        if (std::string note = noChildrenNote(estimated.front()->series[s]); !note.empty())
            w.paragraph(note, 8.5f);
        chart(w, estimated, s);
    }
    // The guide speaks of the method of every family shown.
    std::vector<Family> shown;
    for (const Estimation* x : estimated) shown.push_back(x->data.family);
    std::vector<std::string> guide = readingGuide(shown, estimated.front()->conversion);
    if (!guide.empty()) {
        w.need(kLeading * 6);
        w.gap(14);
        w.line("How to read these results", 12, true);
        for (const std::string& para : guide) {
            w.gap(3);
            w.paragraph(para);
        }
    }
}

struct Failure {
    bool failed = false;
};

void onError(HPDF_STATUS error, HPDF_STATUS, void* data) {
    if (error != HPDF_STREAM_EOF) static_cast<Failure*>(data)->failed = true;
}

}  // namespace

std::optional<std::string> pdfReport(const std::vector<PdfInput>& inputs, Paper paper) {
    Failure failure;
    HPDF_Doc pdf = HPDF_New(onError, &failure);
    if (!pdf) return std::nullopt;
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetInfoAttr(pdf, HPDF_INFO_CREATOR, "ZOLAN y4");
    HPDF_SetInfoAttr(pdf, HPDF_INFO_TITLE, "Child mortality estimates");
    {
        Writer w(pdf, paper);
        for (const PdfInput& in : inputs) {
            if (failure.failed) break;
            if (!in.byFamily.empty()) inputPages(w, in);
        }
        if (inputs.empty()) w.newPage();
    }
    std::string bytes;
    if (!failure.failed && HPDF_SaveToStream(pdf) == HPDF_OK) {
        HPDF_ResetStream(pdf);
        for (;;) {
            HPDF_BYTE buffer[8192];
            HPDF_UINT32 got = sizeof buffer;
            HPDF_STATUS status = HPDF_ReadFromStream(pdf, buffer, &got);
            bytes.append(reinterpret_cast<const char*>(buffer), got);
            if (status != HPDF_OK || got == 0) break;
        }
    }
    bool ok = !failure.failed && !bytes.empty();
    HPDF_Free(pdf);
    if (!ok) return std::nullopt;
    return bytes;
}

namespace {

class PdfWriter final : public FormatWriter {
  public:
    explicit PdfWriter(Paper paper) : paper_(paper) {}
    void add(const Input& in, Destination&) override {
        if (!in.runs.empty()) inputs_.push_back(PdfInput{in.name, in.runs});
    }
    void end(Destination& out) override {
        if (auto pdf = pdfReport(inputs_, paper_))
            out.write(*pdf);
        else
            out.fail("the PDF library failed");
    }

  private:
    Paper paper_;
    std::vector<PdfInput> inputs_;
};

}  // namespace

std::unique_ptr<FormatWriter> pdfWriter(const WriterSettings& settings) {
    return std::make_unique<PdfWriter>(settings.paper);
}

}  // namespace zolan::estimator
