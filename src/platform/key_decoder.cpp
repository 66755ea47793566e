#include "platform/key_decoder.hpp"

#include <algorithm>
#include <utility>

#include "platform/codepage.hpp"

namespace zolan {

namespace {

constexpr char esc = '\033';

bool inRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

}  // namespace

const std::vector<KeyDecoder::Binding>& KeyDecoder::usualBindings() {
    static const std::vector<Binding> bindings = {
        {"\033[A", Key::scan(scan::Up)},         {"\033OA", Key::scan(scan::Up)},
        {"\033[B", Key::scan(scan::Down)},       {"\033OB", Key::scan(scan::Down)},
        {"\033[C", Key::scan(scan::Right)},      {"\033OC", Key::scan(scan::Right)},
        {"\033[D", Key::scan(scan::Left)},       {"\033OD", Key::scan(scan::Left)},
        {"\033[H", Key::scan(scan::Home)},       {"\033OH", Key::scan(scan::Home)},
        {"\033[1~", Key::scan(scan::Home)},      {"\033[7~", Key::scan(scan::Home)},
        {"\033[F", Key::scan(scan::End)},        {"\033OF", Key::scan(scan::End)},
        {"\033[4~", Key::scan(scan::End)},       {"\033[8~", Key::scan(scan::End)},
        {"\033[2~", Key::scan(scan::Ins)},       {"\033[3~", Key::scan(scan::Del)},
        {"\033[5~", Key::scan(scan::PgUp)},      {"\033[6~", Key::scan(scan::PgDn)},
        {"\033OP", Key::scan(scan::F1)},         {"\033OQ", Key::scan(scan::F2)},
        {"\033OR", Key::scan(scan::F3)},         {"\033OS", Key::scan(scan::F4)},
        {"\033[11~", Key::scan(scan::F1)},       {"\033[12~", Key::scan(scan::F2)},
        {"\033[13~", Key::scan(scan::F3)},       {"\033[14~", Key::scan(scan::F4)},
        {"\033[[A", Key::scan(scan::F1)},        {"\033[[B", Key::scan(scan::F2)},
        {"\033[[C", Key::scan(scan::F3)},        {"\033[[D", Key::scan(scan::F4)},
        {"\033[[E", Key::scan(scan::F5)},        {"\033[15~", Key::scan(scan::F5)},
        {"\033[17~", Key::scan(scan::F6)},       {"\033[18~", Key::scan(scan::F7)},
        {"\033[19~", Key::scan(scan::F8)},       {"\033[20~", Key::scan(scan::F9)},
        {"\033[21~", Key::scan(scan::F10)},      {"\033[Z", Key::scan(scan::ShiftTab)},
        {"\033[1;5F", Key::scan(scan::CtrlEnd)}, {"\033[4;5~", Key::scan(scan::CtrlEnd)},
        {"\033[8^", Key::scan(scan::CtrlEnd)},   {"\033OM", Key::character(ascii::Enter)},
    };
    return bindings;
}

KeyDecoder::KeyDecoder(std::vector<Binding> bindings, bool utf8) : utf8_(utf8) {
    // Only escape sequences need a table: a single byte is decoded as itself. The first
    // binding of a sequence wins, so terminfo's come before the usual ones.
    for (auto& b : bindings) {
        if (b.bytes.size() < 2 || b.bytes[0] != esc) continue;
        bool seen = false;
        for (const auto& kept : bindings_) seen = seen || kept.bytes == b.bytes;
        if (!seen) bindings_.push_back(std::move(b));
    }
}

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs) {
    if (bytes.empty()) return;
    // What waited long enough before these bytes came is complete as it stands: an Escape
    // typed on its own stays one even when the program read it late with the next key.
    if (!buffer_.empty() && nowMs - lastByteMs_ >= escapeDelayMs)
        while (auto d = decode(nowMs)) ready_.push_back(*d);
    buffer_.append(bytes);
    lastByteMs_ = nowMs;
}

int KeyDecoder::waitMs(std::int64_t nowMs) const {
    if (!ready_.empty()) return 0;
    if (buffer_.empty()) return -1;
    std::int64_t left = lastByteMs_ + escapeDelayMs - nowMs;
    return left > 0 ? static_cast<int>(left) : 0;
}

