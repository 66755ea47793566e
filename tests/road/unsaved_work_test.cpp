// Unsaved worksheet changes are never thrown away without the user's word: Ctrl+C asks as
// F2 does, and a program ended by a signal keeps a recovery copy that the next opening of
// the data set offers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "shell/session.hpp"
#include "support/harness.hpp"
#include "worksheet/worksheet.hpp"

namespace zolan {
namespace {

using testing::Zolan;

constexpr std::string_view recoveryName = ".zolan-rcv-CHILD.DAT";
constexpr std::string_view savePrompt = "To save your data, type SAVE.";
constexpr std::string_view thanks = "Thank you for using ZOLAN";
constexpr std::string_view offer = "ZOLAN ended while child.dat had changes that were not saved.";

bool onMainMenu(const Zolan& z) {
    return z.text(6, 37, 9) == "MAIN MENU";
}

// Notes whether the exit screen was shown (it is cleared again before the program ends).
void watchForThanks(Zolan& z, bool& shown) {
    z.backend.when(
        [&shown](const ScreenBuffer& s) {
            shown = shown || s.text(12, 24, 25) == thanks;
            return false;
        },
        "");
}

TEST(CtrlC, EndsTheProgramLikeXWhereNothingIsUnsaved) {
    struct Case {
        const char* where;
        const char* keys;
    } cases[] = {
        {"at the MAIN MENU prompt, mid-answer", "1{#3}"},
        {"in the worksheet after moving only", "1{Enter}CHILD.DAT{Enter}{Down}{Right}{#3}"},
        {"at the edit name prompt", "1{Enter}CHI{#3}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Zolan z;
        z.run(Zolan::toMainMenu);
        bool thanked = false;
        watchForThanks(z, thanked);
        auto end = z.run(c.keys, {Screen::MainMenu});
        ASSERT_TRUE(end.has_value()) << z.dump();
        EXPECT_EQ(end->exitStatus, 0);
        EXPECT_TRUE(thanked);
    }
}

TEST(CtrlC, WithChangesLeadsToSaveOrCancelAndNeverDiscardsByItself) {
    Zolan z;
    const std::string before = z.tree.read('C', "CHILD.DAT");
    z.run(Zolan::toMainMenu);
    // Ctrl+C again at the prompt only shows the prompt again.
    EXPECT_FALSE(z.run("1{Enter}CHILD.DAT{Enter}ZZ{#3}SA{#3}", {Screen::MainMenu}));
    ASSERT_TRUE(z.shows(savePrompt)) << z.dump();
    EXPECT_EQ(z.text(12, 10), "Enter your choice and press ENTER:");
    EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), before);
    EXPECT_FALSE(z.run("SAVE{Enter}", {Screen::SaveOrCancel}));
    ASSERT_TRUE(onMainMenu(z)) << z.dump();
    EXPECT_EQ(z.tree.read('C', "CHILD.DAT").substr(0, 6), "ZZMPLE");
    // Saved now: Ctrl+C ends the program.
    auto end = z.run("{#3}", {Screen::MainMenu});
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->exitStatus, 0);
}

TEST(CtrlC, DuringTheSaveWaitsUntilTheSaveIsDone) {
    Zolan z;
    z.run(Zolan::toMainMenu);
    z.backend.whenShown("now being saved", "{#3}");
    bool thanked = false;
    watchForThanks(z, thanked);
    auto end = z.run("1{Enter}CHILD.DAT{Enter}ZZ{F10}", {Screen::MainMenu});
    ASSERT_TRUE(end.has_value()) << z.dump();
    EXPECT_TRUE(thanked);
    EXPECT_EQ(z.tree.read('C', "CHILD.DAT").substr(0, 2), "ZZ");
}

