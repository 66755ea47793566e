// Walks across the screens around the worksheet from the MAIN MENU, as a user would: the
// faults looked for are in how one screen hands over to the next (wrong screen, a key armed
// or not, a value not set, typing lost), so every check is on the screen or on the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "shell/messages.hpp"
#include "support/harness.hpp"

namespace zolan {
namespace {

namespace fs = std::filesystem;
using testing::Zolan;

constexpr std::string_view page1Title = "ZOLAN WORKSHEET   -   PAGE 1 OF 2";
constexpr std::string_view page2Title = "ZOLAN WORKSHEET   -   PAGE 2 OF 2";
constexpr std::string_view legend =
    "F1 - Help    F2 - Main Menu    F5 - Copy    F9 - Run    F10 - Save";

// One data-set line as a save writes it: 72 cells and CR LF.
std::string line72(std::string text) {
    text.resize(72, ' ');
    return text + "\r\n";
}

// The sample's lines, each 72 characters long.
std::vector<std::string> sampleLines(const Zolan& z) {
    std::string all = z.tree.read('C', "CHILD.DAT");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find("\r\n", at);
        lines.push_back(all.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The figures of the sample's page 2 (data type 3), typed field by field with ENTER; the
// births field at the end of each row is left blank.
constexpr int figures[7][5] = {
    {2350, 412, 385, 37, 28},       {2050, 1748, 1652, 214, 171}, {1800, 3131, 2969, 452, 386},
    {1600, 4047, 3871, 691, 580},   {1500, 4622, 4390, 913, 782}, {1400, 4659, 4452, 1068, 957},
    {1300, 4402, 4176, 1186, 1039},
};

// Page 1 from its first field, then PgDn, then every field of page 2.
std::string typedDataSet() {
    std::string script = "MY SURVEY{Enter}1978.5{Enter}3{Enter}4{Enter}{Enter}1.05{Enter}1{Enter}";
    script += "{PgDn}";
    for (const auto& row : figures) {
        for (int n : row) script += std::to_string(n) + "{Enter}";
        script += "{Enter}";
    }
    return script;
}

bool onMainMenu(const Zolan& z) {
    return z.text(6, 37, 9) == "MAIN MENU" &&
           z.text(18, 22, 37) == "Please select option and press ENTER:";
}

void installFakeEstimator(Zolan& z) {
    fs::copy_file(ZOLAN_FAKE_Y4, z.tree.drive('C') / "y4", fs::copy_options::overwrite_existing);
}

TEST(WorksheetRoad, NewDataSetTypedOnBothPagesIsSavedAndComesBackUnderTheDefaultName) {
    Zolan z;
    const std::vector<std::string> sample = sampleLines(z);
    z.run("1{Enter}NEW.DAT{Enter}", {Screen::MainMenu});
    ASSERT_EQ(z.text(1, 21, 33), page1Title) << z.dump();
    EXPECT_EQ(z.text(4, 5, 72), "");
    EXPECT_EQ(z.text(7, 58, 1), "");  // the data-type cell
    EXPECT_EQ(z.text(25), std::string(legend) + "  (PgUp/PgDn)");
    EXPECT_FALSE(z.tree.exists('C', "NEW.DAT"));

    z.run(typedDataSet() + "{F10}", {Screen::PageDisplay});
    ASSERT_TRUE(onMainMenu(z)) << z.dump();
    // The title, then the sample's figures, as typed and right-justified.
    std::string expected = line72("MY SURVEY");
    for (std::size_t r = 1; r < 9; ++r) expected += sample[r] + "\r\n";
    EXPECT_EQ(z.tree.read('C', "NEW.DAT"), expected);

    z.run("1{Enter}{Enter}", {Screen::MainMenu});
    ASSERT_EQ(z.text(1, 21, 33), page1Title) << z.dump();
    EXPECT_EQ(z.text(4, 5, 9), "MY SURVEY");
    EXPECT_EQ(z.text(6, 58, 7), " 1978.5");
    EXPECT_EQ(z.text(7, 58, 1), "3");
    z.run("{PgDn}", {Screen::PageDisplay});
    ASSERT_EQ(z.text(1, 21, 33), page2Title) << z.dump();
    EXPECT_EQ(z.text(8, 10, 10), "      2350");
    EXPECT_EQ(z.text(14, 58, 10), "      1039");
}

TEST(WorksheetRoad, F9SavesThenRunsTheDataSetWithoutTheInputPrompt) {
    Zolan z;
    installFakeEstimator(z);
    z.run("1{Enter}CHILD.DAT{Enter}Z{F9}", {Screen::MainMenu});
    ASSERT_EQ(z.text(9, 25, 33), "Where would you like your output?") << z.dump();
    const std::string saved = z.tree.read('C', "CHILD.DAT");
    EXPECT_EQ(saved.substr(0, 4), "ZAMP");
    EXPECT_EQ(z.tree.read('C', "input.res"), saved);
    EXPECT_EQ(z.tree.read('C', "output.res").substr(0, 17), "1FAKE ESTIMATES\r\n");
    // The request was used once: the next MAIN MENU is drawn and asks.
    z.run("{F2}{Enter}", {Screen::OutputMenu});
    EXPECT_TRUE(onMainMenu(z)) << z.dump();
}

TEST(WorksheetRoad, F2AsksOnlyAfterChangesAndCancelKeepsTheFile) {
    struct Case {
        const char* keys;    // typed on page 1 of CHILD.DAT, then F2
        const char* answer;  // at the save-or-cancel prompt, none when it must not show
        bool saved;
    };
    const Case cases[] = {
        {"{Down}{Right}{PgDn}{PgUp}", nullptr, false},
        {"Q", "cancel", false},
        {"Q", "SAVE", true},
        {"{Tab}{Tab}{BS}", "Save", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " " + (c.answer ? c.answer : "-"));
        Zolan z;
        const std::string before = z.tree.read('C', "CHILD.DAT");
        z.run(std::string("1{Enter}CHILD.DAT{Enter}") + c.keys + "{F2}", {Screen::MainMenu});
        if (!c.answer) {
            EXPECT_TRUE(onMainMenu(z)) << z.dump();
        } else {
            ASSERT_EQ(z.text(9, 10, 29), "To save your data, type SAVE.") << z.dump();
            // No function key leaves the prompt.
            z.run(std::string("{F1}{F2}{F5}{F9}{F10}") + c.answer + "{Enter}",
                  {Screen::SaveOrCancel});
            EXPECT_TRUE(onMainMenu(z)) << z.dump();
        }
        const std::string after = z.tree.read('C', "CHILD.DAT");
        EXPECT_EQ(after != before, c.saved);
        if (c.saved) {
            EXPECT_EQ(after.size(), before.size());  // 9 lines of 72 and CR LF
        }
    }
}

TEST(WorksheetRoad, HelpOnPage2ReturnsToPage2AndTheFieldTypedBeforeItIsSavedJustified) {
    Zolan z;
    const std::vector<std::string> sample = sampleLines(z);
    // Field 2 of page 2 holds 412: blank it, type 123 and ask for help before leaving it.
    z.run("1{Enter}CHILD.DAT{Enter}{PgDn}{Enter}{CtrlEnd}123{F1}", {Screen::MainMenu});
    ASSERT_EQ(z.text(25, 23, 33), "Press any key to continue editing") << z.dump();
    z.run("x", {Screen::WorksheetHelp});
    ASSERT_EQ(z.text(1, 21, 33), page2Title) << z.dump();
    EXPECT_EQ(z.text(8, 22, 10), "       123");
    z.run("{F10}", {Screen::PageDisplay});
    ASSERT_TRUE(onMainMenu(z)) << z.dump();
    std::string row3 = sample[2];
    row3.replace(10, 10, "       123");
    const std::string saved = z.tree.read('C', "CHILD.DAT");
    EXPECT_EQ(saved.substr(2 * 74, 74), row3 + "\r\n");
}

// A paste or a key macro: keys and a function key in one read. Those before the key reach
// the field first, the key saves, and those after it are typed ahead for the MAIN MENU.
TEST(WorksheetRoad, KeysArrivingInOneBurstWithF10AreTakenInTheirOrder) {
    Zolan z;
    const std::vector<std::string> sample = sampleLines(z);
    z.backend.when(
        [](const ScreenBuffer& s) {
            return s.rowText(1).find(page2Title) != std::string::npos && s.at(8, 22).bg == 7;
        },
        "{CtrlEnd}5678{F10}3");
    z.run("1{Enter}CHILD.DAT{Enter}{PgDn}{Enter}", {Screen::MainMenu});
    ASSERT_TRUE(onMainMenu(z)) << z.dump();
    EXPECT_EQ(z.text(18, 22), "Please select option and press ENTER: 3");
    std::string row3 = sample[2];
    row3.replace(10, 10, "      5678");
    EXPECT_EQ(z.tree.read('C', "CHILD.DAT").substr(2 * 74, 74), row3 + "\r\n");
}

// A terminal hands a burst over one key at a time: the key that ends the wait is typed
// before a function key right behind it acts.
TEST(WorksheetRoad, TheKeyThatEndsTheWaitIsTakenBeforeAFunctionKeyBehindIt) {
    Zolan z;
    const std::vector<std::string> sample = sampleLines(z);
    z.backend.whenWaiting(
        [](const ScreenBuffer& s) {
            return s.rowText(1).find(page1Title) != std::string::npos && s.at(4, 5).bg == 7;
        },
        "R{F10}");
    z.run("1{Enter}CHILD.DAT{Enter}", {Screen::MainMenu});
    ASSERT_TRUE(onMainMenu(z)) << z.dump();
    std::string title = sample[0];
    title[0] = 'R';
    EXPECT_EQ(z.tree.read('C', "CHILD.DAT").substr(0, 74), title + "\r\n");
}

// A numeric field left with text that is not a number is named on row 24 at once; the keys
// still do what they always do, and the note goes once the field is mended.
TEST(WorksheetRoad, ABadNumberIsNotedOnRow24UntilItIsMended) {
    Zolan z;
    z.run("1{Enter}CHILD.DAT{Enter}{PgDn}2400{Enter}", {Screen::MainMenu});
    ASSERT_EQ(z.text(1, 21, 33), page2Title) << z.dump();
    EXPECT_EQ(z.text(8, 10, 10), "2400  2350");
    EXPECT_EQ(z.text(24), "Not a number: Number of women, age group 15-19 (two numbers)");
    // Enter went on to the next field as ever.
    EXPECT_EQ(z.screen().at(8, 22).bg, 7);
    EXPECT_EQ(std::pair(z.screen().cursorRow, z.screen().cursorCol), std::pair(8, 22));
    EXPECT_EQ(z.text(25, 1, 66), legend);

    z.run("{CtrlEnd}2400{Down}", {Screen::PageDisplay});
    EXPECT_EQ(z.text(8, 10, 10), "      2400");
    EXPECT_EQ(z.text(24), "") << "mended";

    struct Case {
        const char* keys;
        const char* note;
    } cases[] = {
        {"{Down}1978..5{Tab}", "Not a number: Survey date (two decimal points)"},
        {"{Down}{Down}{Down}{Down}{Down}1-1{Tab}",
         "Not a number: Sex ratio at birth (a sign after a digit)"},
        {"{Down}{CtrlEnd}.{Tab}", "Not a number: Survey date (no digits)"},
        {"{Down}19/8{Tab}", "Not a number: Survey date (/ is not a digit)"},
        {"{Down}{CtrlEnd}{Tab}", ""},  // blank: a missing figure
    };
    for (const auto& c : cases) {
        Zolan p1;
        p1.run("1{Enter}CHILD.DAT{Enter}", {Screen::MainMenu});
        p1.run(c.keys, {Screen::PageDisplay});
        EXPECT_EQ(p1.text(24), c.note) << c.keys << "\n" << p1.dump();
    }
    // Page 2 of the sample (counts by sex): a column under a group says which group.
    const Case onPage2[] = {
        {"{Tab}1 2{Tab}", "Not a number: born male, age group 15-19 (two numbers)"},
        {"{Tab}{Tab}{Tab}{Tab}1 2{Tab}",
         "Not a number: dead female, age group 15-19 (two numbers)"},
        {"{Tab}{Tab}{Tab}{Tab}{Tab}1 2{Tab}",
         "Not a number: Births in last year, age group 15-19 (two numbers)"},
    };
    for (const auto& c : onPage2) {
        Zolan p2;
        p2.run("1{Enter}CHILD.DAT{Enter}{PgDn}", {Screen::MainMenu});
        p2.run(c.keys, {Screen::PageDisplay});
        EXPECT_EQ(p2.text(24), c.note) << c.keys << "\n" << p2.dump();
    }
}

// Every numeric field of every page 2 is named by its own column and age group, never by
// the figures in the rows above it, and the note, with the longest of its reasons, stays
// within row 24.
TEST(WorksheetRoad, TheBadNumberNoteNamesEachFieldOfPage2WithinItsRow) {
    for (char type = '1'; type <= '5'; ++type) {
        Zolan z;
        std::vector<std::string> lines = sampleLines(z);
        lines[1][16] = type;
        for (std::size_t r = 2; r <= 8; ++r) lines[r] = std::string(70, '1');
        std::string data;
        for (const std::string& line : lines) data += line + "\r\n";
        z.tree.write('C', "ALL.DAT", data);
        z.run("1{Enter}ALL.DAT{Enter}{PgDn}", {Screen::MainMenu});
        ASSERT_EQ(z.text(1, 21, 33), page2Title) << type << "\n" << z.dump();
        std::map<int, std::string> headings;  // by column, as the first row of fields names it
        const auto first = std::pair(z.screen().cursorRow, z.screen().cursorCol);
        std::string tabs;
        for (int fields = 0; fields < 60; ++fields, tabs += "{Tab}") {
            // the page starts at its first field each time: the field is found by its tabs
            z.run(tabs, {Screen::PageDisplay});
            const auto at = std::pair(z.screen().cursorRow, z.screen().cursorCol);
            if (fields > 0 && at == first) break;
            z.run(tabs + "{CtrlEnd}1|{Tab}", {Screen::PageDisplay});
            const std::string note = z.text(24);
            const std::string what = std::string("type ") + type + ", field at row " +
                                     std::to_string(at.first) + ": " + note;
            EXPECT_LE(z.row(24).find_last_not_of(' ') + 1, 79u) << what;
            EXPECT_EQ(note.find('['), std::string::npos) << what;
            const std::string reason = " (| is not a digit)";
            ASSERT_GE(note.size(), 14 + reason.size()) << what;
            EXPECT_EQ(note.substr(0, 14), "Not a number: ") << what;
            EXPECT_EQ(note.substr(note.size() - reason.size()), reason) << what;
            const std::string age = z.text(at.first, 3, 5);
            const std::string name = note.substr(14, note.size() - 14 - reason.size());
            const auto group = name.rfind("age group ");
            ASSERT_NE(group, std::string::npos) << what;
            EXPECT_EQ(name.substr(group + 10), age) << what;
            auto [heading, added] = headings.emplace(at.second, name.substr(0, group));
            EXPECT_EQ(name.substr(0, group), heading->second) << what;
        }
        EXPECT_GE(headings.size(), 3u) << type;
    }
}

// A data set that holds a bad number already shows the note as its page comes up.
TEST(WorksheetRoad, ABadNumberInALoadedDataSetIsNotedWithThePage) {
    Zolan z;
    std::string data = z.tree.read('C', "CHILD.DAT");
    data.replace(2 * 74, 10, "  2350 412");
    z.tree.write('C', "BAD.DAT", data);
    z.run("1{Enter}BAD.DAT{Enter}{PgDn}", {Screen::MainMenu});
    ASSERT_EQ(z.text(1, 21, 33), page2Title) << z.dump();
    EXPECT_EQ(z.text(24), "Not a number: Number of women, age group 15-19 (two numbers)");
    EXPECT_EQ(z.screen().at(8, 10).bg, 7) << "the cursor stays on field 1";
}

TEST(WorksheetRoad, CopyFromAnotherDataSetThenSaveWritesItUnderTheCurrentName) {
    Zolan z;
    z.tree.write('C', "OTHER.DAT", "OTHER TITLE\r\n 1980.0         5\r\n");
    z.run("1{Enter}CHILD.DAT{Enter}{PgDn}99{F5}", {Screen::MainMenu});
    ASSERT_EQ(z.text(7, 20, 34), "EDIT - Copy data from another file") << z.dump();
    EXPECT_EQ(z.text(9, 15), "Current data set =========================> CHILD.DAT");
    z.run("OTHER.DAT{Enter}", {Screen::CopyFrom});
    ASSERT_EQ(z.text(1, 21, 33), page1Title) << z.dump();
    EXPECT_EQ(z.text(4, 5, 11), "OTHER TITLE");
    EXPECT_EQ(z.text(7, 58, 1), "5");
    EXPECT_FALSE(z.session->ws.changed);
    z.run("{F10}", {Screen::PageDisplay});
    ASSERT_TRUE(onMainMenu(z)) << z.dump();
    std::string expected = line72("OTHER TITLE") + line72(" 1980.0         5");
    for (int r = 3; r <= 9; ++r) expected += line72("");
    EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), expected);
    EXPECT_EQ(z.tree.read('C', "OTHER.DAT"), "OTHER TITLE\r\n 1980.0         5\r\n");
    EXPECT_EQ(z.session->currentName, "CHILD.DAT");
}

TEST(WorksheetRoad, BlankCopyReturnsToTheSamePageWithTheTyping) {
    Zolan z;
    const std::string before = z.tree.read('C', "CHILD.DAT");
    z.run("1{Enter}CHILD.DAT{Enter}{PgDn}{Enter}{CtrlEnd}77{F5}{Enter}", {Screen::MainMenu});
    ASSERT_EQ(z.text(1, 21, 33), page2Title) << z.dump();
    EXPECT_EQ(z.text(8, 22, 10), "77");
    EXPECT_EQ(z.text(25, 1, 66), legend);
    // The typing still counts as a change, and the keys lead where they did.
    z.run("{F2}", {Screen::PageDisplay});
    EXPECT_EQ(z.text(9, 10, 29), "To save your data, type SAVE.") << z.dump();
    z.run("CANCEL{Enter}", {Screen::SaveOrCancel});
    EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), before);
}

