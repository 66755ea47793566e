#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pdf.hpp"
#include "zolan/fault_seam.hpp"

namespace zolan {

// "lpt1:": a print-job sink. A job is everything sent since the previous job ended; the
// printer reset ends it. Each job becomes job-NNNN.prn (the raw bytes) and job-NNNN.pdf
// (how a dot-matrix printer would have printed them) in the printer directory, or goes to
// the standard input of the ZOLAN_LPT1 command when that is set. A job is passed on as it
// is printed, so memory stays the same however long it runs.
class Printer {
  public:
    // The last job number; a directory that already holds it takes no more jobs.
    static constexpr long long lastJobNumber = 2147483647;

    // directory: where job files are written; command: the ZOLAN_LPT1 command line, if any;
    // faults: the test seam that the job files' steps ask.
    Printer(std::string directory, std::string command, FaultSeam* faults = nullptr);
    // A job not ended is dropped: no job files appear for it.
    ~Printer();
    Printer(Printer&&) noexcept;
    Printer& operator=(Printer&&) noexcept;

    // How to wait for the printer command (to take more bytes, or to end) without holding up
    // the keys: the console's wait, which may leave by a function key. Without it, the wait
    // blocks.
    using Waiting = std::function<void(int fd, short events)>;
    void whileWaiting(Waiting wait) { wait_ = std::move(wait); }

    // Line width: lines are broken after this many characters; 255 never breaks them.
    void setWidth(int width) { width_ = width; }
    int width() const { return width_; }
    void setPaper(Paper paper) { paper_ = paper; }
    // Returns a run-time error number (25 when the printer cannot take the job), or 0. A job
    // that failed is reported once; what is sent after that, up to its end, is dropped.
    int send(std::string_view bytes);
    int endJob();
    // Drops the job being printed: a printer command is killed before it could take the end
    // of its input for the end of a whole job; files written so far are removed.
    void cancelJob();
    bool toCommand() const { return !command_.empty(); }

    // Makes the PDF of every job whose raw stream was put in place and its rendering not (the
    // program was killed between the two): the two files of a job always come together.
    void completeJobs();

    const std::string& directory() const { return directory_; }
    int jobsWritten() const { return jobs_; }
    // Where the last job went: the whole path of its PDF file, or the printer command.
    const std::string& lastJob() const { return lastJob_; }
    // Bytes have been sent since the last job ended.
    bool jobPending() const { return pending_; }

  private:
    struct Job;

    int deliver();
    bool pipeOut();
    void waitFor(int fd, short events);
    int startJob();
    int startFiles(Job& job);
    int startCommand(Job& job);
    void renderBeside(int dirFd, const std::string& raw, const std::string& pdf);
    int finishFiles();
    int finishCommand();

    std::string directory_;
    std::string command_;
    FaultSeam* faults_ = nullptr;
    Waiting wait_;
    std::unique_ptr<Job> job_;
    std::string buffer_;  // bytes sent and not yet passed on
    Paper paper_ = paperFromEnvironment();
    int width_ = 80;
    int column_ = 0;
    int jobs_ = 0;
    std::string lastJob_;
    bool pending_ = false;
    bool failed_ = false;
};

}  // namespace zolan
