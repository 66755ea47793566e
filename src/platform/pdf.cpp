#include "platform/pdf.hpp"

#include <hpdf.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace zolan {

namespace {

// Horizontal positions count in 1/330 inch, so that both pitches fill the same 8-inch
// line exactly: 80 characters of 33 units at 10 cpi, 132 of 20 units in condensed print.
constexpr int normalWidth = 33;
constexpr int condensedWidth = 20;
constexpr int lineUnits = 80 * normalWidth;
constexpr double pointsPerUnit = 72.0 / 330.0;
constexpr double lineHeight = 12;  // 6 lines per inch
constexpr double margin = 36;      // above and below the printed lines
// Courier advances 0.6 em: at 12 points that is 7.2 points, 10 characters per inch.
constexpr double fontSize = 12;

// Code page 437 above 127 in the PDF font's WinAnsi encoding; what that has no glyph
// for becomes the nearest ASCII look (box drawing as - | + =, shades and blocks as #).
constexpr std::array<unsigned char, 128> fromCodePage437{
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x3F, 0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x3F, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x23, 0x23, 0x23, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
    0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x3D, 0x2B, 0x2B,
    0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x23, 0x23, 0x23, 0x23, 0x23,
    0x61, 0xDF, 0x47, 0x70, 0x53, 0x73, 0xB5, 0x74, 0x46, 0x4F, 0x4F, 0x64, 0x38, 0x66, 0x65, 0x6E,
    0x3D, 0xB1, 0x3E, 0x3C, 0x3F, 0x3F, 0xF7, 0x7E, 0xB0, 0xB7, 0xB7, 0x76, 0x6E, 0xB2, 0x23, 0x20,
};

// Characters printed side by side on one line in one pitch.
struct Run {
    int line = 0;
    int x = 0;
    bool condensed = false;
    std::string text;
};

using Sheet = std::vector<Run>;

// Follows the print head over the sheets: where each character lands.
class Layout {
  public:
    explicit Layout(int linesPerSheet) : linesPerSheet_(linesPerSheet) {}

    void feed(std::string_view job) {
        for (char ch : job) {
            auto b = static_cast<unsigned char>(ch);
            switch (b) {
                case '\r':
                    x_ = 0;
                    break;
                case '\n':
                    x_ = 0;
                    lineFeed();
                    break;
                case 12:
                    x_ = 0;
                    newSheet();
                    break;
                case 15:
                    condensed_ = true;
                    break;
                case 18:
                    condensed_ = false;
                    break;
                case '\t': {
                    int tab = 8 * width();
                    x_ = (x_ / tab + 1) * tab;
                    if (x_ >= lineUnits) x_ = lineUnits;
                    break;
                }
                case '\b':
                    x_ = x_ >= width() ? x_ - width() : 0;
                    break;
                default:
                    if (b >= 32 && b != 127) put(b < 128 ? b : fromCodePage437[b - 128]);
            }
        }
    }

    // The sheets that came out of the printer: the last one only when something is on
    // it (a job ends with a form feed and a line end), and at least one.
    std::vector<Sheet> sheets() {
        if (sheets_.size() > 1 && sheets_.back().empty()) sheets_.pop_back();
        return sheets_;
    }

  private:
    int width() const { return condensed_ ? condensedWidth : normalWidth; }

    void lineFeed() {
        if (++line_ >= linesPerSheet_) newSheet();  // continuous paper runs on
    }

    void newSheet() {
        sheets_.emplace_back();
        line_ = 0;
    }

    void put(unsigned char c) {
        if (x_ + width() > lineUnits) {  // the line is full: the printer starts a new one
            x_ = 0;
            lineFeed();
        }
        Sheet& sheet = sheets_.back();
        if (sheet.empty() || sheet.back().line != line_ || sheet.back().condensed != condensed_ ||
            sheet.back().x + static_cast<int>(sheet.back().text.size()) * width() != x_)
            sheet.push_back(Run{line_, x_, condensed_, {}});
        sheet.back().text += static_cast<char>(c);
        x_ += width();
    }

    int linesPerSheet_;
    std::vector<Sheet> sheets_{1};
    int line_ = 0;
    int x_ = 0;
    bool condensed_ = false;
};

struct Failure {
    bool failed = false;
};

void onError(HPDF_STATUS error, HPDF_STATUS, void* data) {
    if (error != HPDF_STREAM_EOF) static_cast<Failure*>(data)->failed = true;
}

}  // namespace

Paper paperFromEnvironment() {
    if (const char* name = std::getenv("ZOLAN_PAPER"); name && *name) {
        std::string lower(name);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (lower == "letter") return Paper::Letter;
        if (lower == "a4") return Paper::A4;
    }
    // glibc keeps the locale's paper size (in millimetres) in the pointer value itself.
    if (locale_t locale = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr))) {
        auto width = static_cast<unsigned>(
            reinterpret_cast<std::uintptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
        freelocale(locale);
        if (width == 216) return Paper::Letter;
    }
    return Paper::A4;
}

std::optional<std::string> renderPdf(std::string_view job, Paper paper) {
    Failure failure;
    HPDF_Doc pdf = HPDF_New(onError, &failure);
    if (!pdf) return std::nullopt;
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetInfoAttr(pdf, HPDF_INFO_CREATOR, "ZOLAN");
    HPDF_Font font = HPDF_GetFont(pdf, "Courier", "WinAnsiEncoding");
    const HPDF_PageSizes size = paper == Paper::Letter ? HPDF_PAGE_SIZE_LETTER : HPDF_PAGE_SIZE_A4;
    const double height = paper == Paper::Letter ? 792.0 : 841.89;
    Layout layout(static_cast<int>((height - 2 * margin) / lineHeight));
    layout.feed(job);
    for (const Sheet& sheet : layout.sheets()) {
        if (failure.failed) break;
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetSize(page, size, HPDF_PAGE_PORTRAIT);
        const double left = (HPDF_Page_GetWidth(page) - lineUnits * pointsPerUnit) / 2;
        const double top = HPDF_Page_GetHeight(page) - margin;
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, font, fontSize);
        bool condensed = false;
        for (const Run& run : sheet) {
            if (run.condensed != condensed) {
                condensed = run.condensed;
                HPDF_Page_SetHorizontalScalling(
                    page, condensed ? 100.0f * condensedWidth / normalWidth : 100.0f);
            }
            HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(left + run.x * pointsPerUnit),
                              static_cast<HPDF_REAL>(top - (run.line + 1) * lineHeight + 3),
                              run.text.c_str());
        }
        HPDF_Page_EndText(page);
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

}  // namespace zolan