// The program ending by a signal or a closed terminal: the terminal back end calls
// keepRecoveryCopy at the next key wait (the pseudo-terminal test shows that part).
TEST(RecoveryCopy, IsKeptOnlyForUnsavedWorkAndNoNameCheckOrListShowsIt) {
    Zolan z;
    z.run(Zolan::toMainMenu);
    z.run("1{Enter}CHILD.DAT{Enter}{Down}", {Screen::MainMenu});
    keepRecoveryCopy(*z.session);
    EXPECT_FALSE(z.tree.exists('C', std::string(recoveryName))) << "nothing unsaved";

    z.run("ZZ", {Screen::PageDisplay});
    keepRecoveryCopy(*z.session);
    ASSERT_TRUE(z.tree.exists('C', std::string(recoveryName)));
    const std::string kept = z.tree.read('C', std::string(recoveryName));
    EXPECT_EQ(kept.substr(0, 6), "ZZMPLE");
    EXPECT_EQ(kept.size(), z.tree.read('C', "CHILD.DAT").size()) << "the rows above the marker";

    std::vector<std::string> names;
    unsigned long long freeBytes = 0;
    ASSERT_EQ(z.files->list('C', names, freeBytes), 0);
    for (const auto& n : names) EXPECT_EQ(n.find("zolan-rcv"), std::string::npos) << n;
    for (const char* typed : {".zolan-rcv-CHILD.DAT", ".ZOLAN-RCV-child.dat"}) {
        EXPECT_EQ(z.files->openRead(Slot::One, std::string("C:") + typed), 64) << typed;
    }
    // Start-up's cleaning of temporaries leaves it alone.
    z.files->removeStaleTemporaries();
    EXPECT_TRUE(z.tree.exists('C', std::string(recoveryName)));
}

// Two programs on one data set: only the one editing it keeps a recovery copy, so the other,
// which may only look, never writes over the editor's; nor is it offered the editor's.
TEST(RecoveryCopy, BelongsToTheProgramEditingTheDataSetNotToOneThatLooks) {
    Zolan z;
    z.run(Zolan::toMainMenu);
    FileSystem other(z.tree.root().string());
    NameLock editor;
    ASSERT_EQ(other.lockName("C:CHILD.DAT", editor), LockResult::Taken);
    z.tree.write('C', std::string(recoveryName), "THE EDITOR'S WORK\r\n");
    bool offered = false, told = false;
    z.backend.when(
        [&](const ScreenBuffer& screen) {
            for (int r = 1; r <= ScreenBuffer::rows; ++r) {
                offered = offered || screen.rowText(r).find("type USE") != std::string::npos;
                told = told || screen.rowText(r).find(
                                   "CHILD.DAT is open in another ZOLAN "
                                   "program.") != std::string::npos;
            }
            return false;
        },
        "");
    z.run("1{Enter}CHILD.DAT{Enter}{Enter}ZZ", {Screen::MainMenu});
    EXPECT_TRUE(told);
    EXPECT_FALSE(offered);
    ASSERT_EQ(z.text(4, 5, 6), "ZZMPLE") << z.dump();
    keepRecoveryCopy(*z.session);
    EXPECT_EQ(z.tree.read('C', std::string(recoveryName)), "THE EDITOR'S WORK\r\n");

    // The editor has gone: the work of the one left is kept.
    editor.release();
    keepRecoveryCopy(*z.session);
    EXPECT_EQ(z.tree.read('C', std::string(recoveryName)).substr(0, 6), "ZZMPLE");
}

class RecoveryOffer : public ::testing::Test {
  protected:
    void SetUp() override {
        z.run(Zolan::toMainMenu);
        // read by the rules of a data set: bytes 0 dropped, nothing after a byte 26
        z.tree.write('C', std::string(recoveryName),
                     std::string("ZZ RECOVERED\0 TITLE\r\n\x1aROW TWO\r\n", 31));
        original = z.tree.read('C', "CHILD.DAT");
        z.run("1{Enter}child.dat{Enter}", {Screen::MainMenu});
    }
    Zolan z;
    std::string original;
};

TEST_F(RecoveryOffer, IsShownWhenTheDataSetIsOpened) {
    ASSERT_TRUE(z.shows(offer)) << z.dump();
    EXPECT_TRUE(z.shows("To edit the recovered work, type USE."));
    EXPECT_TRUE(z.shows("To throw it away and edit the data set as it was saved, type DISCARD."));
    EXPECT_EQ(z.text(25), "F2 <ENT> - Main Menu");
    // Neither a wrong answer nor F2 touches either file.
    z.run("KEEP{Enter}", {Screen::RecoveryOffer, RecoveryRequest{"C", "CHILD.DAT", true}});
    EXPECT_TRUE(z.shows("Invalid choice. Please check spelling."));
    z.run("{F2}{Enter}", {Screen::RecoveryOffer, RecoveryRequest{"C", "CHILD.DAT", true}});
    EXPECT_TRUE(onMainMenu(z)) << z.dump();
    EXPECT_TRUE(z.tree.exists('C', std::string(recoveryName)));
    EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), original);
}

