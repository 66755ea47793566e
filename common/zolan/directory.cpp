/*
 * Reads the names in a directory through a duplicate descriptor, so the caller's stays open. The
 * search by name first tries each spelling with a single look, then walks the listing, where the
 * first match stops the walk.
 */
#include "zolan/directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zolan/ascii_case.hpp"
#include "zolan/descriptor.hpp"

namespace zolan {

int forEachEntry(int dirFd, const std::function<bool(const char* name)>& visit) {
    Descriptor copy(::dup(dirFd));
    if (!copy) return errno;
    DIR* dir = ::fdopendir(copy.get());
    if (!dir) return errno;
    copy.release();  // the listing has it now
    // A duplicate shares where the last reading of the directory stopped.
    ::rewinddir(dir);
    int failed = 0;
    for (;;) {
        // A null from readdir means either the end or a failure, and only errno tells them apart;
        // the visitor may have changed it, so it is cleared each time round.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            failed = errno;
            break;
        }
        if (!visit(entry->d_name)) break;
    }
    ::closedir(dir);
    return failed;
}

int findInAnyCase(int dirFd, std::initializer_list<std::string_view> spellings,
                  std::string& found) {
    struct stat st {};
    for (std::string_view spelling : spellings) {
        const std::string exact(spelling);
        if (::fstatat(dirFd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            found = exact;
            return 0;
        }
        // Only a plain absence leads on to the next spelling; any other failure ends the search.
        if (errno != ENOENT) return errno;
    }
    int result = ENOENT;
    const int failed = forEachEntry(dirFd, [&](const char* name) {
        for (std::string_view spelling : spellings)
            if (sameIgnoringCase(name, spelling)) {
                found = name;
                result = 0;
                return false;
            }
        return true;
    });
    return result == 0 ? 0 : failed ? failed : result;
}

}  // namespace zolan
