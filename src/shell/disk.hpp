#pragma once
#include <string>
#include <string_view>

namespace zolan {

class FileSystem;
class ErrorHandler;
class Printer;
enum class Slot;
struct Location;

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
    bool remove(std::string_view path, Location location);
    bool print(std::string_view bytes, Location location);
    bool endPrintJob(Location location);

    // Probe: opens the file for reading in slot 1 and closes it again, under a probe of its
    // own. Returns the failure code (0 when the file can be opened). The close is step
    // location + 1.
    int probe(std::string_view path, Location location);

  private:
    bool check(int number, Location location);
    static int number(Slot slot) { return static_cast<int>(slot); }

    FileSystem& files_;
    ErrorHandler& errors_;
    Printer& printer_;
};

}  // namespace zolan
