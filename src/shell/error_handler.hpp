#pragma once
#include <string>

namespace zolan {

// Where a step is in the program: the line number that the fatal error report names. Every
// file, device and printer step has its own.
struct Location {
    int line = 0;

    constexpr bool operator==(const Location&) const = default;
    // The step that follows: the close of a probe's open, say.
    constexpr Location operator+(int steps) const { return Location{line + steps}; }
};

// Thrown by the error handler for a failure the program does not expect; the screen loop
// shows the fatal error report and ends the program.
struct FatalError {
    Location location;
    int number;
};

// Normal: every failure goes to the error screen or ends the program. Probing: the first
// failure that has a failure code leaves the code and the step returns.
enum class ErrorMode { Normal, Probing };

// The error state and the one handler that every failing file, device and printer step
// reports to.
class ErrorHandler {
  public:
    ErrorMode mode = ErrorMode::Normal;
    // 1 to 7, left by the failure a probe absorbed; 0 while none has.
    int failureCode = 0;

    // Entered in place of a failing step with its run-time error number and location.
    // Returns when a probe turns the failure into a failure code; otherwise it transfers to
    // the error screen (55 and 70) or throws FatalError.
    void fail(int number, Location location);

    // 1 to 7 for the numbers a probe can absorb, 0 for the others.
    static int failureCodeFor(int number);

    bool inErrorScreen = false;
};

// A probe for as long as it lives; the error state it found is back at its end, on every way
// out. Steps that must not be probed run outside its scope.
class Probe {
  public:
    explicit Probe(ErrorHandler& errors)
        : errors_(errors), mode_(errors.mode), code_(errors.failureCode) {
        errors_.mode = ErrorMode::Probing;
        errors_.failureCode = 0;
    }
    ~Probe() {
        errors_.mode = mode_;
        errors_.failureCode = code_;
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // The failure code of the step that failed, 0 while every step succeeded.
    int failureCode() const { return errors_.failureCode; }

  private:
    ErrorHandler& errors_;
    ErrorMode mode_;
    int code_;
};

// Runs the steps under a probe of their own: the failure code they left, 0 when none failed.
template <class Steps>
int probed(ErrorHandler& errors, Steps&& steps) {
    Probe probe(errors);
    steps();
    return probe.failureCode();
}

// The fatal error report's two lines.
std::string fatalReportLine1(Location location);
std::string fatalReportLine2(int number);

}  // namespace zolan