TEST_F(RecoveryOffer, UseLoadsTheCopyAsUnsavedWorkAndLeavesTheDataSetAlone) {
    z.run("use{Enter}", {Screen::RecoveryOffer, RecoveryRequest{"C", "CHILD.DAT", true}});
    ASSERT_EQ(z.text(4, 5, 18), "ZZ RECOVERED TITLE") << z.dump();
    EXPECT_EQ(z.session->ws.grid[1], std::string(72, ' '));
    EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), original) << "replaced only by a save";
    EXPECT_FALSE(z.tree.exists('C', std::string(recoveryName)));
    EXPECT_TRUE(z.session->ws.changed);
    z.run("{F2}", {Screen::PageDisplay});
    EXPECT_TRUE(z.shows(savePrompt)) << "unsaved work: F2 asks";
}

TEST_F(RecoveryOffer, DiscardRemovesTheCopyAndOpensTheDataSetAsSaved) {
    z.run("DISCARD{Enter}", {Screen::RecoveryOffer, RecoveryRequest{"C", "CHILD.DAT", true}});
    EXPECT_EQ(z.text(4, 5, 15), "SAMPLE DATA SET") << z.dump();
    EXPECT_FALSE(z.tree.exists('C', std::string(recoveryName)));
    EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), original);
    EXPECT_FALSE(z.session->ws.changed);
}

TEST(RecoveryOfferForANewDataSet, UseBringsBackWorkNeverSaved) {
    Zolan z;
    z.run(Zolan::toMainMenu);
    z.tree.write('C', ".zolan-rcv-NEW.DAT", "MY NEW SURVEY\r\n");
    z.run("1{Enter}NEW.DAT{Enter}", {Screen::MainMenu});
    ASSERT_TRUE(z.shows("To throw it away and start the data set afresh, type DISCARD."))
        << z.dump();
    z.run("USE{Enter}", {Screen::RecoveryOffer, RecoveryRequest{"C", "NEW.DAT", false}});
    EXPECT_EQ(z.text(4, 5, 13), "MY NEW SURVEY") << z.dump();
    EXPECT_FALSE(z.tree.exists('C', "NEW.DAT"));
}

}  // namespace
}  // namespace zolan

