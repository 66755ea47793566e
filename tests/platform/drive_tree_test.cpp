/*
 * Checks how the tree of drive folders is found, created on a first start, left alone afterwards
 * and cleared of unfinished remains. The tests work in temporary directories, with a small set of
 * system files as the source for drive C. createDriveTree answers with an empty string when
 * nothing went wrong, including when it rightly did nothing, so the tests also list the folders to
 * see what happened. One test goes on to start a whole session on a fresh tree.
 */
#include "platform/drive_tree.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/harness.hpp"

namespace zolan {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;
using testing::Zolan;

// A set, because directory order is not defined. Hidden names are included, so remains of an
// unfinished building would show up in the comparisons.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The system's own files as a first run copies them: the project's parm.res and error texts,
// and a page template of these tests' own.
fs::path systemFiles(const TempTree& scratch) {
    fs::path dir = scratch.root() / "share";
    fs::create_directories(dir);
    for (const char* name : {"parm.res", "er55.res", "er70.res"})
        fs::copy_file(fs::path(ZOLAN_SOURCE_RES) / name, dir / name);
    std::ofstream(dir / "e1-y4.res", std::ios::binary) << "PAGE 1\r\n";
    // Copying a file normally carries its mode along, so without a further step the user's
    // parm.res would be read-only too; the first-run test checks that it is not.
    fs::permissions(dir / "parm.res", fs::perms(0444));  // as a read-only installation has it
    return dir;
}

TEST(DriveTree, TheProjectsOwnFilesAreFitToShow) {
    std::ifstream parm(fs::path(ZOLAN_SOURCE_RES) / "parm.res", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(parm), {}), "CCC\r\n");
    for (const char* name : {"er55.res", "er70.res"}) {
        std::ifstream in(fs::path(ZOLAN_SOURCE_RES) / name, std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(in), {});
        // shown from row 12 with the key prompt two rows below: no scrolling, no wrapping
        int lines = 0;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            // This has to stop the test: with npos, end + 2 would wrap round to 1 and the loop
            // could go over the same text forever.
            ASSERT_NE(end, std::string::npos) << name << ": every line ends with CR LF";
            EXPECT_LE(end - start, 80u) << name;
            EXPECT_EQ(text.substr(start, end - start).find('\n'), std::string::npos) << name;
            ++lines;
            start = end + 2;
        }
        EXPECT_GE(lines, 2) << name;
        // Ten lines from row 12 end on row 21, which puts the prompt on row 23, still inside the
        // 24 rows that scroll.
        EXPECT_LE(lines, 10) << name;
    }
}

TEST(DriveTree, FirstRunMakesCAAndBButNotD) {
    TempTree scratch;
    fs::path source = systemFiles(scratch);
    // The folder "home" does not exist yet either, so missing parents have to be created as well.
    fs::path root = scratch.root() / "home" / "zolan";
    ASSERT_EQ(createDriveTree(root.string(), source.string(), ""), "");
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"A", "B", "C"}));
    EXPECT_EQ(namesIn(root / "C"), namesIn(source));
    EXPECT_TRUE(namesIn(root / "A").empty());
    EXPECT_TRUE(namesIn(root / "B").empty());
    std::ifstream parm(root / "C" / "parm.res", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(parm), {}), "CCC\r\n");
    // the copies are the user's to change
    auto perms = fs::status(root / "C" / "parm.res").permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
    // nothing left of the building
    EXPECT_EQ(namesIn(root.parent_path()), std::set<std::string>{"zolan"});
}

