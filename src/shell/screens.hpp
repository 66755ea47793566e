#pragma once
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/console.hpp"

namespace zolan {

// Every screen of the program. A screen function runs until its screen is done and returns
// the next one; function keys lead to them through the console's Transfer.
enum class Screen : int {
    Startup,
    ConfigSearch,
    InstallCheck,
    DriveDialog,
    MainMenu,
    Credits,
    Exit,
    Quit,  // the program ends
    ErrorScreen,
    // data sets
    EditName,
    EditNameRedraw,
    FileList,
    SaveOrCancel,
    Save,
    CopyFrom,
    // worksheet
    WorksheetClear,
    WorksheetLoad,
    PageDisplay,
    PageDisplayRestart,
    WorksheetHelp,
    WorksheetLeave,
    WorksheetRun,
    Interrupted,    // Ctrl+C
    RecoveryOffer,  // a recovery copy of the data set being opened was kept
    MainHelp,
    // estimation run
    Run,
    RunPrompt,
    OutputMenu,
    // utilities
    UtilityMenu,
    DataSetNamePrompt,
    Printing,
    Viewer,
    CopyName,
    DeleteConfirm,
};

// The arguments of the screens that take some.

// The actions of the utilities and of the output destination menu, by their menu numbers.
enum class Action { Print = 1, View = 2, Copy = 3, Delete = 4 };

// The file an action works on: the last output (output.res on the program drive) or the
// named data set on the request's drive.
enum class Source { LastOutput, NamedDataSet };

// What a data set holds: input data, or the estimator's output (a carriage-control
// character in front of every line).
enum class DataKind { Input = 1, Output = 2 };

// Printing, Viewer, CopyName and DeleteConfirm (and DataSetNamePrompt, which completes it):
// the action chosen and the file it works on.
struct ActionRequest {
    Action action = Action::Print;
    Source source = Source::NamedDataSet;
    DataKind kind = DataKind::Input;
    std::string drive;  // the selected drive: the named data set's, and a copy's
    std::string name;   // the data set, or "output.res"
};

// Save, MainMenu, Run and RunPrompt after F9: the data set the run takes once it is saved.
struct RunRequest {
    std::string name;
};

// WorksheetLoad: the data set to read into the worksheet (its callers have probed it).
struct LoadRequest {
    std::string drive;
    std::string name;
    // Copied (F5) into the data set being edited, which keeps its lock: the copied one is
    // only read.
    bool copied = false;
};
// DriveDialog at start-up: the drive on which the configuration search found parm.res.
struct FoundDrive {
    std::string drive;
    bool unreadable = false;  // parm.res did not name three drives
};
// ErrorScreen: the run-time error number whose text it shows.
struct ErrorNumber {
    int number = 0;
    // What became of the worksheet's unsaved work, which the MAIN MENU after the error
    // screen gives up (kept in a recovery copy first); empty when there was none.
    std::string keptWork = {};
};

// RecoveryOffer: the data set being opened, and whether it exists apart from its copy.
struct RecoveryRequest {
    std::string drive;
    std::string name;
    bool exists = false;
};

using ScreenArguments = std::variant<std::monostate, LoadRequest, FoundDrive, ErrorNumber,
                                     RecoveryRequest, ActionRequest, RunRequest>;

// The next screen to run, with its arguments.
struct Next {
    Screen screen = Screen::MainMenu;
    ScreenArguments with{};

    // The argument of type T, which a screen that takes one cannot run without: reaching it
    // without one is a fault of the program.
    template <class T>
    const T& argument() const {
        if (const T* a = std::get_if<T>(&with)) return *a;
        throw std::logic_error("a screen reached without its argument");
    }
    // The argument of type T of a screen that may be reached without one; null then.
    template <class T>
    const T* find() const {
        return std::get_if<T>(&with);
    }
};

// A function-key target: a screen of the program.
constexpr Target to(Screen screen) {
    return Target{static_cast<int>(screen)};
}
constexpr Screen screenOf(Target target) {
    return static_cast<Screen>(target.screen);
}

// The error handler's transfer to the error screen, with the run-time error number it shows.
struct ErrorScreenTransfer : Transfer {
    explicit ErrorScreenTransfer(int failed) : Transfer(to(Screen::ErrorScreen)), number(failed) {}
    int number;
};

// The screen a transfer leads to: the error screen takes the error number with it.
inline Next nextFor(const Transfer& transfer) {
    if (const auto* error = dynamic_cast<const ErrorScreenTransfer*>(&transfer))
        return {Screen::ErrorScreen, ErrorNumber{error->number}};
    return {screenOf(transfer.target)};
}

}  // namespace zolan
