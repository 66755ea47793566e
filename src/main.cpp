/*
 * Starts the program: prepares the drive tree, clears up after earlier runs, then runs the screens
 * on the terminal and reports how they ended. The objects that the screens share are built inside
 * the terminal callback, and the session refers to them.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/drive_tree.hpp"
#include "platform/files.hpp"
#include "platform/interpreter.hpp"
#include "platform/printer.hpp"
#include "platform/terminal.hpp"
#include "shell/session.hpp"
#include "worksheet/sheet.hpp"
#include "worksheet/worksheet.hpp"

// ZOLAN takes no command-line arguments; any given are ignored.
int main() {
    using namespace zolan;
    const std::string root = driveTreeRoot();
    if (std::string problem = createDriveTree(root); !problem.empty()) {
        std::fprintf(stderr, "zolan: %s\n", problem.c_str());
        return 1;
    }
    FileSystem files(root);
    files.removeStaleTemporaries();
    const char* lpt1 = std::getenv("ZOLAN_LPT1");
    Printer printer(root + "/printer", lpt1 ? lpt1 : "");
    printer.completeJobs();
    SystemClock clock;
    ProgramEnd end;
    const int status = runOnTerminal([&](TerminalBackend& terminal) {
        Console console(terminal);
        printer.whileWaiting(
            [&console](int fd, short events) { console.waitUntilReady(fd, events); });
        CommandInterpreter interpreter(files, console);
        Worksheet worksheet;
        Session session(console, files, clock, interpreter, printer, worksheet);
        // The session must exist first, since the handler uses it to keep unsaved work when a
        // signal ends the program.
        terminal.onEndSignal(
            [&session] { return keptWorkReport(session, keepRecoveryCopy(session)); });
        end = runScreens(session);
        // The screens' own status leaves through end, so a nonzero status below comes from running
        // the terminal itself.
        return 0;
    });
    if (status != 0) return status;
    // Printed only after runOnTerminal has returned, so the screens no longer cover it.
    if (!end.fatalReport.empty()) std::fputs(end.fatalReport.c_str(), stderr);
    return end.exitStatus;
}
