#pragma once
// An open file descriptor with one owner: closed when its owner goes, or by close(), which
// says what the close reported (a file being written may report there the write that
// failed, so the close of one matters).

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zolan {

class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }

    // Gives the descriptor up to a caller that closes it (fdopendir, say).
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes it now: 0, or the errno of the failed close. It is closed either way.
    int close() noexcept {
        if (fd_ < 0) return 0;
        const int failed = ::close(release()) == 0 ? 0 : errno;
        return failed == EINTR ? 0 : failed;  // Linux has closed it; nothing to retry
    }
    // Closes the one held, errors unheard, and holds `fd` instead.
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

}  // namespace zolan
