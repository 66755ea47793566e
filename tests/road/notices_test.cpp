// What the user sees while a step may keep the program busy (a slow drive, a long print):
// the notice of that step is on the terminal before the step starts, not only once the
// program next waits for a key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.hpp"
#include "support/harness.hpp"

namespace zolan {
namespace {

using testing::Zolan;

bool presentedShows(const Zolan& z, const std::string& text) {
    const ScreenBuffer& shown = z.backend.lastPresented();
    for (int r = 1; r <= ScreenBuffer::rows; ++r)
        if (shown.rowText(r).find(text) != std::string::npos) return true;
    return false;
}

// At each step that writes a file, the screen on the terminal holds the notice.
TEST(Notices, AreOnTheTerminalBeforeTheStepsThatMayBlock) {
    struct Case {
        const char* what;
        const char* script;  // from the MAIN MENU
        FileStep step;
        const char* file;
        const char* notice;
    };
    const Case cases[] = {
        {"save, file made", "1{Enter}CHILD.DAT{Enter}{PgDn}{CtrlEnd}2400{F10}", FileStep::Create,
         "CHILD.DAT", "CHILD.DAT now being saved on drive C"},
        {"save, flushed", "1{Enter}CHILD.DAT{Enter}{PgDn}{CtrlEnd}2400{F10}", FileStep::Fsync,
         "CHILD.DAT", "CHILD.DAT now being saved on drive C"},
        {"copy", "3{Enter}3{Enter}CHILD.DAT{Enter}COPY.DAT{Enter}", FileStep::Create, "COPY.DAT",
         "----   Copy in progress   ----"},
        {"staging", "2{Enter}CHILD.DAT{Enter}", FileStep::Create, "input.res",
         "What is the name of your input data file? ===> CHILD.DAT"},
        {"starting the run", "2{Enter}CHILD.DAT{Enter}", FileStep::Create, "mortrun.bat",
         ".....  ZOLAN is running  ....."},
    };
    for (const Case& c : cases) {
        Zolan z;
        int looked = 0, shown = 0;
        z.files->faults().watch(c.step, [&](std::string_view name) {
            if (name != c.file) return;
            ++looked;
            shown += presentedShows(z, c.notice);
        });
        z.run(std::string(Zolan::toMainMenu) + c.script);
        EXPECT_GT(looked, 0) << c.what;
        EXPECT_EQ(shown, looked) << c.what << ": " << c.notice;
    }
}

// Printing goes on between its lines without waiting for a key: its notice is shown first.
TEST(Notices, PrintingIsShownWhileItPrints) {
    Zolan z;
    bool shownWhilePrinting = false;
    z.backend.when(
        [&](const ScreenBuffer& screen) {
            if (screen.rowText(9).find("Now printing 1 copy") == std::string::npos) return false;
            shownWhilePrinting = presentedShows(z, "Now printing 1 copy");
            return true;
        },
        "");
    z.run(std::string(Zolan::toMainMenu) + "3{Enter}1{Enter}1{Enter}CHILD.DAT{Enter}{Enter}");
    EXPECT_TRUE(shownWhilePrinting) << z.dump();
}

}  // namespace
}  // namespace zolan
