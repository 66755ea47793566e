// A program started in a pseudo-terminal of its own, its output drawn on an emulated terminal
// screen (libvterm): what a user at a real terminal would see, and the terminal modes it
// leaves behind. Shared by the terminal tests, the whole-road tests and the byte benchmark.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace zolan::pty {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The welcome screen alone pauses for 2.6 seconds.
inline constexpr Clock::duration startupBound = 15s;
inline constexpr Clock::duration screenBound = 5s;

inline const std::string mainMenuPrompt = "Please select option and press ENTER:";

// A temporary directory for the drive tree, which the program makes there on first run.
class DriveTree {
  public:
    DriveTree() {
        std::string pattern = (fs::temp_directory_path() / "zolan-term-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        root_ = dir_ / "zolan";
    }
    ~DriveTree() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    DriveTree(const DriveTree&) = delete;
    DriveTree& operator=(const DriveTree&) = delete;
    const fs::path& root() const { return root_; }

  private:
    fs::path dir_, root_;
};

struct Setting {
    std::string term = "xterm-256color";
    std::string locale = "C.UTF-8";
    std::vector<std::string> environment = {};  // more NAME=value entries (ZOLAN_LPT1, say)
};

inline std::string utf8(uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// One program running in a pseudo-terminal of its own, and the emulated terminal screen
// its output is drawn on. Rows and columns count from 1.
class Terminal {
  public:
    Terminal(const std::string& program, const fs::path& root, const Setting& setting = {})
        : vt_(vterm_new(rows_, cols_)) {
        vterm_set_utf8(vt_, 1);
        vterm_output_set_callback(vt_, &Terminal::onOutput, this);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        callbacks_.settermprop = &Terminal::onTermProp;
        callbacks_.bell = &Terminal::onBell;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);

        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string_view entry(*e);
            bool replaced = false;
            for (std::string_view name : {"TERM=", "ZOLAN_ROOT=", "LANG=", "LANGUAGE=", "LINES=",
                                          "COLUMNS=", "ESCDELAY=", "TERMINFO=", "ZOLAN_LPT1="})
                replaced = replaced || entry.starts_with(name);
            if (!replaced && !entry.starts_with("LC_")) env.emplace_back(entry);
        }
        env.push_back("TERM=" + setting.term);
        env.push_back("LC_ALL=" + setting.locale);
        if (!root.empty()) env.push_back("ZOLAN_ROOT=" + root.string());
        for (const std::string& entry : setting.environment) env.push_back(entry);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};

