#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "worksheet/sheet.hpp"
#include "worksheet/worksheet.hpp"
#include "worksheet/worksheet_internal.hpp"

namespace zolan {

namespace {

constexpr Location locTemplateOpen{3101};
constexpr Location locImageRead{3102};
constexpr Location locMarkerRead{3103};
constexpr Location locMarkerRow{3104};
constexpr Location locPageCount{3105};
constexpr Location locSkipRead{3106};
constexpr Location locRecordEof{3107};
constexpr Location locRecordRead{3108};
constexpr Location locRecordNumber{3109};
constexpr Location locFieldWidth{3110};
constexpr Location locFieldScreen{3111};
constexpr Location locFieldGrid{3112};
constexpr Location locFieldLinks{3113};
constexpr Location locNoFields{3114};
constexpr Location locTemplateClose{3115};
constexpr Location locMarkerRefusalClose{3116};

constexpr int imageLines = 23;
// The letter of page 2's template for each data type, 1 to 5.
constexpr std::string_view templateLetters = "abcde";
// While the template is read, F2, F9 and F10 start the page display again; F1 and F5 keep
// what they had (nothing on the first page display, their worksheet meanings on later ones).
const KeyTable readingKeys{{{FKey::F2, to(Screen::PageDisplayRestart)},
                            {FKey::F9, to(Screen::PageDisplayRestart)},
                            {FKey::F10, to(Screen::PageDisplayRestart)}},
                           {},
                           true};
// F1 and F5 become live before the legend is written; F2, F9 and F10 take their worksheet
// meanings once it stands.
const KeyTable helpAndCopyKeys{
    {{FKey::F1, to(Screen::WorksheetHelp)}, {FKey::F5, to(Screen::CopyFrom)}}, {}, true};
KeyTable worksheetKeys(const Worksheet& ws) {
    return {{{FKey::F1, to(Screen::WorksheetHelp), "F1 - Help    "},
             {FKey::F2, to(Screen::WorksheetLeave), "F2 - Main Menu    "},
             {FKey::F5, to(Screen::CopyFrom), "F5 - Copy    "},
             {FKey::F9, to(Screen::WorksheetRun), "F9 - Run    "},
             {FKey::F10, to(Screen::Save), "F10 - Save"}},
            ws.pageCount != 1 ? "  (PgUp/PgDn)" : ""};
}

// A broken template is a file error outside a probe: the error handler ends it there.
[[noreturn]] void templateFault(Session& s, int number, Location location) {
    s.errors.fail(number, location);
    throw FatalError{location, number};  // the handler absorbs none of these numbers
}

int digitValue(const std::string& line, std::size_t index) {
    if (index >= line.size() || line[index] < '0' || line[index] > '9') return 0;
    return line[index] - '0';
}

// The items of the field records: separated by commas or line ends, blanks around them
// dropped, a quoted item taken up to its closing quote.
class Items {
  public:
    explicit Items(Session& s) : s_(s) {}

    bool atEnd() { return next_ >= items_.size() && s_.disk.eof(worksheetSlot, locRecordEof); }

    std::string next() {
        while (next_ >= items_.size()) split(s_.disk.readLine(worksheetSlot, locRecordRead));
        return items_[next_++];
    }

  private:
    static bool blank(char c) { return c == ' ' || c == '\t'; }

    void split(std::string_view line) {
        items_.clear();
        next_ = 0;
        std::size_t i = 0;
        auto restIsBlank = [&] {
            for (std::size_t j = i; j < line.size(); ++j)
                if (!blank(line[j])) return false;
            return true;
        };
        if (restIsBlank()) return;
        for (;;) {
            while (i < line.size() && blank(line[i])) ++i;
            std::size_t end = 0;
            if (i < line.size() && line[i] == '"') {
                std::size_t close = line.find('"', i + 1);
                if (close == std::string_view::npos) close = line.size();
                items_.emplace_back(line.substr(i + 1, close - i - 1));
                end = std::min(line.find(',', close), line.size());
            } else {
                end = std::min(line.find(',', i), line.size());
                std::size_t last = end;
                while (last > i && blank(line[last - 1])) --last;
                items_.emplace_back(line.substr(i, last - i));
            }
            i = end;
            if (i >= line.size()) return;
            ++i;                        // past the comma
            if (restIsBlank()) return;  // a comma that ends the line only separates
        }
    }

