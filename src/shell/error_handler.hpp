#pragma once
#include <stdexcept>
#include <string>

namespace zolan {

// Where a step is in the program: the line number that the fatal error report names. Every
// file, device and printer step has its own.
// A location that stands for several steps (a probe's open and its close, say) says how
// many: the numbers from line to line + steps - 1 are its own, and no other location may
// take one of them (tests/shell/locations_test.cpp checks every file for it).
struct Location {
    int line = 0;
    int steps = 1;

    constexpr bool operator==(const Location& other) const { return line == other.line; }
    // The k-th step after the first. A step beyond the location's own numbers would take
    // another one's: that is a fault of the program, not of the disk.
    constexpr Location operator+(int k) const {
        if (k < 0 || k >= steps) throw std::logic_error("a step beyond its location's numbers");
        return Location{line + k, 1};
    }
};

// The failure codes: what a probe makes of a failure it absorbs.
enum class FailureCode {
    None = 0,
    NoSuchFile = 1,
    BadName = 2,  // a bad file number or name, a path not found
    DiskFull = 3,
    WriteProtected = 4,
    NotReady = 5,  // no disk in the drive, its door open
    NoDrive = 6,   // the drive is not available to the system
    Unformatted = 7,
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
    // Left by the failure a probe absorbed; None while none has.
    FailureCode failureCode = FailureCode::None;

    // Entered in place of a failing step with its run-time error number and location.
    // Returns when a probe turns the failure into a failure code; otherwise it transfers to
    // the error screen (55 and 70) or throws FatalError.
    void fail(int number, Location location);

    // The code of a number a probe can absorb, None for the others.
    static FailureCode failureCodeFor(int number);

    bool inErrorScreen = false;
};

// A probe for as long as it lives; the error state it found is back at its end, on every way
// out. Steps that must not be probed run outside its scope.
class Probe {
  public:
    explicit Probe(ErrorHandler& errors)
        : errors_(errors), mode_(errors.mode), code_(errors.failureCode) {
        errors_.mode = ErrorMode::Probing;
        errors_.failureCode = FailureCode::None;
    }
    ~Probe() {
        errors_.mode = mode_;
        errors_.failureCode = code_;
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // The failure code of the step that failed, None while every step succeeded.
    FailureCode failureCode() const { return errors_.failureCode; }

  private:
    ErrorHandler& errors_;
    ErrorMode mode_;
    FailureCode code_;
};

// Runs the steps under a probe of their own: the failure code they left, None when none
// failed.
template <class Steps>
FailureCode probed(ErrorHandler& errors, Steps&& steps) {
    Probe probe(errors);
    steps();
    return probe.failureCode();
}

// The fatal error report's two lines.
std::string fatalReportLine1(Location location);
std::string fatalReportLine2(int number);

}  // namespace zolan
