#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.hpp"

namespace zolan {

// What a stretch of terminal bytes comes to.
struct Decoded {
    enum class Kind {
        Key,         // a key in the system's codes
        LocaleByte,  // a byte above 127 of a locale that is not UTF-8: the caller converts it
        Unstorable,  // a character that code page 437 lacks: the caller beeps
    };
    Kind kind = Kind::Key;
    Key key;
    unsigned char byte = 0;
};

// Turns the bytes a terminal sends into keys, fed with the bytes and the time they came
// (milliseconds on any steady clock), so that it runs the same in a unit test as at the
// terminal. Primed with the byte sequences of the keys (from terminfo, then the usual
// xterm ones); any other escape sequence, OSC, DCS and private CSI reports included, is
// dropped whole. An Escape is a key of its own once nothing has followed it for
// escapeDelayMs.
class KeyDecoder {
  public:
    struct Binding {
        std::string bytes;
        Key key;
    };
    static constexpr int escapeDelayMs = 25;

    KeyDecoder(std::vector<Binding> bindings, bool utf8);

    // The sequences xterm and its relatives send, for keys the terminal description lacks.
    static const std::vector<Binding>& usualBindings();

    void feed(std::string_view bytes, std::int64_t nowMs);
    // The next complete input, if any by now.
    std::optional<Decoded> next(std::int64_t nowMs);
    // How long to wait before a partial sequence counts as complete; -1: nothing waits.
    int waitMs(std::int64_t nowMs) const;
    // Forgets everything not yet taken (type-ahead discarded).
    void clear() {
        buffer_.clear();
        ready_.clear();
    }
    bool empty() const { return buffer_.empty() && ready_.empty(); }

  private:
    enum class Scan { Complete, Partial };
    // Length of the escape sequence at the start of the buffer, or Partial.
    Scan escapeLength(std::size_t& length) const;
    std::optional<Decoded> text(std::size_t& length, bool timedOut) const;
    std::optional<Decoded> decode(std::int64_t nowMs);

    std::vector<Binding> bindings_;
    bool utf8_;
    std::string buffer_;
    std::deque<Decoded> ready_;  // decoded before later bytes came
    std::int64_t lastByteMs_ = 0;
};

}  // namespace zolan
