#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/backend.hpp"

namespace zolan {

// The ncurses back end: draws the screen model at the top left of the terminal through code
// page 437, decodes keys into the system's codes, and restores the terminal on every way
// out (normal end, fatal report, SIGINT, SIGTERM, SIGHUP, SIGQUIT).
class TerminalBackend : public Backend {
  public:
    TerminalBackend();
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void present(const ScreenBuffer& screen) override;
    std::optional<Key> readKey(int timeoutMs) override;
    void discardTypeAhead() override;
    void beep() override;
    void waitReady(int fd, short events) override;
    void holdEndSignals(bool hold) override;

    // What to do before SIGINT, SIGTERM, SIGHUP or a closed terminal ends the program while
    // the end signals are held (keep unsaved work, say). It runs at the next wait for a key,
    // with every end signal held off, and returns what to say on standard error once the
    // terminal is given back.
    void onEndSignal(std::function<std::string()> keepUnsavedWork);

    // Ends curses mode and gives the terminal back as it was; safe to call twice.
    void restore();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Starts the terminal and runs `body` on it. Every way out gives the terminal back first:
// a terminal that cannot be used, or anything that escapes `body`, ends with a report on
// standard error and status 1; otherwise the status is what `body` returned.
int runOnTerminal(const std::function<int(TerminalBackend&)>& body);

}  // namespace zolan
