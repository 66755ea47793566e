// y4: estimates child mortality from the data set in input.res and writes the report to
// output.res, both in the working directory. Exit status 0 with results, 1 when the data
// set is refused (the report lists why), 2 when a file cannot be read or written.

#include <cstdio>
#include <exception>
#include <string>

#include "brass.hpp"
#include "dataset.hpp"
#include "exchange.hpp"
#include "report.hpp"

namespace est = zolan::estimator;

int main() {
    try {
        std::string error;
        auto bytes = est::readWorkingFile(est::kInputName, error);
        if (!bytes) {
            std::printf("y4: %s\n", error.c_str());
            return 2;
        }
        est::ReadResult input = est::readDataSet(est::splitLines(*bytes));
        bool refused = !input.problems.empty();
        std::string report =
            est::paginate(refused ? est::refusalReport(input.data, input.problems)
                                  : est::resultsReport(input.data, est::estimate(input.data)));
        if (!est::replaceWorkingFile(est::kOutputName, report, error)) {
            std::printf("y4: %s\n", error.c_str());
            return 2;
        }
        if (!error.empty()) std::printf("y4: %s\n", error.c_str());
        if (refused) {
            std::printf("y4: the data set was refused; the output lists why\n");
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        // Only a broken build (its model tables unreadable) or no memory gets here.
        std::printf("y4: %s\n", e.what());
        return 2;
    }
}
