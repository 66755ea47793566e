#pragma once
// Files the command line writes (its output, a PDF): whole or not at all.

#include <string>
#include <string_view>

#include "zolan/fault_seam.hpp"
#include "zolan/file_writer.hpp"

namespace zolan::estimator {

// The test seam that every file step of y4 asks (its failures are errno values).
FaultSeam& fileFaults();

// Collects the content in a temporary file beside `path` and puts it in place at commit():
// flushed, renamed over the old file (whose permissions it keeps), the directory flushed.
// A file never committed is removed, so a failure part-way leaves the old one as it was.
// Through a symbolic link, the file it leads to is replaced and the link stays; a device, a
// FIFO, a pipe or a descriptor already open (/dev/stdout) is not replaced but written as a
// stream.
class WholeFile {
  public:
    // `inDrive`: a file of the working directory as a drive holds it: found by its name in
    // any case (and keeping that name), a symbolic link replaced, never followed.
    bool open(const std::string& path, std::string& error, bool inDrive = false);
    const std::string& name() const { return writer_.name(); }
    // Written as it goes (a device, a FIFO, a pipe, a descriptor open already).
    bool stream() const { return writer_.stream(); }
    bool write(std::string_view data);
    // The content whole on disk (written, flushed, its mode given), as commit() would make
    // it first; what is left to commit() is the rename.
    bool complete();
    // Without `flushDirectory`, flushDirectory() is left to the caller: files put in place
    // in one directory need it once.
    bool commit(std::string& error, bool flushDirectory = true);
    void flushDirectory(std::string& error);
    // Leaves the old file as it was.
    void drop() { writer_.drop(); }

  private:
    std::string reason(int error) const;

    FileWriter writer_{WriterHooks{&fileFaults()}};
    std::string path_;
    int error_ = 0;
};

}  // namespace zolan::estimator
