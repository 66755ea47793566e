#include "platform/pdf.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/file_io.hpp"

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

// Pages per node of the page tree, and nodes per node above them: a tree of any depth,
// so no count of pages reaches a limit of one page array.
constexpr std::uint32_t fanOut = 64;
// Fixed object numbers; each leaf node is followed by the page and content objects of its
// pages, so every number follows from the page's position and nothing grows with the job.
constexpr std::uint32_t catalogObject = 1, rootObject = 2, fontObject = 3, infoObject = 4,
                        firstLeafObject = 5, objectsPerLeaf = 1 + 2 * fanOut;
constexpr std::size_t xrefEntry = 20;
constexpr std::size_t outputBuffer = 1 << 16;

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

bool writeAllAt(int fd, const char* data, std::size_t size, off_t at) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string dimension(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

}  // namespace

struct PdfStream::Tree {
    std::uint32_t leaves = 0;
    // Nodes of each level above the leaves, and the object number of the first of them.
    std::vector<std::uint32_t> counts, bases;
};

PdfStream::PdfStream(int out, int offsets, Paper paper) : out_(out), offsets_(offsets) {
    width_ = paper == Paper::Letter ? 612.0 : 595.276;
    height_ = paper == Paper::Letter ? 792.0 : 841.89;
    linesPerSheet_ = static_cast<int>((height_ - 2 * margin) / lineHeight);
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    beginObject(fontObject);
    put("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>\n"
        "endobj\n");
    beginObject(infoObject);
    put("<< /Creator (ZOLAN) /Producer (ZOLAN) >>\nendobj\n");
}

void PdfStream::put(std::string_view bytes) {
    buffer_.append(bytes);
    written_ += bytes.size();
    if (buffer_.size() >= outputBuffer) flush();
}

void PdfStream::flush() {
    if (!failed_ && !writeAllTo(out_, buffer_)) failed_ = true;
    buffer_.clear();
}

void PdfStream::beginObject(std::uint32_t object) {
    char entry[xrefEntry + 1];
    std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n",
                  static_cast<unsigned long long>(written_));
    if (!failed_ && !writeAllAt(offsets_, entry, xrefEntry, off_t(object) * off_t(xrefEntry)))
        failed_ = true;
    if (object >= objects_) objects_ = object + 1;
    put(std::to_string(object) + " 0 obj\n");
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
                condensed_ = true;
                break;
            case 18:
                condensed_ = false;
                break;
            case '\t': {
                int tab = 8 * charWidth();
                x_ = (x_ / tab + 1) * tab;
                if (x_ >= lineUnits) x_ = lineUnits;
                break;
            }
            case '\b':
                x_ = x_ >= charWidth() ? x_ - charWidth() : 0;
                break;
            default:
                if (b >= 32 && b != 127) putChar(b < 128 ? b : fromCodePage437[b - 128]);
        }
    }
    return !failed_;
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
    if (x_ + charWidth() > lineUnits) {  // the line is full: the printer starts a new one
        x_ = 0;
        lineFeed();
    }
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
    bool condensed = false;
    for (const Run& run : sheet_) {
        if (run.condensed != condensed) {
            condensed = run.condensed;
            content += number(condensed ? 100.0 * condensedWidth / normalWidth : 100.0) + " Tz\n";
        }
        content += "1 0 0 1 " + number(left + run.x * pointsPerUnit) + " " +
                   number(top - (run.line + 1) * lineHeight + 3) + " Tm (";
        for (char ch : run.text) {
            auto b = static_cast<unsigned char>(ch);
            if (ch == '(' || ch == ')' || ch == '\\') {
                content += '\\';
                content += ch;
            } else if (b >= 128) {
                char esc[5];
                std::snprintf(esc, sizeof esc, "\\%03o", b);
                content += esc;
            } else {
                content += ch;
            }
        }
        content += ") Tj\n";
    }
    content += "ET\n";
    sheet_.clear();

    uLongf packedSize = compressBound(static_cast<uLong>(content.size()));
    packed_.resize(packedSize);
    const bool deflated = compress2(reinterpret_cast<Bytef*>(packed_.data()), &packedSize,
                                    reinterpret_cast<const Bytef*>(content.data()),
                                    static_cast<uLong>(content.size()), Z_BEST_SPEED) == Z_OK;
    const std::string_view stream =
        deflated ? std::string_view(packed_.data(), packedSize) : std::string_view(content);

    const std::uint32_t leaf = pages_ / fanOut, slot = pages_ % fanOut;
    const std::uint32_t leafObject = firstLeafObject + leaf * objectsPerLeaf;
    const std::uint32_t pageObject = leafObject + 1 + 2 * slot;
    if (slot == 0) objects_ = std::max(objects_, leafObject + 1);
    beginObject(pageObject);
    put("<< /Type /Page /Parent " + std::to_string(leafObject) + " 0 R /MediaBox [0 0 " +
        dimension(width_) + " " + dimension(height_) + "] /Resources << /Font << /F1 " +
        std::to_string(fontObject) + " 0 R >> >> /Contents " + std::to_string(pageObject + 1) +
        " 0 R >>\nendobj\n");
    beginObject(pageObject + 1);
    put("<< /Length " + std::to_string(stream.size()) + (deflated ? " /Filter /FlateDecode" : "") +
        " >>\nstream\n");
    put(stream);
    put("\nendstream\nendobj\n");
    ++pages_;
}

