#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <utility>

#include "platform/codepage.hpp"
#include "platform/file_io.hpp"
#include "zolan/ascii_case.hpp"

namespace zolan {

namespace {

constexpr std::size_t chunkSize = 16384;
// Where the locks of names live, in the drive tree's own directory.
constexpr const char* lockDirectory = ".locks";
constexpr std::size_t outputFlushSize = 16384;

bool isTemporary(std::string_view name) {
    return temporary::isTemporary(name);
}

// Refused as a name in any case, so that no name can reach a file being written.
bool looksTemporary(std::string_view name) {
    return startsIgnoringCase(name, FileSystem::temporaryPrefix);
}

// A symbolic link met where a file is opened (O_NOFOLLOW) is not a data set.
int openFailure(int errnoValue) {
    return errnoValue == ELOOP ? rte::BadFileName : errorNumberFor(errnoValue);
}

std::string temporaryName() {
    static std::mt19937_64 random{std::random_device{}()};
    return temporary::name(getpid(), std::to_string(random() % 1000000000ULL));
}

// A temporary whose writer still runs: its process lives, or it holds the file's lock (a
// process of another machine on a shared tree, or of another process-id space).
bool temporaryInUse(int dirFd, const char* name) {
    pid_t pid = temporary::owner(name);
    if (pid > 0 && pid != getpid() && (::kill(pid, 0) == 0 || errno == EPERM)) return true;
    int fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// Whether the name in the directory still leads to the open file: a lock file removed by
// its holder after it was opened here locks nothing any more.
bool nameLeadsTo(int dirFd, const std::string& name, int fd) {
    struct stat mine {
    }, now{};
    return fstat(fd, &mine) == 0 && fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           mine.st_dev == now.st_dev && mine.st_ino == now.st_ino;
}

void removeStaleIn(int dirFd) {
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    std::vector<std::string> stale;
    rewinddir(dir);
    while (dirent* entry = readdir(dir))
        if (isTemporary(entry->d_name) && !temporaryInUse(dirfd(dir), entry->d_name))
            stale.emplace_back(entry->d_name);
    for (const auto& name : stale) unlinkat(dirfd(dir), name.c_str(), 0);
    closedir(dir);
}

}  // namespace

int errorNumberFor(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return rte::FileNotFound;
        case EIO:
            return rte::DeviceIO;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return rte::DiskFull;
        case ENAMETOOLONG:
        case EINVAL:
            return rte::BadFileName;
        case ENXIO:
        case ENODEV:
            return rte::DeviceUnavailable;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return rte::PermissionDenied;
        case ENOMEDIUM:
            return rte::DiskNotReady;
        case ENOTDIR:
            return rte::PathNotFound;
        default:
            return rte::Other;
    }
}

void FaultSeam::fail(FileStep step, int errorNumber, int skip, int times,
                     std::string nameContains) {
    faults_.push_back(Fault{step, errorNumber, skip, times, std::move(nameContains)});
}

int FaultSeam::count(FileStep step) const {
    auto it = counts_.find(step);
    return it == counts_.end() ? 0 : it->second;
}

int FaultSeam::check(FileStep step, std::string_view name) {
    ++counts_[step];
    for (const auto& [watched, watcher] : watchers_)
        if (watched == step) watcher(name);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->step != step) continue;
        if (!it->nameContains.empty() && name.find(it->nameContains) == std::string_view::npos)
            continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        int error = it->error;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return error;
    }
    return 0;
}

FileSystem::FileSystem(std::string root) : root_(std::move(root)) {
    rootFd_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FileSystem::~FileSystem() {
    closeAll();
    if (rootFd_ >= 0) ::close(rootFd_);
}

bool FileSystem::validName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127) return false;
        if (std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos) return false;
    }
    return !looksTemporary(name) && !startsIgnoringCase(name, recoveryPrefix);
}

int FileSystem::parsePath(std::string_view path, DrivePath& out) const {
    if (path.size() >= 2 && path[1] == ':') {
        char letter = upperAscii(path[0]);
        if (letter < 'A' || letter > 'D') return rte::DeviceUnavailable;
        out.drive = letter;
        path.remove_prefix(2);
    } else {
        out.drive = current_;
    }
    if (!validName(path)) return rte::BadFileName;
    out.name = std::string(path);
    return 0;
}

