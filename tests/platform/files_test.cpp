/*
 * Tests the file layer on real directories in a temporary tree: names and drives, line reading,
 * replacing files through temporaries, slots, locks, recovery copies and special files. Drives
 * supplies the tree and a FileSystem over it; its save runs create, write and close in one slot,
 * and its readAll runs openRead, eof, readLine and close. Faults are injected at chosen steps of a
 * write, while other conditions are made for real with links, file modes, mounts and forked
 * children. Children matter for locks and temporaries, where the death of the owning process is
 * part of what is checked.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/interpreter.hpp"
#include "platform/test_backend.hpp"
#include "support/harness.hpp"
#include "support/mount_sandbox.hpp"

namespace zolan {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

// A drive tree with drives A to C (no D) and the file layer on it.
struct Drives {
    Drives() {
        for (char d : {'A', 'B', 'C'}) tree.makeDrive(d);
        reopen();
    }
    // Descriptors keep the mounts of the namespace they were opened in: after mounting in a
    // sandbox the file layer is opened anew.
    void reopen() { files = std::make_unique<FileSystem>(tree.root().string()); }
    // Every entry of a drive directory, temporaries included.
    std::vector<std::string> entries(char d) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(tree.drive(d)))
            names.push_back(e.path().filename().string());
        // Directory iteration comes in no fixed order; sorting lets the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    bool temporaryLeft(char d) const {
        for (const auto& name : entries(d))
            if (name.rfind(std::string(FileSystem::temporaryPrefix), 0) == 0) return true;
        return false;
    }
    // Writes a whole file through the file layer: the first failing step's number, or 0.
    int save(std::string_view path, std::string_view content, Slot slot = Slot::One) {
        // Stops at the first failure and leaves the slot as that step left it, so a test that
        // provokes a failure may need closeAll before it uses the slot again.
        if (int e = files->create(slot, path)) return e;
        if (int e = files->write(slot, content)) return e;
        // The new content takes the file's place no earlier than this close, so its error counts
        // as much as that of a failed write.
        return files->close(slot);
    }
    std::vector<std::string> readAll(std::string_view path, int& error) {
        std::vector<std::string> lines;
        // A failed open returns at once with nothing to close. Later errors leave the loop with
        // the lines read so far, and the result of the final close is not taken over, so error
        // still tells why reading stopped.
        error = files->openRead(Slot::One, path);
        if (error) return lines;
        for (;;) {
            bool atEnd = false;
            // eof is asked before each readLine because reading past the end is itself an error,
            // 62, which would otherwise be reported for a file read whole.
            if ((error = files->eof(Slot::One, atEnd)) || atEnd) break;
            std::string line;
            if ((error = files->readLine(Slot::One, line))) break;
            lines.push_back(line);
        }
        files->close(Slot::One);
        return lines;
    }

    // Declared before files and therefore destroyed after it, so the directories are still there
    // while the file layer shuts down.
    TempTree tree;
    std::unique_ptr<FileSystem> files;
};

// Several conditions share a number: a full disk, an exceeded quota and a file too large all
// become 61, and the various refusals of access become 70.
TEST(ErrorNumbers, LinuxConditionsMapToTheRunTimeErrorNumbers) {
    const std::pair<int, int> cases[] = {
        {ENOENT, 53},       {EIO, 57},    {ENOSPC, 61},  {EDQUOT, 61},    {EFBIG, 61},
        {ENAMETOOLONG, 64}, {EINVAL, 64}, {ENXIO, 68},   {ENODEV, 68},    {EACCES, 70},
        {EPERM, 70},        {EROFS, 70},  {ETXTBSY, 70}, {ENOMEDIUM, 71}, {ENOTDIR, 76},
        {EBADF, 75},        {EMFILE, 75},
    };
    for (auto [err, number] : cases) EXPECT_EQ(errorNumberFor(err), number) << err;
}

struct LineCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(ReadLine, LineRules) {
    using namespace std::string_literals;
    // A CR ends a line and takes an LF right after it along; an LF without one is data, and so is
    // a CR straight after such an LF. The strings with byte 26 are split because the hex escape
    // would swallow the letters that follow, and the s suffix keeps zero bytes from ending the
    // literal.
    const LineCase cases[] = {
        {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
        {"CR alone", "ab\rcd\r", {"ab", "cd"}},
        {"lone LF is part of the line", "ab\ncd\r\n", {"ab\ncd"}},
        {"LF only file is one line", "ab\ncd\nef\n", {"ab\ncd\nef\n"}},
        {"CR right after a lone LF is ordinary", "ab\n\rcd\r\n", {"ab\n\rcd"}},
        {"CR LF CR LF: an empty line", "ab\r\n\r\ncd", {"ab", "", "cd"}},
        {"bytes 0 dropped", "a\0b\r\n\0\r\n"s, {"ab", ""}},
        {"byte 26 mid-line ends the file",
         "ab\r\ncd\x1a"
         "ef\r\ngh\r\n",
         {"ab", "cd"}},
        {"byte 26 at a line start",
         "ab\r\n\x1a"
         "cd\r\n",
         {"ab"}},
        {"last line without an end", "ab\r\ncd", {"ab", "cd"}},
        {"empty file", "", {}},
        {"CR at the very end, LF never read", "ab\r", {"ab"}},
    };
    for (const auto& c : cases) {
        Drives d;
        d.tree.write('C', "T.DAT", c.bytes);
        int error = 0;
        EXPECT_EQ(d.readAll("T.DAT", error), c.lines) << c.what;
        EXPECT_EQ(error, 0) << c.what;
    }
}

TEST(ReadLine, PastTheEndIs62AndEofStaysTrue) {
    Drives d;
    d.tree.write('C', "T.DAT", "only\r\n");
    ASSERT_EQ(d.files->openRead(Slot::Two, "T.DAT"), 0);
    std::string line;
    EXPECT_EQ(d.files->readLine(Slot::Two, line), 0);
    EXPECT_EQ(line, "only");
    // Past the end readLine gives 62, but the slot stays usable: eof still returns 0 and answers
    // true.
    EXPECT_EQ(d.files->readLine(Slot::Two, line), rte::PastEnd);
    bool atEnd = false;
    EXPECT_EQ(d.files->eof(Slot::Two, atEnd), 0);
    EXPECT_TRUE(atEnd);
    // slots that are not open, or out of range
    EXPECT_EQ(d.files->readLine(Slot::One, line), rte::BadFileNumber);
    EXPECT_EQ(d.files->readLine(static_cast<Slot>(4), line), rte::BadFileNumber);
    // Slot two is open, but for reading, and for a write that counts as a bad file number too.
    EXPECT_EQ(d.files->write(Slot::Two, "x"), rte::BadFileNumber);
}

TEST(Names, OpenAndReplaceIgnoreCaseAndKeepTheExistingName) {
    Drives d;
    d.tree.write('A', "CHILD.DAT", "old\r\n");
    int error = 0;
    EXPECT_EQ(d.readAll("a:child.dat", error), std::vector<std::string>{"old"});
    EXPECT_EQ(error, 0);
    // Replacing keeps the spelling on disk: a save to Child.Dat leaves one entry, still called
    // CHILD.DAT.
    EXPECT_EQ(d.save("A:Child.Dat", "new\r\n"), 0);
    EXPECT_EQ(d.entries('A'), std::vector<std::string>{"CHILD.DAT"});
    EXPECT_EQ(d.tree.read('A', "CHILD.DAT"), "new\r\n");
    EXPECT_EQ(d.files->remove("A:cHILD.dAT"), 0);
    EXPECT_TRUE(d.entries('A').empty());
}

// Names are typed and listed in code page 437 but kept on disk in UTF-8; a name in another
// encoding is found and listed by its own bytes.
TEST(Names, NonAsciiNamesAreUtf8OnDiskAndCodePage437OnTheConsole) {
    Drives d;
    // Byte 82 hex is é in code page 437 and becomes the two bytes C3 A9 on disk; the listing below
    // turns it back.
    EXPECT_EQ(d.save("A:\x82.out", "x\r\n"), 0);  // é
    EXPECT_EQ(d.entries('A'), std::vector<std::string>{"\xc3\xa9.out"});
    EXPECT_EQ(d.save("A:\xc9\xcd\xbb.DAT", "box\r\n"), 0);  // ╔═╗
    // E9 followed by a t is not valid UTF-8, so there is no code page 437 form to convert this
    // name to. It must stay reachable by its raw bytes, for reading and for removal.
    d.tree.write('A', "\xe9t\xe9.dat", "latin\r\n");        // été, by another program
    std::vector<std::string> names;
    unsigned long long freeBytes = 0;
    ASSERT_EQ(d.files->list('A', names, freeBytes), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"\x82.out", "\xc9\xcd\xbb.DAT", "\xe9t\xe9.dat"}));
    int error = 0;
    EXPECT_EQ(d.readAll("A:\x82.OUT", error), std::vector<std::string>{"x"});
    EXPECT_EQ(d.readAll("A:\xc9\xcd\xbb.dat", error), std::vector<std::string>{"box"});
    EXPECT_EQ(d.readAll("A:\xe9t\xe9.dat", error), std::vector<std::string>{"latin"});
    EXPECT_EQ(d.save("A:\x82.out", "y\r\n"), 0);  // replaced, not doubled
    EXPECT_EQ(d.tree.read('A', "\xc3\xa9.out"), "y\r\n");
    EXPECT_EQ(d.files->remove("A:\xe9t\xe9.dat"), 0);
    EXPECT_EQ(d.entries('A').size(), 2u);
}

TEST(Names, ANameWithoutADriveIsOnTheCurrentDrive) {
    Drives d;
    EXPECT_EQ(d.files->currentDrive(), 'C');
    EXPECT_EQ(d.save("X.DAT", "c"), 0);
    EXPECT_TRUE(d.tree.exists('C', "X.DAT"));
    // A lower-case drive letter is accepted and reported back as a capital. The failed change to D
    // further down leaves B current.
    EXPECT_EQ(d.files->changeDrive('b'), 0);
    EXPECT_EQ(d.save("X.DAT", "b"), 0);
    EXPECT_TRUE(d.tree.exists('B', "X.DAT"));
    EXPECT_EQ(d.files->changeDrive('D'), rte::DeviceUnavailable);  // no directory
    EXPECT_EQ(d.files->currentDrive(), 'B');
}

TEST(Names, DrivesThatDoNotExist) {
    Drives d;
    d.tree.write('C', "X.DAT", "x");
    fs::remove_all(d.tree.drive('B'));
    // A regular file with the drive's name is no drive, so B must fail in the same way as D, which
    // has no entry. A file that is absent from an existing drive is a different error,
    // FileNotFound.
    std::ofstream(d.tree.drive('B')) << "a file where drive B should be";
    for (const char* path : {"D:X.DAT", "B:X.DAT", "E:X.DAT", "1:X.DAT", " :X.DAT"})
        EXPECT_EQ(d.files->openRead(Slot::One, path), rte::DeviceUnavailable) << path;
    EXPECT_EQ(d.files->create(Slot::One, "D:X.DAT"), rte::DeviceUnavailable);
    EXPECT_EQ(d.files->openRead(Slot::One, "C:NONE.DAT"), rte::FileNotFound);
}

TEST(Names, RefusedNamesAtEveryEntryTouchNothing) {
    Drives d;
    // Targets outside drive C that a bad name might reach.
    d.tree.write('A', "X.DAT", "keep");
    std::ofstream(d.tree.root() / "X.DAT") << "keep";
    std::ofstream(d.tree.root() / "X.DAT.bat") << "keep";
    // Covers empty and dot names, separators, wildcards, control bytes, a name of 256 characters
    // and names that begin like a temporary in either case. The name with a zero byte is built
    // with an explicit length, or it would end at X.
    const std::string refused[] = {"",
                                   ".",
                                   "..",
                                   "../X.DAT",
                                   "A/X.DAT",
                                   "..\\X.DAT",
                                   "A:X.DAT:",
                                   "X*.DAT",
                                   "X?.DAT",
                                   "X\".DAT",
                                   "X<.DAT",
                                   "X>.DAT",
                                   "X|.DAT",
                                   "X\tY",
                                   "X\nY",
                                   std::string("X\0Y", 3),
                                   "X\x7fY",
                                   "X\x01Y",
                                   std::string(256, 'N'),
                                   ".zolan-tmp-1-2",
                                   ".ZOLAN-TMP-1-2"};
    for (const std::string& name : refused) {
        // The name is tried as typed, where the current drive applies if it has none of its own,
        // and with C: in front; both forms must be refused.
        for (const std::string& path : {name, "C:" + name}) {
            SCOPED_TRACE(::testing::PrintToString(path));
            EXPECT_EQ(d.files->openRead(Slot::One, path), rte::BadFileName);
            EXPECT_EQ(d.files->create(Slot::One, path), rte::BadFileName);
            EXPECT_EQ(d.files->remove(path), rte::BadFileName);
            std::string text;
            EXPECT_EQ(d.files->readText(path, text), rte::BadFileName);
        }
        Descriptor fd;
        EXPECT_EQ(d.files->openProgram('C', name, fd), rte::BadFileName);
    }
    EXPECT_FALSE(d.files->isOpen(Slot::One));
    EXPECT_TRUE(d.entries('C').empty());
    EXPECT_EQ(d.tree.read('A', "X.DAT"), "keep");
    EXPECT_TRUE(fs::exists(d.tree.root() / "X.DAT"));
    // the longest name allowed is used as it is
    EXPECT_EQ(d.save(std::string(255, 'L'), "ok"), 0);
}

TEST(Names, InterpreterPathsCannotLeaveTheDrives) {
    Drives d;
    TestBackend backend;
    Console console(backend);
    CommandInterpreter interpreter(*d.files, console);
    // A program and a batch file just outside drive C, which no command may start.
    fs::path outside = d.tree.root() / "evil";
    // If a command started this script, it would leave the file ran in the root. Its absence at
    // the end proves that nothing ran, which the message on the screen alone would not.
    std::ofstream(outside) << "#!/bin/sh\ntouch " << (d.tree.root() / "ran").string() << "\n";
    fs::permissions(outside, fs::perms::owner_all);
    std::ofstream(d.tree.root() / "evil.bat") << "C:../evil\r\n";
    const char* commands[] = {"C:../evil", "C:..\\evil", "../evil",     "..",     "C:/bin/true",
                              "C:\x01",    "\x01",       "../evil.bat", "E:prog", "C:nothing"};
    for (const char* command : commands) {
        // Cleared each time so that the message in row 1 belongs to this command and not to the
        // one before. run returns 0 for a refused command too, so the screen is what tells.
        console.clear();
        EXPECT_EQ(interpreter.run(command), 0) << command;
        EXPECT_EQ(console.screen().text(1, 1, 80), "Bad command or file name") << command;
    }
    EXPECT_FALSE(fs::exists(d.tree.root() / "ran"));
    console.clear();
    // A letter and a colon alone change the current drive: E gives a message, D without a
    // directory keeps C, and a lower-case a switches to A.
    interpreter.run("E:");
    EXPECT_EQ(console.screen().text(1, 1, 80), "Invalid drive specification");
    interpreter.run("D:");  // no directory: the current drive stays
    EXPECT_EQ(d.files->currentDrive(), 'C');
    interpreter.run("a:");
    EXPECT_EQ(d.files->currentDrive(), 'A');
}

TEST(Links, SymbolicLinksInADriveAreNotFollowed) {
    Drives d;
    fs::path outside = d.tree.root() / "outside.txt";
    std::ofstream(outside) << "outside";
    // Both links lead to one outside file. LINK.DAT is read and then replaced, GONE.DAT is
    // deleted, and the outside text must survive both.
    fs::create_symlink(outside, d.tree.drive('C') / "LINK.DAT");
    fs::create_symlink(outside, d.tree.drive('C') / "GONE.DAT");
    // reading through it is refused as no data set
    EXPECT_EQ(d.files->openRead(Slot::One, "LINK.DAT"), rte::BadFileName);
    std::string text;
    EXPECT_EQ(d.files->readText("link.dat", text), rte::BadFileName);
    // replacing it replaces the link, not the file it names
    EXPECT_EQ(d.save("link.dat", "new"), 0);
    EXPECT_FALSE(fs::is_symlink(d.tree.drive('C') / "LINK.DAT"));
    EXPECT_EQ(d.tree.read('C', "LINK.DAT"), "new");
    // deleting removes the link only
    EXPECT_EQ(d.files->remove("GONE.DAT"), 0);
    // symlink_status looks at the link itself, whereas exists on the plain path would follow it to
    // its target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(d.tree.drive('C') / "GONE.DAT")));
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
}

TEST(Links, ADriveMayBeALink) {
    TempTree tree;
    tree.makeDrive('C');
    fs::path stick = tree.root() / "stick";
    fs::create_directory(stick);
    // The rule against links holds for names inside a drive. The drive directory itself may be a
    // link, and the file then lands in the directory it leads to.
    fs::create_directory_symlink(stick, tree.drive('A'));
    FileSystem files(tree.root().string());
    ASSERT_EQ(files.create(Slot::One, "A:ON.DAT"), 0);
    ASSERT_EQ(files.close(Slot::One), 0);
    EXPECT_TRUE(fs::exists(stick / "ON.DAT"));
}

TEST(Replace, PermissionsOfTheReplacedFileAreKept) {
    Drives d;
    d.tree.write('C', "P.DAT", "old");
    // 0640 differs from the 0600 a temporary has while it is written and from the 0644 a new file
    // gets under umask 022, so a mode taken from either would show.
    fs::permissions(d.tree.drive('C') / "P.DAT", fs::perms(0640));
    EXPECT_EQ(d.save("P.DAT", "new"), 0);
    struct stat st {};
    ASSERT_EQ(stat((d.tree.drive('C') / "P.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(d.tree.read('C', "P.DAT"), "new");
}

struct StepCase {
    FileStep step;
    int number;
};

TEST(Replace, AFailureAtAnyWriteStepKeepsTheOldFileWhole) {
    const StepCase cases[] = {{FileStep::Create, 70}, {FileStep::Write, 61},
                              {FileStep::Fsync, 61},  {FileStep::Chmod, 70},
                              {FileStep::Rename, 70}, {FileStep::Write, 57}};
    const std::string big(40000, 'x');  // several writes
    for (const auto& c : cases) {
        Drives d;
        SCOPED_TRACE(static_cast<int>(c.step));
        d.tree.write('C', "OLD.DAT", "old\r\n");
        d.files->faults().fail(c.step, c.number);
        // Each step runs if the ones before it gave 0, so e holds the number of the step that
        // failed, whether in create, in write or inside close.
        int e = d.files->create(Slot::One, "OLD.DAT");
        if (!e) e = d.files->write(Slot::One, big);
        if (!e) e = d.files->close(Slot::One);
        EXPECT_EQ(e, c.number);
        // a failed write is remembered: the file is never put in place
        if (d.files->isOpen(Slot::One)) {
            // If the slot is still open after the failure, the failure sticks: another write
            // repeats the number, and close returns 0 yet discards the temporary. That 0 is no
            // sign of a saved file, so the result of write has to be heeded.
            EXPECT_EQ(d.files->write(Slot::One, "y"), c.number);
            EXPECT_EQ(d.files->close(Slot::One), 0);
        }
        d.files->closeAll();
        EXPECT_EQ(d.tree.read('C', "OLD.DAT"), "old\r\n");
        EXPECT_EQ(d.entries('C'), std::vector<std::string>{"OLD.DAT"});
        // and the next try writes a fresh file
        EXPECT_EQ(d.save("OLD.DAT", "again"), 0);
        EXPECT_EQ(d.tree.read('C', "OLD.DAT"), "again");
    }
}

TEST(Replace, AFailedDirectoryFlushIsReportedWithTheNewFileWhole) {
    Drives d;
    d.tree.write('C', "OLD.DAT", "old");
    // The directory is flushed after the rename, so the new file is already in place when this
    // step fails. Error 57 therefore does not mean that the old content was kept, unlike a failure
    // at the earlier steps.
    d.files->faults().fail(FileStep::DirSync, 57);
    EXPECT_EQ(d.save("OLD.DAT", "new"), 57);
    d.files->closeAll();
    EXPECT_EQ(d.tree.read('C', "OLD.DAT"), "new");
    EXPECT_FALSE(d.temporaryLeft('C'));
}

TEST(Replace, UnfinishedWritesAreDroppedByCloseAll) {
    Drives d;
    d.tree.write('C', "OLD.DAT", "old");
    ASSERT_EQ(d.files->create(Slot::Two, "OLD.DAT"), 0);
    ASSERT_EQ(d.files->write(Slot::Two, std::string(50000, 'z')), 0);  // partly on disk already
    // A second slot with nothing written yet: closeAll must drop its temporary too, and leave no
    // empty NEW.DAT behind.
    ASSERT_EQ(d.files->create(Slot::Three, "NEW.DAT"), 0);
    EXPECT_TRUE(d.temporaryLeft('C'));
    d.files->closeAll();
    EXPECT_EQ(d.entries('C'), std::vector<std::string>{"OLD.DAT"});
    EXPECT_EQ(d.tree.read('C', "OLD.DAT"), "old");
}

TEST(Slots, TheSameFileInTwoSlotsIs55) {
    Drives d;
    d.tree.write('C', "S.DAT", "s\r\n");
    ASSERT_EQ(d.files->openRead(Slot::One, "S.DAT"), 0);
    // The busy slot is reported before the name is looked up: OTHER.DAT does not exist, yet the
    // error is AlreadyOpen and not FileNotFound.
    EXPECT_EQ(d.files->openRead(Slot::One, "OTHER.DAT"), rte::AlreadyOpen);  // slot in use
    EXPECT_EQ(d.files->openRead(Slot::Two, "s.dat"), rte::AlreadyOpen);
    EXPECT_EQ(d.files->create(Slot::Two, "S.DAT"), rte::AlreadyOpen);
    d.files->close(Slot::One);
    // A file being created counts as open under its final name, though its new content is still in
    // a temporary, so neither a second create nor a read of it is let through.
    ASSERT_EQ(d.files->create(Slot::Two, "S.DAT"), 0);
    EXPECT_EQ(d.files->create(Slot::Three, "s.DAT"), rte::AlreadyOpen);
    EXPECT_EQ(d.files->openRead(Slot::One, "S.DAT"), rte::AlreadyOpen);
    EXPECT_EQ(d.files->create(Slot::Three, "A:S.DAT"), 0);  // another drive, another file
    EXPECT_EQ(d.files->openRead(static_cast<Slot>(0), "S.DAT"), rte::BadFileNumber);
    d.files->closeAll();
}

// Gives the id of a process that has ended and been waited for, so no running process has it. The
// child leaves by _exit, which skips the exit handlers and buffered output it inherited from the
// test program.
pid_t deadProcess() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(Temporaries, StaleOnesOfDeadProcessesAreRemovedAtStart) {
    Drives d;
    const pid_t dead = deadProcess();
    ASSERT_GT(dead, 0);
    const std::string prefix(FileSystem::temporaryPrefix), gone = std::to_string(dead);
    // Every writer's form, and the estimator's form of an earlier release; pid 1 always
    // runs (in a container too).
    const std::pair<std::string, bool> cases[] = {
        {prefix + gone + "-1", false},
        {prefix + "1-2", true},
        {temporary::name(dead, "y4-output.res"), false},
        {temporary::name(1, "y4-output.res"), true},
        {prefix + "y4-1-output.res", true},
        {prefix + "y4-" + gone + "-output.res", false},
        {prefix + "garbage", false},
    };
    // The flag says whether the file must survive the sweep. Names that carry pid 1 stay, names
    // that carry the dead process go, and so does the garbage one, which names no process.
    for (const auto& [name, kept] : cases) d.tree.write('C', name, "x");
    d.tree.write('A', prefix + gone + "-7", "half");
    d.tree.write('C', "KEEP.DAT", "data");
    // The printer directory is swept as well: the temporary job goes, while the finished
    // job-0001.prn stays.
    fs::create_directories(d.tree.root() / "printer");
    std::ofstream(d.tree.root() / "printer" / (prefix + gone + "-job.prn")) << "job";
    std::ofstream(d.tree.root() / "printer" / "job-0001.prn") << "job";
    FileSystem files(d.tree.root().string());
    files.removeStaleTemporaries();
    for (const auto& [name, kept] : cases) EXPECT_EQ(d.tree.exists('C', name), kept) << name;
    EXPECT_FALSE(d.tree.exists('A', prefix + gone + "-7"));
    EXPECT_TRUE(d.tree.exists('C', "KEEP.DAT"));
    EXPECT_FALSE(fs::exists(d.tree.root() / "printer" / (prefix + gone + "-job.prn")));
    EXPECT_TRUE(fs::exists(d.tree.root() / "printer" / "job-0001.prn"));
    // a temporary is never listed
    std::vector<std::string> names;
    unsigned long long freeBytes = 0;
    ASSERT_EQ(files.list('C', names, freeBytes), 0);
    EXPECT_EQ(names, std::vector<std::string>{"KEEP.DAT"});
}

TEST(Temporaries, TheNameAlwaysGivesItsProcess) {
    // owner undoes name and also reads the form with the id after y4-. It answers 0 when no usable
    // id follows the prefix: no digits, letters next to them, a minus sign or a number too large
    // for a process id.
    EXPECT_EQ(temporary::owner(temporary::name(4242, "y4-output.res")), 4242);
    EXPECT_EQ(temporary::owner(temporary::name(4242, "17")), 4242);
    EXPECT_EQ(temporary::owner(".zolan-tmp-y4-4242-output.res"), 4242);
    for (const char* unknown : {".zolan-tmp-", ".zolan-tmp-x1", ".zolan-tmp-12x", "CHILD.DAT",
                                ".zolan-tmp-99999999999-1", ".zolan-tmp--5-1"})
        EXPECT_EQ(temporary::owner(unknown), 0) << unknown;
}

// A temporary being written by a process whose id means nothing here (another machine on a
// shared tree) is told by its lock, and kept.
TEST(Temporaries, ALockedOneIsKeptWhateverItsName) {
    Drives d;
    const std::string name = temporary::name(deadProcess(), "5");
    d.tree.write('C', name, "being written");
    // The pipe makes the parent wait until the child has its lock; without it the sweep could run
    // first and remove the file.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        int fd = open((d.tree.drive('C') / name).c_str(), O_RDONLY);
        flock(fd, LOCK_EX);
        (void)!write(ready[1], "x", 1);
        // The child keeps its descriptor open, and with it the lock, until it is killed.
        pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    FileSystem(d.tree.root().string()).removeStaleTemporaries();
    EXPECT_TRUE(d.tree.exists('C', name));
    // Ending the holder closes its descriptor and so drops the lock. The process named in the file
    // was dead all along, so now nothing keeps the second sweep from removing it.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    FileSystem(d.tree.root().string()).removeStaleTemporaries();
    EXPECT_FALSE(d.tree.exists('C', name)) << "the lock ended with its process";
}

// A private data set never shows its content to others while it is written, and a new file
// gets the usual mode only once it is whole.
TEST(Temporaries, ArePrivateUntilTheFinalModeIsGivenBeforeTheRename) {
    Drives d;
    d.tree.write('C', "P.DAT", "old");
    fs::permissions(d.tree.drive('C') / "P.DAT", fs::perms(0600));
    // Under umask 022 the usual 0666 of a new file becomes 0644, the mode expected for NEW.DAT.
    // P.DAT must instead keep the 0600 of the file it replaces.
    const mode_t mask = umask(022);
    for (const auto& [name, final] : {std::pair<std::string, mode_t>{"P.DAT", 0600},
                                      std::pair<std::string, mode_t>{"NEW.DAT", 0644}}) {
        std::vector<std::pair<FileStep, mode_t>> seen;
        // Called at a step of the write, it notes the mode of each temporary then in the
        // directory, so the states in between are checked and not just the final one.
        auto look = [&](FileStep step) {
            for (const auto& e : fs::directory_iterator(d.tree.drive('C'))) {
                if (!temporary::isTemporary(e.path().filename().string())) continue;
                struct stat st {};
                stat(e.path().c_str(), &st);
                seen.emplace_back(step, st.st_mode & 07777);
            }
        };
        for (FileStep step : {FileStep::Write, FileStep::Fsync, FileStep::Rename})
            d.files->faults().watch(step, [&look, step] { look(step); });
        ASSERT_EQ(d.save(name, std::string(40000, 'x')), 0);
        // The watchers refer to look and seen, which end with this pass of the loop, so they are
        // removed before that.
        d.files->faults().clear();
        // Three watched steps should give at least three sightings; with none, the loop below
        // would pass without checking anything.
        ASSERT_GE(seen.size(), 3u) << name;
        for (const auto& [step, mode] : seen)
            EXPECT_EQ(mode, step == FileStep::Rename ? final : 0600u)
                << name << " step " << static_cast<int>(step);
        struct stat st {};
        stat((d.tree.drive('C') / name).c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, final) << name;
    }
    umask(mask);
}

// A line is handed out in pieces of at most 32,767 bytes read, zeros included, and the
// reader is told that its rest follows.
TEST(ReadLine, LongLinesAndRunsOfZerosComeInPieces) {
    Drives d;
    const std::string longLine = std::string(40000, 'x');
    d.tree.write('C', "LONG.DAT", longLine + "\r\nend\r\n");
    ASSERT_EQ(d.files->openRead(Slot::One, "LONG.DAT"), 0);
    std::string line;
    // The 40000 characters come as 32767 and then 7233. lineCut is true after the first piece and
    // false after the second, which is how a reader tells a piece from the end of a line.
    ASSERT_EQ(d.files->readLine(Slot::One, line), 0);
    EXPECT_EQ(line.size(), FileSystem::longestLine);
    EXPECT_TRUE(d.files->lineCut(Slot::One));
    ASSERT_EQ(d.files->readLine(Slot::One, line), 0);
    EXPECT_EQ(line.size(), 40000 - FileSystem::longestLine);
    EXPECT_FALSE(d.files->lineCut(Slot::One));
    ASSERT_EQ(d.files->readLine(Slot::One, line), 0);
    EXPECT_EQ(line, "end");
    d.files->close(Slot::One);
    // a line of exactly the longest length keeps its line end
    d.tree.write('C', "EXACT.DAT", std::string(FileSystem::longestLine, 'y') + "\r\nz\r\n");
    // Reaching the limit just at the line end must not yield an extra empty piece, so the file
    // reads as two lines.
    int error = 0;
    EXPECT_EQ(d.readAll("EXACT.DAT", error),
              (std::vector<std::string>{std::string(FileSystem::longestLine, 'y'), "z"}));
    // 2 GB of zeros: a call reads no more than a line's worth
    d.tree.write('C', "ZERO.DAT", "");
    // resize_file extends the file without writing its bytes. The zeros are dropped from the line
    // but must count towards the limit, or one call would run through all 2 GB to return an empty
    // string.
    fs::resize_file(d.tree.drive('C') / "ZERO.DAT", 2ULL << 30);
    ASSERT_EQ(d.files->openRead(Slot::One, "ZERO.DAT"), 0);
    bool atEnd = true;
    ASSERT_EQ(d.files->eof(Slot::One, atEnd), 0);
    EXPECT_FALSE(atEnd);
    ASSERT_EQ(d.files->readLine(Slot::One, line), 0);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(d.files->lineCut(Slot::One));
    // Four times 32767 is 131068 bytes, which leaves room for reading ahead in blocks but not for
    // scanning on through the zeros.
    EXPECT_LE(d.files->bytesRead(Slot::One), 4 * FileSystem::longestLine);
    d.files->close(Slot::One);
}

// Two programs on one tree: a name locked by one is held for every other process, in any
// case of its letters, until released or until the holder ends, however it ends. The lock
// file beside the data set is never listed.
TEST(Locks, ANameLockedInOneProcessIsHeldForAnother) {
    Drives d;
    // Tries the lock from a separate process and passes the result back as the exit status. _exit
    // ends the child's lock but skips its destructors, so a lock file it made stays on disk.
    auto tryInChild = [&](const char* path) {
        pid_t child = fork();
        if (child == 0) {
            FileSystem other(d.tree.root().string());
            NameLock lock;
            _exit(static_cast<int>(other.lockName(path, lock)));
        }
        int status = 0;
        waitpid(child, &status, 0);
        return static_cast<LockResult>(WEXITSTATUS(status));
    };
    NameLock lock;
    ASSERT_EQ(d.files->lockName("C:CHILD.DAT", lock), LockResult::Taken);
    // Both spellings give one key, so comparing keys tells whether two paths stand for the same
    // lock.
    EXPECT_EQ(lock.key(), d.files->lockKey("c:child.dat"));
    EXPECT_EQ(tryInChild("C:CHILD.DAT"), LockResult::HeldElsewhere);
    EXPECT_EQ(tryInChild("c:child.dat"), LockResult::HeldElsewhere);
    EXPECT_EQ(tryInChild("A:CHILD.DAT"), LockResult::Taken);
    EXPECT_EQ(d.entries('C'), std::vector<std::string>{".zolan-lck-CHILD.DAT"});
    EXPECT_EQ(tryInChild("C:OTHER.DAT"), LockResult::Taken);
    std::vector<std::string> listed{"x"};
    unsigned long long free = 0;
    ASSERT_EQ(d.files->list('C', listed, free), 0);
    EXPECT_EQ(listed, std::vector<std::string>{});
    lock.release();
    EXPECT_EQ(tryInChild("C:CHILD.DAT"), LockResult::Taken);

    // a holder killed outright leaves no lock behind
    auto holdInChild = [&] {
        // Returns the holder's id once it has reported through the pipe that its lockName call is
        // over, or -1 if that did not work. Without the wait, the parent's own attempt could come
        // first and take the lock.
        int ready[2];
        if (pipe(ready) != 0) return pid_t{-1};
        pid_t holder = fork();
        if (holder == 0) {
            FileSystem other(d.tree.root().string());
            NameLock held;
            other.lockName("C:CHILD.DAT", held);
            (void)!write(ready[1], "x", 1);
            pause();
            _exit(0);
        }
        char c;
        return read(ready[0], &c, 1) == 1 ? holder : pid_t{-1};
    };
    auto kill9 = [](pid_t holder) {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    };
    pid_t holder = holdInChild();
    ASSERT_GT(holder, 0);
    EXPECT_EQ(d.files->lockName("C:CHILD.DAT", lock), LockResult::HeldElsewhere);
    kill9(holder);
    // A lock file left on disk does not block anyone by itself; what counts is whether a living
    // process holds it locked.
    EXPECT_EQ(d.files->lockName("C:CHILD.DAT", lock), LockResult::Taken);
    lock.release();
    // and the start-up removes the lock files killed ones left
    holder = holdInChild();
    ASSERT_GT(holder, 0);
    kill9(holder);
    // The lock file for CHILD.DAT comes from the holder just killed, the one for OTHER.DAT from
    // the child that tried that name earlier and left by _exit.
    EXPECT_EQ(d.entries('C'),
              (std::vector<std::string>{".zolan-lck-CHILD.DAT", ".zolan-lck-OTHER.DAT"}));
    d.files->removeStaleTemporaries();
    EXPECT_EQ(d.entries('C'), std::vector<std::string>{});
}

// Taking again a lock already held on the same name keeps it: it is never let go meanwhile,
// when another program could take it.
TEST(Locks, ALockTakenAgainOnTheSameNameIsKeptNotRenewed) {
    Drives d;
    NameLock lock;
    ASSERT_EQ(d.files->lockName("C:CHILD.DAT", lock), LockResult::Taken);
    // Opens the lock file on a descriptor of its own, so it can be examined even if its name were
    // removed: a deleted file would show a link count of 0.
    const int file = ::open((d.tree.drive('C') / ".zolan-lck-CHILD.DAT").c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    EXPECT_EQ(d.files->lockName("c:child.dat", lock), LockResult::Taken);
    struct stat st {};
    ASSERT_EQ(fstat(file, &st), 0);
    EXPECT_EQ(st.st_nlink, 1u) << "the lock file was removed and made anew";
    // flock treats separately opened descriptors as rivals even within one process, so this
    // attempt fails as long as the NameLock still holds the file.
    EXPECT_EQ(::flock(file, LOCK_EX | LOCK_NB), -1) << "the lock was let go";
    ::close(file);
    // A different name does replace what the NameLock holds, and its key changes accordingly.
    EXPECT_EQ(d.files->lockName("C:OTHER.DAT", lock), LockResult::Taken);
    EXPECT_EQ(lock.key(), d.files->lockKey("C:OTHER.DAT"));
}

// Lock files are named as the data sets are kept on disk: in UTF-8, not in the bytes typed.
TEST(Locks, ALockFileHasTheNameInUtf8) {
    Drives d;
    NameLock lock;
    ASSERT_EQ(d.files->lockName("C:\x82t\x82.dat", lock), LockResult::Taken);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(d.tree.drive('C')))
        names.push_back(entry.path().filename().string());
    // ASCII letters become capitals in the lock file's name, which makes the case typed
    // irrelevant, while é is merely converted to UTF-8.
    EXPECT_EQ(names, std::vector<std::string>{".zolan-lck-\u00e9T\u00e9.DAT"});
}

// A lock lives beside the data set: with drive D a symbolic link to C, or drive C of another
// tree a link to this one's, a name locked as C is held there too, for data sets and a run's
// exchange files alike.
TEST(Locks, EveryLetterAndTreeThatLeadsToADriveLocksOneName) {
    Drives d;
    fs::create_directory_symlink(d.tree.drive('C'), d.tree.root() / "D");
    TempTree otherTree;
    fs::create_directory_symlink(d.tree.drive('C'), otherTree.root() / "C");
    otherTree.makeDrive('A');
    FileSystem sameTree(d.tree.root().string()), secondTree(otherTree.root().string());
    struct Case {
        FileSystem* files;
        const char* path;
        LockResult result;
    } const cases[] = {
        {&sameTree, "D:child.dat", LockResult::HeldElsewhere},
        {&secondTree, "c:CHILD.DAT", LockResult::HeldElsewhere},
        {&secondTree, "C:INPUT.RES", LockResult::HeldElsewhere},
        {&sameTree, "A:CHILD.DAT", LockResult::Taken},
        {&secondTree, "A:CHILD.DAT", LockResult::Taken},
        {&secondTree, "C:OTHER.DAT", LockResult::Taken},
    };
    NameLock data, run;
    ASSERT_EQ(d.files->lockName("C:CHILD.DAT", data), LockResult::Taken);
    ASSERT_EQ(d.files->lockName("C:input.res", run), LockResult::Taken);
    // The file layers share this process but act as separate programs. Drive A of either tree is a
    // directory apart from the shared C, so CHILD.DAT is free there although C:CHILD.DAT is held.
    for (const Case& c : cases) {
        NameLock other;
        EXPECT_EQ(c.files->lockName(c.path, other), c.result) << c.path;
    }
    // Releasing through the first tree frees the name for the second tree as well.
    data.release();
    NameLock other;
    EXPECT_EQ(secondTree.lockName("C:CHILD.DAT", other), LockResult::Taken);
}

int openDescriptors() {
    int n = 0;
    // The iterator's own descriptor is included in each count, so comparing two counts still shows
    // exactly what was left open in between.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A data set whose name leaves no room for the copy's prefix has its copy under a shortened
// name, found again by the same name; nothing is left open.
TEST(Recovery, ANameTooLongForThePrefixIsKeptUnderAShortenedName) {
    Drives d;
    // The prefix .zolan-rcv- has 11 characters; with 250 more the name would reach 261, past the
    // limit of 255, so the copy cannot simply be called prefix plus name.
    const std::string path = "C:" + std::string(250, 'W');
    const int before = openDescriptors();
    std::string text;
    std::string keptIn;
    EXPECT_EQ(d.files->writeRecovery(path, "x\r\n", keptIn), 0);
    EXPECT_TRUE(keptIn.starts_with((d.tree.drive('C') / ".zolan-rcv-").string())) << keptIn;
    // Reading and removing get the data set's path and not keptIn, so the shortening has to give
    // the same name each time.
    EXPECT_EQ(d.files->readRecovery(path, text), 0);
    EXPECT_EQ(text, "x\r\n");
    EXPECT_EQ(d.files->removeRecovery(path), 0);
    EXPECT_EQ(d.files->readRecovery(path, text), rte::FileNotFound);
    EXPECT_EQ(openDescriptors(), before);
}

// Nothing the program opens may wait on a special file.
TEST(SpecialFiles, AFifoOrDeviceAsTheProgramIsNoProgram) {
    Drives d;
    // Opening a FIFO for reading normally blocks until something opens it for writing, and reading
    // /dev/zero never comes to an end. Such entries have to be recognised by their type and
    // refused without a wait.
    ASSERT_EQ(mkfifo((d.tree.drive('C') / "y4").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((d.tree.drive('C') / "FIFO.DAT").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", d.tree.drive('C') / "zero");
    alarm(10);  // a hang fails the test instead of stalling the suite
    Descriptor fd;
    EXPECT_EQ(d.files->openProgram('C', "y4", fd), rte::FileNotFound);
    EXPECT_EQ(d.files->openProgram('C', "zero", fd), rte::FileNotFound);
    EXPECT_EQ(d.files->openRead(Slot::One, "FIFO.DAT"), rte::BadFileName);
    std::string text;
    EXPECT_NE(d.files->readText("FIFO.DAT", text), 0);
    ASSERT_EQ(
        mkfifo((d.tree.drive('C') / (std::string(FileSystem::recoveryPrefix) + "W.DAT")).c_str(),
               0600),
        0);
    EXPECT_NE(d.files->readRecovery("C:W.DAT", text), 0);
    TestBackend backend;
    Console console(backend);
    CommandInterpreter interpreter(*d.files, console);
    interpreter.run("C:y4");
    EXPECT_EQ(console.screen().text(1, 1, 80), "Bad command or file name");
    // Cancels the alarm, whose signal would otherwise end the test program during a later test.
    alarm(0);
}

// Fills a directory's file system; true once it is full.
bool fillUp(const fs::path& dir) {
    std::ofstream filler(dir / "FILLER", std::ios::binary);
    std::string chunk(4096, 'f');
    // Writes 4096 bytes at a time until the stream fails. The cap of 100000 rounds, about 410 MB,
    // ends the loop on a file system that does not fill up.
    for (int i = 0; i < 100000 && filler.write(chunk.data(), 4096); ++i) {
    }
    filler.close();
    return true;
}

TEST(RealDisks, AFullDiskReports61AndKeepsTheOldFile) {
    Drives d;
    auto result = testing::inMountNamespace([&]() -> std::string {
        // If the mount fails, its reason is returned at once, before the filler could be written
        // to an ordinary directory.
        if (auto why = testing::mountTmpfs(d.tree.drive('A').string(), "64k"); !why.empty())
            return "SKIP " + why;
        d.reopen();
        { std::ofstream(d.tree.drive('A') / "OLD.DAT") << "old\r\n"; }
        fillUp(d.tree.drive('A'));
        // On the full disk even these 5 bytes find no room for a temporary, so replacing a small
        // file fails with the same number as writing a large one.
        int small = d.save("A:OLD.DAT", "new\r\n");
        int big = d.save("A:BIG.DAT", std::string(200000, 'b'));
        d.files->closeAll();
        int error = 0;
        auto lines = d.readAll("A:OLD.DAT", error);
        // The callback can return just a string, so the findings are joined into one: both error
        // numbers, the old line, whether a temporary is left and whether BIG.DAT exists.
        return std::to_string(small) + " " + std::to_string(big) + " " +
               (lines.empty() ? "-" : lines[0]) + " " + (d.temporaryLeft('A') ? "temp" : "clean") +
               " " + (fs::exists(d.tree.drive('A') / "BIG.DAT") ? "big" : "nobig");
    });
    if (!result.ran) GTEST_SKIP() << "no mount namespace here: " << result.text;
    EXPECT_EQ(result.text, "61 61 old clean nobig");
}

TEST(RealDisks, AReadOnlyDiskReports70AndIsUntouched) {
    Drives d;
    d.tree.write('B', "OLD.DAT", "old\r\n");
    auto result = testing::inMountNamespace([&]() -> std::string {
        if (auto why = testing::mountReadOnly(d.tree.drive('B').string()); !why.empty())
            return "SKIP " + why;
        d.reopen();
        // Replacing, creating and deleting must all give 70, while the read after them still works
        // and gives 0.
        int replace = d.save("B:OLD.DAT", "new");
        int fresh = d.save("B:NEW.DAT", "new");
        int removed = d.files->remove("B:OLD.DAT");
        int error = 0;
        auto lines = d.readAll("B:OLD.DAT", error);
        return std::to_string(replace) + " " + std::to_string(fresh) + " " +
               std::to_string(removed) + " " + std::to_string(error) + " " +
               (lines.empty() ? "-" : lines[0]);
    });
    if (!result.ran) GTEST_SKIP() << "no mount namespace here: " << result.text;
    EXPECT_EQ(result.text, "70 70 70 0 old");
    // Looked at once more outside the sandbox: neither NEW.DAT nor a temporary may have reached
    // the directory.
    EXPECT_EQ(d.entries('B'), std::vector<std::string>{"OLD.DAT"});
}

// Replacing by rename must not pass over a file its owner made read-only. Root may write
// anything, so the check runs as an ordinary user in a child process.
TEST(RealDisks, AReadOnlyFileIsNotReplacedByAnOrdinaryUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    Drives d;
    d.tree.write('C', "RO.DAT", "old");
    fs::permissions(d.tree.root(), fs::perms(0755));
    // The drive is writable to everybody, so the directory would allow the rename. What is left to
    // refuse the save is the 0444 of the file itself.
    fs::permissions(d.tree.drive('C'), fs::perms(0777));
    fs::permissions(d.tree.drive('C') / "RO.DAT", fs::perms(0444));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        int result = -1;
        // The group is changed first, because after setuid the process no longer has the right to
        // do so. A result of -1 means that the change of user failed; otherwise it is what save
        // returned.
        if (setgid(65534) == 0 && setuid(65534) == 0) result = d.save("RO.DAT", "new");
        (void)!::write(fds[1], &result, sizeof result);
        _exit(0);
    }
    ::close(fds[1]);
    // This value stays if the child sends nothing, so the comparison below fails instead of the
    // test being skipped.
    int result = -2;
    (void)!::read(fds[0], &result, sizeof result);
    ::close(fds[0]);
    waitpid(child, nullptr, 0);
    if (result == -1) GTEST_SKIP() << "cannot change user here";
    EXPECT_EQ(result, rte::PermissionDenied);
    EXPECT_EQ(d.tree.read('C', "RO.DAT"), "old");
}

}  // namespace
}  // namespace zolan
