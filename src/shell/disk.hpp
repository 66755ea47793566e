#pragma once
#include <string>
#include <string_view>

namespace zolan {

class FileSystem;
class ErrorHandler;
class Printer;

// The file, device and printer steps as the screens use them: every failure goes to the
// error handler with the step's location number. After a failure that a probe absorbed the
// step returns false (and reads return empty text, end-of-file tests true).
class Disk {
  public:
    Disk(FileSystem& files, ErrorHandler& errors, Printer& printer)
        : files_(files), errors_(errors), printer_(printer) {}

    bool open(int slot, std::string_view path, int location);
    bool create(int slot, std::string_view path, int location);
    std::string readLine(int slot, int location);
    bool eof(int slot, int location);
    bool write(int slot, std::string_view bytes, int location);
    bool writeLine(int slot, std::string_view text, int location);
    bool close(int slot, int location);
    void closeAll();
    bool remove(std::string_view path, int location);
    bool print(std::string_view bytes, int location);
    bool endPrintJob(int location);

    // Probe: opens the file for reading in slot 1 and closes it again, under a probe of its
    // own. Returns the failure code (0 when the file can be opened). The close is step
    // location + 1.
    int probe(std::string_view path, int location);

  private:
    bool check(int number, int location);

    FileSystem& files_;
    ErrorHandler& errors_;
    Printer& printer_;
};

}  // namespace zolan
