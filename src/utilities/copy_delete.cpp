#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/actions.hpp"
#include "shell/messages.hpp"
#include "shell/names.hpp"
#include "shell/numbered_menu.hpp"
#include "shell/screen_text.hpp"
#include "shell/session.hpp"
#include "utilities/utilities.hpp"
#include "zolan/exchange_limits.hpp"

namespace zolan {

namespace {

constexpr Location locCopyProbe{5400, 2};  // and its close
constexpr Location locCopySourceOpen{5402};
constexpr Location locCopyCreate{5403};
constexpr Location locCopySourceEof{5404};
constexpr Location locCopyRead{5405};
constexpr Location locCopyWrite{5406};
constexpr Location locCopySourceClose{5407};
constexpr Location locCopyClose{5408};
constexpr Location locPdfProbe{5410, 2};  // and its close
constexpr Location locPdfSourceOpen{5412};
constexpr Location locPdfCreate{5413};
constexpr Location locPdfRead{5414};
constexpr Location locPdfWrite{5415};
constexpr Location locPdfSourceClose{5416};
constexpr Location locPdfClose{5417};
constexpr Location locPdfTargetProbe{5418, 2};  // and its close
constexpr Location locDelete{5450};

constexpr int messageRow = 13;

KeyTable copyNameKeys(const Session& s) {
    return {{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu  "},
             {FKey::F3, to(backMenu(s)), backMenuLabel(backMenu(s), "F3 <ENT> - ", 26)},
             {FKey::F4, to(Screen::FileList), "F4 <ENT> - List Files on Drive "}},
            s.selectedDrive};
}

// The retry prompt switched every key off; a copy made again has the keys it had at first,
// but for the file list.
KeyTable copyAgainKeys(const Session& s) {
    return {{{FKey::F2, to(Screen::MainMenu)}, {FKey::F3, to(backMenu(s))}}};
}

const KeyTable deleteKeys{{{FKey::F2, to(Screen::MainMenu), "F2 <ENT> - Main Menu    "},
                           {FKey::F3, to(Screen::UtilityMenu), "F3 <ENT> - Utility Menu    "}}};

// Half of n, a half going to the even neighbour.
int halfToEven(int n) {
    int lo = n >= 0 ? n / 2 : -((1 - n) / 2);  // floor(n / 2)
    if (n % 2 != 0 && lo % 2 != 0) ++lo;
    return lo;
}

// The PDF of an output (the estimator leaves one beside output.res), kept beside each copy
// of the output under the copy's name: the report's last line names it so.
struct Companion {
    std::string source;  // X:NAME
    std::string target;  // X:NAME
    std::string name;    // the target's NAME
};

// REGION1.OUT -> REGION1.PDF (region1.pdf for a name in small letters).
std::string pdfNameFor(std::string_view name) {
    const auto dot = name.rfind('.');
    std::string stem(name.substr(0, dot == std::string_view::npos || dot == 0 ? name.size() : dot));
    auto has = [&](int (*test)(int)) {
        return std::any_of(stem.begin(), stem.end(),
                           [&](char ch) { return test(static_cast<unsigned char>(ch)) != 0; });
    };
    const bool small = has(std::islower) && !has(std::isupper);
    return stem + (small ? ".pdf" : ".PDF");
}

std::optional<Companion> companionOf(Session& s, const ActionRequest& request,
                                     const std::string& copy) {
    const bool last = request.source == Source::LastOutput;
    if (!last && request.kind != DataKind::Output) return std::nullopt;
    const std::string drive = last ? s.programDrive : request.drive;
    const std::string name = last ? std::string(exchange::pdfName) : pdfNameFor(request.name);
    const std::string target = pdfNameFor(copy);
    // No PDF beside a text that is itself named so, nor one copied over itself.
    if (sameIgnoringCase(target, copy) || (!last && sameIgnoringCase(name, request.name)))
        return std::nullopt;
    if (drive == request.drive && sameIgnoringCase(name, target)) return std::nullopt;
    const std::string sourceFile = DrivePath::join(drive, name);
    if (s.disk.probe(sourceFile, locPdfProbe) != FailureCode::None) return std::nullopt;
    return Companion{sourceFile, DrivePath::join(request.drive, target), target};
}

// Copies the PDF byte for byte; every step that writes it is probed. The failure code, or 0.
FailureCode copyPdf(Session& s, const Companion& pdf) {
    const SlotGuard source(s.disk, Slot::One), target(s.disk, Slot::Two);
    s.disk.open(Slot::One, pdf.source, locPdfSourceOpen);
    FailureCode code =
        probed(s.errors, [&] { s.disk.create(Slot::Two, pdf.target, locPdfCreate); });
    for (std::string bytes; code == FailureCode::None;) {
        bytes = s.disk.readBytes(Slot::One, locPdfRead);
        if (bytes.empty()) break;
        code = probed(s.errors, [&] { s.disk.write(Slot::Two, bytes, locPdfWrite); });
    }
    if (code == FailureCode::None)
        code = probed(s.errors, [&] {
            if (s.disk.close(Slot::One, locPdfSourceClose)) s.disk.close(Slot::Two, locPdfClose);
        });
    return code;
}

// Writes the copy line for line, and the PDF of an output beside it. The file layer puts
// each file in place only once it is closed whole, so quitting after a failure leaves an
// older file of that name as it was.
Next copying(Session& s, const ActionRequest& request, const std::string& copy,
             const std::optional<Companion>& pdf) {
    Console& c = s.console;
    const std::string source = sourcePath(s, request);
    const std::string target = DrivePath::join(request.drive, copy);
    const SlotGuard sourceSlot(s.disk, Slot::One), copySlot(s.disk, Slot::Two);
    for (;;) {
        c.printAt(21, 25, "----   Copy in progress   ----");
        c.locate(21, 9);
        c.flush();  // a slow drive may hold the copy for a while
        c.step();   // F2 and F3 may still call the copy off, before any file is touched
        // Reading the source is not probed; every step that writes the copy is.
        s.disk.open(Slot::One, source, locCopySourceOpen);
        FailureCode code =
            probed(s.errors, [&] { s.disk.create(Slot::Two, target, locCopyCreate); });
        while (code == FailureCode::None && !s.disk.eof(Slot::One, locCopySourceEof)) {
            std::string line = s.disk.readLine(Slot::One, locCopyRead);
            // A line longer than the file layer hands out at once comes in pieces: it is
            // copied whole, its line end after its last piece.
            const bool lineEnd = !s.disk.lineContinues(Slot::One);
            code = probed(s.errors, [&] {
                if (lineEnd)
                    s.disk.writeLine(Slot::Two, line, locCopyWrite);
                else
                    s.disk.write(Slot::Two, line, locCopyWrite);
            });
        }
        if (code == FailureCode::None)
            code = probed(s.errors, [&] {
                if (s.disk.close(Slot::One, locCopySourceClose))
                    s.disk.close(Slot::Two, locCopyClose);
            });
        if (code == FailureCode::None && pdf) code = copyPdf(s, *pdf);
        if (code == FailureCode::None) {
            c.disarm(FKey::F4);
            return {backMenu(s)};
        }
        if (!retryPrompt(s, RetryKind::Copy, code)) return {Screen::UtilityMenu};
        c.useKeys(copyAgainKeys(s));
    }
}

// A file of the name the copy writes exists: "(1) Choose a new name" or replace it. True
// for replacing.
bool replaceChosen(Session& s, const std::string& name, const std::string& drive,
                   std::string_view replace) {
    Console& c = s.console;
    blankRow(c, messageRow, 1, 79);
    c.printAt(messageRow, 10, name + " already exists on drive " + drive);
    showChoices(c, {15, 10, {"Choose a new name", std::string(replace)}});
    int answer = 0;
    while (answer == 0) {
        blankRow(c, 18);
        c.locate(18, 10);
        answer = readChoice(c, "Please select choice number and press ENTER: ", 2);
    }
    return answer == 2;
}

}  // namespace

Next copyName(Session& s, const ActionRequest& request) {
    Console& c = s.console;
    const std::string& drive = request.drive;
    s.selectedDrive = drive;
    s.listReturn = {Screen::CopyName, request};
    NameLock lock;  // the copy's name, held until the copy is written
    for (;;) {
        c.clear();
        c.useKeys(copyNameKeys(s));
        titleBanner(c);

        std::string copy;
        bool exists = false;
        for (;;) {
            if (s.activity == Activity::Run)
                c.printAt(8, 10, "Where would you like to save your output?");
            else
                c.printAt(8, 10,
                          "In what data set would you like to save the copy of " +
                              (request.name == "output.res" ? std::string("your last output")
                                                            : request.name) +
                              "?");
            blankRow(c, 9);
            c.locate(9, 10);
            copy = c.readLine(s.activity == Activity::Run ? "For example: CHILD.OUT   ===> "
                                                          : "For example: CHILD.DAT   ===> ");
            if (!nameTextAccepted(s, copy, messageRow, false)) continue;
            if (!notSystemFile(s, drive, copy, messageRow)) continue;
            if (sameIgnoringCase(request.name, copy)) {
                nameMessage(s, messageRow, Message::SameName);
                continue;
            }
            if (!lockedHere(s, drive, copy, lock, messageRow)) continue;
            const FailureCode code = probeName(s, drive, copy, locCopyProbe);
            if (code == FailureCode::None) {
                exists = true;
                break;
            }
            if (code == FailureCode::NoSuchFile) break;
            nameMessage(s, messageRow, code);
        }
        if (exists && !replaceChosen(s, copy, drive, "Replace existing data set")) continue;
        // The PDF that goes beside a copy of an output replaces a file of its name only when
        // the user says so, as for the copy itself.
        const std::optional<Companion> pdf = companionOf(s, request, copy);
        if (pdf && probeName(s, drive, pdf->name, locPdfTargetProbe) == FailureCode::None &&
            !replaceChosen(s, pdf->name, drive, "Replace existing PDF file"))
            continue;
        return copying(s, request, copy, pdf);
    }
}

Next deleteConfirm(Session& s, const ActionRequest& request) {
    Console& c = s.console;
    const std::string& name = request.name;
    const std::string& drive = request.drive;
    for (;;) {
        c.clear();
        c.useKeys(deleteKeys);
        titleBanner(c);
        int column = std::max(halfToEven(35 - static_cast<int>(name.size())), 1);
        c.printAt(8, column, "Are you sure you want to delete " + name + " from drive " + drive);
        c.locate(11, 34);
        std::string answer = c.readLine("Yes or No? ");
        const char first = answer.empty() ? '\0' : upperAscii(answer[0]);
        if (first == 'Y') {
            NameLock lock;
            if (!lockedHere(s, drive, name, lock, messageRow)) {
                c.printAt(15, 28, "Press any key to continue");
                c.waitAnyKey();
                return {Screen::UtilityMenu};
            }
            s.disk.remove(DrivePath::join(drive, name), locDelete);
            return {Screen::UtilityMenu};
        }
        if (first == 'N') return {Screen::UtilityMenu};
        c.beep();
    }
}

}  // namespace zolan
