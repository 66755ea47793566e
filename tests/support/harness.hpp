#pragma once
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "app.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/interpreter.hpp"
#include "platform/printer.hpp"
#include "platform/test_backend.hpp"
#include "shell/names.hpp"
#include "shell/session.hpp"
#include "worksheet/sheet.hpp"

namespace zolan::testing {

// A drive tree in a fresh temporary directory, removed again at the end of the test.
class TempTree {
  public:
    TempTree();
    ~TempTree();
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path drive(char letter) const { return root_ / std::string(1, letter); }
    void makeDrive(char letter) const;
    // Writes a file's bytes exactly as given.
    void write(char drive, const std::string& name, std::string_view bytes) const;
    std::string read(char drive, const std::string& name) const;
    bool exists(char drive, const std::string& name) const;
    // Installs the system's own files from res/ onto a drive (as the first run does on C).
    void installSystemFiles(char drive) const;

  private:
    std::filesystem::path root_;
};

// The real program on the test console: a drive tree, a fake clock, a key script.
class Zolan {
  public:
    // With installed = true, drive C holds the system's own files and A, B exist (no D).
    explicit Zolan(bool installed = true);

    TempTree tree;
    TestBackend backend;
    FakeClock clock;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<Console> console;
    std::unique_ptr<CommandInterpreter> interpreter;
    std::unique_ptr<Printer> printer;
    Worksheet worksheet;
    std::unique_ptr<Session> session;

    // Sends print jobs to a printer command (ZOLAN_LPT1), waited for as the program does.
    void printToCommand(const std::string& command);
    // Types the script and runs screens from `first` until the script is used up (or the
    // program ends). Returns how the program ended, if it did.
    std::optional<ProgramEnd> run(std::string_view script, Next first = {Screen::Startup});
    // Keys that get past start-up (welcome, notice) to the first MAIN MENU.
    static constexpr std::string_view toMainMenu = " ";

    const ScreenBuffer& screen() const { return console->screen(); }
    std::string row(int r) const { return screen().rowText(r); }
    std::string text(int r, int col = 1, int width = 80) const {
        return screen().text(r, col, width);
    }
    // The whole screen: its 25 rows, each without its trailing blanks, one per line.
    std::string screenText() const;
    // True when some row shows the text.
    bool shows(std::string_view text) const;
    std::string dump() const;
};

}  // namespace zolan::testing

namespace zolan {
// Failure messages show the codes by their numbers.
inline std::ostream& operator<<(std::ostream& out, Activity a) {
    return out << "activity " << static_cast<int>(a);
}
inline std::ostream& operator<<(std::ostream& out, DataKind k) {
    return out << "data kind " << static_cast<int>(k);
}
inline std::ostream& operator<<(std::ostream& out, Screen s) {
    return out << "screen " << static_cast<int>(s);
}
inline std::ostream& operator<<(std::ostream& out, FailureCode code) {
    return out << "failure code " << static_cast<int>(code);
}
inline std::ostream& operator<<(std::ostream& out, NameCheck check) {
    return out << "name check " << static_cast<int>(check);
}
inline std::ostream& operator<<(std::ostream& out, FKey f) {
    return out << "F" << static_cast<int>(f);
}
}  // namespace zolan
