/*
 * Drives the copyFrom screen with scripted keys against a test session and a disk tree, then
 * checks the screen text, the armed keys, the files and the screen asked for next. Nearly every
 * test first calls editing() to put the session in the middle of unsaved work, then runs copyFrom
 * through callScreen, which reports whether the screen still waits for input, was left by an armed
 * key, or returned. copyFrom itself just picks a name and hands back a LoadRequest, so the tests
 * that need the copied text pass that request to worksheetLoad themselves and may go on to save.
 */
#include <gtest/gtest.h>

#include <string>

#include "datasets/datasets.hpp"
#include "datasets/screen_call.hpp"
#include "shell/actions.hpp"
#include "shell/messages.hpp"
#include "shell/names.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "support/shown_texts.hpp"
#include "worksheet/worksheet.hpp"

namespace zolan {
namespace {

using testing::callScreen;
using testing::Zolan;
namespace shown = testing::shown;

constexpr std::string_view promptText = "What data set would you like to copy =====>";

// Editing CHILD.DAT on drive A, page 2 shown, with typing not yet saved.
void editing(Zolan& z) {
    Session& s = *z.session;
    s.currentName = "CHILD.DAT";
    s.selectedDrive = "A";
    s.inputDrive = "A";
    // Every row gets its own text in columns 1 to 6, from TYPEDb in row 1 to TYPEDm in row 12, so
    // a row that is wrongly kept, moved or blanked shows up in a comparison.
    for (int r = 1; r <= 12; ++r)
        s.ws.grid[static_cast<std::size_t>(r - 1)].replace(
            0, 6, "TYPED" + std::string(1, static_cast<char>('a' + r)));
    s.ws.pageNumber = 2;
    s.ws.changed = true;
    // WorksheetHelp is a target that no test here expects, so a key that copyFrom forgot to disarm
    // or to arm anew gives itself away.
    for (FKey f : {FKey::F1, FKey::F2, FKey::F5, FKey::F9, FKey::F10})
        z.console->arm(f, to(Screen::WorksheetHelp));
    z.tree.write('A', "CHILD.DAT", "ON DISK\r\n");
}

// Checks the parts that stay the same in each test; the prompt on row 11 is left to the callers.
void expectScreen(const Zolan& z, const std::string& drive) {
    EXPECT_EQ(z.text(25), "F2 <ENT> - Main Menu    F4 <ENT> - List Files on Drive " + drive);
    EXPECT_EQ(z.text(3, 8, 5), "-----");
    EXPECT_EQ(z.text(7, 20), "EDIT - Copy data from another file");
    EXPECT_EQ(z.text(9, 15), "Current data set =========================> CHILD.DAT");
    EXPECT_EQ(z.text(13, 15), "Note: Blank entry will cancel copy request.");
}

TEST(CopyFrom, LayoutAndKeys) {
    Zolan z;
    editing(z);
    // The input drive stays A, so the legend can show B only if it is built from the selected
    // drive.
    z.session->selectedDrive = "B";
    ASSERT_TRUE(callScreen(z, copyFrom).waiting);
    expectScreen(z, "B");
    EXPECT_EQ(z.text(11, 15), promptText);
    EXPECT_EQ(z.session->listReturn.screen, Screen::CopyFrom);
    for (FKey f : {FKey::F1, FKey::F5, FKey::F9, FKey::F10})
        EXPECT_FALSE(z.console->armed(f)) << static_cast<int>(f);
    EXPECT_TRUE(z.console->armed(FKey::F2));
    EXPECT_TRUE(z.console->armed(FKey::F4));
}

TEST(CopyFrom, BlankAnswerReturnsToTheSamePageUnchanged) {
    // An answer of blanks alone must count as blank too, not as a name.
    for (const char* keys : {"{Enter}", "   {Enter}"}) {
        Zolan z;
        editing(z);
        auto grid = z.session->ws.grid;
        z.files->faults().resetCounts();
        auto out = callScreen(z, copyFrom, keys);
        EXPECT_FALSE(out.transferred);
        EXPECT_EQ(out.next.screen, Screen::PageDisplay);
        EXPECT_EQ(z.session->ws.grid, grid);
        EXPECT_EQ(z.session->ws.pageNumber, 2);
        EXPECT_TRUE(z.session->ws.changed);
        EXPECT_EQ(z.text(17), "");  // never message 10 here
        EXPECT_EQ(z.backend.beeps, 0);
        // The blank answer is settled from the text, without opening a file.
        EXPECT_EQ(z.files->faults().count(FileStep::OpenRead), 0);
        EXPECT_FALSE(z.console->armed(FKey::F2));
        EXPECT_FALSE(z.console->armed(FKey::F4));
    }
}

TEST(CopyFrom, RefusedNamesShowTheirMessageOnRow17) {
    struct Case {
        const char* keys;
        std::string_view message;
    };
    const Case cases[] = {
        {"other.res{Enter}", shown::reserved},
        {"OTHER.Res{Enter}", shown::reserved},
        {"MISSING.DAT{Enter}", shown::noSuchDataSet},
        {"a*b{Enter}", shown::badName},
    };
    for (const auto& c : cases) {
        Zolan z;
        editing(z);
        z.tree.write('A', "OTHER.RES", "x\r\n");  // exists, still refused by its name
        z.files->faults().resetCounts();
        auto out = callScreen(z, copyFrom, c.keys);
        ASSERT_TRUE(out.waiting) << c.keys;
        EXPECT_EQ(z.text(17), c.message) << c.keys;
        EXPECT_EQ(z.backend.beeps, 1);
        EXPECT_EQ(z.text(11, 15), promptText);
        // OTHER.RES is on the disk, so a count of zero shows that the extension is judged before
        // any lookup.
        if (c.message == shown::reserved) {
            EXPECT_EQ(z.files->faults().count(FileStep::OpenRead), 0) << c.keys;
        }
        EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
    }
}

TEST(CopyFrom, MissingSourceOnAMissingDrive) {
    Zolan z;
    editing(z);
    // With no drive D the answer must be the drive's message, not the one for a missing data set.
    z.session->selectedDrive = "D";
    ASSERT_TRUE(callScreen(z, copyFrom, "X.DAT{Enter}").waiting);
    EXPECT_EQ(z.text(17), "The selected disk drive is not available for the system.");
}

TEST(CopyFrom, AcceptedNameIsLoadedFromTheSelectedDrive) {
    Zolan z;
    editing(z);
    z.tree.write('A', "OTHER.DAT", "1\r\n");
    // The first name is refused and the second taken at the same prompt, so the request must carry
    // the second answer alone.
    auto out = callScreen(z, copyFrom, "nope.dat{Enter}other.dat{Enter}");
    EXPECT_EQ(out.next.screen, Screen::WorksheetLoad);
    EXPECT_EQ(out.next.argument<LoadRequest>().drive, "A");
    EXPECT_EQ(out.next.argument<LoadRequest>().name, "other.dat");
    // The current name must not follow the source, since save builds its path from it.
    EXPECT_EQ(z.session->currentName, "CHILD.DAT");
    EXPECT_FALSE(z.console->armed(FKey::F2));
    EXPECT_FALSE(z.console->armed(FKey::F4));
    EXPECT_EQ(z.session->errors.mode, ErrorMode::Normal);
}

TEST(CopyFrom, F5WhileThePageIsReadLeavesNoFileOpenToStopTheCopy) {
    Zolan z;
    editing(z);
    z.session->ws.pageNumber = 1;
    z.tree.write('A', "OTHER.DAT", "1\r\n");
    z.console->arm(FKey::F5, to(Screen::CopyFrom));  // as an earlier page display left it
    z.backend.whenShown("ZOLAN WORKSHEET", "{F5}");  // the template half read
    auto left = callScreen(z, pageDisplay);
    ASSERT_TRUE(left.transferred);
    EXPECT_EQ(left.next.screen, Screen::CopyFrom);
    // The worksheet reads templates and data sets in this same slot, so leaving pageDisplay
    // half-way has to close it before the load can use it.
    EXPECT_FALSE(z.files->isOpen(Slot::One));
    auto out = callScreen(z, copyFrom, "other.dat{Enter}");
    EXPECT_EQ(out.next.screen, Screen::WorksheetLoad);
    EXPECT_FALSE(z.files->isOpen(Slot::One));
}

TEST(CopyFrom, TheCopiedTextIsSavedUnderTheCurrentName) {
    Zolan z;
    editing(z);
    z.tree.write('A', "FIVE.DAT", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    Next load = callScreen(z, copyFrom, "FIVE.DAT{Enter}").next;
    ASSERT_EQ(load.screen, Screen::WorksheetLoad);
    Session& s = *z.session;
    ASSERT_EQ(worksheetLoad(s, load.argument<LoadRequest>()).screen, Screen::PageDisplay);
    // Rows 6 to 12 held typed text; the source has five lines, so everything below them must be
    // blanked rather than left mixed with the copy.
    for (int r = 6; r <= 20; ++r)
        EXPECT_EQ(s.ws.grid[static_cast<std::size_t>(r - 1)], std::string(72, ' ')) << r;
    EXPECT_FALSE(s.ws.changed);
    // save refuses a worksheet without an EOF marker and writes the rows above it: the marker in
    // row 6 gives rows 1 to 5.
    s.ws.grid[5].replace(0, 3, "EOF");
    // save calls leaveField first, which needs a current field. Kind C keeps it from being
    // right-justified, which would move the 1 in row 1 to column 5.
    s.ws.fields = {Field{1, 1, 5, 10, 1, 1, 5, "C"}};
    callScreen(z, save);
    std::string expect;
    // A saved row is its full 72 cells, so the source line "1" comes back as the digit, 71 blanks
    // and the line end.
    for (char d = '1'; d <= '5'; ++d) expect += d + std::string(71, ' ') + "\r\n";
    EXPECT_EQ(z.tree.read('A', "CHILD.DAT"), expect);
    EXPECT_EQ(z.tree.read('A', "FIVE.DAT"), "1\r\n2\r\n3\r\n4\r\n5\r\n");
}

// The data set being edited stays locked while another one is copied into the worksheet: a
// second program may neither edit it meanwhile nor find the copied one locked.
TEST(CopyFrom, TheLockStaysOnTheDataSetBeingEdited) {
    Zolan z;
    editing(z);
    Session& s = *z.session;
    z.tree.write('A', "OTHER.DAT", "1\r\n");
    ASSERT_EQ(z.files->lockName("A:CHILD.DAT", s.dataSetLock), LockResult::Taken);
    Next load = callScreen(z, copyFrom, "other.dat{Enter}").next;
    ASSERT_EQ(load.screen, Screen::WorksheetLoad);
    ASSERT_EQ(worksheetLoad(s, load.argument<LoadRequest>()).screen, Screen::PageDisplay);
    // A second FileSystem on the same root plays the part of another program.
    FileSystem other(z.tree.root().string());
    NameLock lock;
    EXPECT_EQ(other.lockName("A:CHILD.DAT", lock), LockResult::HeldElsewhere);
    // Loading the source for a copy must not have locked it.
    EXPECT_EQ(other.lockName("A:OTHER.DAT", lock), LockResult::Taken);
    EXPECT_EQ(s.dataSetLock.key(), z.files->lockKey("A:CHILD.DAT"));
}

// F2 leaves as the worksheet's F2 does (which asks about unsaved changes).
TEST(CopyFrom, F2ThenEnterLeavesTheWorksheet) {
    Zolan z;
    editing(z);
    auto out = callScreen(z, copyFrom, "OTH{F2}ER{Enter}");
    EXPECT_TRUE(out.transferred);
    // editing() armed F2 for WorksheetHelp, so this target proves that copyFrom armed the key
    // itself.
    EXPECT_EQ(out.next.screen, Screen::WorksheetLeave);
}

TEST(CopyFrom, F4ThenEnterListsTheSelectedDriveAndDrawsTheScreenAgain) {
    Zolan z;
    editing(z);
    ScreenBuffer list;
    // The list is copied while it waits for its key, because copyFrom draws over it before run
    // returns.
    z.backend.when(
        [&](const ScreenBuffer& s) {
            if (s.text(25, 23) != "***  Press any key to continue  ***" || s.cursorRow != 1)
                return false;
            list = s;
            return true;
        },
        "");
    // X is typed and dropped, F4 with Enter opens the list, and the final blank is the key that
    // closes it.
    auto end = z.run("X{F4}{Enter} ", {Screen::CopyFrom});
    EXPECT_FALSE(end);
    EXPECT_EQ(list.text(1), "These are the files on drive A");
    bool listed = false;
    for (int r = 2; r <= 24; ++r) listed |= list.text(r).rfind("CHILD.DAT", 0) == 0;
    EXPECT_TRUE(listed);
    expectScreen(z, "A");
    EXPECT_EQ(z.text(11, 15), promptText);
    EXPECT_TRUE(z.console->armed(FKey::F4));
}

}  // namespace
}  // namespace zolan
