/*
 * Builds the program around a temporary drive tree, a fake clock and a scripted console, so that
 * tests can run its screens without a user. `TempTree` maps drive letters to directories below one
 * root, and `Zolan` wires the platform objects to it in order of dependence. A run types its keys
 * first and then enters the screen loop, which is left either by the program's end or by the
 * exception for a used-up script.
 */
#include "support/harness.hpp"

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace zolan::testing {

TempTree::TempTree() {
    std::random_device rd;
    // Process id and random number together keep tests running at the same time out of each
    // other's trees.
    root_ = fs::temp_directory_path() /
            ("zolan-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(root_);
}

TempTree::~TempTree() {
    // The calls that take this error code report through it instead of throwing, as an exception
    // leaving a destructor would end the test program.
    std::error_code ec;
    // Read-only drives made by a test must not keep their files.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

void TempTree::makeDrive(char letter) const {
    fs::create_directories(drive(letter));
}

void TempTree::write(char d, const std::string& name, std::string_view bytes) const {
    makeDrive(d);
    std::ofstream out(drive(d) / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempTree::read(char d, const std::string& name) const {
    // A missing file reads as an empty string, just like an empty one; `exists` tells them apart.
    std::ifstream in(drive(d) / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempTree::exists(char d, const std::string& name) const {
    return fs::exists(drive(d) / name);
}

void TempTree::installSystemFiles(char d) const {
    makeDrive(d);
    for (const auto& entry : fs::directory_iterator(ZOLAN_SOURCE_RES)) {
        if (!entry.is_regular_file()) continue;
        std::error_code ec;
        // Overwriting is allowed, so a retry can replace whatever the interrupted copy left
        // behind.
        do {  // a signal (the fuzzer's timer, say) can interrupt the copy
            ec.clear();
            fs::copy_file(entry.path(), drive(d) / entry.path().filename(),
                          fs::copy_options::overwrite_existing, ec);
        } while (ec == std::errc::interrupted);
        if (ec) throw fs::filesystem_error("cannot install the system files", entry.path(), ec);
    }
}

Zolan::Zolan(bool installed) {
    // Without installation only the root directory exists, with no drives in it, until a test
    // makes them.
    if (installed) {
        tree.installSystemFiles('C');
        tree.makeDrive('A');
        tree.makeDrive('B');
    }
    // The order matters: the interpreter needs files and console, the printer takes the fault
    // hooks of `files`, and the session is given references to the lot.
    files = std::make_unique<FileSystem>(tree.root().string());
    console = std::make_unique<Console>(backend);
    interpreter = std::make_unique<CommandInterpreter>(*files, *console);
    printer = std::make_unique<Printer>((tree.root() / "printer").string(), "", &files->faults());
    // The callback captures `this`, so the object must stay where it was built for as long as its
    // printer may wait.
    printer->whileWaiting([this](int fd, short events) { console->waitUntilReady(fd, events); });
    session = std::make_unique<Session>(*console, *files, clock, *interpreter, *printer, worksheet);
}

// Assigns into the existing `Printer` instead of making another, because the session was built
// with a reference to that object. The waiting callback belonged to the printer assigned over and
// is therefore set again.
void Zolan::printToCommand(const std::string& command) {
    *printer = Printer((tree.root() / "printer").string(), command, &files->faults());
    printer->whileWaiting([this](int fd, short events) { console->waitUntilReady(fd, events); });
}

std::optional<ProgramEnd> Zolan::run(std::string_view script, Next first) {
    backend.type(script);
    try {
        return runScreens(*session, first);
    } catch (const ScriptExhausted&) {
        // The screen keeps what was last drawn, which is what tests look at after a run.
        return std::nullopt;
    }
}

bool Zolan::shows(std::string_view t) const {
    // Rows are searched one at a time, so text that wraps onto the next row is not found.
    for (int r = 1; r <= ScreenBuffer::rows; ++r)
        if (row(r).find(t) != std::string::npos) return true;
    return false;
}

std::string Zolan::screenText() const {
    std::string out;
    for (int r = 1; r <= ScreenBuffer::rows; ++r) {
        std::string line = row(r);
        // On a blank row the search gives `npos`, and adding 1 wraps it to 0, so the whole row is
        // erased as wanted.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

std::string Zolan::dump() const {
    std::string out;
    for (int r = 1; r <= ScreenBuffer::rows; ++r) {
        char label[8];
        std::snprintf(label, sizeof label, "%2d|", r);
        // The closing bar makes trailing blanks visible, which `screenText` cuts off.
        out += label + row(r) + "|\n";
    }
    return out;
}

}  // namespace zolan::testing
