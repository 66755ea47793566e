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
#include <utility>

#include "platform/codepage.hpp"
#include "zolan/ascii_case.hpp"
#include "zolan/directory.hpp"

namespace zolan {

namespace {

constexpr std::size_t chunkSize = 16384;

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

// A temporary whose writer still runs: its process lives, or it holds the file's lock (a
// process of another machine on a shared tree, or of another process-id space).
bool temporaryInUse(int dirFd, const char* name) {
    pid_t pid = temporary::owner(name);
    if (pid > 0 && pid != getpid() && (::kill(pid, 0) == 0 || errno == EPERM)) return true;
    const Descriptor fd(::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    return fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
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
    std::vector<std::string> stale;
    forEachEntry(dirFd, [&](const char* name) {
        if (isTemporary(name) && !temporaryInUse(dirFd, name)) stale.emplace_back(name);
        return true;
    });
    for (const auto& name : stale) unlinkat(dirFd, name.c_str(), 0);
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

FileSystem::FileSystem(std::string root)
    : root_(std::move(root)), rootFd_(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

FileSystem::~FileSystem() {
    closeAll();
}

WriterHooks FileSystem::writerHooks() {
    return {&faults_, errorNumberFor};
}

bool FileSystem::validName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127) return false;
        if (std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos) return false;
    }
    return !looksTemporary(name) && !startsIgnoringCase(name, recoveryPrefix) &&
           !startsIgnoringCase(name, lockPrefix);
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

int FileSystem::openDriveDir(char drive, Descriptor& fd) {
    drive = upperAscii(drive);
    if (drive < 'A' || drive > 'D' || !rootFd_) return rte::DeviceUnavailable;
    const char name[2] = {drive, 0};
    fd.reset(::openat(rootFd_.get(), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) return 0;
    // A plain file where the drive's directory should be is no drive either.
    return errno == ENOENT || errno == ENOTDIR ? rte::DeviceUnavailable : errorNumberFor(errno);
}

std::string FileSystem::wholePath(std::string_view path) {
    DrivePath where;
    if (parsePath(path, where)) return {};
    std::string name = diskName(where.name);
    Descriptor dirFd;
    if (std::string found;
        openDriveDir(where.drive, dirFd) == 0 && lookup(dirFd.get(), where.name, found) == 0)
        name = found;
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::absolute(root_, ec);
    return ((ec ? std::filesystem::path(root_) : root) / std::string(1, where.drive) / name)
        .lexically_normal()
        .string();
}

bool FileSystem::driveExists(char letter) {
    Descriptor fd;
    return openDriveDir(letter, fd) == 0;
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
    const std::string utf8 = diskName(name);
    const int e = findInAnyCase(dirFd, {utf8, name}, found);
    return e ? errorNumberFor(e) : 0;
}

int FileSystem::slotIndex(Slot slot, int& index) const {
    const int number = static_cast<int>(slot);
    if (number < 1 || number > slotCount) return rte::BadFileNumber;
    index = number - 1;
    return 0;
}

bool FileSystem::isOpen(Slot slot) const {
    int index = 0;
    return slotIndex(slot, index) == 0 && slots_[index].mode != OpenFile::Mode::Closed;
}

int FileSystem::openRegular(const DrivePath& where, Descriptor& fd, std::string& name,
                            struct stat& st) {
    Descriptor dirFd;
    if (int e = openDriveDir(where.drive, dirFd)) return e;
    if (int e = lookup(dirFd.get(), where.name, name)) return e;
    fd.reset(::openat(dirFd.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return openFailure(errno);
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        fd.reset();
        return rte::BadFileName;  // a directory or device is not a data set
    }
    return 0;
}

int FileSystem::freeSlot(Slot slot, std::string_view path, int& index, DrivePath& where) {
    if (int e = slotIndex(slot, index)) return e;
    if (slots_[index].mode != OpenFile::Mode::Closed) return rte::AlreadyOpen;
    return parsePath(path, where);
}

// Whether a file is open in another slot: the same file read, or its name being written.
bool FileSystem::openElsewhere(char drive, const std::string& name, const struct stat* st) const {
    for (const OpenFile& other : slots_) {
        if (other.mode == OpenFile::Mode::Input && st && other.dev == st->st_dev &&
            other.ino == st->st_ino)
            return true;
        if (other.mode == OpenFile::Mode::Output && other.drive == drive &&
            sameIgnoringCase(other.name, name))
            return true;
    }
    return false;
}

int FileSystem::openRead(Slot slot, std::string_view path) {
    int index = 0;
    DrivePath where;
    if (int e = freeSlot(slot, path, index, where)) return e;
    if (int e = faults_.check(FileStep::OpenRead, where.name)) return e;
    Descriptor fd;
    std::string name;
    struct stat st {};
    if (int e = openRegular(where, fd, name, st)) return e;
    if (openElsewhere(where.drive, name, &st)) return rte::AlreadyOpen;
    OpenFile& s = slots_[index];
    s = OpenFile{};
    s.mode = OpenFile::Mode::Input;
    s.fd = std::move(fd);
    s.drive = where.drive;
    s.name = name;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    return 0;
}

// What a file about to be replaced allows: its mode kept, and refused where the user may not
// change it (replacing by rename would pass over that). `st` is left empty for a new file.
int FileSystem::replaceable(int dirFd, const std::string& name, struct stat& st, mode_t& mode) {
    mode = newFileMode();
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errorNumberFor(errno);
    if (S_ISDIR(st.st_mode)) return rte::BadFileName;
    if (!S_ISREG(st.st_mode)) {
        st = {};  // a link is replaced, not followed: the new file is a file of its own
        return 0;
    }
    mode = st.st_mode & 07777;
    if (faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS) != 0) return errorNumberFor(errno);
    return 0;
}

int FileSystem::create(Slot slot, std::string_view path) {
    int index = 0;
    DrivePath where;
    if (int e = freeSlot(slot, path, index, where)) return e;
    Descriptor dirFd;
    if (int e = openDriveDir(where.drive, dirFd)) return e;
    std::string name;
    int e = lookup(dirFd.get(), where.name, name);
    const bool exists = e == 0;
    if (e == rte::FileNotFound) {
        name = diskName(where.name);
        e = 0;
    }
    struct stat st {};
    mode_t mode = newFileMode();
    if (!e && exists) e = replaceable(dirFd.get(), name, st, mode);
    if (!e && openElsewhere(where.drive, name, st.st_ino ? &st : nullptr)) e = rte::AlreadyOpen;
    if (e) return e;
    OpenFile s;
    s.out = FileWriter(writerHooks());
    // Private until it is whole: the final mode is given just before the rename.
    if (int failed = s.out.begin(dirFd.get(), name, mode)) return failed;
    s.mode = OpenFile::Mode::Output;
    s.drive = where.drive;
    s.name = name;
    slots_[index] = std::move(s);
    return 0;
}

int FileSystem::fill(OpenFile& s) {
    if (s.pos < s.buffer.size() || s.physicalEnd) return 0;
    if (int e = faults_.check(FileStep::Read, s.name)) return e;
    s.buffer.resize(chunkSize);
    s.pos = 0;
    for (;;) {
        ssize_t n = ::read(s.fd.get(), s.buffer.data(), chunkSize);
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

int FileSystem::eof(Slot slot, bool& atEnd) {
    int index = 0;
    if (int e = slotIndex(slot, index)) return e;
    OpenFile& s = slots_[index];
    if (s.mode != OpenFile::Mode::Input) return rte::BadFileNumber;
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

int FileSystem::readLine(Slot slot, std::string& line) {
    line.clear();
    bool atEnd = false;
    if (int e = eof(slot, atEnd)) return e;
    if (atEnd) return rte::PastEnd;
    OpenFile& s = slots_[static_cast<int>(slot) - 1];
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

int FileSystem::readBytes(Slot slot, std::string& bytes) {
    bytes.clear();
    int index = 0;
    if (int e = slotIndex(slot, index)) return e;
    OpenFile& s = slots_[index];
    if (s.mode != OpenFile::Mode::Input) return rte::BadFileNumber;
    if (int e = fill(s)) return e;
    bytes.assign(s.buffer, s.pos);
    s.consumed += bytes.size();
    s.pos = s.buffer.size();
    return 0;
}

bool FileSystem::lineCut(Slot slot) const {
    int index = 0;
    return slotIndex(slot, index) == 0 && slots_[index].mode == OpenFile::Mode::Input &&
           slots_[index].cut;
}

std::uint64_t FileSystem::bytesRead(Slot slot) const {
    int index = 0;
    return slotIndex(slot, index) == 0 ? slots_[index].consumed : 0;
}

int FileSystem::write(Slot slot, std::string_view bytes) {
    int index = 0;
    if (int e = slotIndex(slot, index)) return e;
    OpenFile& s = slots_[index];
    if (s.mode != OpenFile::Mode::Output) return rte::BadFileNumber;
    if (s.failed) return s.failed;
    s.failed = s.out.write(bytes);
    return s.failed;
}

int FileSystem::close(Slot slot) {
    int index = 0;
    if (int e = slotIndex(slot, index)) return e;
    OpenFile& s = slots_[index];
    // A failed write was told when it happened; the file is dropped, its old content kept.
    const int e = s.mode == OpenFile::Mode::Output && !s.failed ? s.out.commit() : 0;
    s = OpenFile{};
    return e;
}

void FileSystem::closeAll() {
    for (OpenFile& s : slots_) s = OpenFile{};
}

void FileSystem::abandon(Slot slot) {
    int index = 0;
    if (slotIndex(slot, index) == 0) slots_[index] = OpenFile{};
}

int FileSystem::remove(std::string_view path) {
    DrivePath where;
    if (int e = parsePath(path, where)) return e;
    Descriptor dirFd;
    if (int e = openDriveDir(where.drive, dirFd)) return e;
    std::string name;
    int e = lookup(dirFd.get(), where.name, name);
    if (!e) e = faults_.check(FileStep::Remove, name);
    if (!e && unlinkat(dirFd.get(), name.c_str(), 0) != 0)
        e = errno == EISDIR ? rte::BadFileName : errorNumberFor(errno);
    return e;
}

// Files the system keeps on a drive for itself: never listed, never taken for a data set.
bool FileSystem::ownFile(std::string_view name) {
    return isTemporary(name) || startsIgnoringCase(name, recoveryPrefix) ||
           startsIgnoringCase(name, lockPrefix);
}

int FileSystem::list(char drive, std::vector<std::string>& names, unsigned long long& freeBytes) {
    names.clear();
    Descriptor dirFd;
    if (int e = openDriveDir(drive, dirFd)) return e;
    if (int e = faults_.check(FileStep::List, std::string(1, drive))) return e;
    struct statvfs vfs {};
    freeBytes = fstatvfs(dirFd.get(), &vfs) == 0
                    ? static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize
                    : 0;
    const int failed = forEachEntry(dirFd.get(), [&](const char* entry) {
        const std::string_view name = entry;
        struct stat st {};
        if (name == "." || name == ".." || ownFile(name) ||
            (fstatat(dirFd.get(), entry, &st, 0) == 0 && S_ISDIR(st.st_mode)))
            return true;
        names.push_back(shownName(name));
        return true;
    });
    if (failed) return errorNumberFor(failed);
    std::sort(names.begin(), names.end());
    return 0;
}

int FileSystem::openProgram(char drive, std::string_view name, Descriptor& fd) {
    if (!validName(name)) return rte::BadFileName;
    Descriptor dirFd;
    if (int e = openDriveDir(drive, dirFd)) return e;
    std::string found;
    if (int e = lookup(dirFd.get(), name, found)) return e;
    // Opening a FIFO or a device could block for ever: only a regular file is opened, and
    // without waiting, in case it was swapped meanwhile.
    struct stat st {};
    if (fstatat(dirFd.get(), found.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return rte::FileNotFound;
    fd.reset(::openat(dirFd.get(), found.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return errorNumberFor(errno);
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & 0111)) {
        fd.reset();
        return rte::FileNotFound;
    }
    return 0;
}

bool FileSystem::hasProgram(char drive, std::string_view name) {
    Descriptor fd;
    return openProgram(drive, name, fd) == 0;
}

namespace {

// Reads a file of at most `limit` bytes (the rest is not read); 0 or the errno of the read.
int readAll(int fd, std::string& content, std::size_t limit) {
    content.clear();
    char buf[4096];
    while (content.size() <= limit) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        content.append(buf, static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

int FileSystem::readText(std::string_view path, std::string& content) {
    DrivePath where;
    if (int e = parsePath(path, where)) return e;
    Descriptor fd;
    std::string name;
    struct stat st {};
    if (int e = openRegular(where, fd, name, st)) return e;
    const int e = readAll(fd.get(), content, 1u << 20);
    return e ? errorNumberFor(e) : 0;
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
    if (Descriptor dirFd; openDriveDir(where.drive, dirFd) == 0)
        places.push_back({std::move(dirFd), entryName(recoveryPrefix, where.name),
                          root_ + "/" + std::string(1, where.drive) + "/"});
    // A drive that could not take the copy (full, read-only) sends it to the tree's root.
    if (Descriptor rootFd(rootFd_ ? ::dup(rootFd_.get()) : -1); rootFd)
        places.push_back({std::move(rootFd),
                          entryName(std::string(recoveryPrefix) + where.drive + "-", where.name),
                          root_ + "/", true});
    return places;
}

// Every copy of the place's name, in any case (two programs, or two spellings of the name,
// may each have left one).
std::vector<std::string> FileSystem::recoveryCopies(const RecoveryPlace& place) {
    std::vector<std::string> names;
    forEachEntry(place.dirFd.get(), [&](const char* name) {
        if (sameIgnoringCase(name, place.name)) names.emplace_back(name);
        return true;
    });
    return names;
}

int FileSystem::writeRecovery(std::string_view path, std::string_view bytes, std::string& keptIn) {
    keptIn.clear();
    std::vector<RecoveryPlace> places = recoveryPlaces(path);
    int e = places.empty() ? rte::BadFileName : 0;
    for (RecoveryPlace& place : places) {
        const int dirFd = place.dirFd.get();
        if (!keptIn.empty()) {
            // Kept in the first place: one left in the other is older.
            for (const std::string& other : recoveryCopies(place))
                unlinkat(dirFd, other.c_str(), 0);
            continue;
        }
        // It holds unsaved work of this user only.
        FileWriter copy(writerHooks());
        int failed = copy.begin(dirFd, place.name, 0600);
        if (!failed) failed = copy.write(bytes);
        if (!failed) failed = copy.commit();
        if (!failed) {
            keptIn = place.shownDir + place.name;
            e = 0;
            // Older copies in other cases would be offered again after this one is used.
            for (const std::string& other : recoveryCopies(place))
                if (other != place.name) unlinkat(dirFd, other.c_str(), 0);
        } else if (!e) {
            e = failed;
        }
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
            if (fstatat(place.dirFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (e == 0 &&
                (st.st_mtim.tv_sec < newest.tv_sec ||
                 (st.st_mtim.tv_sec == newest.tv_sec && st.st_mtim.tv_nsec <= newest.tv_nsec)))
                continue;
            const Descriptor fd(::openat(place.dirFd.get(), name.c_str(),
                                         O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
            int failed = !fd ? openFailure(errno) : 0;
            if (!failed && (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))
                failed = rte::BadFileName;
            std::string text;
            // No more than any data set holds is read.
            if (int r = failed ? 0 : readAll(fd.get(), text, 1u << 16)) failed = errorNumberFor(r);
            if (failed) {
                if (e != 0) e = failed;
                continue;
            }
            bytes = std::move(text);
            newest = st.st_mtim;
            e = 0;
        }
    }
    return e;
}

int FileSystem::removeRecovery(std::string_view path) {
    int e = 0;
    for (RecoveryPlace& place : recoveryPlaces(path)) {
        bool removed = false;
        for (const std::string& name : recoveryCopies(place)) {
            if (unlinkat(place.dirFd.get(), name.c_str(), 0) == 0)
                removed = true;
            else if (errno != ENOENT && !e)
                e = errorNumberFor(errno);
        }
        if (removed) ::fsync(place.dirFd.get());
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
            if (fstatat(places[i].dirFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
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
            if (lookup(place.dirFd.get(), aside, found) != rte::FileNotFound) continue;
            const int moved =
                renameWithoutReplacing(place.dirFd.get(), copy.c_str(), aside.c_str());
            placed = moved == 0;
            if (moved && moved != EEXIST) e = errorNumberFor(moved);
            if (placed) {
                ::fsync(place.dirFd.get());
                onDrive = !place.inRoot;
                keptAs = place.inRoot ? place.shownDir + aside : shownName(aside);
            }
        }
        if (!placed && !e) e = rte::Other;
    }
    return e;
}

NameLock& NameLock::operator=(NameLock&& other) noexcept {
    if (this != &other) {
        release();
        dir_ = std::move(other.dir_);
        fd_ = std::move(other.fd_);
        file_ = std::move(other.file_);
        key_ = std::move(other.key_);
    }
    return *this;
}

void NameLock::release() {
    // Removed while still locked: whoever opens it meanwhile finds it gone, and tries anew.
    if (fd_) unlinkat(dir_.get(), file_.c_str(), 0);
    fd_.reset();
    dir_.reset();
    file_.clear();
    key_.clear();
}

FileStamp FileSystem::stamp(std::string_view path) {
    FileStamp stamp;
    stamp.key = lockKey(path);
    DrivePath where;
    Descriptor dirFd;
    if (parsePath(path, where) != 0 || openDriveDir(where.drive, dirFd) != 0) return stamp;
    std::string name;
    struct stat st {};
    if (lookup(dirFd.get(), where.name, name) == 0 &&
        fstatat(dirFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        stamp = {stamp.key, true,       st.st_dev,
                 st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    return stamp;
}

std::string FileSystem::lockKey(std::string_view path) const {
    DrivePath where;
    if (parsePath(path, where) != 0 || !rootFd_) return {};
    // The drive's directory by its identity, not its letter: two letters that lead to one
    // directory (a symbolic link) lock one name.
    const char letter[2] = {where.drive, 0};
    struct stat st {};
    if (fstatat(rootFd_.get(), letter, &st, 0) != 0 || !S_ISDIR(st.st_mode)) return {};
    std::string key = std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + "-";
    for (char c : where.name) key += upperAscii(c);
    return key;
}

namespace {

// Where an older release kept the locks of names, in the drive tree's own directory: the lock
// files it left are still removed at start-up.
constexpr const char* oldLockDirectory = ".locks";

// The lock file `file` in the open directory, taken without waiting.
LockResult takeLockFile(int dirFd, const std::string& file, Descriptor& held) {
    constexpr int access = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // One that is there is opened as it is, so that a user who may only read the drive
        // still locks what another user holds.
        Descriptor fd(::openat(dirFd, file.c_str(), access));
        if (!fd && errno == ENOENT) {
            fd.reset(::openat(dirFd, file.c_str(), access | O_CREAT | O_EXCL, 0644));
            if (!fd && errno == EEXIST) continue;
            // Readable by all, so that other users of a shared drive can lock it too.
            if (fd) fchmod(fd.get(), 0644);
        }
        if (!fd) break;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return LockResult::HeldElsewhere;
        // The holder before us may have removed the file after we opened it: the lock
        // counts only on the file that the name still leads to.
        if (nameLeadsTo(dirFd, file, fd.get())) {
            held = std::move(fd);
            return LockResult::Taken;
        }
    }
    return LockResult::Unavailable;
}

}  // namespace

void NameLock::hold(Descriptor dir, Descriptor fd, std::string file, std::string key) {
    release();
    dir_ = std::move(dir);
    fd_ = std::move(fd);
    file_ = std::move(file);
    key_ = std::move(key);
}

LockResult FileSystem::lockName(std::string_view path, NameLock& lock) {
    const std::string key = lockKey(path);
    // Held on this name already: kept, never let go for a moment another program could use.
    if (lock.held() && !key.empty() && lock.key() == key) return LockResult::Taken;
    lock.release();
    DrivePath where;
    Descriptor dirFd;
    if (key.empty() || parsePath(path, where) != 0 || openDriveDir(where.drive, dirFd) != 0)
        return LockResult::Unavailable;
    // The lock lives beside the data, in the drive's own directory, so that every program
    // that reaches the drive finds it, through whatever tree or letter. It is never listed
    // nor taken for a data set. Its name is in UTF-8, as the data sets' are on disk; a long
    // one is shortened to a hash of it.
    std::string capitals;
    for (char c : where.name) capitals += upperAscii(c);
    const std::string file = entryName(lockPrefix, capitals);
    Descriptor held;
    const LockResult taken = takeLockFile(dirFd.get(), file, held);
    if (taken == LockResult::Taken) lock.hold(std::move(dirFd), std::move(held), file, key);
    return taken;
}

// Lock files that no process holds any more. Each is removed while this process holds its
// lock, as a holder removes it (and only while the name still leads to the file locked): one
// that opened it meanwhile finds, once it has the lock, that the name no longer leads there.
void FileSystem::removeStaleLocks(int dirFd, std::string_view prefix) {
    std::vector<std::string> names;
    forEachEntry(dirFd, [&](const char* name) {
        if (prefix.empty() ? name[0] != '.' : std::string_view(name).starts_with(prefix))
            names.emplace_back(name);
        return true;
    });
    for (const auto& name : names) {
        const Descriptor fd(
            ::openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && nameLeadsTo(dirFd, name, fd.get()))
            unlinkat(dirFd, name.c_str(), 0);
    }
}

void FileSystem::removeStaleTemporaries() {
    for (char drive = 'A'; drive <= 'D'; ++drive)
        if (Descriptor dirFd; openDriveDir(drive, dirFd) == 0) {
            removeStaleIn(dirFd.get());
            removeStaleLocks(dirFd.get(), lockPrefix);
        }
    if (!rootFd_) return;
    // The root takes recovery copies that a drive could not.
    removeStaleIn(rootFd_.get());
    constexpr int directory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (const Descriptor printer(::openat(rootFd_.get(), "printer", directory)); printer)
        removeStaleIn(printer.get());
    if (const Descriptor locks(::openat(rootFd_.get(), oldLockDirectory, directory)); locks)
        removeStaleLocks(locks.get(), {});
}

}  // namespace zolan
