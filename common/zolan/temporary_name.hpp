#pragma once
// How every program of the system names a temporary file it writes beside the file it will
// replace: ".zolan-tmp-PID-TAG". The front end removes, at start, those whose process has
// ended, so the process id must always come first.

#include <sys/types.h>

#include <charconv>
#include <string>
#include <string_view>

namespace zolan::temporary {

inline constexpr std::string_view prefix = ".zolan-tmp-";

inline std::string name(pid_t pid, std::string_view tag) {
    std::string out(prefix);
    out += std::to_string(pid);
    out += '-';
    out += tag;
    return out;
}

inline bool isTemporary(std::string_view file) {
    return file.substr(0, prefix.size()) == prefix;
}

// The process that wrote a temporary, or 0 when the name does not say (then only a lock
// on the file tells whether it is still being written). Estimators of an earlier release,
// still on drives made then, wrote ".zolan-tmp-y4-PID-NAME"; that form is read too.
inline pid_t owner(std::string_view file) {
    if (!isTemporary(file)) return 0;
    file.remove_prefix(prefix.size());
    if (file.substr(0, 3) == "y4-") file.remove_prefix(3);
    long pid = 0;
    auto [end, error] = std::from_chars(file.data(), file.data() + file.size(), pid);
    if (error != std::errc{} || end == file.data() || pid <= 0 || pid > 0x7fffffffL) return 0;
    if (end != file.data() + file.size() && *end != '-' && *end != '.') return 0;
    return static_cast<pid_t>(pid);
}

}  // namespace zolan::temporary
