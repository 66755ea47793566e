#include "writers.hpp"

#include <array>

#include "formats.hpp"
#include "pdf_report.hpp"
#include "zolan/estimator/detail/report.hpp"

namespace zolan::estimator {

namespace {

const std::array<OutputFormat, 4> kOutputFormats = {{
    {"text", Channel::StandardOutput, true, "the report of each input", textWriter},
    {"csv", Channel::StandardOutput, false, "one CSV row per input, series and age group",
     csvWriter},
    {"json", Channel::StandardOutput, false, "a JSON array, one object per input", jsonWriter},
    {"pdf", Channel::OwnFile, false,
     "write the reports to FILE as a PDF, with a chart of q(5) by reference date for each "
     "series",
     pdfWriter},
}};

// The help's column of descriptions, and the width the help keeps within.
constexpr size_t kHelpColumn = 26, kHelpWidth = 79;

// An option and its description, wrapped into the description column (under the option
// when the option reaches into it).
std::string helpItemAt(const std::string& option, const std::string& text, size_t column) {
    std::string out = option;
    if (out.size() + 2 > column) {
        out += '\n';
        out.append(column, ' ');
    } else {
        out.resize(column, ' ');
    }
    bool first = true;
    for (const std::string& line : wrap(text, kHelpWidth - column, 0)) {
        if (!first) out.append(column, ' ');
        out += line;
        out += '\n';
        first = false;
    }
    return out;
}

}  // namespace

std::string helpItem(const std::string& option, const std::string& text) {
    return helpItemAt(option, text, kHelpColumn);
}

std::span<const OutputFormat> outputFormats() {
    return kOutputFormats;
}

// Strings are appended here, not added: GCC 12's release build warns of a false overlap in
// "literal" + a string.
std::string formatsHelp() {
    std::string names, fallback, files;
    for (const OutputFormat& f : kOutputFormats) {
        if (f.channel == Channel::OwnFile) {
            files += files.empty() ? "--" : " or --";
            files += f.name;
        } else {
            if (!names.empty()) names += '|';
            names += f.name;
            if (f.isDefault) fallback = f.name;
        }
    }
    std::string out = helpItemAt(
        "  --format " + names,
        "what standard output gets (" + fallback + ", or nothing when " + files + " is given):",
        kHelpColumn);
    for (const OutputFormat& f : kOutputFormats)
        if (f.channel == Channel::StandardOutput)
            out += helpItemAt(std::string(kHelpColumn + 2, ' ') + std::string(f.name),
                              std::string(f.help), kHelpColumn + 8);
    for (const OutputFormat& f : kOutputFormats)
        if (f.channel == Channel::OwnFile)
            out += helpItemAt("  --" + std::string(f.name) + " FILE", std::string(f.help),
                              kHelpColumn);
    return out;
}

}  // namespace zolan::estimator
