#pragma once
// The formats of standard output: the text report, and the estimates written for other
// programs as CSV rows and JSON objects, numbers at full precision (the shortest text that
// reads back as the same double).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "writers.hpp"
#include "zolan/estimator/detail/rows.hpp"

namespace zolan::estimator {

std::string jsonString(std::string_view s);

// The header row and the rows of one run (one per series and age group given). The columns
// of --by lead, by their names (with "by_" before one that is a column of y4's own).
std::string csvHeader(const std::vector<std::string>& by = {});
std::string csvRows(const Run& r, const std::vector<std::string>& by = {});

// One JSON object for an input: the figures echoed, its problems, and the rows of each
// family's estimates with the keys of the CSV columns.
std::string jsonObject(const std::string& file, const std::vector<Estimation>& byFamily);
// The object of an input that could not be read: its status and why.
std::string jsonUnreadable(const std::string& file, const std::string& why);

// The report of output.res as plain text: no carriage-control column, LF line ends, a form
// feed where a printed page begins (but the first).
std::string plainReport(std::string_view pages);

// The writers of these formats (see outputFormats).
std::unique_ptr<FormatWriter> textWriter(const WriterSettings&);
std::unique_ptr<FormatWriter> csvWriter(const WriterSettings&);
std::unique_ptr<FormatWriter> jsonWriter(const WriterSettings&);

}  // namespace zolan::estimator
