/*
 * Supplies the time of day and sleeping, from the system or from a fake whose time moves only when
 * it sleeps.
 */
#include "platform/clock.hpp"

#include <ctime>

namespace zolan {

double SystemClock::secondsSinceMidnight() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
           static_cast<double>(ts.tv_nsec) / 1e9;
}

void SystemClock::sleepMs(int ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    // A signal cuts nanosleep short and leaves the remaining time in ts, so the loop sleeps on for
    // just that.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void FakeClock::sleepMs(int ms) {
    now_ += ms / 1000.0;
    slept_ += ms / 1000.0;
    // Wraps at midnight: 86399.5 plus 1000 ms becomes 0.5, while slept_ keeps the full total.
    if (now_ >= 86400.0) now_ -= 86400.0;
}

}  // namespace zolan
