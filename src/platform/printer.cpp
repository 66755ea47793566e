#include "platform/printer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/child_signals.hpp"
#include "platform/end_actions.hpp"
#include "platform/files.hpp"
#include "zolan/directory.hpp"
#include "zolan/file_writer.hpp"

extern char** environ;

namespace zolan {

namespace {

// Bytes gathered before they are passed on: a job reaches its files (or the command) in
// pieces of this size, whatever its length.
constexpr std::size_t deliverySize = 1 << 16;

std::string wholePath(std::string directory) {
    std::error_code ec;
    std::filesystem::path whole = std::filesystem::absolute(directory, ec).lexically_normal();
    if (ec) return directory;
    if (!whole.has_filename() && whole.has_relative_path()) whole = whole.parent_path();
    return whole.string();
}

// The job number a file name holds ("job-NNNN.ext"), lastJobNumber + 1 for one past the
// last (however many digits), or 0 when the name is not a job's.
long long jobNumberOf(std::string_view name) {
    if (name.substr(0, 4) != "job-") return 0;
    name.remove_prefix(4);
    const auto dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 == name.size()) return 0;
    const std::string_view digits = name.substr(0, dot);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    if (digits.size() > 12) return Printer::lastJobNumber + 1;
    long long n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return std::min(n, Printer::lastJobNumber + 1);
}

long long highestJobNumber(int dirFd) {
    long long highest = 0;
    forEachEntry(dirFd, [&](const char* name) {
        highest = std::max(highest, jobNumberOf(name));
        return true;
    });
    return highest;
}

std::vector<std::string> commandWords(const std::string& command) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < command.size()) {
        auto b = command.find_first_not_of(" \t", i);
        if (b == std::string::npos) break;
        auto e = command.find_first_of(" \t", b);
        words.push_back(command.substr(b, e == std::string::npos ? e : e - b));
        i = e == std::string::npos ? command.size() : e;
    }
    return words;
}

// The PDF stream's bytes through the writer of the job's file, so that every step of it
// is checked (and can be made to fail) as the other files' are.
class WriterOutput final : public pdf::Output {
  public:
    explicit WriterOutput(FileWriter& writer) : writer_(writer) {}
    bool write(std::string_view bytes) override { return writer_.write(bytes) == 0; }

  private:
    FileWriter& writer_;
};

}  // namespace

// A job being passed on: its files being written, or the command reading it.
struct Printer::Job {
    // job files
    Descriptor dir;
    FileWriter raw, pdfFile;
    Descriptor offsets;
    std::optional<WriterOutput> pdfOut;
    std::optional<PdfStream> pdf;
    // the command: its input (never blocking), and a descriptor that is ready once it ends
    pid_t pid = -1;
    Descriptor pidFd, input;
    struct sigaction oldPipe {};
    bool pipeIgnored = false;

    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    // Files not put in place are removed by their writers.
    ~Job() {
        // A job dropped part-way is not printed in part: the command is killed before it
        // could take the end of its input for the end of the job.
        if (pid > 0) kill(pid, SIGKILL);
        stopAtEnd(0);
        input.reset();
        if (pid > 0)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        if (pipeIgnored) sigaction(SIGPIPE, &oldPipe, nullptr);
    }
};

// The directory is kept whole, so that a job's place can be told wherever the user is.
Printer::Printer(std::string directory, std::string command, FaultSeam* faults)
    : directory_(wholePath(std::move(directory))), command_(std::move(command)), faults_(faults) {}

Printer::~Printer() = default;
Printer::Printer(Printer&&) noexcept = default;
Printer& Printer::operator=(Printer&&) noexcept = default;

int Printer::send(std::string_view bytes) {
    if (bytes.empty()) return 0;
    pending_ = true;
    if (failed_) return 0;
    for (char c : bytes) {
        // Control codes take no column, so they never start a line of their own.
        const bool printable = static_cast<unsigned char>(c) >= 32;
        if (c == '\r' || c == '\n') {
            column_ = 0;
        } else if (printable && width_ < 255 && column_ >= width_) {
            buffer_ += "\r\n";
            column_ = 0;
        }
        buffer_ += c;
        if (printable) ++column_;
    }
    return buffer_.size() >= deliverySize ? deliver() : 0;
}

int Printer::deliver() {
    if (!job_)
        if (int e = startJob()) return e;
    bool ok = true;
    if (job_->pdf) {
        ok = job_->pdf->feed(buffer_) && job_->raw.write(buffer_) == 0;
        buffer_.clear();
    } else {
        ok = pipeOut();
    }
    if (ok) return 0;
    buffer_.clear();
    job_.reset();
    failed_ = true;
    return rte::PrinterFault;
}

void Printer::waitFor(int fd, short events) {
    if (wait_) {
        wait_(fd, events);
        return;
    }
    pollfd ready{fd, events, 0};
    while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
}

