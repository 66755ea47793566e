/*
 * Checks small helpers that the screens share, from the title banner and text rules to the printer
 * reset and the timed pause. Text rules run over tables of inputs and results; the others act on a
 * fresh Zolan whose screen or print job is read back. The pause runs against TestClock, whose time
 * moves only when it is told to sleep, so no test really waits.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "shell/actions.hpp"
#include "shell/names.hpp"
#include "shell/printer_steps.hpp"
#include "shell/screen_text.hpp"
#include "support/harness.hpp"

namespace zolan {
namespace {

using testing::Zolan;

TEST(TitleBanner, RowsOneAndThreeAndTheCursorAtRowFive) {
    Zolan z;
    // Row 2 is filled first to show that the banner writes around it without clearing it.
    z.console->printAt(2, 1, "kept");
    titleBanner(*z.console);
    const std::string rule(26, '-');
    EXPECT_EQ(z.text(1, 1, 7), "");
    EXPECT_EQ(z.text(1, 8), rule + "     ZOLAN     " + rule);
    EXPECT_EQ(z.text(2), "kept");
    EXPECT_EQ(z.text(3, 1, 7), "");
    EXPECT_EQ(z.text(3, 8), "-----  Varnelia Program for Child Mortality Estimation  -----");
    EXPECT_EQ(z.text(4), "");
    EXPECT_EQ(z.screen().cursorRow, 5);
    EXPECT_EQ(z.screen().cursorCol, 1);
}

TEST(Uppercase, OnlyTheLettersAToZChange) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"yes", "YES"},
        {"Child.dat", "CHILD.DAT"},
        {"a1.b-z_9 ", "A1.B-Z_9 "},
        {"`{@[", "`{@["},  // the neighbours of the two letter ranges
        {"\x82t\xe9", "\x82T\xe9"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(uppercase(in), out) << in;
}

TEST(NumberText, ABlankInPlaceOfThePlusSignAndOneAfter) {
    // A negative number keeps its sign in the leading column, and a fraction below one loses its
    // zero: 0.5 gives " .5 ".
    const std::pair<double, const char*> cases[] = {
        {0, " 0 "}, {62, " 62 "}, {1234, " 1234 "}, {-3, "-3 "}, {0.5, " .5 "}, {2.25, " 2.25 "},
    };
    for (auto [value, text] : cases) EXPECT_EQ(numberText(value), text) << value;
}

TEST(ReservedExtension, TheLastFourCharactersInAnyCase) {
    // The dot belongs to the four characters, so "aRES" is free, and a trailing blank shifts them:
    // "a .RES " ends in "RES ".
    const std::pair<const char*, bool> cases[] = {
        {"parm.res", true}, {"X.Res", true},      {".RES", true},     {"res", false},
        {"ES", false},      {"CHILD.DAT", false}, {"a.resx", false},  {"RES.DAT", false},
        {"aRES", false},    {"", false},          {"a .RES ", false},
    };
    for (auto [name, reserved] : cases) EXPECT_EQ(reservedExtension(name), reserved) << name;
}

TEST(RowClearing, RowsEighteenToTwentyOneOnly) {
    Zolan z;
    for (int r = 16; r <= 23; ++r) z.console->printAt(r, 1, std::string(80, 'x'));
    rowClearing(*z.console);
    for (int r = 16; r <= 23; ++r) EXPECT_EQ(z.text(r).empty(), r >= 18 && r <= 21) << r;
}

TEST(PrinterReset, WidthEightyThenCode18AndALineEndEndTheJob) {
    Zolan z;
    z.printer->setWidth(255);
    ASSERT_EQ(z.printer->send("\x0f"
                              "wide"),
              0);
    printerReset(*z.session);
    EXPECT_EQ(z.printer->width(), 80);
    ASSERT_EQ(z.printer->jobsWritten(), 1);
    std::ifstream in(std::filesystem::path(z.printer->directory()) / "job-0001.prn",
                     std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "\x0f"
              "wide\x12\r\n");
}

// A clock that wraps at midnight, may be set back once part-way (daylight saving ends, the
// clock is corrected), and gives up when a pause would never end.
class TestClock : public Clock {
  public:
    // A negative setBackAfter means that the clock is never set back.
    TestClock(double start, double setBackAfter = -1, double setBackBy = 0)
        : now_(start), setBackAfter_(setBackAfter), setBackBy_(setBackBy) {}
    double secondsSinceMidnight() override { return now_; }
    void sleepMs(int ms) override {
        if (++sleeps_ > 10'000'000) throw std::runtime_error("the pause never ends");
        now_ += ms / 1000.0;
        // Counts the time really slept, untouched by the wrap and the set-back, so the test can
        // measure the pause independently of the clock reading.
        slept_ += ms / 1000.0;
        // Reaching midnight exactly also wraps: 86399.5 plus 0.5 gives 0, not 86400.
        if (now_ >= 86400.0) now_ -= 86400.0;
        if (setBackAfter_ >= 0 && slept_ >= setBackAfter_) {
            now_ -= setBackBy_;
            if (now_ < 0) now_ += 86400.0;
            // Disarms the set-back; otherwise each later sleep would move the clock back again.
            setBackAfter_ = -1;
        }
    }
    double slept() const { return slept_; }

  private:
    double now_;
    double setBackAfter_;
    double setBackBy_;
    double slept_ = 0;
    long sleeps_ = 0;
};

struct PauseCase {
    double start;
    double seconds;
    double setBackAfter;
    double setBackBy;
};

TEST(TimedPause, LastsItsSecondsAcrossMidnightAndClockChanges) {
    const PauseCase cases[] = {
        {36000, 0.9, -1, 0},     {36000, 1.7, -1, 0},
        {86399.5, 0.9, -1, 0},  // passes midnight
        {86399.5, 0.5, -1, 0},  // ends exactly at midnight
        {86399.0, 1.0, -1, 0},   {0, 1.0, -1, 0},
        {10800, 1.0, 0.3, 3600},  // the clock is set back an hour during the pause
        {40000, 1.7, 0.5, 7200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start) + " pause " + std::to_string(c.seconds));
        Zolan z;
        TestClock clock(c.start, c.setBackAfter, c.setBackBy);
        // A second session on the same parts, differing in its clock.
        Session s(*z.console, *z.files, clock, *z.interpreter, *z.printer, z.worksheet);
        EXPECT_NO_THROW(timedPause(s, c.seconds));
        EXPECT_GE(clock.slept(), c.seconds - 1e-6);
        // The pause may overrun by about one 10 ms step but must not fall short, apart from
        // rounding.
        EXPECT_LE(clock.slept(), c.seconds + 0.0101);
    }
}

}  // namespace
}  // namespace zolan
