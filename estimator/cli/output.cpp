/*
 * Writes an output file so that its old content survives until the new content is complete. open()
 * finds the real target and creates a temporary file in the same directory, write() fills it, and
 * commit() sets its permissions, flushes it and renames it over the target. The open directory
 * descriptor is shared by these steps, so they all act in the same directory. Errors in write()
 * and sync() are remembered and make commit() refuse.
 */
#include "output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "exchange.hpp"

namespace zolan::estimator {

WholeFile::~WholeFile() {
    if (fd_ >= 0) ::close(fd_);
    // temp_ is non-empty only between a successful open() and the rename, so a file already in
    // place is not touched. The directory must still be open here.
    if (!temp_.empty() && dir_ >= 0) ::unlinkat(dir_, temp_.c_str(), 0);
    if (dir_ >= 0) ::close(dir_);
}

namespace {

// The file a path leads to through symbolic links (which may not exist yet), or the path
// itself when it names no link.
std::string linkTarget(const std::string& path) {
    std::string at = path;
    // The limit ends a loop of links that lead to each other.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        char buf[PATH_MAX];
        ssize_t n = ::readlink(at.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return at;
        std::string to(buf, static_cast<size_t>(n));
        size_t slash = at.find_last_of('/');
        // A relative link counts from the directory of the link itself: "a/b" pointing to "c"
        // gives "a/c".
        at = to[0] == '/' || slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
    }
    return at;
}

}  // namespace

bool WholeFile::open(const std::string& given, std::string& error, bool anyCase) {
    // A symbolic link stays, and the file it leads to is the one replaced.
    const std::string path = linkTarget(given);
    path_ = given;
    struct stat target;
    if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) &&
        !S_ISDIR(target.st_mode)) {
        // A device or a FIFO is written through as a stream: never replaced by a file.
        name_ = path;
        fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            error = given + ": " + std::strerror(errno);
            return false;
        }
        stream_ = true;
        return true;
    }
    size_t slash = path.find_last_of('/');
    // "x" gives ".", "/x" gives "/" and "a/b/x" gives "a/b".
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name_.empty()) {
        error = path + ": not a file name";
        return false;
    }
    dir_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (anyCase) name_ = nameInAnyCase(dir_, name_);
    struct stat st;
    if (::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        error = path + ": is a directory";
        return false;
    }
    std::string temp = temporary::name(::getpid(), "y4-" + name_);
    ::unlinkat(dir_, temp.c_str(), 0);
    // Only the owner can read the file until commit() sets the final mode. Being in the target's
    // directory keeps the later rename within one file system.
    fd_ = ::openat(dir_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error = path + ": cannot create a temporary file beside it: " + std::strerror(errno);
        return false;
    }
    temp_ = temp;
    return true;
}

bool WholeFile::write(std::string_view data) {
    // One call may take only part of the data, so the rest is offered again. After a failure,
    // later calls write nothing.
    while (!failed_ && !data.empty()) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            failed_ = true;
            errno_ = errno;
            break;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return !failed_;
}

bool WholeFile::sync() {
    // Set even when the flush fails: a second fsync could succeed although data was lost, so
    // commit() relies on the first result.
    synced_ = true;
    if (::fsync(fd_) != 0) syncErrno_ = errno;
    return syncErrno_ == 0 || (errno_ = syncErrno_, false);
}

bool WholeFile::commit(std::string& error, bool flushDirectory) {
    auto fail = [&](const char* what, int e) {
        error = path_ + ": " + what + ": " + std::strerror(e);
        return false;
    };
    if (failed_) return fail("cannot write", errno_);
    if (stream_) {
        int fd = fd_;
        // Cleared before closing, so the destructor cannot close the same number again.
        fd_ = -1;
        if (::close(fd) != 0) return fail("cannot close", errno);
        return true;
    }
    // The umask can be read only by setting it, so it is put back at once. With 022, a new file
    // gets 0644.
    mode_t mode = 0666 & ~[] {
        mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    struct stat st;
    if (::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    if (::fchmod(fd_, mode) != 0) return fail("cannot set the permissions", errno);
    if (!synced_ && !sync()) return fail("cannot flush", errno_);
    if (syncErrno_ != 0) return fail("cannot flush", syncErrno_);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail("cannot close", errno);
    if (::renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0)
        return fail("cannot replace", errno);
    // From here the destructor has nothing to remove.
    temp_.clear();
    // This may fill error although commit() returns true.
    if (flushDirectory) this->flushDirectory(error);
    return true;
}

void WholeFile::flushDirectory(std::string& error) {
    // The new file is in place and whole; a failing directory flush cannot undo that, so it
    // is only told.
    if (::fsync(dir_) != 0)
        error = path_ + ": cannot flush the directory after writing: " + std::strerror(errno);
}

}  // namespace zolan::estimator