TEST(WorksheetRoad, FileListFromCopyFromComesBackThereAndF2AsksAboutTheChanges) {
    struct Case {
        const char* answer;
        const char* title;  // the data set's as saved after the answer
    } const cases[] = {{"CANCEL", "SAMPLE DATA SET"}, {"SAVE", "NEW TITLE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Zolan z;
        const std::string before = z.tree.read('C', "CHILD.DAT");
        z.run("1{Enter}CHILD.DAT{Enter}NEW TITLE{F5}{F4}{Enter}", {Screen::MainMenu});
        ASSERT_EQ(z.text(1, 1, 30), "These are the files on drive C") << z.dump();
        EXPECT_TRUE(z.shows("CHILD.DAT")) << z.dump();
        z.run(" ", {Screen::FileList});
        ASSERT_EQ(z.text(7, 20, 34), "EDIT - Copy data from another file") << z.dump();
        EXPECT_EQ(z.text(25), "F2 <ENT> - Main Menu    F4 <ENT> - List Files on Drive C");
        EXPECT_EQ(z.text(13, 15), "Note: Blank entry will cancel copy request.");
        z.run("{F2}{Enter}", {Screen::CopyFrom});
        ASSERT_TRUE(z.shows("To save your data, type SAVE.")) << z.dump();
        EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), before);
        z.run(std::string(c.answer) + "{Enter}", {Screen::SaveOrCancel});
        ASSERT_TRUE(onMainMenu(z)) << z.dump();
        z.run("1{Enter}{Enter}", {Screen::MainMenu});
        EXPECT_EQ(z.text(4, 5, 15).substr(0, std::string_view(c.title).size()), c.title)
            << z.dump();
    }
    // Nothing changed: F2 leads straight to the MAIN MENU.
    Zolan z;
    z.run("1{Enter}CHILD.DAT{Enter}{F5}{F2}{Enter}", {Screen::MainMenu});
    EXPECT_TRUE(onMainMenu(z)) << z.dump();
}

