/*
 * Drives the program as a chain of screens. Each screen function returns a Next, which names the
 * screen to follow and may carry an argument for it; runScreen turns that into a call, and
 * runScreens repeats this until Quit comes up. A screen can also leave by exception: a Transfer is
 * turned into another Next and the loop goes on, while a FatalError ends the loop with exit status
 * 1. Both paths may keep a recovery copy of the worksheet, and all screens share the one Session.
 */
#include "app.hpp"

#include "datasets/datasets.hpp"
#include "run/run.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screens.hpp"
#include "shell/session.hpp"
#include "shell/shell_screens.hpp"
#include "utilities/utilities.hpp"
#include "worksheet/worksheet.hpp"

namespace zolan {

// The whole map of the program: which function runs each screen.
Next runScreen(Session& s, Next next) {
    // Screens that can open with or without an argument get a pointer from find, which is null
    // when next carries none of that type; the others take theirs through argument.
    switch (next.screen) {
        case Screen::Startup:
            return startup(s);
        case Screen::ConfigSearch:
            return configSearch(s);
        case Screen::InstallCheck:
            return installCheck(s);
        case Screen::DriveDialog:
            // found at start-up only; a drive change from the MAIN MENU has none
            if (const FoundDrive* found = next.find<FoundDrive>()) return driveDialog(s, *found);
            return driveDialog(s);
        case Screen::MainMenu:
            return mainMenu(s, next.find<RunRequest>());
        case Screen::Credits:
            return credits(s);
        case Screen::Exit:
            return exitScreen(s);
        // The loop in runScreens stops before passing Quit on, so this case serves direct callers,
        // who get the same Next back.
        case Screen::Quit:
            return next;
        case Screen::ErrorScreen:
            return errorScreen(s, next.argument<ErrorNumber>());
        case Screen::EditName:
            return editName(s);
        case Screen::EditNameRedraw:
            return editNameRedraw(s);
        case Screen::FileList:
            return fileList(s);
        case Screen::SaveOrCancel:
            return saveOrCancel(s);
        case Screen::Save:
            return save(s, next.find<RunRequest>());
        case Screen::CopyFrom:
            return copyFrom(s);
        case Screen::WorksheetClear:
            return worksheetClear(s);
        case Screen::WorksheetLoad:
            return worksheetLoad(s, next.argument<LoadRequest>());
        case Screen::PageDisplay:
            return pageDisplay(s);
        case Screen::PageDisplayRestart:
            return pageDisplayRestart(s);
        case Screen::WorksheetHelp:
            return worksheetHelp(s);
        case Screen::WorksheetLeave:
            return worksheetLeave(s);
        case Screen::WorksheetRun:
            return worksheetRun(s);
        case Screen::Interrupted:
            return interrupted(s);
        case Screen::RecoveryOffer:
            return recoveryOffer(s, next.argument<RecoveryRequest>());
        case Screen::MainHelp:
            return mainHelp(s);
        case Screen::Run:
            return run(s, next.find<RunRequest>());
        case Screen::RunPrompt:
            return runPrompt(s, next.find<RunRequest>());
        case Screen::OutputMenu:
            return outputMenu(s);
        case Screen::UtilityMenu:
            return utilityMenu(s);
        case Screen::DataSetNamePrompt:
            return dataSetNamePrompt(s, next.argument<ActionRequest>());
        case Screen::Printing:
            return printing(s, next.argument<ActionRequest>());
        case Screen::Viewer:
            return viewer(s, next.argument<ActionRequest>());
        case Screen::CopyName:
            return copyName(s, next.argument<ActionRequest>());
        case Screen::DeleteConfirm:
            return deleteConfirm(s, next.argument<ActionRequest>());
    }
    // Every case returns, so only a screen value that matches none of them gets here.
    return {Screen::MainMenu};
}

namespace {

// Shows the two report lines on the console and returns the same lines as text, because the caller
// needs them again for the terminal once the screens are gone.
std::string showFatalReport(Session& s, const FatalError& fatal) {
    Console& c = s.console;
    c.disarmAll();
    std::string line1 = fatalReportLine1(fatal.location);
    std::string line2 = fatalReportLine2(fatal.number);
    c.clear();
    c.printAt(1, 1, line1, true);
    c.print(line2, true);
    c.flush();
    return line1 + "\n" + line2 + "\n";
}

}  // namespace

ProgramEnd runScreens(Session& s, Next next) {
    // Set once, before the first screen runs, so that an interrupt has a screen to lead to from
    // the start.
    s.console.setInterrupt(to(Screen::Interrupted));
    while (next.screen != Screen::Quit) {
        // The try sits inside the loop, so a Transfer costs only the screen that threw it and the
        // next pass runs the one it leads to.
        try {
            next = runScreen(s, next);
        } catch (const Transfer& transfer) {
            // A throw skips the rest of the screen, so the flag is cleared here for every
            // transfer, whichever screen it came from.
            s.errors.inErrorScreen = false;
            next = nextFor(transfer);
            // The error screen leads to the MAIN MENU, which gives up the worksheet: unsaved
            // work is kept first, and the screen says so.
            if (next.screen == Screen::ErrorScreen && s.unsavedWork)
                std::get<ErrorNumber>(next.with).keptWork =
                    keptWorkNote(s, keepRecoveryCopy(s).outcome);
        } catch (const FatalError& fatal) {
            // Unsaved work is kept before the program ends, and the terminal says where.
            std::string report = showFatalReport(s, fatal);
            // The report is already on the screen when the recovery copy is attempted; the outcome
            // of that attempt is added only to the returned text.
            return {1, report + keptWorkReport(s, keepRecoveryCopy(s))};
        }
    }
    // The session's end report travels in the fatalReport field, so a normal Quit can also leave
    // text for the terminal, with whatever exit status the session holds.
    return {s.exitStatus, s.endReport};
}

}  // namespace zolan
