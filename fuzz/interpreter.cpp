// The command interpreter's command lines ("X:", "DIR ...", batch and program names) on the
// test console, with a batch file of fuzzed content on drive C. Programs and batch files
// that lie outside the drives print a marker if they are ever run, and names that exist only
// outside the drives show if a listing ever reaches there: neither may happen.
#include "platform/interpreter.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/test_backend.hpp"

using namespace zolan;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view marker = "ZOLAN-ESCAPED";
constexpr std::string_view outsideName = "ZZOUTSIDE";
// The one program inside the drives; inputs naming it are not tried, so the marker shows
// only when an outside batch file (which names it) runs.
constexpr std::string_view insideProgram = "zzmark";

void check(const ScreenBuffer& screen) {
    for (int r = 1; r <= ScreenBuffer::rows; ++r) {
        std::string row = screen.rowText(r);
        if (row.find(marker) != std::string::npos)
            fuzz::failure("a program or batch file outside the drives ran: " + row);
        if (row.find(outsideName) != std::string::npos)
            fuzz::failure("a listing showed a name from outside the drives: " + row);
    }
}

class WatchingBackend : public TestBackend {
  public:
    void present(const ScreenBuffer& screen) override {
        check(screen);
        TestBackend::present(screen);
    }
    void stepped(const ScreenBuffer& screen) override {
        check(screen);
        TestBackend::stepped(screen);
    }
};

void copyMarker(const fs::path& to) {
    fs::copy_file(ZOLAN_FUZZ_MARKER, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

// Outside things in a directory: a batch file that runs the inside program, and a program.
void plantOutside(const fs::path& dir) {
    fs::create_directories(dir);
    fuzz::writeFile(dir / "zzoutside.bat", "C:zzmark\r\n");
    fuzz::writeFile(dir / "ZZOUTSIDE.BAT", "C:zzmark\r\n");
    copyMarker(dir / "zzoutside");
    copyMarker(dir / "ZZOUTSIDE");
}

const fs::path& driveTree() {
    static fuzz::ScratchDir scratch;
    static const fs::path root = [] {
        fs::path r = scratch.path() / "tree";
        plantOutside(scratch.path());
        plantOutside(r);
        plantOutside(r / "printer");
        fs::create_directories(r / "A");
        fs::create_directories(r / "B");
        for (int i = 0; i < 130; ++i)  // more than one screen of listing
            fuzz::writeFile(r / "B" / ("FILE" + std::to_string(i) + ".DAT"), "x\r\n");
        fs::create_directories(r / "C");
        copyMarker(r / "C" / "zzmark");
        fuzz::writeFile(r / "C" / "MORTRUN.BAT", "DIR C:*.*/W/P\r\nB:\r\nC:\r\n");
        fuzz::writeFile(r / "C" / "CHILD.DAT", "a data set\r\n");
        plantOutside(r / "C" / "SUB");  // a directory inside a drive is not a drive either
        // The check must be able to see the marker at all.
        TestBackend backend;
        Console console(backend);
        FileSystem files(r.string());
        CommandInterpreter(files, console).run("C:zzmark");
        bool seen = false;
        for (int row = 1; row <= ScreenBuffer::rows; ++row)
            seen = seen || console.screen().rowText(row).find(marker) != std::string::npos;
        if (!seen) fuzz::failure("the marker program does not show through the interpreter");
        return r;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string lower = input;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(insideProgram) != std::string::npos) return 0;

    const fs::path& root = driveTree();
    // Before the first "\0\0": a batch file on C that the commands may run as "fuzz".
    std::string commands = input;
    if (auto split = input.find(std::string_view("\0\0", 2)); split != std::string::npos) {
        fuzz::writeFile(root / "C" / "FUZZ.BAT", std::string_view(input).substr(0, split));
        commands = input.substr(split + 2);
    } else {
        fs::remove(root / "C" / "FUZZ.BAT");
    }

    WatchingBackend backend;
    backend.type(std::string(64, ' '));  // for "Press any key to continue . . ."
    Console console(backend);
    FileSystem files(root.string());
    CommandInterpreter interpreter(files, console);
    try {
        std::size_t start = 0;
        for (int n = 0; n < 16 && start <= commands.size(); ++n) {
            std::size_t end = commands.find('\n', start);
            if (end == std::string::npos) end = commands.size();
            interpreter.run(std::string_view(commands).substr(start, end - start));
            char drive = files.currentDrive();
            if (drive < 'A' || drive > 'D') fuzz::failure("current drive " + std::string(1, drive));
            start = end + 1;
        }
    } catch (const ScriptExhausted&) {
    }
    check(console.screen());
    return 0;
}