TEST(WorksheetRoad, NoShippedPageLetsTheUserTypeOverTheEofMarker) {
    // A marker row edited by a field could be blanked and saved without its end; the
    // shipped pages keep their fields in rows 1 to 9 and the marker in row 10.
    Zolan z;
    for (const char* page :
         {"e1-y4.res", "e2a-y4.res", "e2b-y4.res", "e2c-y4.res", "e2d-y4.res", "e2e-y4.res"}) {
        const std::string text = z.tree.read('C', page);
        EXPECT_NE(text.find("\r\n* 09\r\n"), std::string::npos) << page;
    }
    z.run("1{Enter}CHILD.DAT{Enter}", {Screen::MainMenu});
    for (const auto& f : z.session->ws.fields) EXPECT_LT(f.dataRow, 10);
    z.run("{PgDn}", {Screen::PageDisplay});
    for (const auto& f : z.session->ws.fields) EXPECT_LT(f.dataRow, 10);
}

TEST(WorksheetRoad, MarkerTypedOverShowsTheMissingMarkerScreenThenTheSamePage) {
    Zolan z;
    // A page 2 whose last field edits the marker cells of row 10.
    std::string page = z.tree.read('C', "e2c-y4.res");
    page += "43, 1, 42, 24, 1, 10, 1, 3, C\r\n";
    z.tree.write('C', "e2c-y4.res", page);
    const std::string before = z.tree.read('C', "CHILD.DAT");
    z.run("1{Enter}CHILD.DAT{Enter}{PgDn}5{Up}{CtrlEnd}{F10}", {Screen::MainMenu});
    ASSERT_EQ(z.text(7, 20, 22), "  EOF marker not found") << z.dump();
    EXPECT_EQ(z.text(5, 20, 18), "     *** ERROR ***");
    EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), before);
    z.run(" ", {Screen::Save});
    ASSERT_EQ(z.text(1, 21, 33), page2Title) << z.dump();
    EXPECT_EQ(z.text(24, 1, 3), "EOF");          // written again by the page display
    EXPECT_EQ(z.text(8, 10, 10), "5     2350");  // the typing is still there
    EXPECT_EQ(z.text(25, 1, 66), legend);
    z.run("{F10}", {Screen::PageDisplay});
    ASSERT_TRUE(onMainMenu(z)) << z.dump();
    EXPECT_EQ(z.tree.read('C', "CHILD.DAT").substr(2 * 74, 10), "5     2350");
}

