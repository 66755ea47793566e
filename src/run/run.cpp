#include "run/run.hpp"

#include <string>

#include "shell/actions.hpp"
#include "shell/names.hpp"
#include "shell/numbered_menu.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "zolan/exchange_limits.hpp"

namespace zolan {

namespace {

constexpr unsigned long long stagedLimit = exchange::inputLimit;

constexpr Location locProbeInput{4000, 2};  // and the probe's close
constexpr Location locOpenInput{4010};
constexpr Location locCreateStaged{4011};
constexpr Location locEofInput{4012};
constexpr Location locReadInput{4013};
constexpr Location locWriteStaged{4014};
constexpr Location locCloseInput{4015};
constexpr Location locCloseStaged{4016};
constexpr Location locProbeProgramDisk{4020, 2};
constexpr Location locProbeOtherDisk{4030, 2};
constexpr Location locCreateOutput{4040};
constexpr Location locWriteOutput{4041};
constexpr Location locCloseOutput{4042};
constexpr Location locCreateBatch{4050};
constexpr Location locWriteBatch{4051};
constexpr Location locCloseBatch{4052};
constexpr Location locInterpreter{4060, 2};  // the drive change, then the command

const KeyTable runKeys{{{FKey::F2, to(Screen::MainMenu)}}};
KeyTable promptKeys(const Session& s) {
    return {{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu    "},
             {FKey::F4, to(Screen::FileList), "F4 <ENT> - List Files on Drive "}},
            s.inputDrive};
}
// Printing leaves F2 armed with a printer reset; this menu has nothing to reset.
const KeyTable outputMenuKeys{{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu"}}};
// Once an action is chosen, F3 leads back to this menu, up to the end of the action.
const KeyTable outputActionKeys{
    {{FKey::F2, to(Screen::MainMenu)}, {FKey::F3, to(Screen::OutputMenu)}}};
constexpr std::string_view inputPrompt = "What is the name of your input data file? ===> ";
constexpr int messageRow = 11;

// The row the next text lands on: a row printed up to column 80 leaves the cursor waiting
// to wrap onto the row below.
int cursorTextRow(const Console& c) {
    const ScreenBuffer& screen = c.screen();
    if (screen.cursorCol > ScreenBuffer::cols && screen.cursorRow < ScreenBuffer::rows)
        return screen.cursorRow + 1;
    return screen.cursorRow;
}

void stage(Session& s, const std::string& name) {
    s.console.disarm(FKey::F4);
    const SlotGuard input(s.disk, Slot::One), staged(s.disk, Slot::Two);
    s.disk.open(Slot::One, DrivePath::join(s.inputDrive, name), locOpenInput);
    s.disk.create(Slot::Two, DrivePath::join(s.programDrive, "input.res"), locCreateStaged);
    // Long lines are staged whole, so the estimator's line numbers are the user's. No more
    // than the estimator reads is staged: a huge file is not copied to its end.
    while (!s.disk.eof(Slot::One, locEofInput)) {
        s.console.step();  // F2 abandons the run while its data set is staged
        std::string line = s.disk.readLine(Slot::One, locReadInput);
        if (s.disk.lineContinues(Slot::One))
            s.disk.write(Slot::Two, line, locWriteStaged);
        else
            s.disk.writeLine(Slot::Two, line, locWriteStaged);
        if (s.disk.bytesRead(Slot::One) > stagedLimit) break;
    }
    s.disk.close(Slot::One, locCloseInput);
    s.disk.close(Slot::Two, locCloseStaged);
}

bool programDiskIn(Session& s, const std::string& drive, Location location) {
    return s.disk.probe(DrivePath::join(drive, std::string(product) + ".exe"), location) ==
           FailureCode::None;
}

// The drive from which the estimator is started: a diskette program drive must hold the
// program diskette, or the other diskette drive must.
std::string runDrive(Session& s) {
    if (s.programDrive != "A" && s.programDrive != "B") return s.programDrive;
    if (programDiskIn(s, s.programDrive, locProbeProgramDisk)) return s.programDrive;
    const std::string other = s.programDrive == "A" ? "B" : "A";
    Console& c = s.console;
    blankRow(c, 11, 1, 60);
    for (;;) {
        c.printAt(
            11, 1,
            "Please insert diskette containing " + std::string(product) + " into drive " + other);
        c.printAt(14, 1, "Press any key to execute procedure");
        c.waitAnyKey();
        blankRow(c, 11);
        blankRow(c, 14);
        c.locate(11, 1);
        if (programDiskIn(s, other, locProbeOtherDisk)) return other;
        c.beep();
    }
}

// Where the estimator was looked for, when it is not there
// as a program; empty when it is.
std::string missingEstimator(Session& s, const std::string& drive) {
    if (drive.empty()) return {};
    if (s.files.hasProgram(drive[0], "y4")) return {};
    return "y4 on drive " + drive + " (the file " + drive + "/y4 of the drive tree)";
}

void startEstimator(Session& s, const std::string& drive, const std::string& name) {
    Console& c = s.console;
    c.printAt(cursorTextRow(c), 1,
              std::string(25, ' ') + ".....  " + std::string(product) + " is running  ....." +
                  std::string(24, ' '));
    c.locate(14, 13);
    c.flush();  // the notice stands while the exchange files are written and the run starts
    c.step();   // F2 may still abandon the run, before the exchange files are written
    const SlotGuard exchange(s.disk, Slot::One);
    // Without its estimator a run could only blame the input data: say what is wrong.
    const std::string missing = missingEstimator(s, drive);
    s.disk.create(Slot::One, DrivePath::join(s.programDrive, "output.res"), locCreateOutput);
    if (missing.empty()) {
        s.disk.writeLine(Slot::One,
                         std::string(25, ' ') + "Runtime Error in " + std::string(product),
                         locWriteOutput);
        s.disk.writeLine(Slot::One, std::string(22, ' ') + "Please check your input data",
                         locWriteOutput);
    } else {
        s.disk.writeLine(Slot::One, " The estimator of " + std::string(product) + " is missing.",
                         locWriteOutput);
        s.disk.writeLine(Slot::One, " It was looked for as " + missing, locWriteOutput);
        s.disk.writeLine(Slot::One, " Install " + std::string(product) + " again to put it back.",
                         locWriteOutput);
    }
    s.disk.close(Slot::One, locCloseOutput);
    s.disk.create(Slot::One, DrivePath::join(s.programDrive, "mortrun.bat"), locCreateBatch);
    s.disk.writeLine(Slot::One, DrivePath::join(drive, "y4"), locWriteBatch);
    s.disk.close(Slot::One, locCloseBatch);
    // "mortrun" is found on the current drive, and the estimator works in its directory:
    // both must be the program drive, wherever the configuration was found.
    if (!s.programDrive.empty())
        if (int e = s.files.changeDrive(s.programDrive[0])) s.errors.fail(e, locInterpreter);
    if (!missing.empty()) return;  // output.res says so; the output menu offers it
    // The estimator reads input.res: the name lets its report say which data set that is.
    const ProgramEnvironment named{
        {std::string(exchange::dataSetVariable), DrivePath::join(s.inputDrive, name)}};
    if (int e = s.interpreter.run("mortrun", named)) s.errors.fail(e, locInterpreter + 1);
}

}  // namespace

Next run(Session& s, const RunRequest* request) {
    Console& c = s.console;
    s.activity = Activity::Run;
    c.disarm(FKey::F3);
    c.disarm(FKey::F4);
    c.armKeys(runKeys);
    if (request) return {Screen::RunPrompt, *request};
    return {Screen::RunPrompt};
}

Next runPrompt(Session& s, const RunRequest* request) {
    Console& c = s.console;
    c.clear();
    c.useKeys(promptKeys(s));
    s.selectedDrive = s.inputDrive;
    s.listReturn = {Screen::RunPrompt};
    titleBanner(c);
    std::string name;
    for (;;) {
        blankRow(c, 7);
        blankRow(c, 9);
        if (request) {
            name = request->name;
            break;
        }
        if (!s.currentName.empty())
            c.printAt(9, 12, "(The default input data set is " + s.currentName + ")");
        c.locate(7, 12);
        name = c.readLine(inputPrompt);
        const NameRules rules{messageRow, true, false, locProbeInput};
        if (checkName(s, name, s.inputDrive, rules) != NameCheck::Exists) continue;
        s.currentName = name;
        break;
    }
    // The exchange files are this run's until the MAIN MENU: another program's run would
    // stage over its input, or show its output for ours.
    if (s.disk.lock(DrivePath::join(s.programDrive, "input.res"), s.runLock) ==
        LockResult::HeldElsewhere) {
        c.clear();
        titleBanner(c);
        c.printAt(
            9, 10,
            "Another ZOLAN program is running an estimate with drive " + s.programDrive + ".");
        c.printAt(10, 10, "Please try again when it has finished.");
        c.printAt(12, 10, "Press any key to return to Main Menu");
        c.waitAnyKey();
        return {Screen::MainMenu};
    }
    c.flush();  // the prompt screen, as it was answered, stands while the data set is staged
    stage(s, name);
    startEstimator(s, runDrive(s), name);
    return {Screen::OutputMenu};
}

Next outputMenu(Session& s) {
    Console& c = s.console;
    c.disarm(FKey::F3);
    c.disarm(FKey::F4);
    c.clear();
    c.armKeys(outputMenuKeys);
    c.showLegend(outputMenuKeys);
    titleBanner(c);
    c.printAt(9, 25, "Where would you like your output?");
    showChoices(c, {12, 29, {"Routed to the printer", "Viewed on the screen", "Saved on disk"}});
    showPrintNote(s, 21, 19);
    c.locate(17, 19);
    const int answer = readChoice(c, "Please select option number and press ENTER: ", 3);
    if (answer == 0) return {Screen::OutputMenu};
    const auto action = static_cast<Action>(answer);
    c.armKeys(outputActionKeys);
    // A copy of the output is saved on the output drive.
    return {actionScreen(action), ActionRequest{action, Source::LastOutput, DataKind::Output,
                                                s.outputDrive, "output.res"}};
}

}  // namespace zolan