int FileSystem::openDriveDir(char drive, int& fd) {
    drive = upperAscii(drive);
    if (drive < 'A' || drive > 'D' || rootFd_ < 0) return rte::DeviceUnavailable;
    const char name[2] = {drive, 0};
    fd = ::openat(rootFd_, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) return 0;
    // A plain file where the drive's directory should be is no drive either.
    return errno == ENOENT || errno == ENOTDIR ? rte::DeviceUnavailable : errorNumberFor(errno);
}

std::string FileSystem::wholePath(std::string_view path) {
    DrivePath where;
    if (parsePath(path, where)) return {};
    std::string name = diskName(where.name);
    int dirFd = -1;
    if (openDriveDir(where.drive, dirFd) == 0) {
        std::string found;
        if (lookup(dirFd, where.name, found) == 0) name = found;
        ::close(dirFd);
    }
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::absolute(root_, ec);
    return ((ec ? std::filesystem::path(root_) : root) / std::string(1, where.drive) / name)
        .lexically_normal()
        .string();
}

bool FileSystem::driveExists(char letter) {
    int fd = -1;
    if (openDriveDir(letter, fd) != 0) return false;
    ::close(fd);
    return true;
}

int FileSystem::changeDrive(char letter) {
    if (!driveExists(letter)) return rte::DeviceUnavailable;
    current_ = upperAscii(letter);
    return 0;
}

// Names are typed and shown in code page 437 but kept on disk in UTF-8, as every other
// program on the machine reads them. A name in another encoding is still found by its bytes.
std::string FileSystem::diskName(std::string_view name) {
    return utf8FromCp437(name);
}

std::string FileSystem::shownName(std::string_view onDisk) {
    bool ascii = true;
    for (char c : onDisk) ascii = ascii && static_cast<unsigned char>(c) < 128;
    if (ascii) return std::string(onDisk);
    auto shown = cp437FromUtf8(onDisk);
    return shown ? *shown : std::string(onDisk);
}

int FileSystem::lookup(int dirFd, std::string_view name, std::string& found) {
    struct stat st {};
    const std::string utf8 = diskName(name);
    for (const std::string& exact : {utf8, std::string(name)}) {
        if (fstatat(dirFd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            found = exact;
            return 0;
        }
        if (errno != ENOENT) return errorNumberFor(errno);
    }
    int dup = ::dup(dirFd);
    if (dup < 0) return errorNumberFor(errno);
    DIR* dir = fdopendir(dup);
    if (!dir) {
        ::close(dup);
        return errorNumberFor(errno);
    }
    int result = rte::FileNotFound;
    rewinddir(dir);  // a duplicate shares where the last reading of the directory stopped
    while (dirent* entry = readdir(dir)) {
        if (sameIgnoringCase(entry->d_name, utf8) || sameIgnoringCase(entry->d_name, name)) {
            found = entry->d_name;
            result = 0;
            break;
        }
    }
    closedir(dir);
    return result;
}

int FileSystem::slotIndex(int slot, int& index) const {
    if (slot < 1 || slot > slotCount) return rte::BadFileNumber;
    index = slot - 1;
    return 0;
}

bool FileSystem::isOpen(int slot) const {
    return slot >= 1 && slot <= slotCount && slots_[slot - 1].mode != Slot::Mode::Closed;
}

int FileSystem::openRegular(const DrivePath& where, int& fd, std::string& name, struct stat& st) {
    int dirFd = -1;
    if (int e = openDriveDir(where.drive, dirFd)) return e;
    int e = lookup(dirFd, where.name, name);
    fd = e ? -1 : ::openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (!e && fd < 0) e = openFailure(errno);
    ::close(dirFd);
    if (e) return e;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return rte::BadFileName;  // a directory or device is not a data set
    }
    return 0;
}

int FileSystem::freeSlot(int slot, std::string_view path, int& index, DrivePath& where) {
    if (int e = slotIndex(slot, index)) return e;
    if (slots_[index].mode != Slot::Mode::Closed) return rte::AlreadyOpen;
    return parsePath(path, where);
}

