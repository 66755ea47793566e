/*
 * Plays a scripted user against the program. Keys wait in two queues: script_, drawn on only when
 * a wait needs a key, and ahead_, which readKey serves first. Triggers are looked at when a screen
 * is presented or stepped; those whose condition holds put their keys in ahead_, where the next
 * readKey finds them. Running out of keys during a wait throws ScriptExhausted.
 */
#include "platform/test_backend.hpp"

#include <poll.h>

namespace zolan {

void TestBackend::type(std::string_view script) {
    for (Key k : parseKeyScript(script)) script_.push_back(k);
}

void TestBackend::typeAhead(std::string_view script) {
    for (Key k : parseKeyScript(script)) ahead_.push_back(k);
}

void TestBackend::when(std::function<bool(const ScreenBuffer&)> condition,
                       std::string_view script) {
    triggers_.push_back(Trigger{std::move(condition), parseKeyScript(script)});
}

void TestBackend::whenWaiting(std::function<bool(const ScreenBuffer&)> condition,
                              std::string_view script) {
    triggers_.push_back(Trigger{std::move(condition), parseKeyScript(script), true});
}

void TestBackend::whenShown(std::string text, std::string_view script) {
    // The text is moved into the lambda, since the trigger outlives this call.
    when(
        [text = std::move(text)](const ScreenBuffer& s) {
            for (int r = 1; r <= ScreenBuffer::rows; ++r)
                if (s.rowText(r).find(text) != std::string::npos) return true;
            return false;
        },
        script);
}

void TestBackend::checkTriggers(const ScreenBuffer& screen, bool waiting) {
    for (auto it = triggers_.begin(); it != triggers_.end();) {
        if ((waiting || !it->atWait) && it->condition(screen)) {
            for (Key k : it->keys) ahead_.push_back(k);
            // Erased once fired, so its keys come one time; erase gives the next trigger, so the
            // loop does not advance here.
            it = triggers_.erase(it);
        } else {
            ++it;
        }
    }
}

void TestBackend::present(const ScreenBuffer& screen) {
    last_ = screen;
    checkTriggers(screen, true);
}

std::optional<Key> TestBackend::readKey(int timeoutMs) {
    if (!ahead_.empty()) {
        Key k = ahead_.front();
        ahead_.pop_front();
        return k;
    }
    // With no time to wait only typed-ahead keys count, and the script stays untouched.
    if (timeoutMs == 0) return std::nullopt;
    if (script_.empty()) throw ScriptExhausted();
    Key k = script_.front();
    script_.pop_front();
    return k;
}

void TestBackend::waitReady(int fd, short events) {
    pollfd ready{fd, events, 0};
    if (::poll(&ready, 1, 0) > 0) return;
    if (!script_.empty()) {
        // The key goes to ahead_ so that even a readKey with timeout 0 gets it.
        ahead_.push_back(script_.front());
        script_.pop_front();
        return;
    }
    // Back to the console now and then, so that the screen is presented (and its triggers
    // looked at) again.
    if (::poll(&ready, 1, 50) > 0) {
        idleWaits_ = 0;
    } else if (++idleWaits_ > 200) {
        idleWaits_ = 0;
        throw ScriptExhausted();
    }
}

}  // namespace zolan
