#pragma once
#include <string_view>

namespace zolan {

class Console;
class FileSystem;

// The built-in command interpreter (never the system shell): "X:", "DIR X:*.*/W/P", batch
// files by name, and "X:NAME" programs. Output goes to the console from the cursor on.
class CommandInterpreter {
  public:
    CommandInterpreter(FileSystem& files, Console& console) : files_(files), console_(console) {}

    // Runs one command line and returns when it is done; the run-time error number of a
    // failure that the caller should hear of (a drive that cannot be listed), else 0.
    int run(std::string_view command);

  private:
    int run(std::string_view command, int depth);
    int listDrive(char drive);
    int runBatch(std::string_view name, int depth);
    int runProgram(char drive, std::string_view name);
    void badCommand();

    FileSystem& files_;
    Console& console_;
};

}  // namespace zolan