int FileSystem::openRead(int slot, std::string_view path) {
    int index = 0;
    DrivePath where;
    if (int e = freeSlot(slot, path, index, where)) return e;
    if (int e = faults_.check(FileStep::OpenRead, where.name)) return e;
    int fd = -1;
    std::string name;
    struct stat st {};
    if (int e = openRegular(where, fd, name, st)) return e;
    for (const Slot& other : slots_) {
        bool same = other.mode == Slot::Mode::Input
                        ? other.dev == st.st_dev && other.ino == st.st_ino
                        : other.mode == Slot::Mode::Output && other.drive == where.drive &&
                              sameIgnoringCase(other.name, name);
        if (same) {
            ::close(fd);
            return rte::AlreadyOpen;
        }
    }
    Slot& s = slots_[index];
    s = Slot{};
    s.mode = Slot::Mode::Input;
    s.fd = fd;
    s.drive = where.drive;
    s.name = name;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    return 0;
}

int FileSystem::create(int slot, std::string_view path) {
    int index = 0;
    DrivePath where;
    if (int e = freeSlot(slot, path, index, where)) return e;
    int dirFd = -1;
    if (int e = openDriveDir(where.drive, dirFd)) return e;
    std::string name;
    int e = lookup(dirFd, where.name, name);
    bool exists = e == 0;
    if (e == rte::FileNotFound) {
        name = diskName(where.name);
        e = 0;
    }
    Slot s;
    if (!e && exists) {
        struct stat st {};
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            e = errorNumberFor(errno);
        } else if (S_ISDIR(st.st_mode)) {
            e = rte::BadFileName;
        } else if (S_ISREG(st.st_mode)) {
            s.keepMode = true;
            s.fileMode = st.st_mode & 07777;
            s.dev = st.st_dev;
            s.ino = st.st_ino;
            // Replacing by rename would pass over a file the user may not change.
            if (faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS) != 0) e = errorNumberFor(errno);
        }
    }
    for (const Slot& other : slots_) {
        if (e) break;
        if (other.mode == Slot::Mode::Output && other.drive == where.drive &&
            sameIgnoringCase(other.name, name))
            e = rte::AlreadyOpen;
        if (other.mode == Slot::Mode::Input && s.keepMode && other.dev == s.dev &&
            other.ino == s.ino)
            e = rte::AlreadyOpen;
    }
    if (!e) e = faults_.check(FileStep::Create, name);
    if (!e) {
        s.tempName = temporaryName();
        // Private until it is whole: the final mode is given just before the rename.
        s.fd = createTemporary(dirFd, s.tempName, O_WRONLY);
        if (s.fd < 0) e = errorNumberFor(errno);
    }
    if (e) {
        ::close(dirFd);
        return e;
    }
    s.mode = Slot::Mode::Output;
    s.dirFd = dirFd;
    s.drive = where.drive;
    s.name = name;
    slots_[index] = std::move(s);
    return 0;
}

int FileSystem::fill(Slot& s) {
    if (s.pos < s.buffer.size() || s.physicalEnd) return 0;
    if (int e = faults_.check(FileStep::Read, s.name)) return e;
    s.buffer.resize(chunkSize);
    s.pos = 0;
    for (;;) {
        ssize_t n = ::read(s.fd, s.buffer.data(), chunkSize);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            s.buffer.clear();
            return errorNumberFor(errno);
        }
        s.buffer.resize(static_cast<std::size_t>(n));
        if (n == 0) s.physicalEnd = true;
        return 0;
    }
}

int FileSystem::eof(int slot, bool& atEnd) {
    int index = 0;
    if (int e = slotIndex(slot, index)) return e;
    Slot& s = slots_[index];
    if (s.mode == Slot::Mode::Closed) return rte::BadFileNumber;
    if (s.mode == Slot::Mode::Output) return rte::BadFileNumber;
    if (!s.ended) {
        // Bytes 0 are dropped, so a file that holds nothing else from here on is at its end;
        // a run of them longer than a line is a line of its own.
        for (std::size_t zeros = 0;; ++zeros) {
            if (int e = fill(s)) return e;
            if (s.pos >= s.buffer.size() || s.buffer[s.pos] != 0 || zeros > longestLine) break;
            ++s.pos;
            ++s.consumed;
        }
        if (s.pos >= s.buffer.size() || s.buffer[s.pos] == 26) s.ended = true;
    }
    atEnd = s.ended;
    return 0;
}