TEST(WorksheetRoad, DataTypeRefusalLeadsBackToPage1UntilATypeIsChosen) {
    Zolan z;
    z.run("1{Enter}NEW.DAT{Enter}{PgDn}", {Screen::MainMenu});
    ASSERT_EQ(z.text(5, 12), "Before entering page 2, you must choose a data type having a")
        << z.dump();
    const int beeps = z.backend.beeps;
    // F10 while the refusal waits restarts page 2, which refuses again; nothing is saved.
    z.run("{F10}", {Screen::PageDisplay});
    EXPECT_EQ(z.backend.beeps, beeps + 1);
    EXPECT_EQ(z.text(10, 24, 31), "Press any key to resume editing") << z.dump();
    EXPECT_FALSE(z.tree.exists('C', "NEW.DAT"));
    z.run("x", {Screen::PageDisplay});
    ASSERT_EQ(z.text(1, 21, 33), page1Title) << z.dump();
    z.run("{Down}{Down}3{PgDn}", {Screen::PageDisplay});
    ASSERT_EQ(z.text(1, 21, 33), page2Title) << z.dump();
    EXPECT_EQ(z.text(2, 12, 12), "Data type 3:");
    EXPECT_EQ(z.session->ws.fields.size(), 42u);
}

TEST(WorksheetRoad, SaveRetryAfterADiskFull) {
    struct Case {
        const char* key;
        char answer;
    };
    const Case cases[] = {{"{F10}", 'c'}, {"{F10}", 'q'}, {"{F9}", 'c'}, {"{F9}", 'q'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.answer);
        Zolan z;
        installFakeEstimator(z);
        const bool run = std::string(c.key) == "{F9}";
        const std::string before = z.tree.read('C', "CHILD.DAT");
        // Once for the first save, once more for the one that the retry prompt ends.
        z.files->faults().fail(FileStep::Write, rte::DiskFull, 0, 2, "CHILD.DAT");
        z.run(std::string("1{Enter}CHILD.DAT{Enter}W") + c.key, {Screen::MainMenu});
        ASSERT_EQ(z.text(12, 12, 26), "The selected disk is full.") << z.dump();
        EXPECT_EQ(z.text(14, 12, 35), "Change disks and press c to save or");
        EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), before);
        // The save again (as F9 asked for it) meets the full disk again; its prompt is left
        // by c or q only.
        z.run(std::string("{F2}{F10}x") + c.answer,
              run ? Next{Screen::Save, RunRequest{"CHILD.DAT"}} : Next{Screen::Save});
        const std::string after = z.tree.read('C', "CHILD.DAT");
        if (c.answer == 'c') {
            EXPECT_EQ(after, "W" + before.substr(1));
        } else {
            EXPECT_EQ(after, before);
        }
        if (run && c.answer == 'c') {
            EXPECT_EQ(z.text(9, 25, 33), "Where would you like your output?") << z.dump();
            EXPECT_EQ(z.tree.read('C', "input.res"), after);
        } else {
            EXPECT_TRUE(onMainMenu(z)) << z.dump();
            EXPECT_FALSE(z.tree.exists('C', "input.res"));
        }
    }
}