        winsize size{static_cast<unsigned short>(rows_), static_cast<unsigned short>(cols_), 0, 0};
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) throw std::runtime_error("forkpty failed");
        if (pid_ == 0) {
            rlimit noCore{0, 0};  // SIGQUIT is one of the cases
            setrlimit(RLIMIT_CORE, &noCore);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        // Held open so the terminal modes can be read after the program has gone.
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    }

    ~Terminal() {
        if (!status_) {
            close(master_);  // a hangup, as when the window is closed
            master_ = -1;
            auto deadline = Clock::now() + 3s;
            while (!status_ && Clock::now() < deadline) {
                int status;
                if (waitpid(pid_, &status, WNOHANG) == pid_)
                    status_ = status;
                else
                    poll(nullptr, 0, 20);
            }
            if (!status_) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
        vterm_free(vt_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    pid_t pid() const { return pid_; }

    uint32_t charAt(int row, int col) const {
        VTermScreenCell c = cell(row, col);
        return c.chars[0] == 0 ? ' ' : c.chars[0];
    }
    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
        return c;
    }
    std::string text(int row, int col, int width) const {
        std::string s;
        for (int c = col; c < col + width && c <= cols_; ++c) s += utf8(charAt(row, c));
        return s;
    }
    // A whole row without its trailing blanks.
    std::string row(int r) const {
        std::string s = text(r, 1, cols_);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    std::string screenText() const {
        std::string s;
        for (int r = 1; r <= rows_; ++r) s += row(r) + "\n";
        return s;
    }
    std::pair<int, int> cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return {pos.row + 1, pos.col + 1};
    }
    bool altScreen() const { return altScreen_; }
    bool wasOnAltScreen() const { return everAltScreen_; }
    int bells() const { return bells_; }
    std::size_t bytesReceived() const { return received_; }
    // The last bytes the program sent (up to 4 KB), to see what a key cost.
    const std::string& recentBytes() const { return recent_; }

    termios modes() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

    // Reads the program's output until done() holds or the bound passes.
    bool waitUntil(const std::function<bool()>& done, Clock::duration bound = screenBound) {
        auto deadline = Clock::now() + bound;
        for (;;) {
            if (done()) return true;
            auto left = deadline - Clock::now();
            if (left <= 0s) return false;
            pump(std::min<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1, 50));
        }
    }
    bool waitText(int row, int col, std::string_view expected,
                  Clock::duration bound = screenBound) {
        auto width = static_cast<int>(expected.size());
        return waitUntil([&] { return text(row, col, width) == expected; }, bound);
    }
    bool waitRow(int r, std::string_view expected, Clock::duration bound = screenBound) {
        return waitUntil([&] { return row(r) == expected; }, bound);
    }
    // Reads output until none has come for the given time.
    void settle(Clock::duration quiet = 150ms) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count();
        while (pump(static_cast<int>(ms))) {
        }
    }

    std::optional<int> waitExit(Clock::duration bound = screenBound) {
        waitUntil([&] { return status_.has_value(); }, bound);
        if (status_) settle(50ms);
        return status_;
    }

    // Keys as the emulated terminal sends them, in its current keypad modes.
    void key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE) {
        vterm_keyboard_key(vt_, key, mod);
    }
    void send(std::string_view bytes) { writeAll(bytes.data(), bytes.size()); }

    void resize(int rows, int cols) {
        rows_ = rows;
        cols_ = cols;
        vterm_set_size(vt_, rows, cols);
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
        ioctl(master_, TIOCSWINSZ, &size);
        kill(pid_, SIGWINCH);
    }

  private:
    // One wait for output of at most timeoutMs; false when none came.
    bool pump(long long timeoutMs) {
        if (!status_) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        }
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(timeoutMs)) <= 0 || !(fd.revents & POLLIN)) return false;
        char buf[65536];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        received_ += static_cast<std::size_t>(n);
        recent_.append(buf, static_cast<std::size_t>(n));
        if (recent_.size() > 4096) recent_.erase(0, recent_.size() - 4096);
        vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
        return true;
    }

    void writeAll(const char* data, std::size_t size) {
        while (size > 0) {
            ssize_t n = write(master_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                return;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    static void onOutput(const char* s, size_t len, void* user) {
        static_cast<Terminal*>(user)->writeAll(s, len);
    }
    static int onTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<Terminal*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) {
            self->altScreen_ = value->boolean != 0;
            self->everAltScreen_ = self->everAltScreen_ || self->altScreen_;
        }
        return 1;
    }
    static int onBell(void* user) {
        ++static_cast<Terminal*>(user)->bells_;
        return 1;
    }

    int rows_ = 25, cols_ = 80;
    VTerm* vt_;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
    bool altScreen_ = false, everAltScreen_ = false;
    int bells_ = 0;
    std::size_t received_ = 0;
    std::string recent_;
};

// The colours a cell shows as indexed colours (-1 for another kind): reverse video swaps
// them, as the terminal does on the screen.
inline std::pair<int, int> shownColours(const VTermScreenCell& c) {
    auto index = [](const VTermColor& col) {
        return VTERM_COLOR_IS_INDEXED(&col) ? static_cast<int>(col.indexed.idx) : -1;
    };
    const int fg = index(c.fg), bg = index(c.bg);
    return c.attrs.reverse ? std::pair(bg, fg) : std::pair(fg, bg);
}

inline bool cursorModes(const termios& t) {
    return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO);
}
inline bool lineModes(const termios& t) {
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

}  // namespace zolan::pty
