#pragma once
#include <string>

namespace zolan {

// Thrown by the error handler for a failure the program does not expect; the screen loop
// shows the fatal error report and ends the program.
struct FatalError {
    int location;
    int number;
};

// The error state and the one handler that every failing file, device and printer step
// reports to.
class ErrorHandler {
  public:
    static constexpr int normal = 9;
    static constexpr int probing = 0;

    int state = normal;

    void beginProbe() { state = probing; }
    void setNormal() { state = normal; }
    // The failure code left by the last probe, 0 when there is none.
    int failureCode() const { return state >= 1 && state <= 7 ? state : 0; }

    // Entered in place of a failing step with its run-time error number and location.
    // Returns when a probe turns the failure into a failure code; otherwise it transfers to
    // the error screen (55 and 70) or throws FatalError.
    void fail(int number, int location);

    // 1 to 7 for the numbers a probe can absorb, 0 for the others.
    static int failureCodeFor(int number);

    bool inErrorScreen = false;
};

// The fatal error report's two lines.
std::string fatalReportLine1(int location);
std::string fatalReportLine2(int number);

}  // namespace zolan
