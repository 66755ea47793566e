#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zolan {

class Console;
class FileSystem;

// A variable set in the environment of the programs one command starts, and of no other.
struct ProgramVariable {
    std::string name, value;
};
using ProgramEnvironment = std::vector<ProgramVariable>;

// The built-in command interpreter (never the system shell): "X:", "DIR X:*.*/W/P", batch
// files by name, and "X:NAME" programs. Output goes to the console from the cursor on.
class CommandInterpreter {
  public:
    CommandInterpreter(FileSystem& files, Console& console) : files_(files), console_(console) {}

    // Runs one command line and returns when it is done; the run-time error number of a
    // failure that the caller should hear of (a drive that cannot be listed), else 0. The
    // programs it starts, directly or through batch files, also see `environment`.
    int run(std::string_view command, const ProgramEnvironment& environment = {});

  private:
    int run(std::string_view command, int depth, const ProgramEnvironment& environment);
    int listDrive(char drive);
    int runBatch(std::string_view name, int depth, const ProgramEnvironment& environment);
    int runProgram(char drive, std::string_view name, const ProgramEnvironment& environment);
    void badCommand();

    FileSystem& files_;
    Console& console_;
};

}  // namespace zolan
