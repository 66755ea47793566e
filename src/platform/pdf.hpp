#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zolan/paper.hpp"
#include "zolan/pdf_document.hpp"

namespace zolan {

// Renders a print job as a dot-matrix printer would print it, while its bytes arrive:
// Courier at 10 characters per inch, 80 columns, condensed print (code 15 on, 18 off)
// fitting 132 columns in the same width, 6 lines per inch, a new sheet at code 12 (and when
// a sheet is full). Each sheet is written to `out` as soon as it is full, and the object
// offsets go to `offsets` (a scratch file read back at the end), so memory stays the same
// however many pages the job has.
class PdfStream {
  public:
    PdfStream(int out, int offsets, Paper paper);
    // Onto an output of the caller's (the writer of a job's file).
    PdfStream(pdf::Output& out, int offsets, Paper paper);
    PdfStream(const PdfStream&) = delete;
    PdfStream& operator=(const PdfStream&) = delete;

    // False once a write has failed.
    bool feed(std::string_view bytes);
    // Writes the last sheet, the page tree and the cross-reference table.
    bool finish();
    std::uint32_t pages() const { return document_.pages(); }

  private:
    PdfStream(pdf::Output* out, int fd, int offsets, Paper paper);
    struct Run {
        int line = 0;
        int x = 0;
        bool condensed = false;
        std::string text;
    };

    int charWidth() const;
    void lineFeed();
    void newSheet();
    void putChar(unsigned char c);
    void emitSheet();

    pdf::FileOutput output_;
    pdf::Document document_;
    double width_ = 0;
    double height_ = 0;
    int linesPerSheet_ = 0;
    std::vector<Run> sheet_;
    int line_ = 0;
    int x_ = 0;
    bool condensed_ = false;
};

// The same for a whole job in memory: the PDF document, or nothing when it cannot be made.
std::optional<std::string> renderPdf(std::string_view job, Paper paper);

}  // namespace zolan
