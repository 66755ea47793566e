#include "shell/conventions.hpp"
#include "shell/messages.hpp"
#include "shell/session.hpp"

namespace zolan {

namespace {

constexpr Location locRetryCloseCopySource{1401};
constexpr Location locRetryCloseCopy{1403};
constexpr Location locRetryCloseSave{1405};

struct RetryTexts {
    int column;
    std::array<std::string_view, 7> advice;  // for failure codes 1 to 6
    std::string_view quitLine;
};

constexpr RetryTexts copyTexts{10,
                               {"", "ERROR - Please                                 ",
                                "ERROR - Please                                 ",
                                "Change disks and press c to copy or            ",
                                "Remove write protect tab and press c to copy or",
                                "Press c to make copy or                        ",
                                "Please correct drive specifications, but first "},
                               "press q to quit copying and return to Utility Menu"};

constexpr RetryTexts saveTexts{12,
                               {"", "ERROR - Please                                 ",
                                "ERROR - Please                                 ",
                                "Change disks and press c to save or            ",
                                "Remove write protect tab and press c to save or",
                                "Press c to save or                             ",
                                "Please correct drive specifications, but first "},
                               "press q to quit saving and return to Main Menu"};

}  // namespace

bool retryPrompt(Session& s, RetryKind kind, int failureCode) {
    Console& c = s.console;
    const RetryTexts& texts = kind == RetryKind::Copy ? copyTexts : saveTexts;
    // No function key acts here: only c or q leave the prompt.
    c.disarmAll();
    c.clear();
    titleBanner(c);
    const int k = failureCode;
    if (kind == RetryKind::Copy) s.disk.close(Slot::One, locRetryCloseCopySource);
    probed(s.errors, [&] {
        s.disk.close(Slot::Two, kind == RetryKind::Copy ? locRetryCloseCopy : locRetryCloseSave);
    });
    c.beep();
    c.printAt(12, texts.column, messageTable[static_cast<std::size_t>(k)]);
    if (k >= 1 && k <= 6) {
        c.printAt(14, texts.column, texts.advice[static_cast<std::size_t>(k)]);
        c.printAt(15, texts.column, texts.quitLine);
    } else {
        c.printAt(14, texts.column, texts.quitLine);
    }
    for (;;) {
        Key key = c.waitKey();
        if (key.extended) continue;
        if (key.code == 'c' || key.code == 'C') {
            rowClearing(c);
            return true;
        }
        if (key.code == 'q' || key.code == 'Q') {
            rowClearing(c);
            return false;
        }
    }
}

}  // namespace zolan
