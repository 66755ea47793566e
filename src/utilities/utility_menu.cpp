#include <string>

#include "shell/conventions.hpp"
#include "shell/names.hpp"
#include "shell/numbered_menu.hpp"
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
    int half = static_cast<int>(word.size() / 2);
    if (word.size() % 2 == 1 && half % 2 == 1) ++half;
    return 20 - half;
}

const KeyTable menuKeys{{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu"}}};
// Once an action is chosen, F3 leads back to the menu, up to the end of the action.
const KeyTable actionKeys{{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu    "},
                           {FKey::F3, to(Screen::UtilityMenu), "F3 <ENT> - Utility Menu    "}}};
KeyTable namePromptKeys(const Session& s) {
    return {{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu  "},
             {FKey::F3, to(Screen::UtilityMenu), "F3 <ENT> - Utility Menu   "},
             {FKey::F4, to(Screen::FileList), "F4 <ENT> - List Files on Drive "}},
            s.selectedDrive};
}

// Asks whether input or output data are meant; sets the data kind and the selected drive.
void kindQuestion(Session& s) {
    Console& c = s.console;
    for (;;) {
        c.clear();
        c.useKeys(actionKeys);
        titleBanner(c);
        const std::string word(actionWord(s.action));
        c.printAt(9, kindQuestionColumn(word),
                  "Will you " + word + " an input or output data file? ");
        showChoices(c, {11,
                        24,
                        {"Input data   (from drive " + s.inputDrive + ")",
                         "Output data  (from drive " + s.outputDrive + ")"}});
        c.locate(14, 18);
        if (const int kind = readChoice(c, optionPrompt, 2)) {
            s.dataKind = kind == 1 ? DataKind::Input : DataKind::Output;
            s.selectedDrive = s.dataKind == DataKind::Input ? s.inputDrive : s.outputDrive;
            return;
        }
    }
}

}  // namespace

Next utilityMenu(Session& s) {
    Console& c = s.console;
    s.activity = Activity::Utilities;
    s.source = Source::NamedDataSet;
    s.disk.closeAll();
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
    s.action = static_cast<Action>(answer);
    c.armKeys(actionKeys);
    if ((s.action == Action::Copy || s.action == Action::Delete) && s.inputDrive == s.outputDrive)
        s.selectedDrive = s.inputDrive;
    else
        kindQuestion(s);
    return {Screen::DataSetNamePrompt};
}

Next dataSetNamePrompt(Session& s) {
    Console& c = s.console;
    c.clear();
    c.useKeys(namePromptKeys(s));
    s.listReturn = Screen::DataSetNamePrompt;
    titleBanner(c);
    for (;;) {
        const std::string word(actionWord(s.action));
        c.printAt(7, 10, "What is the name of the data set you wish to " + word + "?");
        if (s.action != Action::Delete &&
            (s.dataKind == DataKind::Output || s.action == Action::Copy))
            c.printAt(8, 10, "To " + word + " your last output, type LAST.OUTPUT");
        blankRow(c, 9);
        c.locate(9, 10);
        std::string name = c.readLine("For example: CHILD.DAT   ===> ");
        if (!nameTextAccepted(s, name, messageRow, false)) continue;
        if (s.action == Action::Delete && !notSystemFile(s, s.selectedDrive, name, messageRow))
            continue;
        if (uppercase(name) == "LAST.OUTPUT" && s.action != Action::Delete) {
            // Before the first run there is none, and acting on it would stop the program.
            if (FailureCode code = probeName(s, s.programDrive, "output.res", locProbeLastOutput);
                code != FailureCode::None) {
                nameMessage(s, messageRow, code);
                continue;
            }
            s.source = Source::LastOutput;
            s.actName = "output.res";
            s.dataKind = DataKind::Output;
            s.selectedDrive = s.outputDrive;
            break;
        }
        if (FailureCode code = probeName(s, s.selectedDrive, name, locProbeName);
            code != FailureCode::None) {
            nameMessage(s, messageRow, code);
            continue;
        }
        s.actName = name;
        break;
    }
    c.disarm(FKey::F4);
    return {actionScreen(s.action)};
}

}  // namespace zolan