int FileSystem::readLine(int slot, std::string& line) {
    line.clear();
    bool atEnd = false;
    if (int e = eof(slot, atEnd)) return e;
    if (atEnd) return rte::PastEnd;
    Slot& s = slots_[slot - 1];
    bool afterLoneLineFeed = false;
    s.cut = false;
    for (std::size_t taken = 0;; ++taken) {
        if (int e = fill(s)) return e;
        if (s.pos >= s.buffer.size() || s.buffer[s.pos] == 26) {
            s.ended = true;
            break;
        }
        if (taken >= longestLine && s.buffer[s.pos] != '\r') {
            s.cut = true;
            break;
        }
        char c = s.buffer[s.pos++];
        ++s.consumed;
        if (c == 0) continue;
        if (c == '\r' && !afterLoneLineFeed) {
            // The line feed of a CR LF pair; bytes 0 between them are dropped as anywhere.
            for (;;) {
                if (int e = fill(s)) return e;
                if (s.pos >= s.buffer.size() || s.buffer[s.pos] != 0) break;
                ++s.pos;
                ++s.consumed;
            }
            if (s.pos < s.buffer.size() && s.buffer[s.pos] == '\n') {
                ++s.pos;
                ++s.consumed;
            }
            break;
        }
        afterLoneLineFeed = c == '\n';
        line += c;
    }
    return 0;
}

int FileSystem::readBytes(int slot, std::string& bytes) {
    bytes.clear();
    int index = 0;
    if (int e = slotIndex(slot, index)) return e;
    Slot& s = slots_[index];
    if (s.mode != Slot::Mode::Input) return rte::BadFileNumber;
    if (int e = fill(s)) return e;
    bytes.assign(s.buffer, s.pos);
    s.consumed += bytes.size();
    s.pos = s.buffer.size();
    return 0;
}

bool FileSystem::lineCut(int slot) const {
    return slot >= 1 && slot <= slotCount && slots_[slot - 1].mode == Slot::Mode::Input &&
           slots_[slot - 1].cut;
}

std::uint64_t FileSystem::bytesRead(int slot) const {
    return slot >= 1 && slot <= slotCount ? slots_[slot - 1].consumed : 0;
}

int FileSystem::flushOutput(Slot& s) {
    std::size_t done = 0;
    while (done < s.buffer.size()) {
        if (int e = faults_.check(FileStep::Write, s.name)) {
            s.failed = e;
            return e;
        }
        ssize_t n = ::write(s.fd, s.buffer.data() + done, s.buffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            s.failed = errorNumberFor(errno);
            return s.failed;
        }
        done += static_cast<std::size_t>(n);
    }
    s.buffer.clear();
    return 0;
}

int FileSystem::write(int slot, std::string_view bytes) {
    int index = 0;
    if (int e = slotIndex(slot, index)) return e;
    Slot& s = slots_[index];
    if (s.mode != Slot::Mode::Output) return rte::BadFileNumber;
    if (s.failed) return s.failed;
    s.buffer.append(bytes);
    return s.buffer.size() >= outputFlushSize ? flushOutput(s) : 0;
}

void FileSystem::discard(Slot& s) {
    if (s.fd >= 0) ::close(s.fd);
    if (s.mode == Slot::Mode::Output) {
        unlinkat(s.dirFd, s.tempName.c_str(), 0);
        ::close(s.dirFd);
    }
    s = Slot{};
}

int FileSystem::finish(Slot& s) {
    if (int e = flushOutput(s)) return e;
    if (int e = faults_.check(FileStep::Fsync, s.name)) return e;
    if (::fsync(s.fd) != 0) return errorNumberFor(errno);
    if (int e = faults_.check(FileStep::Chmod, s.name)) return e;
    if (::fchmod(s.fd, s.keepMode ? s.fileMode : newFileMode()) != 0) return errorNumberFor(errno);
    int fd = s.fd;
    s.fd = -1;
    if (::close(fd) != 0) return errorNumberFor(errno);
    if (int e = faults_.check(FileStep::Rename, s.name)) return e;
    if (renameat(s.dirFd, s.tempName.c_str(), s.dirFd, s.name.c_str()) != 0)
        return errorNumberFor(errno);
    s.tempName.clear();
    // The new content is in place now; a failure from here on is still reported, so that the
    // caller writes the file again rather than trust a rename the disk may not keep.
    if (int e = faults_.check(FileStep::DirSync, s.name)) return e;
    if (::fsync(s.dirFd) != 0) return errorNumberFor(errno);
    return 0;
}

