/*
 * Leads from the utility menu to one action on one named data set. The menu turns the choice into
 * a request, the kind question adds data kind and drive where they have to be asked, and the
 * request goes on to the name prompt. The prompt adds a name only after a probe has found the
 * file, then passes the request to the action's own screen. The session keeps the activity, the
 * selected drive and the way back from the file list.
 */
#include <string>

#include "shell/actions.hpp"
#include "shell/names.hpp"
#include "shell/numbered_menu.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "utilities/utilities.hpp"

namespace zolan {

namespace {

constexpr Location locProbeName{5600, 2};        // and the probe's close
constexpr Location locProbeLastOutput{5602, 2};  // and its close

constexpr std::string_view optionPrompt = "Please select option number and press ENTER: ";
constexpr int messageRow = 12;

// Half the word's length rounded to the nearest whole number, a half to the even one.
int kindQuestionColumn(std::string_view word) {
    // Five letters give 2 and so column 18; seven give 3, which is odd and rises to 4, so column
    // 16. A longer word thus starts the question further left and keeps it roughly centred.
    int half = static_cast<int>(word.size() / 2);
    if (word.size() % 2 == 1 && half % 2 == 1) ++half;
    return 20 - half;
}

const KeyTable menuKeys{{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu"}}};
// Once an action is chosen, F3 leads back to the menu, up to the end of the action.
const KeyTable actionKeys{{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu    "},
                           {FKey::F3, to(Screen::UtilityMenu), "F3 <ENT> - Utility Menu    "}}};
// The table takes in selectedDrive, so the prompt has to set that drive before it calls this.
KeyTable namePromptKeys(const Session& s) {
    return {{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu  "},
             {FKey::F3, to(Screen::UtilityMenu), "F3 <ENT> - Utility Menu   "},
             {FKey::F4, to(Screen::FileList), "F4 <ENT> - List Files on Drive "}},
            s.selectedDrive};
}

// Asks whether input or output data are meant; sets the data kind and the drive.
void kindQuestion(Session& s, ActionRequest& request) {
    Console& c = s.console;
    for (;;) {
        c.clear();
        c.useKeys(actionKeys);
        titleBanner(c);
        const std::string word(actionWord(request.action));
        c.printAt(9, kindQuestionColumn(word),
                  "Will you " + word + " an input or output data file? ");
        showChoices(c, {11,
                        24,
                        {"Input data   (from drive " + s.inputDrive + ")",
                         "Output data  (from drive " + s.outputDrive + ")"}});
        c.locate(14, 18);
        // A 0 means that no choice was made, and the whole question is drawn afresh.
        if (const int kind = readChoice(c, optionPrompt, 2)) {
            request.kind = kind == 1 ? DataKind::Input : DataKind::Output;
            request.drive = request.kind == DataKind::Input ? s.inputDrive : s.outputDrive;
            return;
        }
    }
}

}  // namespace

Next utilityMenu(Session& s) {
    Console& c = s.console;
    s.activity = Activity::Utilities;
    c.armKeys(menuKeys);
    c.clear();
    c.showLegend(menuKeys);
    titleBanner(c);
    const std::string rule(22, '-');
    c.printAt(7, 29, rule);
    c.printAt(8, 34, "UTILITY MENU");
    c.printAt(9, 29, rule);
    showChoices(c, {11, 29, {"Print", "View on the screen", "Copy", "Delete"}});
    showPrintNote(s, 21, 18);
    c.locate(17, 18);
    const int answer = readChoice(c, optionPrompt, 4);
    if (answer == 0) return {Screen::UtilityMenu};
    ActionRequest request;
    // The choices count from 1 in the order shown, so that order must match the values of Action.
    request.action = static_cast<Action>(answer);
    c.armKeys(actionKeys);
    // Copying and deleting on one drive need not ask which.
    if ((request.action == Action::Copy || request.action == Action::Delete) &&
        s.inputDrive == s.outputDrive)
        request.drive = s.inputDrive;
    else
        kindQuestion(s, request);
    return {Screen::DataSetNamePrompt, request};
}

Next dataSetNamePrompt(Session& s, ActionRequest request) {
    Console& c = s.console;
    const Action action = request.action;
    s.selectedDrive = request.drive;
    // The request is stored as it came in, before a name is added, so that coming back from the
    // file list asks again for the same action, kind and drive.
    s.listReturn = {Screen::DataSetNamePrompt, request};
    // Cleared once, outside the loop: a refusal shown in the message row stays readable while the
    // name is asked again.
    c.clear();
    c.useKeys(namePromptKeys(s));
    titleBanner(c);
    for (;;) {
        const std::string word(actionWord(action));
        c.printAt(7, 10, "What is the name of the data set you wish to " + word + "?");
        if (action != Action::Delete &&
            (request.kind == DataKind::Output || action == Action::Copy))
            c.printAt(8, 10, "To " + word + " your last output, type LAST.OUTPUT");
        blankRow(c, 9);
        c.locate(9, 10);
        std::string name = c.readLine("For example: CHILD.DAT   ===> ");
        if (!nameTextAccepted(s, name, messageRow, false)) continue;
        if (action == Action::Delete && !notSystemFile(s, request.drive, name, messageRow))
            continue;
        // LAST.OUTPUT is taken for input data too, even where the hint above is not shown, and the
        // kind then changes to output. For deleting it is a name like any other.
        if (sameIgnoringCase(name, "LAST.OUTPUT") && action != Action::Delete) {
            // Before the first run there is none, and acting on it would stop the program.
            if (FailureCode code = probeName(s, s.programDrive, "output.res", locProbeLastOutput);
                code != FailureCode::None) {
                nameMessage(s, messageRow, code);
                continue;
            }
            request.source = Source::LastOutput;
            request.name = "output.res";
            request.kind = DataKind::Output;
            // The probe looked on the program drive; the drive set here is the one copyName writes
            // a copy to.
            request.drive = s.outputDrive;
            break;
        }
        if (FailureCode code = probeName(s, request.drive, name, locProbeName);
            code != FailureCode::None) {
            nameMessage(s, messageRow, code);
            continue;
        }
        request.name = name;
        break;
    }
    // F4 serves the name prompt; copyName switches it on again for the name of the copy.
    c.disarm(FKey::F4);
    return {actionScreen(action), request};
}

}  // namespace zolan
