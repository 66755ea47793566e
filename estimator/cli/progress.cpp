/*
 * Draws a status line that overwrites itself, timed by the clock given at construction. The static
 * functions only build text; show decides whether a text is drawn, and clear erases it.
 */
#include "progress.hpp"

#include <chrono>
#include <cmath>

namespace zolan::estimator {

namespace {

// Wider than this, a terminal of 80 columns would wrap the line, and it could not be drawn
// over.
constexpr size_t kWidest = 79;

}  // namespace

double ProgressLine::steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The clock is called through the member because the parameter is already moved from, so clock_
// must stay declared before start_.
ProgressLine::ProgressLine(bool terminal, std::FILE* to, Clock clock)
    : terminal_(terminal), to_(to), clock_(std::move(clock)), start_(clock_()) {}

double ProgressLine::elapsed() const {
    return clock_() - start_;
}

void ProgressLine::show(const std::string& text) {
    if (!terminal_) return;
    const double now = clock_();
    // A negative last_ means nothing is drawn yet: with a start of 10, a call at 10.9 is dropped
    // and one at 11 draws.
    if (now - start_ < 1 || (last_ >= 0 && now - last_ < 0.1)) return;
    last_ = now;
    std::string line = text.substr(0, kWidest);
    // Erasing after the text removes the tail of a longer earlier line.
    std::fprintf(to_, "\r%s\033[K", line.c_str());
    std::fflush(to_);
    shown_ = true;
}

void ProgressLine::clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", to_);
    std::fflush(to_);
    shown_ = false;
}

std::string ProgressLine::ofRecords(const std::string& file, double share, long records,
                                    double seconds) {
    // Clamped first, so a share of 1.02 reads 100%.
    const long percent = std::lround(std::fmax(0, std::fmin(1, share)) * 100);
    const long rate = seconds > 0 ? std::lround(static_cast<double>(records) / seconds) : 0;
    return file + ": " + std::to_string(percent) + "% of the file, " + std::to_string(records) +
           " women read, " + std::to_string(rate) + " women a second";
}

std::string ProgressLine::ofInputs(long inputs, double seconds) {
    // With no time elapsed the rate is 0, which avoids dividing by zero.
    const long rate = seconds > 0 ? std::lround(static_cast<double>(inputs) / seconds) : 0;
    return std::to_string(inputs) + (inputs == 1 ? " input" : " inputs") + " estimated, " +
           std::to_string(rate) + " a second";
}

}  // namespace zolan::estimator
