/*
 * These tests drive the error handling from the bare handler up to the screens a user sees. A
 * run-time error number goes into ErrorHandler::fail, which either returns with a failure code
 * stored, throws a Transfer to the error screen, or throws a FatalError carrying the location and
 * number. Which one happens depends on the number and on the mode and code the handler already
 * holds, and a Probe changes that state for its own lifetime. The later tests run the same rules
 * through the disk layer, the error screen and the retry prompts, using a simulated session with
 * planted file faults and typed keys.
 */
#include "shell/error_handler.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shell/actions.hpp"
#include "shell/messages.hpp"
#include "shell/names.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "shell/shell_screens.hpp"
#include "support/harness.hpp"

namespace zolan {
namespace {

using testing::Zolan;

// Code 0 means the number has no failure code, so a probe can't absorb it. Several numbers may
// share a code: 52, 64 and 76 all give 2.
TEST(ErrorHandler, FailureCodesOfTheRunTimeErrorNumbers) {
    const std::pair<int, int> cases[] = {{53, 1}, {52, 2}, {64, 2}, {76, 2}, {61, 3},
                                         {70, 4}, {71, 5}, {68, 6}, {57, 7}, {55, 0},
                                         {62, 0}, {75, 0}, {25, 0}, {0, 0}};
    for (auto [number, code] : cases)
        EXPECT_EQ(static_cast<int>(ErrorHandler::failureCodeFor(number)), code) << number;
}

// Code means fail returns and leaves its result in the handler; ErrorScreen means it throws a
// Transfer; Fatal means it throws a FatalError.
enum class Outcome { Code, ErrorScreen, Fatal };

// The error state as the one number it is written as: 9 normal, 0 probing, 1 to 7 the failure
// code a probe has absorbed.
int stateNumber(const ErrorHandler& h) {
    // In normal mode the stored failure code is not looked at, so 9 says nothing about its value.
    return h.mode == ErrorMode::Normal ? 9 : static_cast<int>(h.failureCode);
}
// The inverse of stateNumber for 0 to 7 and 9. For 9 the code is also cleared to 0, so no failure
// code is left over when a case starts in normal mode.
void setStateNumber(ErrorHandler& h, int n) {
    h.mode = n == 9 ? ErrorMode::Normal : ErrorMode::Probing;
    h.failureCode = static_cast<FailureCode>(n == 9 ? 0 : n);
}

// One row: the state before the call, the error number raised, how fail must end, and the state it
// must leave. Row {0, 64, Code, 2} starts in an empty probe, raises 64, expects a normal return
// and then reads state 2.
struct HandlerCase {
    int state;
    int number;
    Outcome outcome;
    int stateAfter;
};

TEST(ErrorHandler, ProbeAbsorbsErrorScreenOrFatalReport) {
    const HandlerCase cases[] = {
        {0, 53, Outcome::Code, 1},
        {0, 64, Outcome::Code, 2},
        {0, 61, Outcome::Code, 3},
        {0, 70, Outcome::Code, 4},
        {0, 71, Outcome::Code, 5},
        {0, 68, Outcome::Code, 6},
        {0, 57, Outcome::Code, 7},
        {0, 55, Outcome::ErrorScreen, 0},
        {0, 62, Outcome::Fatal, 0},
        {0, 75, Outcome::Fatal, 0},
        {9, 55, Outcome::ErrorScreen, 9},
        {9, 70, Outcome::ErrorScreen, 9},
        {9, 53, Outcome::Fatal, 9},
        {9, 61, Outcome::Fatal, 9},
        {9, 62, Outcome::Fatal, 9},
        // a failure code still standing: handled as in normal mode
        {3, 53, Outcome::Fatal, 3},
        {4, 70, Outcome::ErrorScreen, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " number " + std::to_string(c.number));
        ErrorHandler h;
        setStateNumber(h, c.state);
        // The Code branch has no try block because fail must return there; an exception would
        // escape and fail the test. The other two branches report a failure if fail does return,
        // then still go on to the state check.
        switch (c.outcome) {
            case Outcome::Code:
                h.fail(c.number, Location{1234});
                break;
            case Outcome::ErrorScreen:
                try {
                    h.fail(c.number, Location{1234});
                    ADD_FAILURE() << "returned";
                } catch (const Transfer& t) {
                    EXPECT_EQ(screenOf(t.target), Screen::ErrorScreen);
                    // The Transfer carries the original error number as the argument of the next
                    // screen, which needs it to choose the text it shows.
                    EXPECT_EQ(nextFor(t).argument<ErrorNumber>().number, c.number);
                }
                break;
            case Outcome::Fatal:
                try {
                    h.fail(c.number, Location{1234});
                    ADD_FAILURE() << "returned";
                } catch (const FatalError& f) {
                    EXPECT_EQ(f.location, Location{1234});
                    EXPECT_EQ(f.number, c.number);
                }
                break;
        }
        // Only an absorbed failure changes the state. A thrown one leaves it as it was, so {4, 70}
        // still reads 4 afterwards.
        EXPECT_EQ(stateNumber(h), c.stateAfter);
    }
}

TEST(ErrorHandler, FatalReportSpacing) {
    // Each number is printed with a blank on both sides, in addition to the blanks of the text.
    // That gives two blanks after 1234 and two before 62, and the comparison is exact.
    EXPECT_EQ(fatalReportLine1(Location{1234}),
              "An error has occured in line : 1234  of the program.");
    EXPECT_EQ(fatalReportLine2(62), "Refer to your BASIC manual for error code  62 .");
}

TEST(Probe, EndsOnEveryWayOutAndGivesBackTheStateItFound) {
    ErrorHandler h;
    {
        Probe probe(h);
        h.fail(53, Location{1});
        EXPECT_EQ(probe.failureCode(), FailureCode::NoSuchFile);
        // On its own, 61 would be absorbed as code 3. Here code 1 from error 53 is still standing,
        // so the handler acts as in normal mode, where 61 is fatal.
        EXPECT_THROW(h.fail(61, Location{2}), FatalError) << "only the first failure is absorbed";
    }
    EXPECT_EQ(stateNumber(h), 9);
    try {
        // 55 has no failure code, so it throws even inside a probe. Stack unwinding destroys the
        // probe before the catch body runs, and that must bring the state back to 9.
        Probe probe(h);
        h.fail(55, Location{3});
    } catch (const Transfer&) {
    }
    EXPECT_EQ(stateNumber(h), 9);
    {
        Probe outer(h);
        h.fail(70, Location{4});
        {
            // The inner probe starts empty although the outer one already holds code 4, so it can
            // absorb 61 as code 3. When it ends, the outer code 4 must be back, not 3 or 0.
            Probe inner(h);
            EXPECT_EQ(inner.failureCode(), FailureCode::None);
            h.fail(61, Location{5});
            EXPECT_EQ(inner.failureCode(), FailureCode::DiskFull);
        }
        EXPECT_EQ(outer.failureCode(), FailureCode::WriteProtected);
    }
    EXPECT_EQ(stateNumber(h), 9);
}

TEST(Disk, ProbesAndTheSameStepsOutsideOne) {
    Zolan z;
    // The disk reports its failures to s.errors, so a Probe on that handler also covers the s.disk
    // calls made while it lives.
    Session& s = *z.session;
    // a missing file under a probe: nothing shown, failure code 1
    EXPECT_EQ(s.disk.probe("C:NONE.DAT", Location{10, 2}), FailureCode::NoSuchFile);
    EXPECT_EQ(s.errors.mode, ErrorMode::Normal);
    EXPECT_EQ(z.text(1), "");
    // a write-protected disk: code 4 in a probe, the error screen outside
    z.files->faults().fail(FileStep::Create, 70, 0, 2);
    {
        Probe probe(s.errors);
        // Under a probe a failed create just returns false, and the reason has to be read from the
        // probe before it ends.
        EXPECT_FALSE(s.disk.create(Slot::Two, "C:W.DAT", Location{11}));
        EXPECT_EQ(probe.failureCode(), FailureCode::WriteProtected);
    }
    // The planted fault must last through this second create too. With no probe, the same error 70
    // becomes a Transfer to the error screen.
    EXPECT_THROW(s.disk.create(Slot::Two, "C:W.DAT", Location{12}), Transfer);
    // reading past the end outside a probe
    z.tree.write('C', "ONE.DAT", "one\r\n");
    ASSERT_TRUE(s.disk.open(Slot::One, "C:ONE.DAT", Location{13}));
    EXPECT_EQ(s.disk.readLine(Slot::One, Location{14}), "one");
    EXPECT_TRUE(s.disk.eof(Slot::One, Location{15}));
    try {
        s.disk.readLine(Slot::One, Location{16});
        ADD_FAILURE() << "no failure";
    } catch (const FatalError& f) {
        // The report names the location passed to the failing call, not that of the earlier open,
        // read or eof calls.
        EXPECT_EQ(f.location, Location{16});
        EXPECT_EQ(f.number, 62);
    }
}

// Opens a file twice outside a probe: the Transfer the handler gives for 55.
Next sameFileTwice(Zolan& z) {
    Session& s = *z.session;
    // This first open stays in effect after the function returns, so the caller has a file in slot
    // one that the main menu must close. The second name differs only in case and has to count as
    // the same file, otherwise no error 55 arises.
    EXPECT_TRUE(s.disk.open(Slot::One, "C:parm.res", Location{20}));
    try {
        s.disk.open(Slot::Two, "c:PARM.RES", Location{21});
    } catch (const Transfer& t) {
        return nextFor(t);
    }
    ADD_FAILURE() << "no transfer";
    return {};
}

TEST(ErrorScreen, ShowsTheErrorTextThenAnyKeyLeadsToTheMainMenu) {
    // For 55 the starting point comes from a real failed open; for 70 it is built by hand. Both
    // must give the same screen, with the text taken from the file named after the number:
    // er55.res or er70.res.
    for (int number : {55, 70}) {
        Zolan z;
        std::string file = "er" + std::to_string(number) + ".res";
        z.tree.write('C', file, "first line of " + file + "\r\n  second line\r\n");
        Next at{Screen::ErrorScreen, ErrorNumber{number}};
        if (number == 55) {
            at = sameFileTwice(z);
            ASSERT_EQ(at.screen, Screen::ErrorScreen);
            ASSERT_EQ(at.argument<ErrorNumber>().number, 55);
        }
        // If this arming survived, the F3 pressed further down would go to Exit. The test expects
        // the main menu instead.
        z.console->arm(FKey::F3, to(Screen::Exit));  // armed by the failed screen
        // With no keys given, the run stops while the screen waits for one, so there is no program
        // end to return and the screen can be inspected.
        EXPECT_FALSE(z.run("", at));
        EXPECT_EQ(z.text(1, 8, 26), std::string(26, '-'));
        EXPECT_EQ(z.text(9, 31), "*****  ERROR  *****");
        EXPECT_EQ(z.text(12), "first line of " + file);
        EXPECT_EQ(z.text(13), "  second line");
        EXPECT_EQ(z.text(14), "");
        EXPECT_EQ(z.text(15), "");
        EXPECT_EQ(z.text(16, 1, 20), "");
        EXPECT_EQ(z.text(16, 21), "Press any key to activate the Main Menu.");
        // The text file is read through slot three, which must be free again by the time the
        // screen waits for a key.
        EXPECT_FALSE(z.files->isOpen(Slot::Three));
        // the MAIN MENU follows any key, closing what the failed screen left open
        z.run("{F3}", at);
        EXPECT_EQ(z.text(6, 37), "MAIN MENU");
        EXPECT_FALSE(z.files->isOpen(Slot::One));
        EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
    }
}

TEST(ErrorScreen, AKeyArmedByTheFailedScreenLeadsToTheMainMenuToo) {
    Zolan z;
    z.console->arm(FKey::F3, to(Screen::Exit));
    z.backend.typeAhead("{F3}");  // pressed while the failed screen was busy
    // No key is passed to this run, so the F3 already in the keyboard buffer is what answers the
    // screen. It counts as any key and not as the armed jump to Exit.
    EXPECT_FALSE(z.run("", {Screen::ErrorScreen, ErrorNumber{70}}));
    EXPECT_EQ(z.text(6, 37), "MAIN MENU");
}

TEST(ErrorScreen, SlotThreeIsClosedFirst) {
    Zolan z;
    // The error screen needs slot three for its own text, so a file left there by the failed
    // operation must be closed before the text is opened.
    ASSERT_EQ(z.files->openRead(Slot::Three, "C:er55.res"), 0);
    z.run("", {Screen::ErrorScreen, ErrorNumber{55}});
    EXPECT_EQ(z.text(9, 31), "*****  ERROR  *****");
    EXPECT_NE(z.text(12), "");
}

TEST(ErrorScreen, AFailureWhileReadingItsTextIsFatal) {
    Zolan z;
    std::filesystem::remove(z.tree.drive('C') / "er70.res");
    // The error screen works in normal mode, where a missing text file, error 53, is fatal. The
    // run then ends with status 1, and the report on rows 1 and 2 names 53, the new error, instead
    // of the 70 that led here.
    auto end = z.run("", {Screen::ErrorScreen, ErrorNumber{70}});
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 1);
    EXPECT_EQ(z.text(1), "An error has occured in line : 1502  of the program.");
    EXPECT_EQ(z.text(2), "Refer to your BASIC manual for error code  53 .");
    // and a failure reading a line of it
    Zolan y;
    y.files->faults().fail(FileStep::Read, 57, 0, 1, "er55");
    end = y.run("", {Screen::ErrorScreen, ErrorNumber{55}});
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 1);
    EXPECT_EQ(y.text(2), "Refer to your BASIC manual for error code  57 .");
}