// The escape sequences a terminal sends: CSI (parameters, intermediates, a final byte),
// SS3, the strings OSC (ended by BEL or ST) and DCS, SOS, PM, APC (ended by ST), and
// Alt with a key. A byte that cannot continue a sequence ends it; that byte starts afresh.
KeyDecoder::Scan KeyDecoder::escapeLength(std::size_t& length) const {
    const std::size_t n = buffer_.size();
    auto at = [this](std::size_t i) { return static_cast<unsigned char>(buffer_[i]); };
    if (n < 2) return Scan::Partial;
    const unsigned char kind = at(1);
    if (kind == '[' || kind == 'O') {
        std::size_t i = 2;
        if (kind == '[' && i < n && at(i) == '[') {  // the Linux console's F1 to F5
            if (n < 4) return Scan::Partial;
            length = 4;
            return Scan::Complete;
        }
        while (i < n && inRange(at(i), 0x30, 0x3F)) ++i;
        if (kind == '[')
            while (i < n && inRange(at(i), 0x20, 0x2F)) ++i;
        if (i == n) return Scan::Partial;
        if (!inRange(at(i), 0x40, 0x7E)) {
            length = i;
            return Scan::Complete;
        }
        length = i + 1;
        // An old-style mouse report carries three raw bytes after "ESC [ M".
        if (kind == '[' && i == 2 && at(i) == 'M') {
            if (n < 6) return Scan::Partial;
            length = 6;
        }
        return Scan::Complete;
    }
    if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
        for (std::size_t i = 2; i < n; ++i) {
            if (at(i) == 7 && kind == ']') {
                length = i + 1;
                return Scan::Complete;
            }
            if (at(i) != esc) continue;
            if (i + 1 == n) return Scan::Partial;
            length = at(i + 1) == '\\' ? i + 2 : i;
            return Scan::Complete;
        }
        return Scan::Partial;
    }
    if (kind == esc) {  // Alt with Escape, or Alt with a sequence: the second starts afresh
        length = 1;
        return Scan::Complete;
    }
    // Alt with a key: with a character of several bytes, all of them.
    std::size_t extra = 1;
    if (utf8_ && kind >= 0x80) extra = static_cast<std::size_t>(std::max(utf8Length(kind), 1));
    if (n < 1 + extra) return Scan::Partial;
    length = 1 + extra;
    return Scan::Complete;
}

std::optional<Decoded> KeyDecoder::text(std::size_t& length, bool timedOut) const {
    const auto b = static_cast<unsigned char>(buffer_[0]);
    length = 1;
    if (b == '\r' || b == '\n') return Decoded{Decoded::Kind::Key, Key::character(ascii::Enter)};
    if (b == 8 || b == 127) return Decoded{Decoded::Kind::Key, Key::character(ascii::Backspace)};
    if (b < 128) return Decoded{Decoded::Kind::Key, Key::character(b)};
    if (!utf8_) return Decoded{Decoded::Kind::LocaleByte, Key{}, b};
    const int n = utf8Length(b);
    const Decoded refused{Decoded::Kind::Unstorable, Key{}};
    if (n == 0) return refused;
    if (buffer_.size() < static_cast<std::size_t>(n)) {
        if (!timedOut) return std::nullopt;
        length = buffer_.size();
        return refused;
    }
    for (int k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(buffer_[static_cast<std::size_t>(k)]) & 0xC0) != 0x80) {
            length = static_cast<std::size_t>(k);
            return refused;
        }
    length = static_cast<std::size_t>(n);
    auto byte = cp437FromUtf8(std::string_view(buffer_).substr(0, length));
    if (!byte || byte->size() != 1) return refused;
    return Decoded{Decoded::Kind::Key, Key::character(static_cast<unsigned char>((*byte)[0]))};
}

std::optional<Decoded> KeyDecoder::next(std::int64_t nowMs) {
    if (!ready_.empty()) {
        Decoded d = ready_.front();
        ready_.pop_front();
        return d;
    }
    return decode(nowMs);
}

std::optional<Decoded> KeyDecoder::decode(std::int64_t nowMs) {
    while (!buffer_.empty()) {
        const bool timedOut = nowMs - lastByteMs_ >= escapeDelayMs;
        if (buffer_[0] != esc) {
            std::size_t length = 0;
            auto decoded = text(length, timedOut);
            if (!decoded) return std::nullopt;
            buffer_.erase(0, length);
            return decoded;
        }
        std::size_t best = 0;
        const Binding* bound = nullptr;
        bool longerMayCome = false;
        for (const auto& b : bindings_) {
            if (buffer_.compare(0, b.bytes.size(), b.bytes) == 0 &&
                buffer_.size() >= b.bytes.size()) {
                if (b.bytes.size() > best) {
                    best = b.bytes.size();
                    bound = &b;
                }
            } else if (b.bytes.size() > buffer_.size() &&
                       b.bytes.compare(0, buffer_.size(), buffer_) == 0) {
                longerMayCome = true;
            }
        }
        if (longerMayCome && !timedOut) return std::nullopt;
        if (bound) {
            buffer_.erase(0, best);
            return Decoded{Decoded::Kind::Key, bound->key};
        }
        std::size_t length = 0;
        if (escapeLength(length) == Scan::Partial) {
            if (!timedOut) return std::nullopt;
            if (buffer_.size() == 1) {
                buffer_.clear();
                return Decoded{Decoded::Kind::Key, Key::character(ascii::Escape)};
            }
            length = buffer_.size();  // a sequence cut short goes as a whole too
        }
        buffer_.erase(0, length);  // bound to no key
    }
    return std::nullopt;
}

}  // namespace zolan