int FileSystem::close(int slot) {
    int index = 0;
    if (int e = slotIndex(slot, index)) return e;
    Slot& s = slots_[index];
    int e = 0;
    if (s.mode == Slot::Mode::Output && !s.failed) {
        e = finish(s);
    } else if (s.mode == Slot::Mode::Input && s.fd >= 0) {
        ::close(s.fd);
        s.fd = -1;
    }
    if (s.mode == Slot::Mode::Output && !s.tempName.empty()) {
        if (s.fd >= 0) ::close(s.fd);
        s.fd = -1;
        unlinkat(s.dirFd, s.tempName.c_str(), 0);
    }
    if (s.dirFd >= 0) ::close(s.dirFd);
    s = Slot{};
    return e;
}

void FileSystem::closeAll() {
    for (Slot& s : slots_)
        if (s.mode != Slot::Mode::Closed) discard(s);
}

void FileSystem::abandon(int slot) {
    int index = 0;
    if (slotIndex(slot, index) == 0 && slots_[index].mode != Slot::Mode::Closed)
        discard(slots_[index]);
}

int FileSystem::remove(std::string_view path) {
    DrivePath where;
    if (int e = parsePath(path, where)) return e;
    int dirFd = -1;
    if (int e = openDriveDir(where.drive, dirFd)) return e;
    std::string name;
    int e = lookup(dirFd, where.name, name);
    if (!e) e = faults_.check(FileStep::Remove, name);
    if (!e && unlinkat(dirFd, name.c_str(), 0) != 0)
        e = errno == EISDIR ? rte::BadFileName : errorNumberFor(errno);
    ::close(dirFd);
    return e;
}

int FileSystem::list(char drive, std::vector<std::string>& names, unsigned long long& freeBytes) {
    names.clear();
    int dirFd = -1;
    if (int e = openDriveDir(drive, dirFd)) return e;
    if (int e = faults_.check(FileStep::List, std::string(1, drive))) {
        ::close(dirFd);
        return e;
    }
    struct statvfs vfs {};
    freeBytes = fstatvfs(dirFd, &vfs) == 0
                    ? static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize
                    : 0;
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        int e = errorNumberFor(errno);
        ::close(dirFd);
        return e;
    }
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || isTemporary(name) ||
            startsIgnoringCase(name, recoveryPrefix))
            continue;
        struct stat st {};
        if (fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
        names.push_back(shownName(name));
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return 0;
}

int FileSystem::openProgram(char drive, std::string_view name, int& fd) {
    if (!validName(name)) return rte::BadFileName;
    int dirFd = -1;
    if (int e = openDriveDir(drive, dirFd)) return e;
    std::string found;
    int e = lookup(dirFd, name, found);
    // Opening a FIFO or a device could block for ever: only a regular file is opened, and
    // without waiting, in case it was swapped meanwhile.
    struct stat st {};
    if (!e && (fstatat(dirFd, found.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)))
        e = rte::FileNotFound;
    if (!e) {
        fd = ::openat(dirFd, found.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) e = errorNumberFor(errno);
    }
    ::close(dirFd);
    if (e) return e;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & 0111)) {
        ::close(fd);
        return rte::FileNotFound;
    }
    return 0;
}

bool FileSystem::hasProgram(char drive, std::string_view name) {
    int fd = -1;
    if (openProgram(drive, name, fd) != 0) return false;
    ::close(fd);
    return true;
}

int FileSystem::readText(std::string_view path, std::string& content) {
    DrivePath where;
    if (int e = parsePath(path, where)) return e;
    int fd = -1;
    std::string name;
    struct stat st {};
    int e = openRegular(where, fd, name, st);
    if (e) return e;
    content.clear();
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            e = n < 0 ? errorNumberFor(errno) : 0;
            break;
        }
        content.append(buf, static_cast<std::size_t>(n));
        if (content.size() > (1u << 20)) break;
    }
    ::close(fd);
    return e;
}

