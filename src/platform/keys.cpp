/*
 * Turns a script into keys in one pass from left to right: plain characters become character keys
 * as they are, and each non-empty braced name is looked up. A name that cannot be resolved ends
 * the parse with an exception, so a caller gets the whole list or nothing.
 */
#include "platform/keys.hpp"

#include <stdexcept>
#include <string>

namespace zolan {

namespace {

struct NamedKey {
    std::string_view name;
    Key key;
};

constexpr NamedKey namedKeys[] = {
    {"Enter", Key::character(ascii::Enter)},
    {"Tab", Key::character(ascii::Tab)},
    {"BS", Key::character(ascii::Backspace)},
    {"Esc", Key::character(ascii::Escape)},
    {"Home", Key::scan(scan::Home)},
    {"Up", Key::scan(scan::Up)},
    {"PgUp", Key::scan(scan::PgUp)},
    {"Left", Key::scan(scan::Left)},
    {"Right", Key::scan(scan::Right)},
    {"End", Key::scan(scan::End)},
    {"Down", Key::scan(scan::Down)},
    {"PgDn", Key::scan(scan::PgDn)},
    {"Ins", Key::scan(scan::Ins)},
    {"Del", Key::scan(scan::Del)},
    {"ShiftTab", Key::scan(scan::ShiftTab)},
    {"CtrlEnd", Key::scan(scan::CtrlEnd)},
};

Key namedKey(std::string_view name) {
    // F10 gives scan code 68, while F11 is out of range and falls through to the throw at the end.
    if (name.size() >= 2 && name[0] == 'F') {
        int n = std::stoi(std::string(name.substr(1)));
        if (n >= 1 && n <= 10) return functionKey(n);
    }
    if (name.size() >= 2 && name[0] == '#') {
        return Key::character(static_cast<unsigned char>(std::stoi(std::string(name.substr(1)))));
    }
    for (const auto& k : namedKeys)
        if (k.name == name) return k.key;
    throw std::invalid_argument("unknown key name: " + std::string(name));
}

}  // namespace

std::vector<Key> parseKeyScript(std::string_view script) {
    std::vector<Key> keys;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '{') {
            auto close = script.find('}', i);
            // A brace that is never closed, or is closed at once, stands for itself: "{}" yields
            // the two keys { and }.
            if (close == std::string_view::npos || close == i + 1) {
                keys.push_back(Key::character('{'));
                continue;
            }
            keys.push_back(namedKey(script.substr(i + 1, close - i - 1)));
            // Leaves i on the closing brace, which the loop's own step then passes.
            i = close;
        } else {
            keys.push_back(Key::character(static_cast<unsigned char>(script[i])));
        }
    }
    return keys;
}

}  // namespace zolan
