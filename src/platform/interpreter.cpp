#include "platform/interpreter.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/child_signals.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "zolan/ascii_case.hpp"

extern char** environ;

namespace zolan {

namespace {

constexpr int maxBatchDepth = 8;
constexpr int scrollRows = 24;  // row 25 never scrolls
constexpr std::size_t listingColumn = 16;

std::string trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether run() takes the command line for the name of a batch file.
bool namesBatch(const std::string& line) {
    if (line.empty() || line.find_first_of(" \t") != std::string::npos) return false;
    if (line.size() >= 2 && line[1] == ':' && isDriveLetter(line[0])) return false;
    return uppercase(line).rfind("DIR ", 0) != 0;
}

// This program's environment with `set` in place of any variables of the same names.
std::vector<std::string> withVariables(const ProgramEnvironment& set) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        auto named = [&](const ProgramVariable& v) {
            return entry.size() > v.name.size() && entry[v.name.size()] == '=' &&
                   entry.substr(0, v.name.size()) == v.name;
        };
        if (std::none_of(set.begin(), set.end(), named)) out.emplace_back(entry);
    }
    for (const ProgramVariable& v : set) out.push_back(v.name + "=" + v.value);
    return out;
}

}  // namespace

int CommandInterpreter::run(std::string_view command, const ProgramEnvironment& environment) {
    return run(command, 0, environment);
}

void CommandInterpreter::badCommand() {
    console_.print("Bad command or file name", true);
}

int CommandInterpreter::run(std::string_view command, int depth,
                            const ProgramEnvironment& environment) {
    std::string line = trim(command);
    if (line.empty()) return 0;
    if (line.size() == 2 && line[1] == ':' && isDriveLetter(line[0])) {
        if (files_.changeDrive(line[0]) != 0) console_.print("Invalid drive specification", true);
        return 0;
    }
    std::string upperLine = uppercase(line);
    if (upperLine.rfind("DIR ", 0) == 0) {
        std::string arg = trim(upperLine.substr(4));
        if (arg.size() >= 2 && arg[1] == ':' && isDriveLetter(arg[0])) return listDrive(arg[0]);
        return listDrive(files_.currentDrive());
    }
    if (line.find_first_of(" \t") != std::string::npos) {
        badCommand();
        return 0;
    }
    if (line.size() > 2 && line[1] == ':' && isDriveLetter(line[0]))
        return runProgram(upperAscii(line[0]), std::string_view(line).substr(2), environment);
    return runBatch(line, depth, environment);
}

int CommandInterpreter::listDrive(char drive) {
    std::vector<std::string> names;
    unsigned long long freeBytes = 0;
    if (int e = files_.list(drive, names, freeBytes)) return e;
    // Before each line: when the screen is full, wait, so that no line scrolls away before
    // it was seen. Whatever stands above the cursor when the listing starts (the caller's
    // heading) counts as not yet seen.
    int room = console_.row() < scrollRows ? scrollRows - console_.row() : scrollRows - 1;
    auto beginRow = [&] {
        if (room > 0) return;
        console_.print("Press any key to continue . . .");
        console_.waitAnyKey();
        console_.newLine();
        room = scrollRows - 1;
    };
    auto endRow = [&] {
        console_.newLine();
        --room;
    };
    beginRow();
    console_.print(std::string(" Directory of ") + upperAscii(drive) + ":\\");
    endRow();
    beginRow();
    endRow();
    std::size_t used = 0;
    for (const auto& full : names) {
        std::string name = full.substr(0, 79);
        std::size_t width = (name.size() / listingColumn + 1) * listingColumn;
        if (width > 80) width = 80;
        if (used > 0 && used + width > 80) {
            endRow();
            used = 0;
        }
        name.resize(width == 80 ? name.size() : width, ' ');
        if (used == 0) beginRow();
        console_.print(name);
        used += width;
        if (used >= 80) {
            endRow();
            used = 0;
        }
    }
    if (used > 0) endRow();
    std::string count = std::to_string(names.size());
    beginRow();
    console_.print(std::string(count.size() < 9 ? 9 - count.size() : 0, ' ') + count +
                   " File(s)  " + std::to_string(freeBytes) + " bytes free");
    endRow();
    return 0;
}

int CommandInterpreter::runBatch(std::string_view name, int depth,
                                 const ProgramEnvironment& environment) {
    std::string file(name);
    if (file.size() < 4 || uppercase(file.substr(file.size() - 4)) != ".BAT") file += ".bat";
    std::string content;
    if (depth >= maxBatchDepth || files_.readText(file, content) != 0) {
        badCommand();
        return 0;
    }
    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find_first_of("\r\n\x1a", start);
        std::string_view command(content.data() + start,
                                 (end == std::string::npos ? content.size() : end) - start);
        if (end != std::string::npos && content[end] == '\x1a') end = std::string::npos;
        // As on the original system, a batch file that names another one hands over to it
        // for good: the rest of this one is not run. (Run as a call, a batch file naming
        // itself a few times over would take exponential time before the depth limit.)
        if (std::string line = trim(command); namesBatch(line))
            return runBatch(line, depth + 1, environment);
        if (int e = run(command, depth + 1, environment)) return e;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return 0;
}

int CommandInterpreter::runProgram(char drive, std::string_view name,
                                   const ProgramEnvironment& environment) {
    Descriptor program;
    if (files_.openProgram(drive, name, program) != 0) {
        badCommand();
        return 0;
    }
    Descriptor workDir;
    if (int e = files_.openDriveDir(files_.currentDrive(), workDir)) return e;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return rte::Other;
    Descriptor output(pipeEnds[0]), input(pipeEnds[1]);
    std::string argv0(name);
    // Made before the fork: the child only execs.
    std::vector<std::string> variables = withVariables(environment);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        childSignalsToDefault();
        int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fchdir(workDir.get()) != 0 || devNull < 0 || dup2(devNull, 0) < 0 ||
            dup2(input.get(), 1) < 0 || dup2(input.get(), 2) < 0)
            _exit(127);
        // A script's interpreter opens the program again through /dev/fd, so the
        // descriptor must survive the exec.
        fcntl(program.get(), F_SETFD, 0);
        char* argv[] = {argv0.data(), nullptr};
        fexecve(program.get(), argv, envp.data());
        static constexpr char cannotStart[] = "Bad command or file name\r\n";
        (void)!::write(1, cannotStart, sizeof cannotStart - 1);
        _exit(127);
    }
    input.reset();
    program.reset();
    workDir.reset();
    if (pid < 0) return rte::Other;
    // The program's end, not the end of its output, ends the wait: a process it left
    // running in the background may hold the output open.
    const Descriptor ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    pollfd watch[2] = {{output.get(), POLLIN, 0}, {ended.get(), POLLIN, 0}};
    bool exited = false;
    char buf[4096];
    for (;;) {
        if (ended && !exited) {
            if (poll(watch, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (watch[1].revents) {
                exited = true;
                fcntl(output.get(), F_SETFL, O_NONBLOCK);  // take what it wrote, then stop
            }
            if (!exited && !watch[0].revents) continue;
        }
        ssize_t n = ::read(output.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        console_.teletype(std::string_view(buf, static_cast<std::size_t>(n)));
        console_.flush();
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    console_.discardTypeAhead();  // keys pressed while the program ran are not for us
    return 0;
}

}  // namespace zolan