TEST(DriveTree, AnExistingTreeIsNeverTouched) {
    TempTree scratch;
    fs::path source = systemFiles(scratch);
    fs::path root = scratch.root() / "zolan";
    fs::create_directories(root / "C");
    std::ofstream(root / "C" / "parm.res") << "AAA\r\n";
    EXPECT_EQ(createDriveTree(root.string(), source.string(), ""), "");
    // A and B are missing here and stay missing: a tree that has its C is not completed.
    EXPECT_EQ(namesIn(root), std::set<std::string>{"C"});
    EXPECT_EQ(namesIn(root / "C"), std::set<std::string>{"parm.res"});
    // nor a link to nowhere
    fs::path dangling = scratch.root() / "dangling";
    fs::create_symlink(scratch.root() / "nowhere", dangling);
    // The link itself counts as something existing, although what it points to does not. Following
    // it would create the tree in a place the user never made.
    EXPECT_EQ(createDriveTree(dangling.string(), source.string(), ""), "");
    EXPECT_FALSE(fs::exists(scratch.root() / "nowhere"));
}

// A folder the user made for the tree is filled where it stands, through a link too, and
// so is one that a fill stopped part-way left with only its empty diskette drives. A
// folder holding anything else is the user's and stays as it is.
TEST(DriveTree, AnEmptyFolderIsFilledLikeAMissingOne) {
    struct Case {
        const char* what;
        std::vector<std::string> dirs, files;
        // Whether the folder counts as empty enough to fill; if false, its listing must be the
        // same before and after.
        bool filled;
    };
    const Case cases[] = {
        {"empty", {}, {}, true},
        {"left by a fill stopped before C", {"A", "B"}, {}, true},
        {"a hidden file", {}, {".keep"}, false},
        {"a drive with a file", {"A"}, {"A/x.dat"}, false},
        {"another folder", {"D"}, {}, false},
    };
    for (const Case& c : cases) {
        for (bool link : {false, true}) {
            TempTree scratch;
            fs::path source = systemFiles(scratch);
            fs::path folder = scratch.root() / "made";
            fs::create_directory(folder);
            // Folders come before files, since "A/x.dat" can only be written once A is there.
            for (const std::string& d : c.dirs) fs::create_directories(folder / d);
            for (const std::string& f : c.files) std::ofstream(folder / f) << "mine";
            const std::set<std::string> before = namesIn(folder);
            fs::path root = folder;
            // The assignment inside the call also makes root the link's path, so createDriveTree
            // is given the link while the checks on folder look at the real directory.
            if (link) fs::create_directory_symlink(folder, root = scratch.root() / "link");
            const std::string what = std::string(c.what) + (link ? ", through a link" : "");
            ASSERT_EQ(createDriveTree(root.string(), source.string(), ""), "") << what;
            if (c.filled) {
                EXPECT_EQ(namesIn(folder), (std::set<std::string>{"A", "B", "C"})) << what;
                EXPECT_EQ(namesIn(folder / "C"), namesIn(source)) << what;
                // The link must survive as a link; putting a finished tree in its place by a
                // rename would turn it into a directory.
                EXPECT_TRUE(fs::is_symlink(root) == link) << what;
            } else {
                EXPECT_EQ(namesIn(folder), before) << what;
            }
            // Without a link the set names "made" twice and so holds two entries; with one it
            // holds three.
            EXPECT_EQ(namesIn(scratch.root()),
                      (std::set<std::string>{"share", "made", link ? "link" : "made"}))
                << what << ": nothing left of the building";
        }
    }
}

TEST(DriveTree, TheRootComesFromTheEnvironment) {
    // The environment belongs to the whole test process, so both variables are put back at the
    // end. The optional tells a variable that was unset from one set to an empty text.
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    Saved saved[] = {{"ZOLAN_ROOT", {}}, {"XDG_DATA_HOME", {}}};
    for (auto& v : saved)
        if (const char* now = std::getenv(v.name)) v.value = now;
    setenv("ZOLAN_ROOT", "/some/where", 1);
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(driveTreeRoot(), "/some/where");
    setenv("ZOLAN_ROOT", "", 1);  // empty counts as unset
    // Only the fallback gets "/zolan" added; ZOLAN_ROOT is taken as the root just as it stands.
    EXPECT_EQ(driveTreeRoot(), "/data/zolan");
    for (auto& v : saved) {
        if (v.value)
            setenv(v.name, v.value->c_str(), 1);
        else
            unsetenv(v.name);
    }
}

