#pragma once
#include <optional>

#include "platform/keys.hpp"
#include "platform/screen.hpp"

namespace zolan {

// What a console needs from the thing that shows it: the terminal, or the test back end.
class Backend {
  public:
    virtual ~Backend() = default;
    // Shows the screen model; only what changed since the last call needs to be drawn.
    virtual void present(const ScreenBuffer& screen) = 0;
    // The next key. timeoutMs < 0 blocks until one arrives, 0 returns at once.
    virtual std::optional<Key> readKey(int timeoutMs) = 0;
    // Drops keys typed while nothing was listening (the estimator ran, say).
    virtual void discardTypeAhead() = 0;
    virtual void beep() = 0;
    // Waits until the descriptor is ready for the events (as poll(2) takes them) or a key is
    // typed, whichever comes first; a key typed waits for readKey.
    virtual void waitReady(int fd, short events) = 0;
    // While held, the signals that end the program wait for the next key read, so that
    // unsaved work can be kept first (see TerminalBackend::onEndSignal).
    virtual void holdEndSignals(bool /*hold*/) {}
    // Called at every console step with the screen as it stands (tests react to it).
    virtual void stepped(const ScreenBuffer& /*screen*/) {}
};

}  // namespace zolan
