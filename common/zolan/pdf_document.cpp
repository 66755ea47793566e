/*
 * Writes a PDF as a stream, holding neither the pages nor the table of object offsets in memory. A
 * Canvas gathers the drawing operators of a page as text; Document::page compresses such text and
 * writes it out, and finish adds the page tree, the catalog and the cross-reference table. Object
 * numbers are worked out from a page's place, so a page can name its parent node long before that
 * node is written. Each object's offset goes to a scratch file as the object begins, and finish
 * copies it back from there. A failed write is remembered and makes the later results false.
 */
#include "zolan/pdf_document.hpp"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>

namespace zolan::pdf {

namespace {

// Pages per node of the page tree, and nodes per node above them: a tree of any depth, so
// no count of pages reaches a limit of one page array. Each leaf node is followed by the
// page and content objects of its pages, so every number follows from the page's place.
constexpr std::uint32_t kFanOut = 64;
// One node and 64 pairs of page and content: 129 numbers for each leaf.
constexpr std::uint32_t kObjectsPerLeaf = 1 + 2 * kFanOut;
// The fonts follow from 3 and the information object comes after them. With three fonts they are 3
// to 5, the information is 6 and the first leaf is 7.
constexpr std::uint32_t kCatalog = 1, kRoot = 2, kFirstFont = 3;
// The format fixes an entry at 20 bytes: ten digits, a space, five digits, a space, a letter and a
// two-byte line end. The positions in the scratch file rest on this too.
constexpr std::size_t kXrefEntry = 20;
// The size at which put flushes, not a cap: one long piece may take the buffer past it.
constexpr std::size_t kOutputBuffer = 1 << 16;

// Advance widths (1/1000 em) of the printable ASCII characters, 32 to 126, from the fonts'
// published metrics.
constexpr std::array<std::uint16_t, 95> kHelvetica = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
constexpr std::array<std::uint16_t, 95> kHelveticaBold = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

std::string_view baseFont(Font f) {
    switch (f) {
        case Font::Courier:
            return "Courier";
        case Font::Helvetica:
            return "Helvetica";
        case Font::HelveticaBold:
            return "Helvetica-Bold";
    }
    return "Helvetica";
}

std::string dimension(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Carries on after a short write and retries an interrupted one; a write of nothing counts as
// failure, which keeps the loop from spinning.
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

}  // namespace

// The text is taken as one byte per character, so UTF-8 must go through winAnsiFromUtf8 first.
// Five characters of Courier at 10 points give 5 * 600 * 10 / 1000 = 30 points.
double textWidth(Font font, std::string_view s, double size) {
    double units = 0;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (font == Font::Courier) {
            units += 600;
        } else if (c >= 32 && c <= 126) {
            units += (font == Font::HelveticaBold ? kHelveticaBold : kHelvetica)[c - 32];
        } else {
            // Accented letters take the width of their letter, near enough for layout.
            units += c >= 0xC0 && c <= 0xDE ? 722 : 556;
        }
    }
    return units * size / 1000;
}

// Keeps the characters whose code is the same in both encodings, 32 to 126 and 160 to 255, and
// turns others into a question mark. The bytes C3 A9 give 3 and 29 hex, joined as E9.
std::string winAnsiFromUtf8(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        auto u = static_cast<unsigned char>(s[i]);
        char32_t c = u;
        std::size_t n = u < 0x80 ? 1 : (u & 0xE0) == 0xC0 ? 2 : (u & 0xF0) == 0xE0 ? 3 : 4;
        if (n > 1) {
            c = u & (0x3F >> (n - 1));
            for (std::size_t k = 1; k < n; ++k) {
                auto b = i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
                if ((b & 0xC0) != 0x80) {
                    c = '?';
                    // Only the bytes before the one that does not continue the sequence are
                    // consumed, so that byte is read afresh as the start of the next character. k
                    // is at least 1 here, so the loop still advances.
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

bool FileOutput::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes a PDF literal string. Parentheses and backslashes would end or change it and so are
// escaped, and bytes outside printable ASCII become octal.
void appendString(std::string& ops, std::string_view s) {
    ops += '(';
    for (char ch : s) {
        auto b = static_cast<unsigned char>(ch);
        if (ch == '(' || ch == ')' || ch == '\\') {
            ops += '\\';
            ops += ch;
        } else if (b >= 128 || b < 32) {
            char esc[5];
            // Always three digits, so that a digit following in the text is not read as part of
            // the escape: E9 hex becomes \351. The unsigned byte matters, as a negative char would
            // print far more digits.
            std::snprintf(esc, sizeof esc, "\\%03o", b);
            ops += esc;
        } else {
            ops += ch;
        }
    }
    ops += ')';
}

void Canvas::number(double v) {
    // Hundredths of a point; to_chars, as a page holds thousands of them.
    char buf[32];
    // One byte is held back for the space that parts this operand from what follows; callers add
    // their operator straight after it. A value too long for the buffer is written as 0.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, 2);
    if (ec != std::errc()) end = buf + std::snprintf(buf, sizeof buf, "0");
    *end++ = ' ';
    ops_.append(buf, end);
}

// font counts from 0 in the order of the fonts given to the Document, whose resources name them
// from F1, hence the 1 added. Each BT starts from a fresh text matrix, so Td places the text at x,
// y of the page and not relative to the text before.
void Canvas::text(double x, double y, int font, double size, std::string_view s) {
    ops_ += "BT /F" + std::to_string(font + 1) + " ";
    number(size);
    ops_ += "Tf ";
    number(x);
    number(y);
    ops_ += "Td ";
    appendString(ops_, s);
    ops_ += " Tj ET\n";
}

void Canvas::lineWidth(double w) {
    number(w);
    ops_ += "w\n";
}

// Colours of lines and of filled areas are separate in PDF: RG here sets the first, rg below the
// second. The parts run from 0 to 1.
void Canvas::strokeColour(double r, double g, double b) {
    number(r);
    number(g);
    number(b);
    ops_ += "RG\n";
}

void Canvas::fillColour(double r, double g, double b) {
    number(r);
    number(g);
    number(b);
    ops_ += "rg\n";
}

// Path methods only build a path; nothing shows until a painting operator follows. A lineTo needs
// a current point, which this sets.
void Canvas::moveTo(double x, double y) {
    number(x);
    number(y);
    ops_ += "m\n";
}

void Canvas::lineTo(double x, double y) {
    number(x);
    number(y);
    ops_ += "l\n";
}

void Canvas::rectangle(double x, double y, double w, double h) {
    number(x);
    number(y);
    number(w);
    number(h);
    ops_ += "re\n";
}

void Canvas::circle(double x, double y, double r) {
    // Four Bezier quarters; k places the control points on the tangents.
    const double k = 0.5523 * r;
    // The path starts at the right and runs through top, left and bottom back to this point. For r
    // = 10, k is 5.523 and the first quarter goes from (10, 0) to (0, 10) about the centre.
    moveTo(x + r, y);
    auto curve = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        number(x1);
        number(y1);
        number(x2);
        number(y2);
        number(x3);
        number(y3);
        ops_ += "c\n";
    };
    curve(x + r, y + k, x + k, y + r, x, y + r);
    curve(x - k, y + r, x - r, y + k, x - r, y);
    curve(x - r, y - k, x - k, y - r, x, y - r);
    curve(x + k, y - r, x + r, y - k, x + r, y);
}

// Index 0 of both vectors stands for the leaves and higher indexes for the levels above. The root
// is not in them: its level is counts.size(). Leaves have pages between them, so their numbers
// come from leafObject, and bases[0] only keeps the vectors in step.
struct Document::Tree {
    std::uint32_t leaves = 0;
    // Nodes of each level above the leaves, and the object number of the first of them.
    std::vector<std::uint32_t> counts, bases;
};

// offsets must be a descriptor that can be both written and read at a given position, as pwrite
// and pread are used on it.
Document::Document(Output& out, int offsets, std::vector<Font> fonts, std::string_view creator)
    : out_(out), offsets_(offsets), fonts_(std::move(fonts)) {
    const auto fontCount = static_cast<std::uint32_t>(fonts_.size());
    const std::uint32_t info = kFirstFont + fontCount;
    firstLeaf_ = info + 1;
    // objects_ is one past the highest number given out, which is also the size the
    // cross-reference table states.
    objects_ = firstLeaf_;
    // The comment of bytes above 127 tells programs that handle the file that it is binary.
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    resources_ = "<< /Font <<";
    for (std::uint32_t i = 0; i < fontCount; ++i) {
        beginObject(kFirstFont + i);
        put("<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(baseFont(fonts_[i])) +
            " /Encoding /WinAnsiEncoding >>\nendobj\n");
        resources_ += " /F" + std::to_string(i + 1) + " " + std::to_string(kFirstFont + i) + " 0 R";
    }
    resources_ += " >> >>";
    beginObject(info);
    put("<< /Creator (" + std::string(creator) + ") /Producer (ZOLAN) >>\nendobj\n");
}

// written_ counts bytes still in the buffer as well, so it is the offset in the document of the
// next byte put, whenever the flush happens.
void Document::put(std::string_view bytes) {
    buffer_.append(bytes);
    written_ += bytes.size();
    if (buffer_.size() >= kOutputBuffer) flush();
}

// After a failure the bytes are dropped and not kept, so the buffer does not grow while the caller
// carries on.
void Document::flush() {
    if (!failed_ && !buffer_.empty() && !out_.write(buffer_)) failed_ = true;
    buffer_.clear();
}

// Must come just before the object's own bytes, as it records the present offset. The entry goes
// to the place of its number, object 7 at byte 140, so objects may be written in any order.
void Document::beginObject(std::uint32_t object) {
    char entry[kXrefEntry + 1];
    std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n",
                  static_cast<unsigned long long>(written_));
    if (!failed_ && !writeAllAt(offsets_, entry, kXrefEntry, off_t(object) * off_t(kXrefEntry)))
        failed_ = true;
    if (object >= objects_) objects_ = object + 1;
    put(std::to_string(object) + " 0 obj\n");
}

std::uint32_t Document::leafObject(std::uint32_t leaf) const {
    return firstLeaf_ + leaf * kObjectsPerLeaf;
}

// A true result can still leave bytes in the buffer, so only finish tells whether the document was
// written.
bool Document::page(double width, double height, std::string_view content) {
    uLongf packedSize = compressBound(static_cast<uLong>(content.size()));
    packed_.resize(packedSize);
    // If compression fails the page is stored as it is, and the filter is then left out of its
    // dictionary below.
    const bool deflated = compress2(reinterpret_cast<Bytef*>(packed_.data()), &packedSize,
                                    reinterpret_cast<const Bytef*>(content.data()),
                                    static_cast<uLong>(content.size()), Z_BEST_SPEED) == Z_OK;
    const std::string_view stream =
        deflated ? std::string_view(packed_.data(), packedSize) : content;
    const std::uint32_t leaf = pages_ / kFanOut, slot = pages_ % kFanOut;
    // With three fonts, the page at index 70 is slot 6 of leaf 1: that leaf is object 7 + 129 =
    // 136, the page is 149 and its content 150.
    const std::uint32_t pageObject = leafObject(leaf) + 1 + 2 * slot;
    if (slot == 0) objects_ = std::max(objects_, leafObject(leaf) + 1);
    beginObject(pageObject);
    put("<< /Type /Page /Parent " + std::to_string(leafObject(leaf)) + " 0 R /MediaBox [0 0 " +
        dimension(width) + " " + dimension(height) + "] /Resources " + resources_ + " /Contents " +
        std::to_string(pageObject + 1) + " 0 R >>\nendobj\n");
    beginObject(pageObject + 1);
    put("<< /Length " + std::to_string(stream.size()) + (deflated ? " /Filter /FlateDecode" : "") +
        " >>\nstream\n");
    put(stream);
    put("\nendstream\nendobj\n");
    ++pages_;
    return !failed_;
}

// The single place that numbers nodes of the tree, so a parent and its kids agree on each other's
// numbers. The index is ignored at the root's level.
std::uint32_t Document::nodeObject(const Tree& tree, std::size_t level, std::uint32_t index) const {
    if (level == tree.counts.size()) return kRoot;
    if (level == 0) return leafObject(index);
    return tree.bases[level] + index;
}

// For 130 pages, leaf 2 has the kids 128 and 129 and a count of 2; the root above has three leaves
// and a count of 130. With no pages only the root is written, with a count of 0 and no kids.
void Document::writeNode(const Tree& tree, std::size_t level, std::uint32_t index) {
    // The kids of a node: pages for a leaf, nodes of the level below otherwise.
    const std::uint32_t below = level == 0   ? pages_
                                : level == 1 ? tree.leaves
                                             : tree.counts[level - 1];
    // The root takes the whole level below it, which finish has brought down to 64 nodes or fewer.
    const std::uint32_t first = level == tree.counts.size() ? 0 : index * kFanOut;
    const std::uint32_t last =
        level == tree.counts.size() ? below : std::min<std::uint32_t>(below, first + kFanOut);
    // Pages below this node: each kid of level l covers kFanOut^l pages, but the last.
    std::uint64_t span = 1;
    for (std::size_t l = 0; l < level; ++l) span *= kFanOut;
    const std::uint64_t firstPage = std::uint64_t(first) * span;
    const std::uint64_t lastPage = std::min<std::uint64_t>(pages_, std::uint64_t(last) * span);
    beginObject(nodeObject(tree, level, index));
    std::string node = "<< /Type /Pages";
    if (level < tree.counts.size())
        node += " /Parent " + std::to_string(nodeObject(tree, level + 1, index / kFanOut)) + " 0 R";
    node += " /Count " + std::to_string(lastPage - firstPage) + " /Kids [";
    put(node);
    for (std::uint32_t kid = first; kid < last; ++kid) {
        // The kids of a leaf are its page objects, two numbers apart as each is followed by its
        // content.
        const std::uint32_t object = level == 0
                                         ? leafObject(kid / kFanOut) + 1 + 2 * (kid % kFanOut)
                                         : nodeObject(tree, level - 1, kid);
        put(std::to_string(object) + " 0 R ");
    }
    put("] >>\nendobj\n");
}

// To be called once, after the last page, since the counts and the table it writes are final.
bool Document::finish() {
    Tree tree;
    tree.leaves = (pages_ + kFanOut - 1) / kFanOut;
    // Levels above the leaves until one node can hold them all: that node is the root.
    tree.counts.push_back(tree.leaves);
    tree.bases.push_back(firstLeaf_);
    // Each level's numbers are set aside before any node is written, because a node names its
    // parent, which comes later. For 5000 pages there are 79 leaves, so one level of 2 nodes is
    // added and the root holds those two.
    while (tree.counts.back() > kFanOut) {
        tree.bases.push_back(objects_);
        tree.counts.push_back((tree.counts.back() + kFanOut - 1) / kFanOut);
        objects_ += tree.counts.back();
    }
    for (std::size_t level = 0; level < tree.counts.size(); ++level)
        for (std::uint32_t i = 0; i < tree.counts[level]; ++i) writeNode(tree, level, i);
    writeNode(tree, tree.counts.size(), 0);
    beginObject(kCatalog);
    put("<< /Type /Catalog /Pages " + std::to_string(kRoot) + " 0 R >>\nendobj\n");

    // Taken before the table is put, since startxref must give the offset at which the table
    // begins.
    const std::uint64_t xref = written_;
    // Entry 0 heads the list of free objects, as the format demands, and is never recorded in the
    // scratch file; hence the loop below starts at 1.
    put("xref\n0 " + std::to_string(objects_) + "\n0000000000 65535 f\r\n");
    flush();
    // Every number below objects_ was given an entry: leaves, pages and contents run on
    // without gaps, and the nodes above them were numbered after.
    char entries[kXrefEntry * 256];
    // At most 256 entries, 5120 bytes, are held at a time, however many objects there are.
    for (std::uint64_t object = 1; object < objects_ && !failed_;) {
        const std::uint64_t n = std::min<std::uint64_t>(256, objects_ - object);
        std::size_t got = 0;
        // A read may return less than asked, so it goes on from where it stopped. The end of the
        // file or an error leaves got short, which fails the document below.
        while (got < n * kXrefEntry) {
            ssize_t r = ::pread(offsets_, entries + got, n * kXrefEntry - got,
                                off_t(object * kXrefEntry + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        if (got != n * kXrefEntry) {
            failed_ = true;
            break;
        }
        put(std::string_view(entries, got));
        object += n;
    }
    // The information object's number is worked out just as in the constructor; the two must
    // change together.
    put("trailer\n<< /Size " + std::to_string(objects_) + " /Root " + std::to_string(kCatalog) +
        " 0 R /Info " + std::to_string(kFirstFont + fonts_.size()) + " 0 R >>\nstartxref\n" +
        std::to_string(xref) + "\n%%EOF\n");
    flush();
    return !failed_;
}

}  // namespace zolan::pdf