TEST(DriveTree, AFreshTreeStartsUpToTheMainMenu) {
    Zolan z(false);
    fs::path source = systemFiles(z.tree);
    fs::path root = z.tree.root() / "fresh";
    ASSERT_EQ(createDriveTree(root.string(), source.string(), ""), "");
    // The session uses the interpreter and both use the file layer, so they are taken down in that
    // order before files is replaced, and built again in reverse. Replacing files first would
    // leave them referring to a destroyed object.
    z.session.reset();
    z.interpreter.reset();
    z.files = std::make_unique<FileSystem>(root.string());
    z.interpreter = std::make_unique<CommandInterpreter>(*z.files, *z.console);
    z.session = std::make_unique<Session>(*z.console, *z.files, z.clock, *z.interpreter, *z.printer,
                                          z.worksheet);
    EXPECT_FALSE(z.run(Zolan::toMainMenu, {Screen::Startup}));
    EXPECT_EQ(z.text(6, 37), "MAIN MENU");
    EXPECT_EQ(z.text(25, 9), "Drive specifications        ZOLAN : C    INPUT : C    OUTPUT : C");
    EXPECT_EQ(z.text(21), "");
    EXPECT_EQ(z.backend.beeps, 0);
}

// A first start killed part-way leaves its building beside the tree; the next start clears
// it, but never one that a first start running now is still building.
TEST(DriveTree, BuildingsOfEndedFirstStartsAreRemoved) {
    TempTree scratch;
    fs::path root = scratch.root() / "zolan";
    // The child ends at once and is waited for, which yields a process number that was real but no
    // longer belongs to a running process.
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    // beside the tree when it was being made, inside it when a folder was being filled
    const fs::path dead[] = {scratch.root() / ("zolan.new-" + std::to_string(child)),
                             root / (".zolan-new-" + std::to_string(child))};
    // Process 1 is always running, so a building that carries its number passes for one still in
    // progress.
    const fs::path alive[] = {scratch.root() / "zolan.new-1", root / ".zolan-new-1"};
    for (const fs::path& p : dead) fs::create_directories(p / "C");
    for (const fs::path& p : alive) fs::create_directories(p / "C");
    std::ofstream(dead[0] / "C" / "parm.res") << "CCC\r\n";
    // Names that only resemble a building: no number after the dash, nothing after it, or another
    // tree's name in front. They may be the user's own and have to stay.
    const fs::path others[] = {scratch.root() / "zolan.new-x", scratch.root() / "other.new-5",
                               scratch.root() / "zolan.new-", root / ".zolan-new-x"};
    for (const fs::path& p : others) fs::create_directories(p);
    removeAbandonedTrees(root.string());
    for (const fs::path& p : dead) EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : alive) EXPECT_TRUE(fs::exists(p)) << p;
    for (const fs::path& p : others) EXPECT_TRUE(fs::exists(p)) << p;
}

TEST(DriveTree, ARootBelowAPlainFileIsNamedInTheMessage) {
    TempTree scratch;
    fs::path source = systemFiles(scratch);
    std::ofstream(scratch.root() / "plain") << "not a directory";
    // The parent is a plain file, so no directory can be made below it, whatever rights the tests
    // run with.
    fs::path root = scratch.root() / "plain" / "zolan";
    const std::string problem = createDriveTree(root.string(), source.string(), "");
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the text; the system's reason may follow freely.
    EXPECT_EQ(problem.rfind("cannot create the drive tree " + root.string() + ": ", 0), 0u)
        << problem;
    // The tree is built under a temporary name first, and that name would mean nothing to the
    // user, who should see the root that was asked for.
    EXPECT_EQ(problem.find(".new-"), std::string::npos) << problem;
}

}  // namespace
}  // namespace zolan
