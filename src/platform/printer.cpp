#include "platform/printer.hpp"

#include <dirent.h>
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
#include <random>
#include <vector>

#include "platform/child_signals.hpp"
#include "platform/end_actions.hpp"
#include "platform/file_io.hpp"
#include "platform/files.hpp"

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
    int copy = ::dup(dirFd);
    if (copy < 0) return highest;
    DIR* dir = fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return highest;
    }
    while (dirent* entry = readdir(dir)) highest = std::max(highest, jobNumberOf(entry->d_name));
    closedir(dir);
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

}  // namespace

// A job being passed on: its files being written, or the command reading it.
struct Printer::Job {
    // job files
    int dirFd = -1;
    int rawFd = -1;
    int pdfFd = -1;
    int offsetsFd = -1;
    std::string rawTemp, pdfTemp;
    std::optional<PdfStream> pdf;
    // the command: its input (never blocking), and a descriptor that is ready once it ends
    pid_t pid = -1;
    int pidFd = -1;
    int input = -1;
    struct sigaction oldPipe {};
    bool pipeIgnored = false;

    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() {
        // A job dropped part-way is not printed in part: the command is killed before it
        // could take the end of its input for the end of the job.
        if (pid > 0) kill(pid, SIGKILL);
        stopAtEnd(0);
        removeAtEnd(-1, nullptr, nullptr);
        for (int fd : {rawFd, pdfFd, offsetsFd, input, pidFd})
            if (fd >= 0) ::close(fd);
        if (dirFd >= 0) {
            for (const std::string* temp : {&rawTemp, &pdfTemp})
                if (!temp->empty()) unlinkat(dirFd, temp->c_str(), 0);
            ::close(dirFd);
        }
        if (pid > 0)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        if (pipeIgnored) sigaction(SIGPIPE, &oldPipe, nullptr);
    }
};