// A name no longer than a directory entry may be: a long one is shortened to a hash of it.
std::string FileSystem::entryName(std::string_view lead, std::string_view name) {
    std::string entry = std::string(lead) + diskName(name);
    if (entry.size() > 255)
        entry = std::string(lead) + std::to_string(std::hash<std::string_view>{}(name));
    return entry;
}

std::vector<FileSystem::RecoveryPlace> FileSystem::recoveryPlaces(std::string_view path) {
    std::vector<RecoveryPlace> places;
    DrivePath where;
    if (parsePath(path, where) != 0) return places;
    int dirFd = -1;
    if (openDriveDir(where.drive, dirFd) == 0)
        places.push_back({dirFd, entryName(recoveryPrefix, where.name),
                          root_ + "/" + std::string(1, where.drive) + "/"});
    // A drive that could not take the copy (full, read-only) sends it to the tree's root.
    const int rootFd = rootFd_ >= 0 ? ::dup(rootFd_) : -1;
    if (rootFd >= 0)
        places.push_back({rootFd,
                          entryName(std::string(recoveryPrefix) + where.drive + "-", where.name),
                          root_ + "/", true});
    return places;
}

// Every copy of the place's name, in any case (two programs, or two spellings of the name,
// may each have left one).
std::vector<std::string> FileSystem::recoveryCopies(const RecoveryPlace& place) {
    std::vector<std::string> names;
    const int copy = ::dup(place.dirFd);
    DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0) ::close(copy);
        return names;
    }
    rewinddir(dir);  // a duplicate shares where the last reading of the directory stopped
    while (dirent* entry = readdir(dir))
        if (sameIgnoringCase(entry->d_name, place.name)) names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

int FileSystem::writeRecovery(std::string_view path, std::string_view bytes, std::string& keptIn) {
    keptIn.clear();
    std::vector<RecoveryPlace> places = recoveryPlaces(path);
    int e = places.empty() ? rte::BadFileName : 0;
    for (RecoveryPlace& place : places) {
        if (keptIn.empty()) {
            Slot s;
            s.dirFd = place.dirFd;
            s.name = place.name;
            s.tempName = temporaryName();
            s.fd = createTemporary(place.dirFd, s.tempName, O_WRONLY);
            int failed = s.fd < 0 ? errorNumberFor(errno) : 0;
            if (!failed) {
                s.buffer.assign(bytes);
                // It holds unsaved work of this user only.
                s.keepMode = true;
                s.fileMode = 0600;
                failed = finish(s);
            }
            if (s.fd >= 0) ::close(s.fd);
            if (!s.tempName.empty()) unlinkat(place.dirFd, s.tempName.c_str(), 0);
            if (!failed) {
                keptIn = place.shownDir + place.name;
                e = 0;
            } else if (!e) {
                e = failed;
            }
            // Older copies in other cases would be offered again after this one is used.
            for (const std::string& other : recoveryCopies(place))
                if (!failed && other != place.name) unlinkat(place.dirFd, other.c_str(), 0);
        } else {
            // Kept in the first place: one left in the other is older.
            for (const std::string& other : recoveryCopies(place))
                unlinkat(place.dirFd, other.c_str(), 0);
        }
        ::close(place.dirFd);
    }
    return e;
}

