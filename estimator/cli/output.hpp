#pragma once
// Files the command line writes (its output, a PDF): whole or not at all.

#include <string>
#include <string_view>

namespace zolan::estimator {

// Collects the content in a temporary file beside `path` and puts it in place at commit():
// flushed, renamed over the old file (whose permissions it keeps), the directory flushed.
// A file never committed is removed, so a failure part-way leaves the old one as it was.
// Through a symbolic link, the file it leads to is replaced and the link stays; a device or
// a FIFO is not replaced but written as a stream.
class WholeFile {
  public:
    WholeFile() = default;
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // `anyCase`: a file of the name in another case (as names on a drive go) is the one
    // replaced, and keeps its name.
    bool open(const std::string& path, std::string& error, bool anyCase = false);
    const std::string& name() const { return name_; }
    bool write(std::string_view data);
    // Flushes what was written to the disk, as commit() would first; it may run on another
    // thread while other work is done, but not beside write() or commit().
    bool sync();
    // Without `flushDirectory`, flushDirectory() is left to the caller: files put in place
    // in one directory need it once.
    bool commit(std::string& error, bool flushDirectory = true);
    void flushDirectory(std::string& error);

  private:
    int dir_ = -1, fd_ = -1;
    bool failed_ = false;
    bool stream_ = false;  // a device or FIFO, written as it goes
    bool synced_ = false;
    int syncErrno_ = 0;
    int errno_ = 0;
    std::string path_, name_, temp_;
};

}  // namespace zolan::estimator
