#include "platform/printer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files.hpp"

extern char** environ;

namespace zolan {

namespace {

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeFlushed(int dirFd, const std::string& name, const std::string& bytes) {
    int fd =
        ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

int nextJobNumber(const std::string& directory) {
    int highest = 0;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            int n = 0;
            char tail[8] = {};
            if (std::sscanf(entry->d_name, "job-%d.%4s", &n, tail) == 2 && n > highest) highest = n;
        }
        closedir(dir);
    }
    return highest + 1;
}

}  // namespace

Printer::Printer(std::string directory, std::string command)
    : directory_(std::move(directory)), command_(std::move(command)) {}

int Printer::send(std::string_view bytes) {
    for (char c : bytes) {
        // Control codes take no column, so they never start a line of their own.
        const bool printable = static_cast<unsigned char>(c) >= 32;
        if (c == '\r' || c == '\n') {
            column_ = 0;
        } else if (printable && width_ < 255 && column_ >= width_) {
            job_ += "\r\n";
            column_ = 0;
        }
        job_ += c;
        if (printable) ++column_;
    }
    return 0;
}

int Printer::endJob() {
    std::string bytes;
    bytes.swap(job_);
    column_ = 0;
    if (bytes.empty()) return 0;
    return command_.empty() ? writeJobFiles(bytes) : pipeToCommand(bytes);
}

int Printer::writeJobFiles(const std::string& bytes) {
    std::optional<std::string> pdf = renderPdf(bytes, paper_);
    if (!pdf) return rte::PrinterFault;
    mkdir(directory_.c_str(), 0777);
    int dirFd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return rte::PrinterFault;
    const std::string temp =
        std::string(FileSystem::temporaryPrefix) + std::to_string(getpid()) + "-job";
    const std::string rawTemp = temp + ".prn", pdfTemp = temp + ".pdf";
    bool ok = writeFlushed(dirFd, rawTemp, bytes) && writeFlushed(dirFd, pdfTemp, *pdf);
    // The raw stream takes the number; it never replaces another job's file, even when
    // another program puts a job into the same directory meanwhile.
    char name[32] = {};
    for (int number = nextJobNumber(directory_); ok; ++number) {
        std::snprintf(name, sizeof name, "job-%04d", number);
        const std::string raw = std::string(name) + ".prn";
        if (renameat2(dirFd, rawTemp.c_str(), dirFd, raw.c_str(), RENAME_NOREPLACE) == 0) break;
        if (errno == EEXIST) continue;
        // a file system without the no-replace rename: the number was free when looked up
        ok = (errno == EINVAL || errno == ENOSYS) &&
             renameat(dirFd, rawTemp.c_str(), dirFd, raw.c_str()) == 0;
        break;
    }
    if (ok) ok = renameat(dirFd, pdfTemp.c_str(), dirFd, (std::string(name) + ".pdf").c_str()) == 0;
    if (ok) ok = ::fsync(dirFd) == 0;
    unlinkat(dirFd, rawTemp.c_str(), 0);
    unlinkat(dirFd, pdfTemp.c_str(), 0);
    ::close(dirFd);
    if (!ok) return rte::PrinterFault;
    ++jobs_;
    return 0;
}

int Printer::pipeToCommand(const std::string& bytes) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < command_.size()) {
        auto b = command_.find_first_not_of(" \t", i);
        if (b == std::string::npos) break;
        auto e = command_.find_first_of(" \t", b);
        words.push_back(command_.substr(b, e == std::string::npos ? e : e - b));
        i = e == std::string::npos ? command_.size() : e;
    }
    if (words.empty()) return rte::PrinterFault;
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) return rte::PrinterFault;
    pid_t pid = fork();
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (dup2(in[0], 0) < 0 || devNull < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ::close(in[0]);
    if (pid < 0) {
        ::close(in[1]);
        return rte::PrinterFault;
    }
    // A command that stops reading must not kill us with SIGPIPE.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    bool ok = writeAll(in[1], bytes);
    ::close(in[1]);
    sigaction(SIGPIPE, &old, nullptr);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) return rte::PrinterFault;
    ++jobs_;
    return 0;
}

}  // namespace zolan
