#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/interpreter.hpp"
#include "platform/printer.hpp"
#include "shell/disk.hpp"
#include "shell/error_handler.hpp"

namespace zolan {

// One field of a worksheet page, as its template record gives it.
struct Field {
    int unused = 0;
    int next = 1;
    int previous = 1;
    int screenRow = 1;
    int screenCol = 1;
    int dataRow = 1;
    int dataCol = 1;
    int width = 1;
    std::string kind = "C";
    bool numeric() const { return kind == "N"; }
};

// The worksheet: the grid of 23 rows by 72 columns that holds a data set while it is
// edited, and the state of the page on display.
struct Worksheet {
    static constexpr int gridRows = 23;
    static constexpr int gridCols = 72;
    static constexpr int dataRows = 20;
    static constexpr int maxFields = 75;

    std::array<std::string, gridRows> grid = blankGrid();
    // Characters 73 to 80 of loaded lines, kept aside so that a save loses nothing: the save
    // writes overflow[r - 1] right after the 72 cells of row r when it is not empty (and
    // before the line end). Loading sets it for every row it reads and empties it for the
    // rows it blanks; clearing empties it all.
    std::array<std::string, dataRows> overflow{};
    int pageNumber = 1;
    int pageCount = 1;
    std::vector<Field> fields;
    int currentField = 1;
    int cursorPos = 1;
    bool changed = false;
    bool editing = false;  // the editing loop runs on a complete page
    // Set by loading: the next page display refuses a data set that has data in a row where
    // its template puts the EOF marker (the save would drop that row and all below it).
    bool checkMarkerRows = false;

    char& cell(int row, int col) { return grid[row - 1][col - 1]; }
    static std::array<std::string, gridRows> blankGrid() {
        std::array<std::string, gridRows> g;
        g.fill(std::string(gridCols, ' '));
        return g;
    }
};

enum class Source { LastOutput, NamedDataSet };

// The program-wide values, the worksheet, and the platform the screens work on.
struct Session {
    Session(Console& c, FileSystem& f, Clock& k, CommandInterpreter& i, Printer& p)
        : console(c), files(f), clock(k), interpreter(i), printer(p), disk(f, errors, p) {}

    Console& console;
    FileSystem& files;
    Clock& clock;
    CommandInterpreter& interpreter;
    Printer& printer;
    ErrorHandler errors;
    Disk disk;

    // drive configuration: one letter each, or empty after a short parm.res
    std::string programDrive = "C";
    std::string inputDrive = "C";
    std::string outputDrive = "C";

    std::string product = "ZOLAN";
    std::string currentName;
    int activity = 0;
    bool runRequest = false;
    bool defaultDriveNotice = false;
    std::array<std::string, 5> templateLetters{"a", "b", "c", "d", "e"};
    std::array<std::string, 4> searchList{"C", "D", "A", "B"};

    // configuration search
    std::string foundDrive;
    bool foundAway = false;

    // selectors shared by the name screens, the file list and the utilities
    std::string selectedDrive = "C";
    int listReturn = 0;
    int dataKind = 1;
    Source source = Source::NamedDataSet;
    std::string actName;  // the data set to act on, or "output.res"
    std::string actionWord;
    int actionNumber = 0;
    double copyCount = 1;

    // what worksheet loading reads
    std::string loadDrive;
    std::string loadName;

    Worksheet ws;

    // How the program ends when a screen ends it with Screen::Quit: the exit status, and a
    // text shown once the terminal is given back (the screen is lost then).
    int exitStatus = 0;
    std::string endReport;
};

}  // namespace zolan
