#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zolan/descriptor.hpp"
#include "zolan/fault_seam.hpp"
#include "zolan/file_writer.hpp"
#include "zolan/temporary_name.hpp"

namespace zolan {

// Run-time error numbers, as the file layer reports every failure. The first four are the
// page display's, for a template that does not hold what it must: a field or page count the
// screen cannot show, a number too large, a row, column or field outside its table, text
// where a number belongs.
namespace rte {
inline constexpr int IllegalCall = 5, Overflow = 6, Subscript = 9, TypeMismatch = 13,
                     PrinterFault = 25, BadFileNumber = 52, FileNotFound = 53, AlreadyOpen = 55,
                     DeviceIO = 57, DiskFull = 61, PastEnd = 62, BadFileName = 64,
                     DeviceUnavailable = 68, PermissionDenied = 70, DiskNotReady = 71, Other = 75,
                     PathNotFound = 76;
}

int errorNumberFor(int errnoValue);

// The three numbered file slots in which files are open.
enum class Slot { One = 1, Two = 2, Three = 3 };

// An advisory lock on a name of a drive (a data set open in the worksheet, the exchange
// files of a run), held until it is destroyed or released. It lives in a lock file beside
// the name, which the lock's holder removes; a process that ends, however, ends its locks.
class NameLock {
  public:
    NameLock() = default;
    ~NameLock() { release(); }
    NameLock(NameLock&& other) noexcept { *this = std::move(other); }
    NameLock& operator=(NameLock&& other) noexcept;
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

    bool held() const { return fd_.valid(); }
    // The drive's directory (device and inode) and the name (in capitals) locked.
    const std::string& key() const { return key_; }
    void release();

  private:
    friend class FileSystem;
    void hold(Descriptor dir, Descriptor fd, std::string file, std::string key);
    Descriptor dir_;
    Descriptor fd_;
    std::string file_;
    std::string key_;
};

enum class LockResult { Taken, HeldElsewhere, Unavailable };

// What a name of a drive leads to, to tell whether another program has replaced the file
// meanwhile (where no lock could keep it out).
struct FileStamp {
    std::string key;  // the path's lock key: stamps of one name compare
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// A name on a lettered drive: what parsePath makes of "X:NAME".
struct DrivePath {
    char drive = 'C';
    std::string name;

    // "X:NAME": the path of a name on a drive as the configuration gives the drive (a letter
    // in either case, or, after a short parm.res, nothing, which parsePath refuses).
    static std::string join(std::string_view drive, std::string_view name) {
        std::string path(drive);
        path += ':';
        path += name;
        return path;
    }
};

// Lettered drives A to D as directories of the drive tree, a current drive, and three
// numbered file slots. Names are case-insensitive and can never reach outside a drive;
// every file written replaces its old content only once it is complete on disk.
class FileSystem {
  public:
    static constexpr int slotCount = 3;
    // A line longer than this (in bytes read, the dropped bytes 0 included) is handed out in
    // pieces, so no file can exhaust memory or hold a reader for long: a 16 GB file of zeros
    // is so many lines of nothing, not one wait for its end.
    static constexpr std::size_t longestLine = 32767;
    static constexpr std::string_view temporaryPrefix = temporary::prefix;
    // A recovery copy of a data set ("X:NAME") sits beside it under this prefix: no name
    // check accepts it and no listing shows it, and start-up leaves it alone.
    static constexpr std::string_view recoveryPrefix = ".zolan-rcv-";
    // The lock of a name of a drive ("X:NAME") sits beside it under this prefix, the name in
    // capitals: the same for every program that reaches the drive.
    static constexpr std::string_view lockPrefix = ".zolan-lck-";

    explicit FileSystem(std::string root);
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    const std::string& root() const { return root_; }
    char currentDrive() const { return current_; }
    // Makes a drive current; 68 when its directory does not exist.
    int changeDrive(char letter);
    bool driveExists(char letter);

    // "X:NAME" or "NAME" (the current drive); 64 for a refused name, 68 for a bad letter.
    int parsePath(std::string_view path, DrivePath& out) const;
    static bool validName(std::string_view name);
    // A name as typed (code page 437) as it is kept on disk (UTF-8), and a name on disk as
    // the console shows it (unchanged when it is not UTF-8 of code page 437 letters).
    static std::string diskName(std::string_view name);
    static std::string shownName(std::string_view onDisk);

    int openRead(Slot slot, std::string_view path);
    int create(Slot slot, std::string_view path);
    // Reads one line by the data-set line rules; 62 past the end of the file. A line of
    // more than longestLine bytes comes in pieces: lineCut says that the rest follows.
    int readLine(Slot slot, std::string& line);
    bool lineCut(Slot slot) const;
    // Reads the next bytes of a file as they are, without the line rules (a PDF, say);
    // empty at the physical end of the file.
    int readBytes(Slot slot, std::string& bytes);
    // The bytes of the file read so far through the slot.
    std::uint64_t bytesRead(Slot slot) const;
    int eof(Slot slot, bool& atEnd);
    int write(Slot slot, std::string_view bytes);
    int writeLine(Slot slot, std::string_view text) {
        int e = write(slot, text);
        return e ? e : write(slot, "\r\n");
    }
    // Closing a file being written puts it in place; closing a slot that is not open is
    // no error.
    int close(Slot slot);
    // Closes every slot; a file being written that was not closed is dropped, its old
    // content kept.
    void closeAll();
    // Closes one slot as closeAll does: a file being written is dropped. Nothing for a slot
    // not open.
    void abandon(Slot slot);
    bool isOpen(Slot slot) const;
    int remove(std::string_view path);

