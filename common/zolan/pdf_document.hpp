#pragma once
// A PDF document written as its pages are made, for the printed jobs of the front end and
// the reports of the estimator alike: each page goes out whole when it is done, and the
// offsets of its objects to a scratch file, so memory stays the same however many pages
// there are. Text is set in the standard fonts every PDF reader has (no font embedded), in
// their WinAnsi encoding.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolan::pdf {

enum class Font { Courier, Helvetica, HelveticaBold };

// The width of WinAnsi text in a font, in points.
double textWidth(Font font, std::string_view winAnsi, double size);
// UTF-8 as WinAnsi (Latin-1 from 160 on); a character it lacks becomes '?'.
std::string winAnsiFromUtf8(std::string_view utf8);

// WinAnsi text as a PDF string, "(...)", appended to `ops`.
void appendString(std::string& ops, std::string_view winAnsi);

// Where the document's bytes go.
class Output {
  public:
    virtual ~Output() = default;
    virtual bool write(std::string_view bytes) = 0;
};

// An output onto a file descriptor.
class FileOutput final : public Output {
  public:
    explicit FileOutput(int fd) : fd_(fd) {}
    bool write(std::string_view bytes) override;

  private:
    int fd_;
};

// The content of one page: the operators of text and of lines, in points from the page's
// lower left corner. Fonts are named by their place in the document's list.
class Canvas {
  public:
    void text(double x, double y, int font, double size, std::string_view winAnsi);
    void lineWidth(double w);
    void strokeColour(double r, double g, double b);
    void fillColour(double r, double g, double b);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void rectangle(double x, double y, double w, double h);
    void circle(double x, double y, double r);
    void stroke() { ops_ += "S\n"; }
    void fill() { ops_ += "f\n"; }
    // Operators of the caller's own (the printer's horizontal scaling, for one).
    void raw(std::string_view ops) { ops_ += ops; }
    const std::string& content() const { return ops_; }
    void clear() { ops_.clear(); }

  private:
    void number(double v);
    std::string ops_;
};

class Document {
  public:
    // `offsets`: a scratch file for the cross-reference table, read back at the end.
    Document(Output& out, int offsets, std::vector<Font> fonts, std::string_view creator);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // One page of this size (points) with this content; false once a write has failed.
    bool page(double width, double height, std::string_view content);
    // The page tree, the catalogue and the cross-reference table.
    bool finish();
    std::uint32_t pages() const { return pages_; }
    bool failed() const { return failed_; }

  private:
    struct Tree;
    void put(std::string_view bytes);
    void flush();
    void beginObject(std::uint32_t object);
    std::uint32_t leafObject(std::uint32_t leaf) const;
    std::uint32_t nodeObject(const Tree& tree, std::size_t level, std::uint32_t index) const;
    void writeNode(const Tree& tree, std::size_t level, std::uint32_t index);

    Output& out_;
    int offsets_;
    std::vector<Font> fonts_;
    std::uint32_t firstLeaf_ = 0, objects_ = 0, pages_ = 0;
    std::uint64_t written_ = 0;
    std::string buffer_, packed_, resources_;
    bool failed_ = false;
};

}  // namespace zolan::pdf