// The prompts' texts, as the design quotes them.
struct RetryExpect {
    int column;
    std::array<const char*, 7> advice;
    const char* quit;
};

const RetryExpect copyExpect{10,
                             {"ERROR - Please                                 ",
                              "ERROR - Please                                 ",
                              "Change disks and press c to copy or            ",
                              "Remove write protect tab and press c to copy or",
                              "Press c to make copy or                        ",
                              "Please correct drive specifications, but first ", nullptr},
                             "press q to quit copying and return to Utility Menu"};
const RetryExpect saveExpect{12,
                             {"ERROR - Please                                 ",
                              "ERROR - Please                                 ",
                              "Change disks and press c to save or            ",
                              "Remove write protect tab and press c to save or",
                              "Press c to save or                             ",
                              "Please correct drive specifications, but first ", nullptr},
                             "press q to quit saving and return to Main Menu"};

// Shared by both prompts and indexed by failure code minus 1. The entries are padded to 59
// characters because the test compares that many screen cells, blanks included.
const char* const messages[] = {
    "This data set does not exist. Choose another name.         ",
    "This file has not been named correctly.                    ",
    "The selected disk is full.                                 ",
    "The selected disk is write protected.                      ",
    "Make sure disk is inserted properly & drive door is closed.",
    "The selected disk drive is not available for the system.   ",
    "The diskette you have inserted has not been formatted.     ",
};

