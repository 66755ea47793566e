#pragma once
#include <string>
#include <string_view>

#include "platform/pdf.hpp"

namespace zolan {

// "lpt1:": a print-job sink. A job is everything sent since the previous job ended; the
// printer reset ends it. Each job becomes job-NNNN.prn (the raw bytes) and job-NNNN.pdf
// (how a dot-matrix printer would have printed them) in the printer directory, or goes to
// the standard input of the ZOLAN_LPT1 command when that is set.
class Printer {
  public:
    // directory: where job files are written; command: the ZOLAN_LPT1 command line, if any.
    Printer(std::string directory, std::string command);

    // Line width: lines are broken after this many characters; 255 never breaks them.
    void setWidth(int width) { width_ = width; }
    int width() const { return width_; }
    void setPaper(Paper paper) { paper_ = paper; }
    // Returns a run-time error number (25 when the printer cannot take the job), or 0.
    int send(std::string_view bytes);
    int endJob();

    const std::string& directory() const { return directory_; }
    int jobsWritten() const { return jobs_; }
    // Bytes have been sent since the last job ended.
    bool jobPending() const { return !job_.empty(); }

  private:
    int writeJobFiles(const std::string& bytes);
    int pipeToCommand(const std::string& bytes);

    std::string directory_;
    std::string command_;
    std::string job_;
    Paper paper_ = paperFromEnvironment();
    int width_ = 80;
    int column_ = 0;
    int jobs_ = 0;
};

}  // namespace zolan
