#pragma once
// The exchange files in the working directory: input.res in, output.res out.

#include <optional>
#include <string>
#include <string_view>

#include "zolan/temporary_name.hpp"

namespace zolan::estimator {

inline constexpr std::string_view kInputName = "input.res";
inline constexpr std::string_view kOutputName = "output.res";
// The prefix the front end knows as a temporary file left by a crash, and removes.
inline constexpr std::string_view kTemporaryPrefix = temporary::prefix;

// The whole of a file of the working directory, found by its name in any mix of capitals
// and small letters (names on a drive are case-insensitive). Only a plain file is read: a
// FIFO, a device or a directory of that name is refused at once. On failure, nullopt and
// the reason in `error`.
std::optional<std::string> readWorkingFile(std::string_view name, std::string& error);

// Removes a file of the working directory (in any case of its name), when there is one; on
// failure the reason is in `error`.
bool removeWorkingFile(std::string_view name, std::string& error);

// The name of the data set in input.res as the front end gives it in the environment, fit
// for a report: control characters shown as "?", blanks trimmed, no longer than a line of
// the heading has room for. Empty when the front end gave none.
std::string stagedDataSetName();

}  // namespace zolan::estimator
