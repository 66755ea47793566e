/*
 * Shows why a copy or a save failed and waits until the user chooses to repeat or quit.
 * retryPrompt closes the files of the failed operation, then builds the screen from the shared
 * failure message and the advice and quit line of copyTexts or saveTexts. It repeats nothing
 * itself: the caller acts on the answer.
 */
#include "shell/messages.hpp"
#include "shell/screen_text.hpp"
#include "shell/session.hpp"

namespace zolan {

namespace {

constexpr Location locRetryCloseCopySource{1401};
constexpr Location locRetryCloseCopy{1403};
constexpr Location locRetryCloseSave{1405};

struct Advice {
    FailureCode failure;
    std::string_view text;
};

struct RetryTexts {
    // Shared by the message, the advice and the quit line, so that they line up.
    int column;
    // The line above the quit line, for the failures that have one (an unformatted
    // diskette has none).
    std::array<Advice, 6> advice;
    std::string_view quitLine;

    // Gives an empty view for a failure not in the table, which makes retryPrompt move the quit
    // line up to row 14.
    std::string_view adviceFor(FailureCode failure) const {
        for (const Advice& a : advice)
            if (a.failure == failure) return a.text;
        return {};
    }
};

// The advice is the first half of a sentence that the quit line ends: "Press c to make copy or",
// then "press q to quit copying and return to Utility Menu".
constexpr RetryTexts copyTexts{
    10,
    {{{FailureCode::NoSuchFile, "ERROR - Please                                 "},
      {FailureCode::BadName, "ERROR - Please                                 "},
      {FailureCode::DiskFull, "Change disks and press c to copy or            "},
      {FailureCode::WriteProtected, "Remove write protect tab and press c to copy or"},
      {FailureCode::NotReady, "Press c to make copy or                        "},
      {FailureCode::NoDrive, "Please correct drive specifications, but first "}}},
    "press q to quit copying and return to Utility Menu"};

constexpr RetryTexts saveTexts{
    12,
    {{{FailureCode::NoSuchFile, "ERROR - Please                                 "},
      {FailureCode::BadName, "ERROR - Please                                 "},
      {FailureCode::DiskFull, "Change disks and press c to save or            "},
      {FailureCode::WriteProtected, "Remove write protect tab and press c to save or"},
      {FailureCode::NotReady, "Press c to save or                             "},
      {FailureCode::NoDrive, "Please correct drive specifications, but first "}}},
    "press q to quit saving and return to Main Menu"};

}  // namespace

bool retryPrompt(Session& s, RetryKind kind, FailureCode failure) {
    Console& c = s.console;
    const RetryTexts& texts = kind == RetryKind::Copy ? copyTexts : saveTexts;
    // No function key acts here: only c or q leave the prompt.
    c.disarmAll();
    c.clear();
    titleBanner(c);
    // A copy has its source in Slot::One as well; a save has only Slot::Two to close.
    if (kind == RetryKind::Copy) s.disk.close(Slot::One, locRetryCloseCopySource);
    // The result of this close is not used: the screen tells of the failure passed in.
    probed(s.errors, [&] {
        s.disk.close(Slot::Two, kind == RetryKind::Copy ? locRetryCloseCopy : locRetryCloseSave);
    });
    c.beep();
    c.printAt(12, texts.column, messageText(messageFor(failure)));
    if (std::string_view advice = texts.adviceFor(failure); !advice.empty()) {
        c.printAt(14, texts.column, advice);
        c.printAt(15, texts.column, texts.quitLine);
    } else {
        c.printAt(14, texts.column, texts.quitLine);
    }
    for (;;) {
        Key key = c.waitKey();
        // The code of an extended key is not a character, and its number must not be taken for C
        // or Q.
        if (key.extended) continue;
        const char typed = upperAscii(static_cast<char>(key.code));
        if (typed == 'C' || typed == 'Q') {
            // Blanks rows 18 to 21 only; the message and advice on rows 12 to 15 stay until
            // something else draws over them.
            rowClearing(c);
            return typed == 'C';
        }
    }
}

}  // namespace zolan
