/*
 * Lays out a byte stream of text and printer control codes as Courier text on PDF pages. The feed
 * method interprets each byte and moves a cursor, x_ in units and line_ in rows, that persists
 * between calls, so a job may be split anywhere. Printable characters collect in sheet_ as runs of
 * adjacent text; a form feed or a full sheet turns them into one content stream and hands it to
 * document_. The finish call must come last, since it emits what is still held and closes the
 * document. For a job already in memory, renderPdf drives the same steps over anonymous memory
 * files.
 */
#include "platform/pdf.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "zolan/descriptor.hpp"
#include "zolan/pdf_document.hpp"

namespace zolan {

namespace {

// Horizontal positions count in 1/330 inch, so that both pitches fill the same 8-inch
// line exactly: 80 characters of 33 units at 10 cpi, 132 of 20 units in condensed print.
constexpr int normalWidth = 33;
constexpr int condensedWidth = 20;
constexpr int lineUnits = 80 * normalWidth;
// The full line of 2640 units comes to 576 points, which is 8 inches.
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

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

PdfStream::PdfStream(int out, int offsets, Paper paper) : PdfStream(nullptr, out, offsets, paper) {}

PdfStream::PdfStream(pdf::Output& out, int offsets, Paper paper)
    : PdfStream(&out, -1, offsets, paper) {}

// Both public constructors end here: a null out selects output_ over fd, otherwise the caller's
// output is used and fd is -1. The header must keep output_ declared before document_, which is
// handed it during construction.
PdfStream::PdfStream(pdf::Output* out, int fd, int offsets, Paper paper)
    : output_(fd), document_(out ? *out : output_, offsets, {pdf::Font::Courier}, "ZOLAN") {
    width_ = paper == Paper::Letter ? 612.0 : 595.276;
    height_ = paper == Paper::Letter ? 792.0 : 841.89;
    // Rounded down to whole lines: Letter gives (792 - 72) / 12 = 60, A4 gives 64.
    linesPerSheet_ = static_cast<int>((height_ - 2 * margin) / lineHeight);
}

bool PdfStream::feed(std::string_view job) {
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
                // The cursor stays put, as both pitches share one unit: after ten normal
                // characters x_ is 330, and the next condensed one ends at 350.
                condensed_ = true;
                break;
            case 18:
                condensed_ = false;
                break;
            case '\t': {
                int tab = 8 * charWidth();
                x_ = (x_ / tab + 1) * tab;
                // Condensed stops are 160 units apart and miss the line's end: from 2560 the next
                // would be 2720, so it is held at 2640.
                if (x_ >= lineUnits) x_ = lineUnits;
                break;
            }
            case '\b':
                // Nothing is erased; the next character starts a new run over the old one.
                x_ = x_ >= charWidth() ? x_ - charWidth() : 0;
                break;
            default:
                if (b >= 32 && b != 127) putChar(b < 128 ? b : fromCodePage437[b - 128]);
        }
    }
    return !document_.failed();
}

int PdfStream::charWidth() const {
    return condensed_ ? condensedWidth : normalWidth;
}

void PdfStream::lineFeed() {
    if (++line_ >= linesPerSheet_) newSheet();  // continuous paper runs on
}

void PdfStream::newSheet() {
    emitSheet();
    line_ = 0;
}

void PdfStream::putChar(unsigned char c) {
    // Wrapping waits for a character that does not fit, so 80 characters followed by a line end
    // leave no blank line.
    if (x_ + charWidth() > lineUnits) {  // the line is full: the printer starts a new one
        x_ = 0;
        lineFeed();
    }
    // A run grows only while its end meets the cursor in the same line and pitch; the empty test
    // comes first because the wrap may have just emitted the sheet.
    if (sheet_.empty() || sheet_.back().line != line_ || sheet_.back().condensed != condensed_ ||
        sheet_.back().x + static_cast<int>(sheet_.back().text.size()) * charWidth() != x_)
        sheet_.push_back(Run{line_, x_, condensed_, {}});
    sheet_.back().text += static_cast<char>(c);
    x_ += charWidth();
}

void PdfStream::emitSheet() {
    const double left = (width_ - lineUnits * pointsPerUnit) / 2;
    const double top = height_ - margin;
    std::string content = "BT\n/F1 " + number(fontSize) + " Tf\n";
    // Each page starts at 100 percent scaling, so the pitch is tracked afresh here even if
    // condensed_ carries over.
    bool condensed = false;
    for (const Run& run : sheet_) {
        if (run.condensed != condensed) {
            condensed = run.condensed;
            content += number(condensed ? 100.0 * condensedWidth / normalWidth : 100.0) + " Tz\n";
        }
        content += "1 0 0 1 " + number(left + run.x * pointsPerUnit) + " " +
                   number(top - (run.line + 1) * lineHeight + 3) + " Tm ";
        pdf::appendString(content, run.text);
        content += " Tj\n";
    }
    content += "ET\n";
    sheet_.clear();

    document_.page(width_, height_, content);
}

bool PdfStream::finish() {
    // The last sheet only when something is on it, and at least one.
    if (!sheet_.empty() || document_.pages() == 0) emitSheet();
    return document_.finish();
}

std::optional<std::string> renderPdf(std::string_view job, Paper paper) {
    const Descriptor out(memfd_create("zolan-pdf", MFD_CLOEXEC));
    const Descriptor offsets(memfd_create("zolan-pdf-offsets", MFD_CLOEXEC));
    std::optional<std::string> result;
    if (out && offsets) {
        PdfStream pdf(out.get(), offsets.get(), paper);
        if (pdf.feed(job) && pdf.finish()) {
            std::string bytes;
            char buf[8192];
            for (off_t at = 0;;) {
                // Reading by explicit offset starts at byte 0 wherever the writes left the file
                // position.
                ssize_t n = ::pread(out.get(), buf, sizeof buf, at);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                bytes.append(buf, static_cast<std::size_t>(n));
                at += n;
            }
            result = std::move(bytes);
        }
    }
    return result;
}

}  // namespace zolan
