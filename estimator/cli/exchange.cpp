#include "exchange.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "zolan/descriptor.hpp"
#include "zolan/directory.hpp"
#include "zolan/exchange_limits.hpp"

namespace zolan::estimator {

namespace {

// Nothing that matters in a data set lies this far in; it bounds a run on a stray file.
constexpr size_t kReadLimit = exchange::inputLimit;

// Reads errno, so it has to run straight after the failing call, before another one overwrites the
// value.
std::string reason(std::string_view what, std::string_view name) {
    return std::string(what) + " " + std::string(name) + ": " + std::strerror(errno);
}

// The name under which `name` exists in the directory in any case, or `name` itself.
std::string nameInAnyCase(int dir, std::string_view name) {
    std::string found;
    return findInAnyCase(dir, {name}, found) == 0 ? found : std::string(name);
}

}  // namespace

std::optional<std::string> readWorkingFile(std::string_view name, std::string& error) {
    Descriptor dir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        error = reason("cannot open the directory of", name);
        return std::nullopt;
    }
    std::string actual = nameInAnyCase(dir.get(), name);
    // O_NONBLOCK: a FIFO or a device of that name must not hold the run before it is
    // refused as not a plain file.
    Descriptor fd(
        ::openat(dir.get(), actual.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        error = reason("cannot open", name);
        return std::nullopt;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        error = reason("cannot read", name);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = std::string(name) + " is not a plain file";
        return std::nullopt;
    }
    std::string content;
    char buf[8192];
    while (content.size() < kReadLimit) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = reason("cannot read", name);
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buf, static_cast<size_t>(n));
    }
    return content;
}

bool removeWorkingFile(std::string_view name, std::string& error) {
    Descriptor dir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        error = reason("cannot open the directory of", name);
        return false;
    }
    std::string actual = nameInAnyCase(dir.get(), name);
    if (::unlinkat(dir.get(), actual.c_str(), 0) == 0 || errno == ENOENT) return true;
    error = reason("cannot remove", name);
    return false;
}

std::string stagedDataSetName() {
    const char* given = std::getenv(std::string(exchange::dataSetVariable).c_str());
    std::string_view name = given ? given : "";
    const size_t begin = name.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    name = name.substr(begin, name.find_last_not_of(' ') - begin + 1);
    std::string shown;
    // Code page 437 bytes above 127 are letters and signs of the report, kept as in a title.
    for (char c : name.substr(0, exchange::dataSetNameLimit)) {
        // Where char is signed, a byte such as 0x82 would compare as below 32 and become '?'; the
        // cast prevents that.
        const auto u = static_cast<unsigned char>(c);
        shown.push_back(u < 32 || u == 127 ? '?' : c);
    }
    return shown;
}

}  // namespace zolan::estimator
