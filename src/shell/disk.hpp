#pragma once
#include <string>
#include <string_view>

namespace zolan {

class FileSystem;
class ErrorHandler;
class NameLock;
class Printer;
enum class Slot;
enum class LockResult;
struct FileStamp;
struct Location;
enum class FailureCode;

// Where the failure of a step goes when no probe absorbs it: to the error handler, as for
// every file step, or back to the caller only, for the steps that guard the user's work
// rather than make it (a recovery copy), where the caller says what the failure costs.
enum class Unprobed { ToHandler, ToCaller };

// The file, device and printer steps as the screens use them: every failure goes to the
// error handler with the step's location number. After a failure that a probe absorbed the
// step returns false (and reads return empty text, end-of-file tests true).
class Disk {
  public:
    Disk(FileSystem& files, ErrorHandler& errors, Printer& printer)
        : files_(files), errors_(errors), printer_(printer) {}

    bool open(Slot slot, std::string_view path, Location location);
    bool create(Slot slot, std::string_view path, Location location);
    std::string readLine(Slot slot, Location location);
    // The line just read was longer than the file layer hands out at once: its rest follows.
    bool lineContinues(Slot slot) const;
    // The next bytes of the file as they are (no line rules); empty at its end.
    std::string readBytes(Slot slot, Location location);
    // Bytes of the file read so far through the slot.
    unsigned long long bytesRead(Slot slot) const;
    bool eof(Slot slot, Location location);
    bool write(Slot slot, std::string_view bytes, Location location);
    bool writeLine(Slot slot, std::string_view text, Location location);
    bool close(Slot slot, Location location);
    bool isOpen(Slot slot) const;
    void closeAll();
    // Closes the slot without a step of its own, as leaving a screen does (see SlotGuard).
    void abandon(Slot slot);
    bool remove(std::string_view path, Location location);
    bool print(std::string_view bytes, Location location);
    bool endPrintJob(Location location);

    // Probe: opens the file for reading in slot 1 and closes it again, under a probe of its
    // own. Returns the failure code (None when the file can be opened). The close is step
    // location + 1.
    FailureCode probe(std::string_view path, Location location);

    // The advisory lock of a name (see FileSystem::lockName). It never fails as a step: a
    // drive that cannot hold a lock file (Unavailable) is worked on unlocked.
    LockResult lock(std::string_view path, NameLock& lock);
    // What the path leads to now (see FileSystem::stamp); never a failure.
    FileStamp stamp(std::string_view path);
    // The lock is held, and on this path.
    bool holds(const NameLock& lock, std::string_view path) const;

    // The recovery copy of the data set at path (see FileSystem::writeRecovery). A copy that
    // is not there is no failure: reading it gives false, removing it does nothing.
    bool writeRecovery(std::string_view path, std::string_view bytes, std::string& keptIn,
                       Unprobed unprobed, Location location);
    bool readRecovery(std::string_view path, std::string& bytes, Unprobed unprobed,
                      Location location);
    bool removeRecovery(std::string_view path, Unprobed unprobed, Location location);
    // Sets the copy that was read aside, never to be offered again (see
    // FileSystem::setRecoveryAside).
    bool setRecoveryAside(std::string_view path, std::string& keptAs, bool& onDrive,
                          Unprobed unprobed, Location location);

  private:
    bool check(int number, Location location);
    bool check(int number, Unprobed unprobed, Location location);

    FileSystem& files_;
    ErrorHandler& errors_;
    Printer& printer_;
};

// A slot's file for as long as a screen works on it: every way out that skips its close (a
// function key, Ctrl+C, the error screen) closes it on the way, a file being written dropped
// with its old content kept. No screen after it has to tidy up.
class SlotGuard {
  public:
    SlotGuard(Disk& disk, Slot slot) : disk_(disk), slot_(slot) {}
    ~SlotGuard() { disk_.abandon(slot_); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

  private:
    Disk& disk_;
    Slot slot_;
};

}  // namespace zolan