// The directory is kept whole, so that a job's place can be told wherever the user is.
Printer::Printer(std::string directory, std::string command)
    : directory_(wholePath(std::move(directory))), command_(std::move(command)) {}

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
        ok = job_->pdf->feed(buffer_) && writeAllTo(job_->rawFd, buffer_);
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
        const ssize_t n = ::write(job_->input, buffer_.data(), buffer_.size());
        if (n > 0) {
            buffer_.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            waitFor(job_->input, POLLOUT);
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

int Printer::startJob() {
    auto job = std::make_unique<Job>();
    auto fail = [this] {
        buffer_.clear();
        failed_ = true;
        return rte::PrinterFault;
    };
    if (!command_.empty()) {
        std::vector<std::string> words = commandWords(command_);
        if (words.empty()) return fail();
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0) return fail();
        job->pid = fork();
        if (job->pid == 0) {
            childSignalsToDefault();
            int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (dup2(in[0], 0) < 0 || devNull < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0)
                _exit(127);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        ::close(in[0]);
        job->input = in[1];
        if (job->pid < 0) return fail();
        stopAtEnd(job->pid);
        fcntl(job->input, F_SETFL, fcntl(job->input, F_GETFL) | O_NONBLOCK);
        job->pidFd = static_cast<int>(syscall(SYS_pidfd_open, job->pid, 0));
        // A command that stops reading must not kill us with SIGPIPE.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        job->pipeIgnored = sigaction(SIGPIPE, &ignore, &job->oldPipe) == 0;
        job_ = std::move(job);
        return 0;
    }
    mkdir(directory_.c_str(), 0777);
    job->dirFd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (job->dirFd < 0) return fail();
    static std::mt19937_64 random{std::random_device{}()};
    const std::string tag = "job-" + std::to_string(random() % 1000000000ULL);
    job->rawTemp = temporary::name(getpid(), tag + ".prn");
    job->pdfTemp = temporary::name(getpid(), tag + ".pdf");
    const std::string offsets = temporary::name(getpid(), tag + ".xref");
    job->rawFd = createTemporary(job->dirFd, job->rawTemp, O_RDWR);
    job->pdfFd = createTemporary(job->dirFd, job->pdfTemp, O_RDWR);
    job->offsetsFd = createTemporary(job->dirFd, offsets, O_RDWR);
    unlinkat(job->dirFd, offsets.c_str(), 0);  // scratch only: never a file of its own
    if (job->rawFd < 0 || job->pdfFd < 0 || job->offsetsFd < 0) return fail();
    removeAtEnd(job->dirFd, job->rawTemp.c_str(), job->pdfTemp.c_str());
    job->pdf.emplace(job->pdfFd, job->offsetsFd, paper_);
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
    const mode_t mode = newFileMode();
    bool ok = job.pdf->finish();
    for (int* fd : {&job.rawFd, &job.pdfFd}) {
        ok = ok && ::fsync(*fd) == 0 && ::fchmod(*fd, mode) == 0;
        ok = ::close(*fd) == 0 && ok;
        *fd = -1;
    }
    // The raw stream takes the number; it never replaces another job's file, even when
    // another program puts a job into the same directory meanwhile.
    char name[32] = {};
    bool numbered = false;
    for (long long number = highestJobNumber(job.dirFd) + 1; ok; ++number) {
        if (number > lastJobNumber) {
            ok = false;
            break;
        }
        std::snprintf(name, sizeof name, "job-%04lld", number);
        const std::string raw = std::string(name) + ".prn";
        if (renameat2(job.dirFd, job.rawTemp.c_str(), job.dirFd, raw.c_str(), RENAME_NOREPLACE) ==
            0) {
            numbered = true;
            break;
        }
        if (errno == EEXIST) continue;
        // a file system without the no-replace rename: the number was free when looked up
        ok = (errno == EINVAL || errno == ENOSYS) &&
             renameat(job.dirFd, job.rawTemp.c_str(), job.dirFd, raw.c_str()) == 0;
        numbered = ok;
        break;
    }
    if (numbered) job.rawTemp.clear();
    if (ok)
        ok = renameat(job.dirFd, job.pdfTemp.c_str(), job.dirFd,
                      (std::string(name) + ".pdf").c_str()) == 0;
    if (ok) job.pdfTemp.clear();
    if (ok) ok = ::fsync(job.dirFd) == 0;
    if (ok) lastJob_ = directory_ + "/" + name + ".pdf";
    return ok ? 0 : rte::PrinterFault;
}

int Printer::finishCommand() {
    Job& job = *job_;
    ::close(job.input);
    job.input = -1;
    // The command has the whole job now: a signal that ends the program leaves it be.
    stopAtEnd(0);
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(job.pid, &status, job.pidFd >= 0 ? WNOHANG : 0);
        if (ended == job.pid) break;
        if (ended < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (ended == 0) waitFor(job.pidFd, POLLIN);
    }
    job.pid = -1;
    lastJob_ = "the printer command " + command_;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : rte::PrinterFault;
}

void Printer::completeJobs() {
    const int dirFd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    std::vector<std::string> raws;
    if (DIR* dir = fdopendir(::dup(dirFd))) {
        while (dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (jobNumberOf(name) > 0 && name.ends_with(".prn")) raws.emplace_back(name);
        }
        closedir(dir);
    }
    for (const std::string& raw : raws) {
        const std::string pdf = raw.substr(0, raw.size() - 4) + ".pdf";
        struct stat st {};
        if (fstatat(dirFd, pdf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) continue;
        const int in = ::openat(dirFd, raw.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0) continue;
        const std::string temp = temporary::name(getpid(), pdf);
        const std::string offsets = temporary::name(getpid(), pdf + ".xref");
        const int out = createTemporary(dirFd, temp, O_RDWR);
        const int scratch = createTemporary(dirFd, offsets, O_RDWR);
        unlinkat(dirFd, offsets.c_str(), 0);
        bool ok = out >= 0 && scratch >= 0;
        if (ok) {
            PdfStream stream(out, scratch, paper_);
            std::string bytes(deliverySize, '\0');
            for (;;) {
                const ssize_t n = ::read(in, bytes.data(), bytes.size());
                if (n == 0 || (n < 0 && errno != EINTR)) {
                    ok = ok && n == 0;
                    break;
                }
                if (n > 0) ok = ok && stream.feed(std::string_view(bytes).substr(0, n));
            }
            ok = ok && stream.finish() && ::fsync(out) == 0 && ::fchmod(out, newFileMode()) == 0;
        }
        ok = ok && renameat2(dirFd, temp.c_str(), dirFd, pdf.c_str(), RENAME_NOREPLACE) == 0;
        if (!ok) unlinkat(dirFd, temp.c_str(), 0);
        for (int fd : {in, out, scratch})
            if (fd >= 0) ::close(fd);
    }
    ::fsync(dirFd);
    ::close(dirFd);
}

}  // namespace zolan