// Columns count from 1, so column 10 with length 59 is substr(9, 59). Trailing blanks are kept,
// which lets the padded texts be checked in full.
std::string cells(const Zolan& z, int row, int col, std::size_t n) {
    return z.row(row).substr(static_cast<std::size_t>(col - 1), n);
}

TEST(RetryPrompt, TextsForEveryFailureCode) {
    for (RetryKind kind : {RetryKind::Copy, RetryKind::Save}) {
        const RetryExpect& want = kind == RetryKind::Copy ? copyExpect : saveExpect;
        for (int k = 1; k <= 7; ++k) {
            SCOPED_TRACE((kind == RetryKind::Copy ? "copy k=" : "save k=") + std::to_string(k));
            Zolan z;
            z.console->arm(FKey::F2, to(Screen::Exit));
            // Everything before the final c must be ignored, including F2, which is armed to leave
            // for Exit.
            z.backend.type("x1{F2}{F10}{Up}{Enter}c");
            EXPECT_TRUE(retryPrompt(*z.session, kind, static_cast<FailureCode>(k)));
            // One beep in total, so the ignored keys add none.
            EXPECT_EQ(z.backend.beeps, 1);
            EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
            EXPECT_EQ(z.text(1, 8, 26), std::string(26, '-'));
            const int c = want.column;
            EXPECT_EQ(z.text(12, 1, c - 1), "");
            EXPECT_EQ(cells(z, 12, c, 59), messages[k - 1]);
            // Codes 1 to 6 put the advice on row 14 and the closing line on row 15. Code 7 has no
            // advice, so its closing line moves up to row 14 and row 15 stays empty. For a copy
            // with code 4, row 14 at column 10 starts "Remove write protect tab".
            if (k < 7) {
                EXPECT_EQ(cells(z, 14, c, 47), want.advice[static_cast<std::size_t>(k - 1)]);
                EXPECT_EQ(z.text(15, 1, c - 1), "");
                EXPECT_EQ(z.text(15, c), want.quit);
            } else {
                EXPECT_EQ(z.text(14, c), want.quit);
                EXPECT_EQ(z.text(15), "");
            }
            EXPECT_EQ(z.text(13), "");
            EXPECT_EQ(z.text(16), "");
        }
    }
}