int FileSystem::readRecovery(std::string_view path, std::string& bytes) {
    bytes.clear();
    int e = rte::FileNotFound;
    timespec newest{};
    for (RecoveryPlace& place : recoveryPlaces(path)) {
        for (const std::string& name : recoveryCopies(place)) {
            // The newest of several: the last work kept.
            struct stat st {};
            if (fstatat(place.dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (e == 0 &&
                (st.st_mtim.tv_sec < newest.tv_sec ||
                 (st.st_mtim.tv_sec == newest.tv_sec && st.st_mtim.tv_nsec <= newest.tv_nsec)))
                continue;
            int fd =
                ::openat(place.dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            int failed = fd < 0 ? openFailure(errno) : 0;
            if (!failed && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) failed = rte::BadFileName;
            std::string text;
            char buf[4096];
            while (!failed) {
                ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) failed = errorNumberFor(errno);
                if (n <= 0) break;
                text.append(buf, static_cast<std::size_t>(n));
                if (text.size() > (1u << 16)) break;  // more than any data set holds
            }
            if (fd >= 0) ::close(fd);
            if (failed) {
                if (e != 0) e = failed;
                continue;
            }
            bytes = std::move(text);
            newest = st.st_mtim;
            e = 0;
        }
        ::close(place.dirFd);
    }
    return e;
}

int FileSystem::removeRecovery(std::string_view path) {
    int e = 0;
    for (RecoveryPlace& place : recoveryPlaces(path)) {
        bool removed = false;
        for (const std::string& name : recoveryCopies(place)) {
            if (unlinkat(place.dirFd, name.c_str(), 0) == 0)
                removed = true;
            else if (errno != ENOENT && !e)
                e = errorNumberFor(errno);
        }
        if (removed) ::fsync(place.dirFd);
        ::close(place.dirFd);
    }
    return e;
}

int FileSystem::setRecoveryAside(std::string_view path, std::string& keptAs, bool& onDrive) {
    keptAs.clear();
    onDrive = false;
    DrivePath where;
    if (int e = parsePath(path, where)) return e;
    std::vector<RecoveryPlace> places = recoveryPlaces(path);
    // The newest, as readRecovery chooses it.
    std::size_t at = places.size();
    std::string copy;
    timespec newest{};
    for (std::size_t i = 0; i < places.size(); ++i)
        for (const std::string& name : recoveryCopies(places[i])) {
            struct stat st {};
            if (fstatat(places[i].dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(st.st_mode))
                continue;
            if (at != places.size() &&
                (st.st_mtim.tv_sec < newest.tv_sec ||
                 (st.st_mtim.tv_sec == newest.tv_sec && st.st_mtim.tv_nsec <= newest.tv_nsec)))
                continue;
            at = i;
            copy = name;
            newest = st.st_mtim;
        }
    int e = at == places.size() ? rte::FileNotFound : 0;
    if (!e) {
        const RecoveryPlace& place = places[at];
        std::string stem = diskName(where.name);
        if (place.inRoot) stem = std::string(1, where.drive) + "-" + stem;
        if (stem.size() > 200) stem = "RECOVERED";  // room for the ending
        stem += ".RECOVERED";
        bool placed = false;
        for (int n = 1; n <= 99 && !placed && !e; ++n) {
            const std::string aside = n == 1 ? stem : stem + "-" + std::to_string(n);
            std::string found;
            // Taken in another case counts as taken: names on a drive are one in any case.
            if (lookup(place.dirFd, aside, found) != rte::FileNotFound) continue;
            if (renameat2(place.dirFd, copy.c_str(), place.dirFd, aside.c_str(),
                          RENAME_NOREPLACE) == 0) {
                placed = true;
            } else if ((errno == EINVAL || errno == ENOSYS) &&
                       linkat(place.dirFd, copy.c_str(), place.dirFd, aside.c_str(), 0) == 0) {
                // A file system that cannot rename without replacing: a link never replaces.
                unlinkat(place.dirFd, copy.c_str(), 0);
                placed = true;
            } else if (errno != EEXIST) {
                e = errorNumberFor(errno);
            }
            if (placed) {
                ::fsync(place.dirFd);
                onDrive = !place.inRoot;
                keptAs = place.inRoot ? place.shownDir + aside : shownName(aside);
            }
        }
        if (!placed && !e) e = rte::Other;
    }
    for (RecoveryPlace& place : places) ::close(place.dirFd);
    return e;
}

NameLock& NameLock::operator=(NameLock&& other) noexcept {
    if (this != &other) {
        release();
        std::swap(dirFd_, other.dirFd_);
        std::swap(fd_, other.fd_);
        std::swap(file_, other.file_);
        std::swap(key_, other.key_);
    }
    return *this;
}

void NameLock::release() {
    // Removed while still locked: whoever opens it meanwhile finds it gone, and tries anew.
    if (fd_ >= 0) {
        unlinkat(dirFd_, file_.c_str(), 0);
        ::close(fd_);
    }
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = fd_ = -1;
    file_.clear();
    key_.clear();
}

FileStamp FileSystem::stamp(std::string_view path) {
    FileStamp stamp;
    stamp.key = lockKey(path);
    DrivePath where;
    int dirFd = -1;
    if (parsePath(path, where) != 0 || openDriveDir(where.drive, dirFd) != 0) return stamp;
    std::string name;
    struct stat st {};
    if (lookup(dirFd, where.name, name) == 0 &&
        fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        stamp = {stamp.key, true,       st.st_dev,
                 st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    ::close(dirFd);
    return stamp;
}

std::string FileSystem::lockKey(std::string_view path) const {
    DrivePath where;
    if (parsePath(path, where) != 0 || rootFd_ < 0) return {};
    // The drive's directory by its identity, not its letter: two letters that lead to one
    // directory (a symbolic link) lock one name.
    const char letter[2] = {where.drive, 0};
    struct stat st {};
    if (fstatat(rootFd_, letter, &st, 0) != 0 || !S_ISDIR(st.st_mode)) return {};
    std::string key = std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-";
    for (char c : where.name) key += upperAscii(c);
    return key;
}

LockResult FileSystem::lockName(std::string_view path, NameLock& lock) {
    const std::string key = lockKey(path);
    // Held on this name already: kept, never let go for a moment another program could use.
    if (lock.held() && !key.empty() && lock.key() == key) return LockResult::Taken;
    lock.release();
    if (key.empty()) return LockResult::Unavailable;
    // Lock files live in the tree's own directory, not on the drives: they are never listed
    // nor taken for a data set, and a read-only drive is locked as well. Their names are in
    // UTF-8, as the data sets' are on disk; long names are shortened to a hash of them.
    const std::string file = entryName("", key);
    // Every user who can write a drive must be able to lock there: the directory is
    // writable by all, as /tmp is, and one left private by a umask is opened up.
    if (mkdirat(rootFd_, lockDirectory, 0777) == 0 || errno == EEXIST) {
        struct stat st {};
        if (fstatat(rootFd_, lockDirectory, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            (st.st_mode & 07777) != 01777 && st.st_uid == geteuid())
            fchmodat(rootFd_, lockDirectory, 01777, 0);
    }
    int dirFd = ::openat(rootFd_, lockDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return LockResult::Unavailable;
    constexpr int access = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Another user's lock file is opened as it is: creating over it in a directory
        // writable by all may be refused (protected_regular).
        int fd = ::openat(dirFd, file.c_str(), access);
        if (fd < 0 && errno == ENOENT) {
            fd = ::openat(dirFd, file.c_str(), access | O_CREAT | O_EXCL, 0644);
            if (fd < 0 && errno == EEXIST) continue;
            // Readable by all, so that other users of a shared tree can lock it too.
            if (fd >= 0) fchmod(fd, 0644);
        }
        if (fd < 0) break;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            ::close(dirFd);
            return LockResult::HeldElsewhere;
        }
        // The holder before us may have removed the file after we opened it: the lock
        // counts only on the file that the name still leads to.
        if (nameLeadsTo(dirFd, file, fd)) {
            lock.dirFd_ = dirFd;
            lock.fd_ = fd;
            lock.file_ = file;
            lock.key_ = key;
            return LockResult::Taken;
        }
        ::close(fd);
    }
    ::close(dirFd);
    return LockResult::Unavailable;
}

void FileSystem::removeStaleTemporaries() {
    for (char drive = 'A'; drive <= 'D'; ++drive) {
        int dirFd = -1;
        if (openDriveDir(drive, dirFd) == 0) removeStaleIn(dirFd);
    }
    if (rootFd_ < 0) return;
    // The root takes recovery copies that a drive could not.
    if (int copy = ::dup(rootFd_); copy >= 0) removeStaleIn(copy);
    int printerFd = ::openat(rootFd_, "printer", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (printerFd >= 0) removeStaleIn(printerFd);
    // Lock files that no process holds any more.
    int locksFd = ::openat(rootFd_, lockDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (DIR* dir = locksFd >= 0 ? fdopendir(locksFd) : nullptr) {
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        // Each is removed while this process holds its lock, as a holder removes it (and only
        // while the name still leads to the file locked): one that opened it meanwhile finds,
        // once it has the lock, that the name no longer leads there.
        for (const auto& name : names) {
            int fd =
                ::openat(dirfd(dir), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && nameLeadsTo(dirfd(dir), name, fd))
                unlinkat(dirfd(dir), name.c_str(), 0);
            ::close(fd);
        }
        closedir(dir);
    } else if (locksFd >= 0) {
        ::close(locksFd);
    }
}

}  // namespace zolan
