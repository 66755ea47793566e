#include <string>

#include "datasets/datasets.hpp"
#include "shell/conventions.hpp"
#include "shell/messages.hpp"
#include "shell/session.hpp"

namespace zolan {

namespace {

constexpr int locEditProbe = 2001;  // and 2002, its close
constexpr int locFileList = 2011;

constexpr int editMessageRow = 14;
constexpr int listMessageRow = 11;
constexpr int listReturnEditName = 4;
constexpr int codeNoSuchFile = 1;

constexpr std::string_view nameLegend = "F2 <ENT> - Main Menu    F4 <ENT> - List Files on Drive ";

}  // namespace

Next editName(Session& s) {
    s.dataKind = 1;
    s.selectedDrive = s.inputDrive;
    return editNameRedraw(s);
}

Next editNameRedraw(Session& s) {
    Console& c = s.console;
    c.clear();
    c.printAt(25, 1, std::string(nameLegend) + s.selectedDrive);
    s.listReturn = listReturnEditName;
    c.arm(4, to(Screen::FileList));
    titleBanner(c);
    for (;;) {
        c.printAt(9, 14, "Which data set do you wish to edit?");
        if (!s.currentName.empty())
            c.printAt(12, 14, "(The default data set is " + s.currentName + ")");
        blankRow(c, 10);
        c.locate(10, 14);
        std::string answer = c.readLine("For example: CHILD.DAT   ===> ");
        NameRules rules{editMessageRow, true, true, locEditProbe};
        int code = checkName(s, answer, s.selectedDrive, rules);
        if (code < 0) continue;
        s.currentName = answer;
        c.disarm(2);
        c.disarm(4);
        s.errors.setNormal();
        if (code == codeNoSuchFile) return {Screen::WorksheetClear};
        s.loadDrive = s.selectedDrive;
        s.loadName = answer;
        return {Screen::WorksheetLoad};
    }
}

Next fileList(Session& s) {
    Console& c = s.console;
    // Its own key: "any key" at the list's waits must not list the drive again.
    c.disarm(4);
    std::string drive = uppercase(s.selectedDrive);
    c.clear();
    c.printAt(1, 1, "These are the files on drive " + s.selectedDrive, true);
    s.errors.beginProbe();
    if (drive.size() == 1 && drive[0] >= 'A' && drive[0] <= 'D') {
        // A drive that cannot be listed comes back as its run-time error number; under
        // the probe the handler turns it into a failure code.
        if (int number = s.interpreter.run("DIR " + drive + ":*.*/W/P"))
            s.errors.fail(number, locFileList);
    }
    if (int code = s.errors.failureCode()) nameMessage(s, listMessageRow, code);
    s.errors.setNormal();
    c.printAt(25, 23, "***  Press any key to continue  ***");
    c.locate(1, 1);
    c.waitAnyKey();
    switch (s.listReturn) {
        case 1:
            return {Screen::DataSetNamePrompt};
        case 2:
            return {Screen::CopyName};
        case 3:
            return {Screen::RunPrompt};
        case 4:
            return {Screen::EditNameRedraw};
        case 5:
            return {Screen::CopyFrom};
        default:
            return {Screen::MainMenu};
    }
}

}  // namespace zolan
