#pragma once
// The output formats of the command line. Each is one writer behind the interface below,
// and outputFormats() is the only list of them: the options, the help and the run are made
// from it, so a new format is a writer and a row of that list.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zolan/estimator.hpp"
#include "zolan/paper.hpp"

namespace zolan::estimator {

// One input of the command line, estimated once for each family asked for; an input that
// could not be read has no runs, and says why.
struct Input {
    std::string name;  // as the messages name it: "standard input" for "-"
    std::vector<Estimation> runs;
    std::string unreadable;  // "cannot read: ..." when it could not be read
};

// Where a writer's bytes go: standard output, the file of -o, or the file of its option.
class Destination {
  public:
    virtual ~Destination() = default;
    virtual void write(std::string_view bytes) = 0;
    // The output cannot be made; nothing of it is put in place, and `why` is told.
    virtual void fail(std::string why) = 0;
};

// A format: what comes before the first input, each input, and what comes after the last.
class FormatWriter {
  public:
    virtual ~FormatWriter() = default;
    virtual void begin(Destination&) {}
    virtual void add(const Input& in, Destination& out) = 0;
    virtual void end(Destination&) {}
};

struct WriterSettings {
    Paper paper = Paper::A4;
    std::vector<std::string> by;  // the columns that split tables (--by): they lead each row
};

// Standard output takes one format, chosen by --format NAME; a format of its own file is
// chosen by --NAME FILE, beside it.
enum class Channel { StandardOutput, OwnFile };

struct OutputFormat {
    std::string_view name;  // as the options name it: "text", "csv", "json", "pdf"
    Channel channel;
    bool isDefault;         // standard output's format when none is asked for (and no file format)
    std::string_view help;  // what it writes, for the help
    std::unique_ptr<FormatWriter> (*make)(const WriterSettings&);
};

std::span<const OutputFormat> outputFormats();

}  // namespace zolan::estimator