namespace zolan {
namespace {

using testing::Zolan;

// A source that the copy from another data set (F5) refuses part-way, with changes in the
// worksheet: they are kept before the grid is touched, the refusal says so, and the next
// opening offers them. A source that loads leaves no copy behind.
TEST(RecoveryCopy, IsKeptBeforeARefusedCopySourceTouchesTheGrid) {
    const std::string row = std::string(72, 'x') + "\r\n";
    std::string tooMany, afterMarker;
    for (int i = 0; i < 21; ++i) tooMany += row;
    for (int i = 0; i < 12; ++i) afterMarker += row;  // text in row 10, the marker's
    struct Case {
        const char* name;
        std::string source;
        const char* refusal;
    } const cases[] = {
        {"21 lines", tooMany, "Cannot edit more than 11 lines"},
        {"a line of 81", std::string(81, 'y') + "\r\n", "record length of greater than 80"},
        {"text after the marker", afterMarker, "where its end is marked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Zolan z;
        z.tree.write('C', "BAD.DAT", c.source);
        const std::string before = z.tree.read('C', "CHILD.DAT");
        z.run(Zolan::toMainMenu);
        ScreenBuffer refusal;
        z.backend.when(
            [&](const ScreenBuffer& sc) {
                if (sc.text(16, 10, 36) != "Press any key to return to Main Menu") return false;
                refusal = sc;
                return false;
            },
            "");
        z.run("1{Enter}CHILD.DAT{Enter}ZZ{F5}BAD.DAT{Enter} ", {Screen::MainMenu});
        ASSERT_TRUE(onMainMenu(z)) << z.dump();
        EXPECT_NE(refusal.text(14).find(c.refusal), std::string::npos) << refusal.text(14);
        EXPECT_EQ(refusal.text(18, 10, 68),
                  "Your unsaved changes were kept: opening CHILD.DAT again offers them.");
        ASSERT_TRUE(z.tree.exists('C', std::string(recoveryName)));
        EXPECT_EQ(z.tree.read('C', std::string(recoveryName)).substr(0, 6), "ZZMPLE");
        EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), before);
        z.run("1{Enter}CHILD.DAT{Enter}", {Screen::MainMenu});
        EXPECT_TRUE(z.shows("To edit the recovered work, type USE.")) << z.dump();
    }
    Zolan z;
    z.tree.write('C', "GOOD.DAT", "GOOD TITLE\r\n");
    z.run(Zolan::toMainMenu);
    z.run("1{Enter}CHILD.DAT{Enter}ZZ{F5}GOOD.DAT{Enter}", {Screen::MainMenu});
    EXPECT_EQ(z.text(4, 5, 10), "GOOD TITLE") << z.dump();
    EXPECT_FALSE(z.tree.exists('C', std::string(recoveryName)));
}

// A fatal error (a page template gone, error 53) with unsaved work: the copy is written before
// the program ends, and the report given on the terminal afterwards says where.
TEST(RecoveryCopy, IsKeptWhenAFatalErrorEndsTheProgram) {
    Zolan z;
    z.run(Zolan::toMainMenu);
    z.run("1{Enter}CHILD.DAT{Enter}ZZ", {Screen::MainMenu});
    for (char letter : std::string("abcde"))
        std::filesystem::remove(z.tree.drive('C') / (std::string("e2") + letter + "-y4.res"));
    auto end = z.run("{PgDn}", {Screen::PageDisplay});
    ASSERT_TRUE(end) << z.dump();
    EXPECT_EQ(end->exitStatus, 1);
    const std::string kept = (z.tree.drive('C') / recoveryName).string();
    EXPECT_NE(end->fatalReport.find("error code  53 ."), std::string::npos) << end->fatalReport;
    EXPECT_NE(end->fatalReport.find("zolan: the unsaved changes to CHILD.DAT were kept in " + kept +
                                    "; opening CHILD.DAT again offers them."),
              std::string::npos)
        << end->fatalReport;
    EXPECT_EQ(z.tree.read('C', std::string(recoveryName)).substr(0, 6), "ZZMPLE");
}

// A failure that shows the error screen (the help text write-protected, error 70) leads on
// to the MAIN MENU, which gives up the worksheet: the unsaved work is kept first, and the
// error screen says so.
TEST(RecoveryCopy, IsKeptWhenTheErrorScreenLeavesTheWorksheet) {
    Zolan z;
    z.run(Zolan::toMainMenu);
    z.run("1{Enter}CHILD.DAT{Enter}ZZ", {Screen::MainMenu});
    z.files->faults().fail(FileStep::OpenRead, rte::PermissionDenied, 0, 1, "hsZOLAN");
    z.run("{F1}", {Screen::PageDisplay});
    ASSERT_TRUE(z.shows("*****  ERROR  *****")) << z.dump();
    EXPECT_TRUE(z.shows("Your unsaved changes were kept: opening CHILD.DAT again offers them."))
        << z.dump();
    EXPECT_EQ(z.tree.read('C', std::string(recoveryName)).substr(0, 6), "ZZMPLE");
}

// A drive that cannot take the copy (full, write-protected) sends it to the tree's root, where
// the next opening finds it; with neither, the report says the work could not be kept.
TEST(RecoveryCopy, GoesToTheTreesRootWhenTheDriveCannotTakeIt) {
    struct Case {
        const char* name;
        int error;
        const char* nameFailing;  // the steps of the copies whose names hold it fail
        const char* keptIn;       // below the tree's root; empty: not kept
    } const cases[] = {
        {"a drive that takes it", 0, "", "C/.zolan-rcv-CHILD.DAT"},
        {"a full drive", rte::DiskFull, ".zolan-rcv-CHILD", ".zolan-rcv-C-CHILD.DAT"},
        {"a write-protected drive", rte::PermissionDenied, ".zolan-rcv-CHILD",
         ".zolan-rcv-C-CHILD.DAT"},
        {"neither", rte::DiskFull, ".zolan-rcv-", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Zolan z;
        z.run(Zolan::toMainMenu);
        z.run("1{Enter}CHILD.DAT{Enter}ZZ", {Screen::MainMenu});
        if (c.error) z.files->faults().fail(FileStep::Write, c.error, 0, -1, c.nameFailing);
        const std::string report = keptWorkReport(*z.session, keepRecoveryCopy(*z.session));
        z.files->faults().clear();
        if (!*c.keptIn) {
            EXPECT_EQ(report,
                      "zolan: the unsaved changes to CHILD.DAT could not be kept: neither its "
                      "drive nor the ZOLAN folder could take a copy.\n");
            continue;
        }
        const std::string kept = (z.tree.root() / c.keptIn).string();
        EXPECT_EQ(report, "zolan: the unsaved changes to CHILD.DAT were kept in " + kept +
                              "; opening CHILD.DAT again offers them.\n");
        ASSERT_TRUE(std::filesystem::exists(kept));
        z.run("{F2}CANCEL{Enter}1{Enter}CHILD.DAT{Enter}USE{Enter}", {Screen::PageDisplay});
        EXPECT_EQ(z.text(4, 5, 6), "ZZMPLE") << z.dump();
        EXPECT_FALSE(std::filesystem::exists(kept));
    }
}

// Copies of one data set under names that differ only in case (two programs, two spellings):
// the newest is offered, and using it removes them all, so none comes back later.
TEST(RecoveryCopy, CopiesWhoseNamesDifferOnlyInCaseAreOfferedOnceTheNewest) {
    Zolan z;
    z.run(Zolan::toMainMenu);
    z.tree.write('C', ".zolan-rcv-child.dat", "OLDER WORK\r\n");
    z.tree.write('C', ".ZOLAN-RCV-Child.Dat", "OLDEST WORK\r\n");
    z.tree.write('C', std::string(recoveryName), "NEWER WORK\r\n");
    using namespace std::chrono_literals;
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(z.tree.drive('C') / ".ZOLAN-RCV-Child.Dat", now - 2h);
    std::filesystem::last_write_time(z.tree.drive('C') / ".zolan-rcv-child.dat", now - 1h);
    z.run("1{Enter}child.dat{Enter}USE{Enter}", {Screen::MainMenu});
    ASSERT_EQ(z.text(4, 5, 10), "NEWER WORK") << z.dump();
    z.run("{F10}", {Screen::PageDisplay});
    ASSERT_TRUE(onMainMenu(z)) << z.dump();
    for (const auto& e : std::filesystem::directory_iterator(z.tree.drive('C')))
        EXPECT_FALSE(e.path().filename().string().starts_with(".zolan-rcv") ||
                     e.path().filename().string().starts_with(".ZOLAN-RCV"))
            << e.path();
    z.run("1{Enter}CHILD.DAT{Enter}", {Screen::MainMenu});
    EXPECT_EQ(z.text(4, 5, 10), "NEWER WORK") << "no copy offered again: " << z.dump();
}

}  // namespace
}  // namespace zolan

