#pragma once
// y4's two ways of running: for the front end (no arguments: input.res in the working
// directory in, output.res and output.pdf out) and as a command-line tool.

namespace zolan::estimator {

// The exit status: the worst of the inputs'.
enum Status { kEstimated = 0, kRefused = 1, kUnusable = 2 };

int runForFrontEnd();
int runCommandLine(int argc, char** argv);

}  // namespace zolan::estimator
