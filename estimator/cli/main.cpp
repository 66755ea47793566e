// y4: estimates child mortality. Without arguments, as the front end starts it: the data
// set in input.res is estimated and the report written to output.res (and output.pdf),
// both in the working directory. With arguments, a command-line tool for many data sets
// and tables (see y4 --help and y4(1)).

#include <cstdio>
#include <exception>

#include "cli.hpp"
#include "zolan/file_writer.hpp"

int main(int argc, char** argv) {
    // A signal that ends the run leaves no half-written output behind, not even hidden.
    zolan::removeTemporariesOnSignals();
    try {
        if (argc <= 1) return zolan::estimator::runForFrontEnd();
        return zolan::estimator::runCommandLine(argc, argv);
    } catch (const std::exception& e) {
        // Only a broken build (its model tables unreadable) or no memory gets here.
        std::printf("y4: %s\n", e.what());
        return zolan::estimator::kUnusable;
    }
}
