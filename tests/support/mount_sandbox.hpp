#pragma once
// Runs a piece of a test in a child process with a mount namespace of its own, so that it
// can mount a tiny tmpfs (a genuinely full disk) or a read-only bind mount (a genuinely
// write-protected one) over a drive directory. Root permission bits prove nothing, mounts do.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace zolan::testing {

struct SandboxResult {
    bool ran = false;
    std::string text;  // the report of the body, or why the sandbox could not be made
};

namespace sandbox_detail {

inline bool writeFile(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A mount namespace: directly as root, else inside a user namespace that maps us to root.
inline std::string enterMountNamespace() {
    if (unshare(CLONE_NEWNS) != 0) {
        uid_t uid = getuid();
        gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("unshare: ") + std::strerror(errno);
        writeFile("/proc/self/setgroups", "deny");
        if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
            return "cannot map the user namespace";
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mount --make-rprivate: ") + std::strerror(errno);
    return {};
}

}  // namespace sandbox_detail

// Mounts a tmpfs of the given size over a directory; empty on success, else the reason.
inline std::string mountTmpfs(const std::string& dir, const std::string& size) {
    std::string options = "size=" + size + ",mode=0777";
    if (mount("zolan-test", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("mount tmpfs: ") + std::strerror(errno);
    return {};
}

// Makes a directory read-only where it stands (a bind mount of itself, remounted read-only).
inline std::string mountReadOnly(const std::string& dir) {
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return std::string("read-only bind mount: ") + std::strerror(errno);
    return {};
}

// Runs body in a forked child inside its own mount namespace and returns what it reported.
// The body returns its report; a body that cannot set up its mounts returns "SKIP " + why.
inline SandboxResult inMountNamespace(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return {false, "pipe failed"};
    pid_t pid = fork();
    if (pid < 0) return {false, "fork failed"};
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string report = sandbox_detail::enterMountNamespace();
        if (!report.empty()) {
            report = "SKIP " + report;
        } else {
            try {
                report = body();
            } catch (...) {
                report = "the sandboxed body threw";
            }
        }
        std::size_t done = 0;
        while (done < report.size()) {
            ssize_t n = ::write(pipeFds[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        report.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A body that crashed is a failure of the test, not a reason to skip it.
    if (!WIFEXITED(status)) return {true, "the sandboxed child did not end normally"};
    if (report.rfind("SKIP ", 0) == 0) return {false, report.substr(5)};
    return {true, report};
}

}  // namespace zolan::testing
