#pragma once
// One line of progress on standard error for a run that takes more than a second, and only
// when standard error is a terminal: drawn over itself at most ten times a second, and
// erased before anything else is told there and once the estimates are written.

#include <cstdio>
#include <functional>
#include <string>

namespace zolan::estimator {

class ProgressLine {
  public:
    using Clock = std::function<double()>;  // seconds from any start
    static double steadySeconds();

    ProgressLine(bool terminal, std::FILE* to, Clock clock = steadySeconds);
    // The line now, once the run is past its first second (and a tenth after the last).
    void show(const std::string& text);
    // The line erased, if it is shown.
    void clear();
    double elapsed() const;  // seconds since the run began

    // "IR.DTA: 45% of the file, 312000 women read, 410000 women a second"
    static std::string ofRecords(const std::string& file, double share, long records,
                                 double seconds);
    // "1200 inputs estimated, 560 a second"
    static std::string ofInputs(long inputs, double seconds);

  private:
    bool terminal_;
    std::FILE* to_;
    Clock clock_;
    double start_, last_ = -1;
    bool shown_ = false;
};

}  // namespace zolan::estimator
