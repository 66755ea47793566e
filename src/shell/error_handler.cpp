/*
 * Decides what becomes of a failed step: a failure code left for the surrounding probe, a transfer
 * to the error screen, or the end of the program through FatalError. It also words the two lines
 * of the fatal report.
 */
#include "shell/error_handler.hpp"

#include "platform/console.hpp"
#include "platform/files.hpp"
#include "shell/screen_text.hpp"
#include "shell/screens.hpp"

namespace zolan {

FailureCode ErrorHandler::failureCodeFor(int number) {
    switch (number) {
        case rte::FileNotFound:
            return FailureCode::NoSuchFile;
        case rte::BadFileNumber:
        case rte::BadFileName:
        case rte::PathNotFound:
            return FailureCode::BadName;
        case rte::DiskFull:
            return FailureCode::DiskFull;
        case rte::PermissionDenied:
            return FailureCode::WriteProtected;
        case rte::DiskNotReady:
            return FailureCode::NotReady;
        case rte::DeviceUnavailable:
            return FailureCode::NoDrive;
        case rte::DeviceIO:
            return FailureCode::Unformatted;
        default:
            return FailureCode::None;
    }
}

void ErrorHandler::fail(int number, Location location) {
    // A probe absorbs one failure. A second finds failureCode set and goes on to a throw, as does
    // a number without a code, such as AlreadyOpen.
    if (mode == ErrorMode::Probing && failureCode == FailureCode::None && !inErrorScreen) {
        if (FailureCode code = failureCodeFor(number); code != FailureCode::None) {
            failureCode = code;
            return;
        }
    }
    // While the error screen is working, these two numbers become fatal as well, so it cannot be
    // entered again from within itself.
    if ((number == rte::AlreadyOpen || number == rte::PermissionDenied) && !inErrorScreen)
        throw ErrorScreenTransfer(number);
    throw FatalError{location, number};
}

std::string fatalReportLine1(Location location) {
    return "An error has occured in line :" + numberText(location.line) + " of the program.";
}

std::string fatalReportLine2(int number) {
    return "Refer to your BASIC manual for error code " + numberText(number) + ".";
}

}  // namespace zolan
