/*
 * Writes a file by filling a locked temporary and renaming it into place, or by writing straight
 * to a stream when the target cannot be replaced. A begin call picks the directory, name and mode;
 * written bytes gather in a buffer, and completing flushes, syncs, sets the mode and closes before
 * the rename and the directory flush. The first failure is kept and refuses later steps until the
 * writer is dropped or begun again. A fixed table shared by the writers lists their temporaries,
 * so that a signal handler can remove them without allocating.
 */
#include "zolan/file_writer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "zolan/directory.hpp"
#include "zolan/end_by_signal.hpp"
#include "zolan/temporary_name.hpp"

namespace zolan {

namespace {

// Bytes gathered before they go to the file: one write (and one step of the seam) each.
constexpr std::size_t flushSize = 16384;
constexpr std::size_t longestEntry = 255;

// The temporaries being written, kept where a signal handler can remove them: fixed
// storage, claimed and let go by atomic flags, never allocated there.
struct EndEntry {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 to be removed at a signal
    int dirFd = -1;
    char name[longestEntry + 1] = {};
};
constexpr int endEntryCount = 16;
EndEntry endEntries[endEntryCount];

// Claims a free slot by moving its state from 0 to 1, so two threads cannot fill the same one. The
// descriptor is stored as a bare number, so the writer must let the slot go before it closes that
// directory.
int keepForEnd(int dirFd, const std::string& name) {
    if (name.size() > longestEntry) return -1;
    for (int i = 0; i < endEntryCount; ++i) {
        int free = 0;
        if (!endEntries[i].state.compare_exchange_strong(free, 1)) continue;
        endEntries[i].dirFd = dirFd;
        std::memcpy(endEntries[i].name, name.c_str(), name.size() + 1);
        // Stored last: a handler acts only on state 2, so it cannot meet a half-copied name.
        endEntries[i].state.store(2);
        return i;
    }
    return -1;  // full: a start-up of the front end removes what is left
}

// Sets the caller's index to -1 as well, so a second call cannot free a slot that another writer
// has claimed since.
void forgetAtEnd(int& entry) {
    if (entry >= 0) endEntries[entry].state.store(0);
    entry = -1;
}

// ".zolan-tmp-PID-N-TAG", no longer than a directory entry may be; N keeps two files of one
// name apart.
std::string temporaryFor(std::string_view tag) {
    static std::atomic<unsigned> counter{0};
    std::string name = temporary::name(::getpid(), std::to_string(++counter) + "-");
    // The tag is cut at its end, which leaves the process number and counter whole: after a prefix
    // of 20 characters, at most 235 of the tag remain.
    name += tag.substr(0, longestEntry > name.size() ? longestEntry - name.size() : 0);
    return name;
}

// The descriptor of this process that a path names through /proc (/proc/self/fd/N, and
// /dev/stdout or /dev/fd/N, which lead there), or -1.
int descriptorNamed(const std::string& at) {
    const std::size_t slash = at.find_last_of('/');
    const std::string base = slash == std::string::npos ? at : at.substr(slash + 1);
    // Nine digits at most keep the number within an int for atoi below.
    if (base.empty() || base.size() > 9 ||
        base.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    // Only the directory part is resolved. Resolving the whole path would go through the
    // descriptor's own link to the file behind it, and the number would be lost.
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : at.substr(0, slash);
    char real[PATH_MAX];
    if (!::realpath(dir.c_str(), real)) return -1;
    const std::string whole = real;
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/";
    if (!whole.starts_with(own) || !whole.ends_with("/fd")) return -1;
    const int fd = std::atoi(base.c_str());
    return ::fcntl(fd, F_GETFD) >= 0 ? fd : -1;
}

// The next step along a symbolic link `at` that reads `to`.
std::string linkStep(const std::string& at, const std::string& to) {
    // A relative link is read from the directory that holds it: /a/b reading c gives /a/c, while
    // /a/b reading /c gives /c.
    const std::size_t slash = at.find_last_of('/');
    return to[0] == '/' || slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
}

std::string readLink(const std::string& at) {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length; a
    // failure gives an empty string.
    const ssize_t n = ::readlink(at.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// Follows the links of a path: an open descriptor met on the way (-1: none), and the file
// the path leads to (which may not exist yet).
int followLinks(const std::string& path, std::string& target) {
    target = path;
    // The limit ends a loop of links. The descriptor test comes before each lstat because an entry
    // such as /proc/self/fd/1 is itself a link, and following it would lose the open descriptor
    // with its offset.
    for (int hops = 0; hops < 40; ++hops) {
        if (int fd = descriptorNamed(target); fd >= 0) return fd;
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
        const std::string to = readLink(target);
        if (to.empty()) return -1;
        target = linkStep(target, to);
    }
    return -1;
}

void removeAndEnd(int sig) {
    removeTemporariesNow();
    endBySignal(sig);
}

}  // namespace

// The umask can be read only by setting it, so it is set to 0 and put straight back, once per
// process, and the result kept. A umask of 022 gives 0644.
mode_t newFileMode() {
    static const mode_t mode = [] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, so one is supplied for the caller to report.
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// O_EXCL makes an existing name, even a dangling link, a failure rather than something to open.
// The lock belongs to the open file, so it lasts until the descriptor and its duplicates are
// closed.
int createTemporary(int dirFd, const std::string& name, int access) {
    int fd =
        ::openat(dirFd, name.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

int renameWithoutReplacing(int dirFd, const char* from, const char* to) {
    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0) return 0;
    // These two values mean that the kernel or the file system lacks the no-replace rename; any
    // other failure is final and returned as it is.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(dirFd, from, dirFd, to, 0) == 0) {
        ::unlinkat(dirFd, from, 0);
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    struct stat st {};
    // Links are not followed here, so a dangling link also counts as a taken name.
    if (::fstatat(dirFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(dirFd, from, dirFd, to) == 0 ? 0 : errno;
}

void removeTemporariesNow() {
    for (EndEntry& entry : endEntries)
        if (entry.state.load() == 2) {
            ::unlinkat(entry.dirFd, entry.name, 0);
            entry.state.store(0);
        }
}

void removeTemporariesOnSignals() {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        struct sigaction old {};
        // A signal ignored by whoever started the program stays ignored.
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction handler {};
        handler.sa_handler = removeAndEnd;
        // All signals that can be blocked are held back while the handler runs, so a second one
        // cannot interrupt the removal.
        sigfillset(&handler.sa_mask);
        sigaction(sig, &handler, nullptr);
    }
}

// The target's own unfinished temporary is removed first. The slot in the signal table moves with
// the directory descriptor, whose number does not change, so the entry stays right and has one
// owner. The source's temporary name is cleared explicitly, since a moved-from string may still
// hold text.
FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
    if (this == &other) return *this;
    drop();
    hooks_ = other.hooks_;
    dir_ = std::move(other.dir_);
    file_ = std::move(other.file_);
    name_ = std::move(other.name_);
    temporary_ = std::move(other.temporary_);
    buffer_ = std::move(other.buffer_);
    mode_ = other.mode_;
    stream_ = other.stream_;
    synced_ = other.synced_;
    completed_ = other.completed_;
    error_ = other.error_;
    failedStep_ = other.failedStep_;
    failedErrno_ = other.failedErrno_;
    endEntry_ = std::exchange(other.endEntry_, -1);
    other.temporary_.clear();
    return *this;
}

int FileWriter::failed(FileStep at, int errnoValue) {
    // A zero would read as success to the callers, so it becomes EIO.
    if (errnoValue == 0) errnoValue = EIO;
    failedStep_ = at;
    failedErrno_ = errnoValue;
    error_ = hooks_.code ? hooks_.code(errnoValue) : errnoValue;
    return error_;
}

// Asks the seam before the real operation. An earlier failure is returned again without asking,
// and a failure from the seam is recorded with errno 0 because it is already in the caller's
// numbers.
int FileWriter::step(FileStep at) {
    if (error_) return error_;
    const int e = hooks_.faults ? hooks_.faults->check(at, name_) : 0;
    if (e) {
        failedStep_ = at;
        failedErrno_ = 0;
        error_ = e;
    }
    return e;
}

int FileWriter::startTemporary(std::string_view tag) {
    if (int e = step(FileStep::Create)) return e;
    temporary_ = temporaryFor(tag.empty() ? std::string_view(name_) : tag);
    file_.reset(createTemporary(dir_.get(), temporary_, O_WRONLY));
    if (!file_) {
        temporary_.clear();
        return failed(FileStep::Create, errno);
    }
    endEntry_ = keepForEnd(dir_.get(), temporary_);
    return 0;
}

int FileWriter::begin(int dirFd, std::string_view name, mode_t mode, std::string_view tag) {
    drop();
    name_ = name;
    mode_ = mode;
    // The writer holds its own duplicate, so the caller may close its descriptor before the file
    // is put in place.
    dir_.reset(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    if (!dir_) return failed(FileStep::Create, errno);
    return startTemporary(tag);
}

int FileWriter::beginInDrive(int dirFd, std::string_view name, std::string_view tag) {
    std::string found;
    const int missing = findInAnyCase(dirFd, {name}, found);
    if (missing && missing != ENOENT) return failed(FileStep::Create, missing);
    // An existing entry gives its own spelling: asked for report.txt where REPORT.TXT exists, the
    // writer replaces REPORT.TXT and keeps that name.
    if (missing) found = name;
    struct stat st {};
    mode_t mode = newFileMode();
    if (!missing && ::fstatat(dirFd, found.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) return failed(FileStep::Create, EISDIR);
        // Only a regular file hands on its permission bits; a symbolic link's own mode says
        // nothing useful, so its replacement gets the mode of a new file.
        if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
    }
    return begin(dirFd, found, mode, tag);
}

int FileWriter::beginPath(const std::string& path, bool anyCase, std::string_view tag) {
    drop();
    name_ = path;
    std::string target;
    if (const int fd = followLinks(path, target); fd >= 0) {
        // Written where the descriptor stands, as a shell's >> or exec 8>> wants it.
        file_.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!file_) return failed(FileStep::Create, errno);
        if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) return failed(FileStep::Create, EBADF);
        stream_ = true;
        return 0;
    }
    struct stat st {};
    // stat follows links, so this sees what the path finally leads to. Regular files and
    // directories go on to the code below; O_NOCTTY keeps a terminal opened here from becoming the
    // controlling one.
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        file_.reset(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (!file_) return failed(FileStep::Create, errno);
        stream_ = true;
        return 0;
    }
    const std::size_t slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // A path ending in a slash, such as out/, leaves no file name and is refused as a directory.
    if (base.empty()) return failed(FileStep::Create, EISDIR);
    const Descriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd) return failed(FileStep::Create, errno);
    std::string found = base;
    // A failed search is not fatal: the name as given is used, and creating the temporary reports
    // any real trouble with the directory.
    if (anyCase && findInAnyCase(dirFd.get(), {base}, found) != 0) found = base;
    mode_t mode = newFileMode();
    if (::fstatat(dirFd.get(), found.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) return failed(FileStep::Create, EISDIR);
        if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
    }
    // From here the writer's name is the bare entry name instead of the path, and that is what the
    // seam is told. The local directory descriptor closes on return, after begin has duplicated
    // it.
    return begin(dirFd.get(), found, mode, tag);
}

int FileWriter::flushBuffer() {
    if (error_ || buffer_.empty()) return error_;
    if (int e = step(FileStep::Write)) return e;
    const bool ok = writeAll(file_.get(), buffer_);
    buffer_.clear();
    return ok ? 0 : failed(FileStep::Write, errno);
}

int FileWriter::write(std::string_view bytes) {
    if (error_) return error_;
    if (!file_) return failed(FileStep::Write, EBADF);
    buffer_.append(bytes);
    // The whole buffer goes out once it reaches the limit: 10000 bytes wait, and 7000 more send
    // all 17000 together. A smaller rest waits for sync or complete.
    return buffer_.size() >= flushSize ? flushBuffer() : 0;
}

int FileWriter::sync() {
    if (int e = flushBuffer()) return e;
    // A stream is only written out, not synced, as fsync fails on pipes and many devices.
    if (stream_ || synced_) return 0;
    if (int e = step(FileStep::Fsync)) return e;
    if (::fsync(file_.get()) != 0) return failed(FileStep::Fsync, errno);
    synced_ = true;
    return 0;
}

int FileWriter::complete() {
    // Repeating the call after success does nothing, which lets place be called again with another
    // name although the file is already closed.
    if (completed_ || error_) return error_;
    if (!file_) return failed(FileStep::Write, EBADF);
    if (int e = sync()) return e;
    if (!stream_) {
        if (int e = step(FileStep::Chmod)) return e;
        // The final mode is set only after the content is synced; until then the temporary keeps
        // its private 0600.
        if (::fchmod(file_.get(), mode_) != 0) return failed(FileStep::Chmod, errno);
    }
    // A file system may report a lost write only when the file is closed.
    if (const int e = file_.close()) return failed(stream_ ? FileStep::Write : FileStep::Fsync, e);
    completed_ = true;
    return 0;
}

int FileWriter::place(std::string_view name, Replace how) {
    if (int e = complete()) return e;
    if (stream_) return 0;
    const std::string to = name.empty() ? name_ : std::string(name);
    if (int e = step(FileStep::Rename)) return e;
    const char* from = temporary_.c_str();
    const int failure =
        how == Replace::Never
            ? renameWithoutReplacing(dir_.get(), from, to.c_str())
            : (::renameat(dir_.get(), from, dir_.get(), to.c_str()) == 0 ? 0 : errno);
    // The error is returned but not kept in error_, so the writer stays usable and its temporary
    // stays in the directory for the next attempt.
    if (failure == EEXIST && how == Replace::Never) {
        // Taken: the caller may try another name.
        failedStep_ = FileStep::Rename;
        failedErrno_ = EEXIST;
        return hooks_.code ? hooks_.code(EEXIST) : EEXIST;
    }
    if (failure) return failed(FileStep::Rename, failure);
    // The slot is let go only after the rename, so a signal before it still removes the temporary;
    // one just after finds the old name gone.
    forgetAtEnd(endEntry_);
    temporary_.clear();
    name_ = to;
    return 0;
}

int FileWriter::flushDirectory() {
    if (error_ || stream_) return error_;
    // The new content is in place now; a failure from here on is still reported, so that a
    // caller may write the file again rather than trust a rename the disk may not keep.
    if (int e = step(FileStep::DirSync)) return e;
    if (::fsync(dir_.get()) != 0) return failed(FileStep::DirSync, errno);
    return 0;
}

int FileWriter::commit() {
    if (int e = place()) return e;
    return flushDirectory();
}

// The order matters: the slot is let go before the directory descriptor closes, since that number
// may be reused, and the temporary is unlinked while the directory is still open. After a
// successful place the temporary's name is empty, so the finished file is left alone.
void FileWriter::drop() {
    forgetAtEnd(endEntry_);
    file_.reset();
    if (!temporary_.empty() && dir_) ::unlinkat(dir_.get(), temporary_.c_str(), 0);
    dir_.reset();
    name_.clear();
    temporary_.clear();
    buffer_.clear();
    stream_ = synced_ = completed_ = false;
    error_ = failedErrno_ = 0;
}

}  // namespace zolan
