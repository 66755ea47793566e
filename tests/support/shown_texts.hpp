#pragma once
#include <string_view>

// The messages of the name checks and retry prompts as the user reads them, written out here
// apart from the program's own, so that a typo there fails a test. On the screen each is
// padded with blanks to cover a longer one.
namespace zolan::testing::shown {

inline constexpr std::string_view noSuchDataSet =
    "This data set does not exist. Choose another name.";
inline constexpr std::string_view badName = "This file has not been named correctly.";
inline constexpr std::string_view diskFull = "The selected disk is full.";
inline constexpr std::string_view writeProtected = "The selected disk is write protected.";
inline constexpr std::string_view notReady =
    "Make sure disk is inserted properly & drive door is closed.";
inline constexpr std::string_view noDrive =
    "The selected disk drive is not available for the system.";
inline constexpr std::string_view unformatted =
    "The diskette you have inserted has not been formatted.";
inline constexpr std::string_view sameName =
    "Both data set names are identical. Choose another name.";
inline constexpr std::string_view reserved =
    "The extension '.RES' is reserved. Choose another extension.";
inline constexpr std::string_view noName = "You have not chosen a name for your data.";
inline constexpr std::string_view systemFile =
    "This file belongs to the system. Choose another name.";
inline constexpr std::string_view openElsewhere = "This data set is open in another ZOLAN program.";

// The message a screen shows for the failure code of a probe, by its number 1 to 7.
inline constexpr std::string_view forFailureCode[] = {
    "", noSuchDataSet, badName, diskFull, writeProtected, notReady, noDrive, unformatted};

}  // namespace zolan::testing::shown
