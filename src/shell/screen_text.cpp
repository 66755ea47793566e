#include "shell/screen_text.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/console.hpp"
#include "shell/session.hpp"

namespace zolan {

void titleBanner(Console& console) {
    const std::string rule(26, '-');
    console.printAt(1, 8, rule + "     ZOLAN     " + rule);
    console.printAt(3, 8, "-----  Varnelia Program for Child Mortality Estimation  -----", true);
    console.newLine();
}

void timedPause(Session& s, double seconds) {
    constexpr int stepMs = 10;
    s.console.flush();
    // Each step sleeps at least stepMs, so after this many the pause has surely lasted its
    // time: an end falling exactly on midnight (which the clock never shows) or a clock set
    // back meanwhile cannot hold the screen for a day or an hour.
    auto stepsLeft = static_cast<long>(std::ceil(seconds * 1000 / stepMs));
    auto waitWhile = [&](auto more) {
        for (; stepsLeft > 0 && more(); --stepsLeft) s.clock.sleepMs(stepMs);
    };
    double now = s.clock.secondsSinceMidnight();
    double end = now + seconds;
    if (end > 86400) {
        end -= 86400;
        waitWhile([&] { return s.clock.secondsSinceMidnight() > end; });
    }
    waitWhile([&] { return s.clock.secondsSinceMidnight() < end; });
}

std::string numberText(double value) {
    std::string digits;
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        digits = std::to_string(static_cast<long long>(std::fabs(value)));
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.7g", std::fabs(value));
        digits = buf;
        if (digits.rfind("0.", 0) == 0) digits.erase(0, 1);  // printed as .5, not 0.5
    }
    return (value < 0 ? "-" : " ") + digits + " ";
}

void blankRow(Console& console, int row, int col, int count) {
    console.printAt(row, col, std::string(static_cast<std::size_t>(count), ' '));
}

void rowClearing(Console& console) {
    for (int row = 18; row <= 21; ++row) blankRow(console, row);
}

}  // namespace zolan