TEST(WorksheetRoad, FunctionKeyWhileThePageIsReadRestartsOrActs) {
    struct Case {
        const char* key;
        std::string_view during;  // the page being read
        std::string_view shows;   // what shows at the end, and where
        int row, col;
    };
    const Case cases[] = {
        {"{F2}", page1Title, page1Title, 1, 21},
        {"{F9}", page1Title, page1Title, 1, 21},
        {"{F10}", page1Title, page1Title, 1, 21},
        {"{F10}", page2Title, page2Title, 1, 21},
        {"{F1}", page2Title, "Press any key to continue editing", 25, 23},
        {"{F5}", page2Title, "EDIT - Copy data from another file", 7, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " during " + std::string(c.during));
        Zolan z;
        const std::string before = z.tree.read('C', "CHILD.DAT");
        z.backend.whenShown(std::string(c.during), c.key);
        std::string script = "1{Enter}CHILD.DAT{Enter}";
        if (c.during == page2Title) script += "{PgDn}";
        z.run(script, {Screen::MainMenu});
        EXPECT_EQ(z.text(c.row, c.col, static_cast<int>(c.shows.size())), c.shows) << z.dump();
        EXPECT_EQ(z.tree.read('C', "CHILD.DAT"), before);
        EXPECT_FALSE(z.files->isOpen(Slot::One));
        if (c.shows == c.during) {
            // Restarted: one beep, and the page is whole and live.
            EXPECT_EQ(z.backend.beeps, 1);
            EXPECT_EQ(z.text(25, 1, 66), legend);
            EXPECT_FALSE(z.session->ws.changed);
            EXPECT_TRUE(z.console->armed(FKey::F10));
        }
    }
}

}  // namespace
}  // namespace zolan