std::uint32_t PdfStream::nodeObject(const Tree& tree, std::size_t level, std::uint32_t index) {
    if (level == tree.counts.size()) return rootObject;
    if (level == 0) return firstLeafObject + index * objectsPerLeaf;
    return tree.bases[level] + index;
}

void PdfStream::writeNode(const Tree& tree, std::size_t level, std::uint32_t index) {
    // The kids of a node: pages for a leaf, nodes of the level below otherwise.
    const std::uint32_t below = level == 0   ? pages_
                                : level == 1 ? tree.leaves
                                             : tree.counts[level - 1];
    const std::uint32_t first = level == tree.counts.size() ? 0 : index * fanOut;
    const std::uint32_t last =
        level == tree.counts.size() ? below : std::min<std::uint32_t>(below, first + fanOut);
    // Pages below this node: each kid of level l covers fanOut^l pages, but the last.
    std::uint64_t span = 1;
    for (std::size_t l = 0; l < level; ++l) span *= fanOut;
    const std::uint64_t firstPage = std::uint64_t(first) * span;
    const std::uint64_t lastPage = std::min<std::uint64_t>(pages_, std::uint64_t(last) * span);
    beginObject(nodeObject(tree, level, index));
    std::string node = "<< /Type /Pages";
    if (level < tree.counts.size())
        node += " /Parent " + std::to_string(nodeObject(tree, level + 1, index / fanOut)) + " 0 R";
    node += " /Count " + std::to_string(lastPage - firstPage) + " /Kids [";
    put(node);
    for (std::uint32_t kid = first; kid < last; ++kid) {
        const std::uint32_t object =
            level == 0 ? firstLeafObject + (kid / fanOut) * objectsPerLeaf + 1 + 2 * (kid % fanOut)
                       : nodeObject(tree, level - 1, kid);
        put(std::to_string(object) + " 0 R ");
    }
    put("] >>\nendobj\n");
}

bool PdfStream::finish() {
    // The last sheet only when something is on it, and at least one.
    if (!sheet_.empty() || pages_ == 0) emitSheet();
    Tree tree;
    tree.leaves = (pages_ + fanOut - 1) / fanOut;
    // Levels above the leaves until one node can hold them all: that node is the root.
    // counts[0] is the leaves; counts[l] the nodes of level l below the root.
    tree.counts.push_back(tree.leaves);
    tree.bases.push_back(firstLeafObject);
    while (tree.counts.back() > fanOut) {
        tree.bases.push_back(objects_);
        tree.counts.push_back((tree.counts.back() + fanOut - 1) / fanOut);
        objects_ += tree.counts.back();
    }
    for (std::size_t level = 0; level < tree.counts.size(); ++level)
        for (std::uint32_t i = 0; i < tree.counts[level]; ++i) writeNode(tree, level, i);
    writeNode(tree, tree.counts.size(), 0);
    beginObject(catalogObject);
    put("<< /Type /Catalog /Pages " + std::to_string(rootObject) + " 0 R >>\nendobj\n");

    const std::uint64_t xref = written_;
    put("xref\n0 " + std::to_string(objects_) + "\n0000000000 65535 f\r\n");
    flush();
    // Every number below objects_ was given an entry: leaves, pages and contents run on
    // without gaps, and the nodes above them were numbered after.
    char entries[xrefEntry * 256];
    for (std::uint64_t object = 1; object < objects_ && !failed_;) {
        const std::uint64_t n = std::min<std::uint64_t>(256, objects_ - object);
        std::size_t got = 0;
        while (got < n * xrefEntry) {
            ssize_t r = ::pread(offsets_, entries + got, n * xrefEntry - got,
                                off_t(object * xrefEntry + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        if (got != n * xrefEntry) {
            failed_ = true;
            break;
        }
        put(std::string_view(entries, got));
        object += n;
    }
    put("trailer\n<< /Size " + std::to_string(objects_) + " /Root " +
        std::to_string(catalogObject) + " 0 R /Info " + std::to_string(infoObject) +
        " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    flush();
    return !failed_;
}

std::optional<std::string> renderPdf(std::string_view job, Paper paper) {
    int out = memfd_create("zolan-pdf", MFD_CLOEXEC);
    int offsets = memfd_create("zolan-pdf-offsets", MFD_CLOEXEC);
    std::optional<std::string> result;
    if (out >= 0 && offsets >= 0) {
        PdfStream pdf(out, offsets, paper);
        if (pdf.feed(job) && pdf.finish()) {
            std::string bytes;
            char buf[8192];
            for (off_t at = 0;;) {
                ssize_t n = ::pread(out, buf, sizeof buf, at);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                bytes.append(buf, static_cast<std::size_t>(n));
                at += n;
            }
            result = std::move(bytes);
        }
    }
    if (out >= 0) ::close(out);
    if (offsets >= 0) ::close(offsets);
    return result;
}

}  // namespace zolan