namespace zolan {
namespace {

using testing::Zolan;

// A recovery copy that the worksheet refuses (text where the page puts the end marker, more
// lines or longer ones than it holds): the copy is set aside under a name that is told and
// never offered again, and a hangup at the refusal keeps no copy of a grid never shown.
TEST(RecoveryCopy, AUseThatIsRefusedSetsTheCopyAsideAndKeepsNoCopyOfTheRefusal) {
    std::string afterMarker = "RECOVERED TITLE\r\n";
    for (int k = 2; k <= 11; ++k) afterMarker += "row " + std::to_string(k) + "\r\n";  // row 10
    afterMarker += std::string(72, '\0') + "\r\n";
    std::string tooMany;
    for (int k = 1; k <= 21; ++k) tooMany += "row " + std::to_string(k) + "\r\n";
    const std::string tooLong = "TITLE\r\n" + std::string(81, 'x') + "\r\n";
    struct Case {
        const char* what;
        const std::string& refused;
        const char* refusal;    // row 14, from column 10
        const char* copyIn;     // below the tree's root
        const char* taken;      // a file already there under the first name aside, or ""
        const char* asideIn;    // below the tree's root
        const char* toldRow19;  // from column 10; "" for the root, told by its whole path
    } const cases[] = {
        {"on the drive", afterMarker, "where its end is marked. Cannot edit.",
         "C/.zolan-rcv-CHILD.DAT", "", "C/CHILD.DAT.RECOVERED",
         "as CHILD.DAT.RECOVERED on drive C."},
        {"the first name taken", afterMarker, "where its end is marked. Cannot edit.",
         "C/.zolan-rcv-CHILD.DAT", "C/child.dat.recovered", "C/CHILD.DAT.RECOVERED-2",
         "as CHILD.DAT.RECOVERED-2 on drive C."},
        {"in the tree's root", afterMarker, "where its end is marked. Cannot edit.",
         ".zolan-rcv-C-CHILD.DAT", "", "C-CHILD.DAT.RECOVERED", ""},
        {"21 lines", tooMany, "Cannot edit more than 11 lines", "C/.zolan-rcv-CHILD.DAT", "",
         "C/CHILD.DAT.RECOVERED", "as CHILD.DAT.RECOVERED on drive C."},
        {"a line of 81", tooLong, "record length of greater than 80. Cannot edit.",
         "C/.zolan-rcv-CHILD.DAT", "", "C/CHILD.DAT.RECOVERED",
         "as CHILD.DAT.RECOVERED on drive C."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Zolan z;
        z.run(Zolan::toMainMenu);
        const std::string saved = z.tree.read('C', "CHILD.DAT");
        const auto root = z.tree.root();
        std::ofstream(root / c.copyIn, std::ios::binary) << c.refused;
        if (*c.taken) std::ofstream(root / c.taken, std::ios::binary) << "the user's own\r\n";
        ScreenBuffer refusal;
        KeptWork atRefusal{KeptWork::Outcome::Kept, {}};
        z.backend.when(
            [&](const ScreenBuffer& sc) {
                if (sc.text(16, 10, 36) != "Press any key to return to Main Menu") return false;
                // the program ended here by a hangup: what would it keep?
                if (refusal.text(16).empty()) atRefusal = keepRecoveryCopy(*z.session);
                refusal = sc;
                return false;
            },
            "");
        z.run("1{Enter}CHILD.DAT{Enter}USE{Enter} ", {Screen::MainMenu});
        ASSERT_NE(refusal.text(14).find(c.refusal), std::string::npos) << z.dump();
        EXPECT_EQ(refusal.text(18, 10),
                  "The recovered work could not be used. It is kept, to be looked at,");
        const std::string told =
            *c.toldRow19 ? std::string(c.toldRow19) : "in " + (root / c.asideIn).string() + ".";
        EXPECT_EQ(refusal.text(19, 10, 71).substr(0, told.size()), told.substr(0, 71));
        EXPECT_EQ(atRefusal.outcome, KeptWork::Outcome::NothingUnsaved);
        EXPECT_FALSE(std::filesystem::exists(root / c.copyIn));
        ASSERT_TRUE(std::filesystem::exists(root / c.asideIn));
        std::ifstream in(root / c.asideIn, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.refused);
        if (*c.taken) {
            std::ifstream own(root / c.taken, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(own), {}), "the user's own\r\n");
        }
        // Offered no more: the data set opens as it was saved.
        ASSERT_TRUE(onMainMenu(z)) << z.dump();
        z.run("1{Enter}CHILD.DAT{Enter}", {Screen::MainMenu});
        EXPECT_EQ(z.text(4, 5, 15), "SAMPLE DATA SET") << z.dump();
        EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), saved);
    }
}

// A copy that is used goes only once the page shows the work: a signal before that (the
// template gone, say) finds it still there.
TEST(RecoveryCopy, AUsedCopyStaysUntilThePageShowsTheWork) {
    Zolan z;
    z.run(Zolan::toMainMenu);
    z.tree.write('C', std::string(recoveryName), "ZZ RECOVERED TITLE\r\n");
    std::filesystem::remove(z.tree.drive('C') / "e1-y4.res");
    auto end = z.run("1{Enter}CHILD.DAT{Enter}USE{Enter}", {Screen::MainMenu});
    ASSERT_TRUE(end) << z.dump();
    EXPECT_EQ(end->exitStatus, 1);
    EXPECT_EQ(end->fatalReport.find("unsaved changes"), std::string::npos) << end->fatalReport;
    EXPECT_EQ(z.tree.read('C', std::string(recoveryName)), "ZZ RECOVERED TITLE\r\n");
}

}  // namespace
}  // namespace zolan