    // Names of the files on a drive, sorted, and the bytes free there.
    int list(char drive, std::vector<std::string>& names, unsigned long long& freeBytes);
    // The whole path that the file at path has, or would have once created: the name as it
    // is on disk where a file of that name exists in another case. Empty for a refused path.
    std::string wholePath(std::string_view path);
    int openDriveDir(char drive, Descriptor& fd);
    // Opens the program file NAME on a drive for starting it.
    int openProgram(char drive, std::string_view name, Descriptor& fd);
    bool hasProgram(char drive, std::string_view name);
    // Reads a whole text file (for the command interpreter's batch files).
    int readText(std::string_view path, std::string& content);

    // The recovery copy of the data set at path: written whole or not at all (the safe
    // replacement, needing no slot) beside the data set, or in the tree's root when its drive
    // cannot take it (keptIn: the file's whole path); read whole, the newest where there are
    // several (53 when there is none); and removed, every one of them.
    int writeRecovery(std::string_view path, std::string_view bytes, std::string& keptIn);
    int readRecovery(std::string_view path, std::string& bytes);
    int removeRecovery(std::string_view path);
    // Sets the newest recovery copy (the one read) aside where it lies, under a name that is
    // never offered again: NAME.RECOVERED on its drive (NAME.RECOVERED-2 and so on where that
    // is taken), X-NAME.RECOVERED in the tree's root. keptAs: the name on the drive, or the
    // whole path in the root. 53 when there is no copy.
    int setRecoveryAside(std::string_view path, std::string& keptAs, bool& onDrive);

    // Takes the lock on a name of a drive without waiting; a lock held on another name is
    // released first, one held on this name is kept. Unavailable: the drive cannot hold a
    // lock file (read-only, say), so nothing can be locked there.
    LockResult lockName(std::string_view path, NameLock& lock);
    // What the path leads to now; a name that cannot be looked at counts as none.
    FileStamp stamp(std::string_view path);
    // The key lockName gives the path's lock ("2049-1234-CHILD.DAT": the identity of the
    // drive's directory and the name), empty for a refused path or a missing drive.
    std::string lockKey(std::string_view path) const;

    // Removes temporary files left by a crash (of a process no longer running) on the
    // drives and in the printer's directory.
    void removeStaleTemporaries();

    FaultSeam& faults() { return faults_; }

  private:
    // What a slot holds: a file being read, or one being written (put in place at its close).
    struct OpenFile {
        enum class Mode { Closed, Input, Output } mode = Mode::Closed;
        Descriptor fd;   // input
        FileWriter out;  // output
        char drive = 0;
        std::string name;  // input: the file's name; output: the name it will have
        dev_t dev = 0;
        ino_t ino = 0;
        std::string buffer;  // input: bytes read ahead
        std::size_t pos = 0;
        bool physicalEnd = false;
        bool ended = false;  // input: a byte 26 or the physical end was reached
        bool cut = false;    // input: the last line read stopped at longestLine
        std::uint64_t consumed = 0;
        int failed = 0;  // output: the error of a failed write; never put in place then
    };

    WriterHooks writerHooks();
    int slotIndex(Slot slot, int& index) const;
    // A slot to open a file in, and the file's drive and name.
    int freeSlot(Slot slot, std::string_view path, int& index, DrivePath& where);
    bool openElsewhere(char drive, const std::string& name, const struct stat* st) const;
    static int replaceable(int dirFd, const std::string& name, struct stat& st, mode_t& mode);
    int lookup(int dirFd, std::string_view name, std::string& found);
    // Opens a regular file of a drive for reading (links inside a drive are not followed).
    int openRegular(const DrivePath& where, Descriptor& fd, std::string& name, struct stat& st);
    int fill(OpenFile& s);
    static bool ownFile(std::string_view name);
    // Where the recovery copy of a data set may be: an open directory, the copy's name
    // there, and the directory's path as the user is told it.
    struct RecoveryPlace {
        Descriptor dirFd;
        std::string name;
        std::string shownDir;
        bool inRoot = false;
    };
    std::vector<RecoveryPlace> recoveryPlaces(std::string_view path);
    static std::vector<std::string> recoveryCopies(const RecoveryPlace& place);
    static std::string entryName(std::string_view lead, std::string_view name);
    // The lock files of a directory (those of the prefix; none: all but dot files).
    static void removeStaleLocks(int dirFd, std::string_view prefix);

    std::string root_;
    Descriptor rootFd_;
    char current_ = 'C';
    std::array<OpenFile, slotCount> slots_{};
    FaultSeam faults_;
};

}  // namespace zolan