// Hands the bytes gathered to the command as it takes them. What it has not taken stays
// gathered, so the job is whole again if a key leaves the wait.
bool Printer::pipeOut() {
    while (!buffer_.empty()) {
        const ssize_t n = ::write(job_->input.get(), buffer_.data(), buffer_.size());
        if (n > 0) {
            buffer_.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            waitFor(job_->input.get(), POLLOUT);
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

int Printer::startCommand(Job& job) {
    std::vector<std::string> words = commandWords(command_);
    if (words.empty()) return rte::PrinterFault;
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return rte::PrinterFault;
    Descriptor readEnd(ends[0]);
    job.input.reset(ends[1]);
    job.pid = fork();
    if (job.pid == 0) {
        childSignalsToDefault();
        int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (dup2(readEnd.get(), 0) < 0 || devNull < 0 || dup2(devNull, 1) < 0 ||
            dup2(devNull, 2) < 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (job.pid < 0) return rte::PrinterFault;
    stopAtEnd(job.pid);
    fcntl(job.input.get(), F_SETFL, fcntl(job.input.get(), F_GETFL) | O_NONBLOCK);
    job.pidFd.reset(static_cast<int>(syscall(SYS_pidfd_open, job.pid, 0)));
    // A command that stops reading must not kill us with SIGPIPE.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    job.pipeIgnored = sigaction(SIGPIPE, &ignore, &job.oldPipe) == 0;
    return 0;
}

int Printer::startFiles(Job& job) {
    mkdir(directory_.c_str(), 0777);
    job.dir.reset(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!job.dir) return rte::PrinterFault;
    // Each takes its number only when it is whole (finishFiles).
    job.raw = FileWriter(WriterHooks{faults_});
    job.pdfFile = FileWriter(WriterHooks{faults_});
    if (job.raw.begin(job.dir.get(), "job.prn", newFileMode()) ||
        job.pdfFile.begin(job.dir.get(), "job.pdf", newFileMode()))
        return rte::PrinterFault;
    // scratch only: never a file of its own
    const std::string offsets = temporary::name(getpid(), "job.xref");
    job.offsets.reset(createTemporary(job.dir.get(), offsets, O_RDWR));
    unlinkat(job.dir.get(), offsets.c_str(), 0);
    if (!job.offsets) return rte::PrinterFault;
    job.pdfOut.emplace(job.pdfFile);
    job.pdf.emplace(*job.pdfOut, job.offsets.get(), paper_);
    return 0;
}

int Printer::startJob() {
    auto job = std::make_unique<Job>();
    if (command_.empty() ? startFiles(*job) : startCommand(*job)) {
        buffer_.clear();
        failed_ = true;
        return rte::PrinterFault;
    }
    job_ = std::move(job);
    return 0;
}

int Printer::endJob() {
    column_ = 0;
    if (!pending_) return 0;
    if (failed_) {
        cancelJob();
        return 0;  // reported when it failed
    }
    // A key that leaves a wait for the command leaves the job pending, to be cancelled.
    int e = deliver();
    if (!e) e = job_->pdf ? finishFiles() : finishCommand();
    job_.reset();
    pending_ = failed_ = false;
    if (e) return e;
    ++jobs_;
    return 0;
}

void Printer::cancelJob() {
    column_ = 0;
    buffer_.clear();
    job_.reset();
    pending_ = failed_ = false;
}

int Printer::finishFiles() {
    Job& job = *job_;
    bool ok = job.pdf->finish() && job.raw.complete() == 0 && job.pdfFile.complete() == 0;
    // The raw stream takes the number; it never replaces another job's file, even when
    // another program puts a job into the same directory meanwhile.
    char name[32] = {};
    for (long long number = highestJobNumber(job.dir.get()) + 1; ok; ++number) {
        std::snprintf(name, sizeof name, "job-%04lld", number);
        if (number > lastJobNumber) ok = false;
        if (!ok || job.raw.place(std::string(name) + ".prn", Replace::Never) == 0) break;
        ok = job.raw.failedErrno() == EEXIST;
    }
    ok = ok && job.pdfFile.place(std::string(name) + ".pdf") == 0;
    ok = ok && job.pdfFile.flushDirectory() == 0;
    if (ok) lastJob_ = directory_ + "/" + name + ".pdf";
    return ok ? 0 : rte::PrinterFault;
}

int Printer::finishCommand() {
    Job& job = *job_;
    job.input.reset();
    // The command has the whole job now: a signal that ends the program leaves it be.
    stopAtEnd(0);
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(job.pid, &status, job.pidFd ? WNOHANG : 0);
        if (ended == job.pid) break;
        if (ended < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (ended == 0) waitFor(job.pidFd.get(), POLLIN);
    }
    job.pid = -1;
    lastJob_ = "the printer command " + command_;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : rte::PrinterFault;
}

// The PDF of a raw stream already in place, put beside it whole, never over another.
void Printer::renderBeside(int dirFd, const std::string& raw, const std::string& pdf) {
    const Descriptor in(::openat(dirFd, raw.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const std::string offsets = temporary::name(getpid(), pdf + ".xref");
    const Descriptor scratch(createTemporary(dirFd, offsets, O_RDWR));
    unlinkat(dirFd, offsets.c_str(), 0);
    FileWriter out(WriterHooks{faults_});
    if (!in || !scratch || out.begin(dirFd, pdf, newFileMode()) != 0) return;
    WriterOutput into(out);
    PdfStream stream(into, scratch.get(), paper_);
    std::string bytes(deliverySize, '\0');
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in.get(), bytes.data(), bytes.size());
        if (n == 0 || (n < 0 && errno != EINTR)) {
            ok = ok && n == 0;
            break;
        }
        if (n > 0) ok = ok && stream.feed(std::string_view(bytes).substr(0, n));
    }
    if (ok && stream.finish()) out.place({}, Replace::Never);
}

void Printer::completeJobs() {
    const Descriptor dir(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return;
    std::vector<std::string> raws;
    forEachEntry(dir.get(), [&](const char* entry) {
        const std::string_view name = entry;
        if (jobNumberOf(name) > 0 && name.ends_with(".prn")) raws.emplace_back(name);
        return true;
    });
    for (const std::string& raw : raws) {
        const std::string pdf = raw.substr(0, raw.size() - 4) + ".pdf";
        struct stat st {};
        if (fstatat(dir.get(), pdf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            continue;
        renderBeside(dir.get(), raw, pdf);
    }
    ::fsync(dir.get());
}

}  // namespace zolan
