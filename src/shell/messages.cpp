/*
 * Turns a disk failure into the sentence shown for it, in two lookups. messageFor maps a failure
 * code to a Message, and messageText maps that to its text; nameMessage and retryPrompt chain the
 * two. Refusals that come from no failure code, such as NoName, start at the second lookup.
 * Neither function keeps any state.
 */
#include "shell/messages.hpp"

namespace zolan {

Message messageFor(FailureCode code) {
    switch (code) {
        // Shares the return below, so None would read as a missing data set; checkName returns
        // before it asks for a message on None.
        case FailureCode::None:  // no failure has a message
        case FailureCode::NoSuchFile:
            return Message::NoSuchDataSet;
        case FailureCode::BadName:
            return Message::BadName;
        case FailureCode::DiskFull:
            return Message::DiskFull;
        case FailureCode::WriteProtected:
            return Message::WriteProtected;
        case FailureCode::NotReady:
            return Message::NotReady;
        case FailureCode::NoDrive:
            return Message::NoDrive;
        case FailureCode::Unformatted:
            return Message::Unformatted;
    }
    // Reached only by a value that is none of the enumerators.
    return Message::NoSuchDataSet;
}

std::string_view messageText(Message message) {
    switch (message) {
        case Message::NoSuchDataSet:
            // 50 characters and 9 blanks make 59, the length of the NotReady text, so this one
            // printed over that one leaves no tail.
            return "This data set does not exist. Choose another name.         ";
        case Message::BadName:
            return "This file has not been named correctly.                    ";
        case Message::DiskFull:
            return "The selected disk is full.                                 ";
        case Message::WriteProtected:
            return "The selected disk is write protected.                      ";
        case Message::NotReady:
            return "Make sure disk is inserted properly & drive door is closed.";
        case Message::NoDrive:
            return "The selected disk drive is not available for the system.   ";
        case Message::Unformatted:
            return "The diskette you have inserted has not been formatted.     ";
        case Message::SameName:
            return "Both data set names are identical. Choose another name.    ";
        case Message::ReservedExtension:
            return "The extension '.RES' is reserved. Choose another extension.";
        case Message::NoName:
            return "You have not chosen a name for your data.                 ";
        case Message::SystemFile:
            return "This file belongs to the system. Choose another name.      ";
        case Message::OpenElsewhere:
            return "This data set is open in another ZOLAN program.            ";
    }
    return {};
}

}  // namespace zolan
