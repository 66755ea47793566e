// The screens of the road, each compared whole with its golden file in tests/screens: every
// cell, so that stray or missing text anywhere shows as a difference.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/files.hpp"
#include "support/golden_screen.hpp"
#include "support/harness.hpp"

namespace zolan {
namespace {

namespace fs = std::filesystem;
using testing::expectScreen;
using testing::Zolan;

// An estimator that leaves the report put beside it as its output.
void installEstimator(Zolan& z, const std::string& report) {
    z.tree.write('C', "report.txt", report);
    const fs::path y4 = z.tree.drive('C') / "y4";
    std::ofstream(y4, std::ios::binary | std::ios::trunc)
        << "#!/bin/sh\ncp report.txt output.res\n";
    fs::permissions(y4, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// A report as the estimator writes one: a carriage-control character before every line, a
// line wider than the screen, more lines than a screen holds.
std::string report() {
    std::string text = "1ZOLAN ESTIMATES FOR THE SAMPLE DATA SET\r\n \r\n";
    text += " Age group   Women   Children ever born   Children dead   q(x)" +
            std::string(20, ' ') + "Reference date\r\n";
    for (int k = 0; k < 30; ++k)
        text += "0  " + std::to_string(15 + 5 * k) + "-" + std::to_string(19 + 5 * k) +
                "      1000        " + std::to_string(200 + 100 * k) + "\r\n";
    return text;
}

TEST(Screens, StartUp) {
    Zolan z;
    ScreenBuffer welcome;
    z.backend.when(
        [&](const ScreenBuffer& s) {
            // the last of the welcome screen, before its second pause
            if (s.text(15, 6).size() == 70) welcome = s;
            return false;
        },
        "");
    EXPECT_FALSE(z.run(""));
    expectScreen(welcome, "welcome");
    expectScreen(z, "notice");
}

// A step at a time through the worksheet, each screen in turn.
TEST(Screens, Worksheet) {
    Zolan z;
    EXPECT_FALSE(z.run(" 1{Enter}"));
    expectScreen(z, "edit_name");
    EXPECT_FALSE(z.run("CHILD.DAT{Enter}", {Screen::EditName}));
    expectScreen(z, "worksheet_page_1");
    EXPECT_FALSE(z.run("{PgDn}", {Screen::PageDisplay}));
    expectScreen(z, "worksheet_page_2");
    EXPECT_FALSE(z.run("{F1}", {Screen::PageDisplay}));
    expectScreen(z, "worksheet_help");
}

// Screens reached from start-up by keys alone, each as it first stands.
TEST(Screens, ReachedByKeys) {
    struct Case {
        const char* keys;
        const char* golden;
    } const cases[] = {
        {" 1{Enter}NEW.DAT{Enter}{PgDn}", "data_type_refusal"},
        {" 1{Enter}CHILD.DAT{Enter}ZZ{F2}KEEP{Enter}", "save_or_cancel"},
        {" 1{Enter}CHILD.DAT{Enter}{F5}.res{Enter}", "copy_from"},
        {" 1{Enter}CHILD.DAT{Enter}{F2}2{Enter}GONE.DAT{Enter}", "run_prompt"},
        {" D{Enter}b{Enter}{Enter}", "drive_dialog"},
        {" D{Enter}b{Enter}{Enter}a{Enter}", "drive_summary"},
        {" 3{Enter}2{Enter}", "kind_question"},
        {" 3{Enter}1{Enter}1{Enter}", "data_set_name_prompt"},
        {" 3{Enter}1{Enter}1{Enter}CHILD.DAT{Enter}", "copies_prompt"},
        {" 3{Enter}4{Enter}CHILD.DAT{Enter}", "delete_confirm"},
        {" 3{Enter}3{Enter}CHILD.DAT{Enter}", "copy_name"},
        {" VKD{Enter}", "credits"},
        {" H{Enter}", "main_help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Zolan z;
        EXPECT_FALSE(z.run(c.keys));
        expectScreen(z, c.golden);
    }
}

// Screens that a failure or a file made so leads to.
TEST(Screens, ReachedByAFailure) {
    struct Case {
        std::function<void(Zolan&)> make;
        const char* keys;
        const char* golden;
    } const cases[] = {
        {[](Zolan& z) {
             z.files->faults().fail(FileStep::OpenRead, rte::PermissionDenied, 0, 1, "hsZOLAN");
         },
         " 1{Enter}CHILD.DAT{Enter}{F1}", "error_screen"},
        {[](Zolan& z) {
             const std::string page = z.tree.read('C', "e1-y4.res");
             z.tree.write(
                 'C', "e1-y4.res",
                 page.substr(0, page.find("* 09\r\n")) + page.substr(page.find("* 09\r\n") + 6));
         },
         " 1{Enter}NEW.DAT{Enter}{F10}", "missing_marker"},
        {[](Zolan& z) { z.files->faults().fail(FileStep::Write, rte::DiskFull, 0, 1, "CHILD"); },
         " 1{Enter}CHILD.DAT{Enter}ZZ{F10}", "save_retry"},
        {[](Zolan& z) { z.files->faults().fail(FileStep::Write, rte::DiskFull, 0, 1, "COPY"); },
         " 3{Enter}3{Enter}CHILD.DAT{Enter}COPY.DAT{Enter}", "copy_retry"},
        {[](Zolan& z) { z.tree.write('C', "parm.res", "ACC\r\n"); }, " ", "program_drive_question"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Zolan z;
        c.make(z);
        EXPECT_FALSE(z.run(c.keys));
        expectScreen(z, c.golden);
    }
    Zolan bare(false);
    EXPECT_FALSE(bare.run("", {Screen::ConfigSearch}));
    expectScreen(bare, "not_installed");
}

TEST(Screens, OutputMenuAndTheViewerOnTheOutput) {
    Zolan z;
    installEstimator(z, report());
    EXPECT_FALSE(z.run(" 2{Enter}CHILD.DAT{Enter}"));
    expectScreen(z, "output_menu");
    EXPECT_FALSE(z.run("2{Enter}", {Screen::OutputMenu}));
    expectScreen(z, "viewer_output");
}

// The offer of a recovery copy, and the refusal of one that cannot be edited (text where
// the page puts its end marker), which says where the copy was set aside.
TEST(Screens, RecoveryCopy) {
    Zolan z;
    std::string refused = "RECOVERED TITLE\r\n";
    for (int k = 2; k <= 11; ++k) refused += "row " + std::to_string(k) + "\r\n";
    z.tree.write('C', ".zolan-rcv-CHILD.DAT", refused);
    ScreenBuffer refusal;
    z.backend.when(
        [&](const ScreenBuffer& s) {
            if (s.text(16, 10, 36) == "Press any key to return to Main Menu") refusal = s;
            return false;
        },
        "");
    EXPECT_FALSE(z.run(" 1{Enter}CHILD.DAT{Enter}"));
    expectScreen(z, "recovery_offer");
    EXPECT_FALSE(
        z.run("USE{Enter} ", {Screen::RecoveryOffer, RecoveryRequest{"C", "CHILD.DAT", true}}));
    expectScreen(refusal, "recovery_refused");
}

}  // namespace
}  // namespace zolan
