#include "shell/error_handler.hpp"

#include "platform/console.hpp"
#include "shell/conventions.hpp"
#include "shell/screens.hpp"

namespace zolan {

int ErrorHandler::failureCodeFor(int number) {
    switch (number) {
        case 53:
            return 1;
        case 52:
        case 64:
        case 76:
            return 2;
        case 61:
            return 3;
        case 70:
            return 4;
        case 71:
            return 5;
        case 68:
            return 6;
        case 57:
            return 7;
        default:
            return 0;
    }
}

void ErrorHandler::fail(int number, Location location) {
    if (mode == ErrorMode::Probing && failureCode == 0 && !inErrorScreen) {
        if (int code = failureCodeFor(number)) {
            failureCode = code;
            return;
        }
    }
    if ((number == 55 || number == 70) && !inErrorScreen)
        throw Transfer{Target{Screen::ErrorScreen, number, false}};
    throw FatalError{location, number};
}

std::string fatalReportLine1(Location location) {
    return "An error has occured in line :" + numberText(location.line) + " of the program.";
}

std::string fatalReportLine2(int number) {
    return "Refer to your BASIC manual for error code " + numberText(number) + ".";
}

}  // namespace zolan
