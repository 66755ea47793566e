#include <string>

#include "shell/conventions.hpp"
#include "shell/session.hpp"
#include "shell/shell_screens.hpp"

namespace zolan {

namespace {

void drawWelcome(Session& s) {
    Console& c = s.console;
    const std::string stars(70, '*');
    c.printAt(3, 6, stars);
    c.color(15, 0);
    c.printAt(5, 25, "W E L C O M E   T O   Z O L A N");
    c.color(7, 0);
    c.printAt(7, 6, stars);
    timedPause(s, 0.9);
    c.printAt(10, 28, "Varnelia Program for");
    c.printAt(12, 28, "Child Mortality Estimation");
    c.printAt(15, 6, stars);
    timedPause(s, 1.7);
}

void drawNotice(Console& c) {
    c.clear();
    titleBanner(c);
    c.printAt(6, 35, "Version 1.0");
    c.printAt(8, 25, "Copyright (C) Varnelia Statistical Office.");
    c.printAt(9, 31, "All rights reserved.");
    c.printAt(11, 6, "Prepared by the Population Studies Unit of the Varnelia Statistical");
    c.printAt(12, 6, "Office, after the Brass method of indirect estimation with Trussell's");
    c.printAt(13, 6, "multipliers and the Coale-Demeny regional model life tables.");
    c.printAt(14, 6, "This program accompanies the manual \"Indirect Estimation of Child");
    c.printAt(15, 6, "Mortality from Children Ever Born and Surviving\" of the same Office.");
    c.printAt(17, 6, "This program may be copied and given to others for use in research,");
    c.printAt(18, 6, "teaching and official statistics, provided that it is passed on whole,");
    c.printAt(19, 6, "with its help texts and its sample data, and without charge.");
    c.printAt(20, 6, "Changed versions must say that they were changed and by whom.");
    c.printAt(21, 6, "Results published with the help of this program should name it");
    c.printAt(22, 6, "and the manual that it accompanies.");
    c.printAt(24, 28, "Press any key to continue");
}

}  // namespace

Next startup(Session& s) {
    Console& c = s.console;
    s.errors.setNormal();
    c.hideKeyLabels();
    c.clear();
    drawWelcome(s);
    s.currentName.clear();
    s.runRequest = false;
    s.templateLetters = {"a", "b", "c", "d", "e"};
    s.searchList = {"C", "D", "A", "B"};
    drawNotice(c);
    c.waitAnyKey();
    return {Screen::ConfigSearch};
}

Next mainMenu(Session& s) {
    Console& c = s.console;
    for (int f : {1, 2, 3, 4, 5, 10, 9}) c.disarm(f);
    s.errors.inErrorScreen = false;
    c.clear();
    s.disk.closeAll();
    s.errors.setNormal();
    // Printing abandoned through the error screen: end its job, condensed print off, so it
    // is not run into the next one.
    if (s.printer.jobPending()) printerReset(s);
    if (s.runRequest) return {Screen::Run};
    c.printAt(25, 9,
              "Drive specifications        ZOLAN : " + s.programDrive +
                  "    INPUT : " + s.inputDrive + "    OUTPUT : " + s.outputDrive);
    if (s.defaultDriveNotice) {
        c.printAt(21, 1, "The default disk drive has been changed to " + s.programDrive);
        s.defaultDriveNotice = false;
    }
    titleBanner(c);
    c.printAt(6, 37, "MAIN MENU");
    c.printAt(9, 24, "(1) Enter or modify input data");
    c.printAt(10, 24, "(2) Run ZOLAN");
    c.printAt(11, 24, "(3) Print, view, copy or delete a data set");
    c.printAt(12, 24, "(D) Change drive specifications");
    c.printAt(13, 24, "(H) Help");
    c.printAt(14, 24, "(X) Exit ZOLAN");
    c.locate(18, 22);
    std::string answer = c.readLine("Please select option and press ENTER: ");
    if (answer == "1") {
        s.activity = 2;
        c.arm(2, to(Screen::MainMenu));
        return {Screen::EditName};
    }
    if (answer == "2") return {Screen::Run};
    if (answer == "3") return {Screen::UtilityMenu};
    if (answer == "d" || answer == "D") {
        s.activity = 5;
        return {Screen::DriveDialog};
    }
    if (answer == "h" || answer == "H") return {Screen::MainHelp};
    if (answer == "x" || answer == "X") return {Screen::Exit};
    if (answer == "VKD") return {Screen::Credits};
    c.beep();
    return {Screen::MainMenu};
}

Next credits(Session& s) {
    Console& c = s.console;
    c.newLine();
    c.print(" ZOLAN was written by V. K. Dravid and the Population Studies Unit team.", true);
    c.print(" Press any key to continue", true);
    c.waitAnyKey();
    return {Screen::MainMenu};
}

Next exitScreen(Session& s) {
    Console& c = s.console;
    c.clear();
    c.printAt(12, 24, "Thank you for using ZOLAN");
    timedPause(s, 1);
    c.clear();
    c.flush();
    return {Screen::Quit};
}

Next errorScreen(Session& s, int number) {
    constexpr int locErrorText = 1501;
    Console& c = s.console;
    s.errors.inErrorScreen = true;
    // Any key leads to the MAIN MENU from here, a key armed by the failed screen included.
    c.disarmAll();
    c.clear();
    titleBanner(c);
    c.printAt(9, 31, "*****  ERROR  *****");
    c.locate(12, 1);
    if (s.files.isOpen(3)) s.disk.close(3, locErrorText);
    s.disk.open(3, s.programDrive + ":er" + std::to_string(number) + ".res", locErrorText + 1);
    while (!s.disk.eof(3, locErrorText + 2)) c.print(s.disk.readLine(3, locErrorText + 3), true);
    s.disk.close(3, locErrorText + 4);
    c.newLine();
    c.newLine();
    c.column(21);
    c.print("Press any key to activate the Main Menu.");
    c.waitAnyKey();
    s.errors.inErrorScreen = false;
    return {Screen::MainMenu};
}

}  // namespace zolan
