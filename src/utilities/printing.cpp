#include <string>

#include "shell/actions.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "utilities/utilities.hpp"

namespace zolan {

namespace {

constexpr Location locCondensedOn{5000};
constexpr Location locOpen{5010};
constexpr Location locEof{5011};
constexpr Location locRead{5012};
constexpr Location locNewPage{5013};
constexpr Location locLine{5014};
constexpr Location locClose{5015};
constexpr Location locEndOfCopy{5016};

constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view formFeed = "\x0c\r\n";
constexpr std::string_view condensedOn = "\x0f\r\n";

// While the copies are asked for, F2 and F3 lead where they led before; while they are
// printed, they stop the print job (its guard stops it on the way out).
KeyTable copiesKeys(Screen back) {
    return {{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu    "},
             {FKey::F3, to(back), backMenuLabel(back, "F3 <ENT> - ", 27)}}};
}
KeyTable printingKeys(Screen back) {
    return {{{FKey::F2, to(Screen::MainMenu), "F2 - Main Menu    "},
             {FKey::F3, to(back), backMenuLabel(back, "F3 - ", 31)}}};
}
KeyTable printedKeys(Screen back) {
    return {{{FKey::F2, to(Screen::MainMenu)}, {FKey::F3, to(back)}}};
}

// The copies prompt, asked until a count above 0 is given.
double askCopies(Session& s) {
    Console& c = s.console;
    constexpr std::string_view prompt = "How many copies would you like? ";
    for (;;) {
        titleBanner(c);
        c.printAt(9, 23, std::string(prompt) + "1" + std::string(22, ' '));
        c.locate(9, 23);
        std::string answer = c.readLine(prompt);
        if (answer.empty()) return 1;
        double count = numberFromAnswer(answer);
        if (count > 0) return count;
        c.beep();
    }
}

void printCopy(Session& s, const std::string& path, bool outputData) {
    const SlotGuard source(s.disk, Slot::One);
    s.disk.open(Slot::One, path, locOpen);
    bool first = true;
    while (!s.disk.eof(Slot::One, locEof)) {
        s.console.step();  // F2 and F3 may stop the printing between lines
        std::string line = s.disk.readLine(Slot::One, locRead);
        std::string text;
        if (outputData) {
            if (!first && !line.empty() && line[0] == '1') s.disk.print(formFeed, locNewPage);
            if (line.size() > 1) text = line.substr(1, 132);
        } else {
            text = line.substr(0, 80);
        }
        if (text.empty()) text.assign(1, ' ');
        s.disk.print(text + std::string(lineEnd), locLine);
        first = false;
    }
    s.disk.close(Slot::One, locClose);
    s.disk.print(formFeed, locEndOfCopy);
}

}  // namespace

Next printing(Session& s, const ActionRequest& request) {
    Console& c = s.console;
    const Screen back = backMenu(s);
    c.clear();
    c.useKeys(copiesKeys(back));
    const double count = askCopies(s);
    c.clear();
    c.useKeys(printingKeys(back));
    titleBanner(c);
    const std::string title = s.activity == Activity::Run ? "your output" : request.name;
    if (count == 1)
        c.printAt(9, 20, "Now printing 1 copy of " + title);
    else if (count > 1)
        c.printAt(9, 20, "Now printing " + numberText(count) + " copies of " + title);
    c.flush();
    const bool outputData = request.kind == DataKind::Output;
    const std::string path = sourcePath(s, request);
    printJob(s, [&] {
        s.printer.setWidth(255);
        if (outputData) s.disk.print(condensedOn, locCondensedOn);
        // No upper limit on the count: F2 and F3 stop a print run that is too long.
        for (double copy = 1; copy <= count; ++copy) {
            c.step();
            printCopy(s, path, outputData);
        }
    });
    c.useKeys(printedKeys(back));
    return {back};
}

}  // namespace zolan