    Session& s_;
    std::vector<std::string> items_;
    std::size_t next_ = 0;
};

int wholeNumber(Session& s, const std::string& item) {
    const char* first = item.data();
    const char* last = item.data() + item.size();
    if (first != last && *first == '+') ++first;
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) templateFault(s, rte::Overflow, locRecordNumber);
    if (ec != std::errc() || end != last) templateFault(s, rte::TypeMismatch, locRecordNumber);
    return value;
}

Field readRecord(Session& s, Items& items) {
    // The record's first number is read, and must be one, but means nothing.
    int v[8];
    for (int& x : v) x = wholeNumber(s, items.next());
    Field f{v[1], v[2], v[3], v[4], v[5], v[6], v[7], items.next()};
    if (f.width < 1) templateFault(s, rte::IllegalCall, locFieldWidth);
    if (f.screenRow < 1 || f.screenRow > ScreenBuffer::rows || f.screenCol < 1 ||
        f.screenCol > ScreenBuffer::cols - f.width + 1)
        templateFault(s, rte::IllegalCall, locFieldScreen);
    if (f.dataRow < 1 || f.dataRow > Worksheet::gridRows || f.dataCol < 1 ||
        f.dataCol > Worksheet::gridCols - f.width + 1)
        templateFault(s, rte::Subscript, locFieldGrid);
    return f;
}

Next markerRowRefusal(Session& s, int row) {
    Console& c = s.console;
    s.disk.close(worksheetSlot, locMarkerRefusalClose);
    c.disarmAll();
    c.clear();
    c.printAt(14, 10,
              "Input data has text in line " + std::to_string(row) +
                  ", where its end is marked. Cannot edit.");
    c.printAt(16, 10, "Press any key to return to Main Menu");
    sayWhereReplacedWorkWent(s);
    setRecoveredWorkAside(s);
    c.waitAnyKey();
    return {Screen::MainMenu};
}

Next programError(Session& s) {
    const std::string message = " Error in program. Increase dimensions past 75 values ";
    Console& c = s.console;
    c.disarmAll();
    c.printAt(24, 1, message);
    c.flush();
    s.exitStatus = 1;
    s.endReport = message + "\n";
    return {Screen::Quit};
}

}  // namespace

Next pageDisplay(Session& s) {
    Console& c = s.console;
    Worksheet& ws = s.ws;
    ws.editing = false;
    c.shieldInterrupt(false);  // after a save that found no EOF marker
    c.clear();
    c.armKeys(readingKeys);
    // A key that leaves the page while its template is read closes the template on the way.
    const SlotGuard page(s.disk, worksheetSlot);

    std::string name = "e1-y4.res";
    if (ws.pageNumber == 2) {
        int type = dataType(s);
        if (type < 1 || type > 5) return dataTypeRefusal(s);
        name = std::string("e2") + templateLetters[type - 1] + "-y4.res";
    }
    s.disk.open(worksheetSlot, DrivePath::join(s.programDrive, name), locTemplateOpen);

    c.locate(1, 1);
    for (int row = 1; row <= imageLines; ++row) {
        std::string line = s.disk.readLine(worksheetSlot, locImageRead);
        c.printAt(row, 1, std::string_view(line).substr(0, ScreenBuffer::cols));
        c.step();  // the reading keys act between the lines of the template
    }

    std::string line = s.disk.readLine(worksheetSlot, locMarkerRead);
    while (!line.empty() && line[0] == '*') {
        int row = digitValue(line, 2) * 10 + digitValue(line, 3) + 1;
        if (row > Worksheet::gridRows) templateFault(s, rte::Subscript, locMarkerRow);
        std::string& cells = ws.grid[row - 1];
        if (ws.checkMarkerRows && row <= Worksheet::dataRows && !isEofMarker(cells) &&
            cells.find_first_not_of(' ') != std::string::npos)
            return markerRowRefusal(s, row);
        cells.replace(0, 3, "EOF");
        line = s.disk.readLine(worksheetSlot, locMarkerRead);
    }
    ws.checkMarkerRows = false;
    loadedTextShown(s);

    int pageCount = digitValue(line, 0);
    if (pageCount < 1 || pageCount > 2) templateFault(s, rte::IllegalCall, locPageCount);
    ws.pageCount = pageCount;
    for (int skip = 0; skip < 2; ++skip) (void)s.disk.readLine(worksheetSlot, locSkipRead);

    Items items(s);
    ws.fields.clear();
    while (static_cast<int>(ws.fields.size()) < Worksheet::maxFields && !items.atEnd()) {
        ws.fields.push_back(readRecord(s, items));
        c.step();
    }
    if (static_cast<int>(ws.fields.size()) == Worksheet::maxFields && !items.atEnd())
        return programError(s);
    const int count = static_cast<int>(ws.fields.size());
    if (count == 0) templateFault(s, rte::Subscript, locNoFields);
    for (const Field& f : ws.fields)
        if (f.next < 1 || f.next > count || f.previous < 1 || f.previous > count)
            templateFault(s, rte::Subscript, locFieldLinks);
    s.disk.close(worksheetSlot, locTemplateClose);

    c.armKeys(helpAndCopyKeys);
    c.useKeys(worksheetKeys(ws));

    for (const Field& f : ws.fields) c.printAt(f.screenRow, f.screenCol, fieldText(ws, f));

    ws.currentField = 1;
    ws.cursorPos = 1;
    ws.editing = true;
    noteNumberFields(s);
    return editingLoop(s);
}

Next pageDisplayRestart(Session& s) {
    // The template that was being read is closed by now: the page display's guard saw to it.
    s.console.beep();
    return {Screen::PageDisplay};
}

}  // namespace zolan
