#pragma once
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.hpp"

namespace zolan {

// Thrown when the program waits for a key and the script has none left: it ends a test run.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

// The in-memory back end: keys come from a script, the screen is kept for the test to read.
// Script keys are handed out only when the program waits for a key; keys "typed ahead"
// (see typeAhead and when) are there at once, as if pressed while the program was busy.
class TestBackend : public Backend {
  public:
    void type(std::string_view script);  // appends a key script (see parseKeyScript)
    void typeAhead(std::string_view script);
    // Once the screen satisfies the condition, the keys are typed ahead (one time).
    void when(std::function<bool(const ScreenBuffer&)> condition, std::string_view script);
    void whenShown(std::string text, std::string_view script);
    // The same, looked at only once the program waits for a key: the keys then come as a
    // terminal hands over one read, the first ending the wait and the rest behind it.
    void whenWaiting(std::function<bool(const ScreenBuffer&)> condition, std::string_view script);

    void present(const ScreenBuffer& screen) override;
    std::optional<Key> readKey(int timeoutMs) override;
    void discardTypeAhead() override { ahead_.clear(); }
    void beep() override { ++beeps; }
    // Ready at once, or else the next key of the script is typed meanwhile; with none left,
    // the wait ends the run once ten seconds have passed.
    void waitReady(int fd, short events) override;
    void stepped(const ScreenBuffer& screen) override { checkTriggers(screen, false); }

    int beeps = 0;
    const ScreenBuffer& lastPresented() const { return last_; }
    std::size_t keysLeft() const { return script_.size(); }

  private:
    struct Trigger {
        std::function<bool(const ScreenBuffer&)> condition;
        std::vector<Key> keys;
        bool atWait = false;
    };
    void checkTriggers(const ScreenBuffer& screen, bool waiting);

    std::deque<Key> script_;
    std::deque<Key> ahead_;
    std::vector<Trigger> triggers_;
    ScreenBuffer last_;
    int idleWaits_ = 0;
};

}  // namespace zolan
