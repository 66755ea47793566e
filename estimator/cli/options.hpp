#pragma once
// y4's options. Each is one row of optionTable() (options.cpp): its names, the name of its
// value, its help and what it does to Options. The command line is read and the help is
// made from that table, so a new option is a row there (and a field below if it keeps a
// value).

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "writers.hpp"
#include "zolan/ascii_case.hpp"
#include "zolan/estimator.hpp"
#include "zolan/paper.hpp"

namespace zolan::estimator {

// A format of its own file and the file it goes to.
struct FileFormat {
    const OutputFormat* format;
    std::string path;
};

struct Options {
    const OutputFormat* format = nullptr;  // standard output's; none with only file formats
    std::vector<FileFormat> fileFormats;
    std::vector<Family> families;  // empty: each data set's own
    Overrides overrides;
    Conversion conversion;
    bool standardGiven = false;
    bool samplingErrors = true;  // --se none: false
    bool toDataSet = false;
    std::optional<std::string> output;
    std::optional<Paper> paper;
    std::vector<std::string> by;     // the columns that split a table into data sets
    std::vector<const char*> files;  // argv's own strings: a long list is not copied
    std::optional<std::string> filesFrom;
    // Every FILE is a file of women's records (--records, --record-columns).
    std::optional<RecordChoices> records;
    bool elBadry = false;
    bool help = false, version = false;  // asked for: nothing else is checked or run
};

struct UsageError {
    std::string what;
};

// The value given to an option, with the readings that options share. Each throws the
// option's UsageError for a value it cannot read.
struct OptionValue {
    std::string_view option;  // the option's name as given
    std::string text;
    double number() const;
    std::string lower() const { return lowercase(text); }
    // The value in lower case where it is one of the two words, else refused naming both.
    std::string oneOf(std::string_view first, std::string_view second) const;
    // The items of a list parted by commas, their blanks trimmed.
    std::vector<std::string> list() const;
    [[noreturn]] void refuse(const std::string& why) const;  // "OPTION: why"
};

struct OptionRow {
    std::string shortName;  // "-o", or none
    std::string name;       // "--output"
    std::string valueName;  // "FILE" as the help shows it; none for an option without a value
    std::string help;       // wrapped into the help's column; "\n" starts a paragraph
    std::function<void(Options&, const OptionValue&)> apply;
    std::string more = {};  // lines of their own under the item (the formats of --format)
};

// In the order of the help.
std::span<const OptionRow> optionTable();

// Options and files, checked together; throws UsageError. With help or version asked for,
// the rest is not checked.
Options parse(int argc, char** argv);

std::string usage();

}  // namespace zolan::estimator
