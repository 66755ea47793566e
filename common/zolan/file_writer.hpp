#pragma once
// Every file a program of the system writes goes through FileWriter: it is made whole in a
// temporary beside it (named by temporary_name.hpp), flushed, given its permissions, renamed
// over the old one (or beside it, never over another), and the directory flushed, so that a
// failure, a signal or a crash part-way leaves the old content as it was. What cannot be
// replaced (a device, a FIFO, a pipe, a descriptor already open) is written as a stream.
// Each step asks the test seam first, so that every failure a disk can give is tested.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "zolan/descriptor.hpp"
#include "zolan/fault_seam.hpp"

namespace zolan {

// The mode a new file gets: what open(2) would give 0666 under the process's umask.
mode_t newFileMode();
// Writes all the bytes, again after an interruption; false with errno when refused.
bool writeAll(int fd, std::string_view bytes);
// Creates a temporary in a directory, private (0600) until it is whole, and locked, so that
// no start-up elsewhere takes it for litter while it is written. -1 with errno on failure.
int createTemporary(int dirFd, const std::string& name, int access);

// Whether a rename may replace a file of the name.
enum class Replace { Always, Never };

// Renames `from` to `to` in one directory, never over a file of that name: 0, EEXIST when
// the name is taken, or the errno of the failure. Where the file system cannot rename
// without replacing, a hard link (which never replaces) and the removal of the old name
// stand in; where it has no links either, the name is looked at just before the rename.
int renameWithoutReplacing(int dirFd, const char* from, const char* to);

// A failure is told in the caller's numbers: `code` turns an errno value into one (the front
// end's run-time error numbers); without it, the errno value itself. The seam's failures are
// in the same numbers.
struct WriterHooks {
    FaultSeam* faults = nullptr;
    int (*code)(int errnoValue) = nullptr;
};

class FileWriter {
  public:
    FileWriter() = default;
    explicit FileWriter(WriterHooks hooks) : hooks_(hooks) {}
    // A file never put in place is removed: the old one stays as it was.
    ~FileWriter() { drop(); }
    FileWriter(FileWriter&& other) noexcept { *this = std::move(other); }
    FileWriter& operator=(FileWriter&& other) noexcept;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // The file `name` of an open directory (kept open by a duplicate), to be given `mode`.
    // An entry of that name that is a symbolic link is replaced, never followed. `tag` ends
    // the temporary's name (the name itself when empty); the seam is told `name`.
    int begin(int dirFd, std::string_view name, mode_t mode, std::string_view tag = {});
    // A path as a command line names it. An open descriptor of this process (/dev/stdout,
    // /proc/self/fd/N) is written through as it is, keeping its offset (a file opened for
    // appending keeps its old lines); a symbolic link is followed to the file it leads to,
    // which is replaced while the link stays; a device, FIFO or pipe is written as a stream.
    // `anyCase`: a file of the name in another case is the one replaced, under its name.
    int beginPath(const std::string& path, bool anyCase, std::string_view tag = {});
    // In a directory as a drive's file: the name in any case, a link replaced, not followed.
    int beginInDrive(int dirFd, std::string_view name, std::string_view tag = {});

    int write(std::string_view bytes);
    // Flushes what was written to the disk, as complete() would first; it may run on another
    // thread while other work is done, but not beside the other calls.
    int sync();
    // The content whole on disk: written, flushed, its mode given, the temporary closed.
    int complete();
    // The complete temporary renamed to `name` (the name begun with when empty); with
    // Replace::Never a name already taken fails with EEXIST (in the caller's numbers).
    int place(std::string_view name = {}, Replace how = Replace::Always);
    int flushDirectory();
    // complete(), place() and flushDirectory(): the usual way to put a file in place.
    int commit();
    // Removes the temporary; the file keeps its old content.
    void drop();

    bool started() const { return file_.valid() || !temporary_.empty(); }
    bool stream() const { return stream_; }
    // The name in its directory (as found in any case), or the stream's path.
    const std::string& name() const { return name_; }
    int directory() const { return dir_.get(); }
    // The step of the first failure, and its errno (0 for one the seam gave).
    FileStep failedStep() const { return failedStep_; }
    int failedErrno() const { return failedErrno_; }

  private:
    int step(FileStep step);
    int failed(FileStep step, int errnoValue);
    int flushBuffer();
    int startTemporary(std::string_view tag);

    WriterHooks hooks_;
    Descriptor dir_, file_;
    std::string name_, temporary_, buffer_;
    mode_t mode_ = 0;
    bool stream_ = false, synced_ = false, completed_ = false;
    int error_ = 0;  // the first failure, in the caller's numbers: every later step is refused
    FileStep failedStep_ = FileStep::Create;
    int failedErrno_ = 0;
    int endEntry_ = -1;  // where the temporary is kept for removal at a signal
};

// What a signal that ends the program must still do, prepared beforehand: the temporaries
// being written are removed. Only calls that are safe in a signal handler.
void removeTemporariesNow();
// Installs, for SIGTERM, SIGINT, SIGHUP and SIGPIPE (those not ignored at start), a handler
// that removes the temporaries and then ends the program by the same signal.
void removeTemporariesOnSignals();

}  // namespace zolan