TEST(RetryPrompt, OnlyCOrQLeave) {
    const std::pair<const char*, bool> keys[] = {
        {"c", true}, {"C", true}, {"q", false}, {"Q", false}};
    for (RetryKind kind : {RetryKind::Copy, RetryKind::Save}) {
        for (auto [key, retry] : keys) {
            Zolan z;
            z.console->arm(FKey::F3, to(Screen::UtilityMenu));
            // The last key alone decides the result. The keys before it include the armed F3, Esc,
            // a wrong letter and a space, and none may end the prompt.
            z.backend.type(std::string("{F1}{F3}{F5}{F9}{Esc}{Tab}d ") + key);
            EXPECT_EQ(retryPrompt(*z.session, kind, FailureCode::DiskFull), retry) << key;
            // An empty key queue shows that the prompt read through to the last key and did not
            // return early.
            EXPECT_EQ(z.backend.keysLeft(), 0u);
            for (int r = 18; r <= 21; ++r) EXPECT_EQ(z.text(r), "");
        }
    }
}

TEST(RetryPrompt, ClosesTheFilesOfTheFailedOperation) {
    for (RetryKind kind : {RetryKind::Copy, RetryKind::Save}) {
        Zolan z;
        z.tree.write('C', "SRC.DAT", "x\r\n");
        ASSERT_EQ(z.files->openRead(Slot::One, "C:SRC.DAT"), 0);
        ASSERT_EQ(z.files->create(Slot::Two, "C:DST.DAT"), 0);
        // closing slot 2 fails too: absorbed, as a probe
        z.files->faults().fail(FileStep::Fsync, 61, 0, 1, "DST");
        z.backend.type("c");
        EXPECT_TRUE(retryPrompt(*z.session, kind, FailureCode::DiskFull));
        // Only the copy prompt closes slot one; the save prompt leaves it open. Slot two is closed
        // by both.
        EXPECT_EQ(z.files->isOpen(Slot::One), kind == RetryKind::Save);
        EXPECT_FALSE(z.files->isOpen(Slot::Two));
        // The failed close must still free the slot, and no DST.DAT may be left behind.
        EXPECT_FALSE(z.tree.exists('C', "DST.DAT"));
        EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
    }
    // the copy prompt closes slot 1 outside a probe
    Zolan z;
    // Slot one is opened for writing this time, so closing it includes the rename that the fault
    // makes fail. With no probe around that close, error 70 leaves retryPrompt as a Transfer and
    // no answer is returned.
    ASSERT_EQ(z.files->create(Slot::One, "C:ONE.DAT"), 0);
    z.files->faults().fail(FileStep::Rename, 70);
    z.backend.type("c");
    EXPECT_THROW(retryPrompt(*z.session, RetryKind::Copy, FailureCode::WriteProtected), Transfer);
}

}  // namespace
}  // namespace zolan
