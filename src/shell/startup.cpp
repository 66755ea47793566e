/*
 * Runs the opening of the program: a timed welcome, then the notice, which stays until a key is
 * pressed. startup draws both in turn and hands on to the configuration search. The session's
 * current data set name is emptied on the way.
 */
#include <string>

#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "shell/shell_screens.hpp"

namespace zolan {

namespace {

void drawWelcome(Session& s) {
    Console& c = s.console;
    const std::string stars(70, '*');
    c.printAt(3, 6, stars);
    // Only the welcome line takes this color; the next call sets 7, 0 for the rows that follow.
    c.color(15, 0);
    c.printAt(5, 25, "W E L C O M E   T O   Z O L A N");
    c.color(7, 0);
    c.printAt(7, 6, stars);
    // timedPause flushes the console before it sleeps, so the rows drawn so far are on the screen
    // during the wait.
    timedPause(s, 0.9);
    c.printAt(10, 28, "Varnelia Program for");
    c.printAt(12, 28, "Child Mortality Estimation");
    c.printAt(15, 6, stars);
    timedPause(s, 1.7);
}

void drawNotice(Console& c) {
    // The banner writes only rows 1 and 3, so without this the welcome's rows would show between
    // the lines of the notice.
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
    c.clear();
    drawWelcome(s);
    // With no current name, an empty answer at a name prompt has no default to take and is refused
    // with NoName.
    s.currentName.clear();
    drawNotice(c);
    c.waitAnyKey();
    return {Screen::ConfigSearch};
}

}  // namespace zolan
