/*
 * Passes each step of writing a file to a FileWriter and turns a failing errno into a message that
 * names the path. After open(), the first failure stays in error_ and makes write(), complete()
 * and the placing in commit() do nothing more. write() and complete() only return false; commit()
 * gives the text.
 */
#include "output.hpp"

#include <fcntl.h>

#include <cstring>

#include "zolan/descriptor.hpp"

namespace zolan::estimator {

FaultSeam& fileFaults() {
    static FaultSeam seam;
    return seam;
}

std::string WholeFile::reason(int error) const {
    const std::string why = std::strerror(error);
    switch (writer_.failedStep()) {
        case FileStep::Create:
            if (error == EISDIR) return path_ + ": is a directory";
            if (writer_.directory() < 0) return path_ + ": " + why;
            return path_ + ": cannot create a temporary file beside it: " + why;
        case FileStep::Write:
            return path_ + ": cannot write: " + why;
        case FileStep::Chmod:
            return path_ + ": cannot set the permissions: " + why;
        case FileStep::Rename:
            return path_ + ": cannot replace: " + why;
        case FileStep::DirSync:
            return path_ + ": cannot flush the directory after writing: " + why;
        default:
            return path_ + ": cannot flush: " + why;
    }
}

bool WholeFile::open(const std::string& path, std::string& error, bool inDrive) {
    path_ = path;
    const std::size_t slash = path.find_last_of('/');
    // For "out/report.pdf" the tag is "y4-report.pdf"; a path without a slash is used whole.
    const std::string tag = "y4-" + (slash == std::string::npos ? path : path.substr(slash + 1));
    if (inDrive) {
        const Descriptor here(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        error_ = here ? writer_.beginInDrive(here.get(), path, tag) : errno;
    } else {
        error_ = writer_.beginPath(path, false, tag);
    }
    if (error_) error = reason(error_);
    return error_ == 0;
}

bool WholeFile::write(std::string_view data) {
    // After a full disk (ENOSPC), say, later data is dropped and that errno is still the one
    // commit() reports.
    if (!error_) error_ = writer_.write(data);
    return error_ == 0;
}

bool WholeFile::complete() {
    if (!error_) error_ = writer_.complete();
    return error_ == 0;
}

bool WholeFile::commit(std::string& error, bool flushDirectory) {
    if (!error_) error_ = writer_.place();
    if (error_) {
        // Worded before drop(), since reason() asks the writer which step failed.
        error = reason(error_);
        writer_.drop();
        return false;
    }
    // A failure here fills error while commit() still returns true, so the result alone does not
    // show it; on success error is left untouched.
    if (flushDirectory) this->flushDirectory(error);
    return true;
}

void WholeFile::flushDirectory(std::string& error) {
    // The new file is in place and whole; a failing directory flush cannot undo that, so it
    // is only told.
    if (const int e = writer_.flushDirectory()) error = reason(e);
}

}  // namespace zolan::estimator
