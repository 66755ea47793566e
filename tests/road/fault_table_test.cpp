// Every file the program writes, with a failure injected at each step of putting it on disk,
// through the screens a user goes through: afterwards the file must be the old one or the
// new one whole, and no temporary file may be left once the MAIN MENU has been entered.
// The test prints the table of what happened, file by step.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "support/harness.hpp"
#include "support/test_io.hpp"

#ifdef ZOLAN_ROAD_Y4_CLI
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli.hpp"
#include "output.hpp"
#endif

namespace zolan {
namespace {

namespace fs = std::filesystem;
using testing::Zolan;

struct Scenario {
    const char* label;
    char drive;  // P: the printer's directory
    const char* file;
    std::function<void(Zolan&)> setup;  // the old file and whatever the road needs
    const char* script;                 // from the MAIN MENU to the writing of the file
    bool silent = false;                // a failure is absorbed without a word (parm.res)
    const char* stepsOn = nullptr;      // the name the steps are on, when not the file's
};

std::string bigDataSet() {
    // Larger than the file layer's output buffer, so that it is written in more than one go.
    std::string s;
    for (int i = 1; i <= 300; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%5d %072d\r\n", i, i);
        s += line;
    }
    return s;
}

const Scenario scenarios[] = {
    {"data set, F10 save", 'C', "CHILD.DAT", [](Zolan&) {},
     "1{Enter}CHILD.DAT{Enter}{PgDn}{CtrlEnd}2400{F10}"},
    {"data set, F10 save, new name", 'C', "NEW.DAT", [](Zolan&) {},
     "1{Enter}NEW.DAT{Enter}NEW TITLE{F10}"},
    {"copy, UTILITY MENU", 'C', "COPY.DAT",
     [](Zolan& z) {
         z.tree.write('C', "BIG.DAT", bigDataSet());
         z.tree.write('C', "COPY.DAT", "OLD COPY\r\n");
     },
     "3{Enter}3{Enter}BIG.DAT{Enter}COPY.DAT{Enter}2{Enter}"},
    {"copy, output menu", 'C', "RESULT.OUT",
     [](Zolan& z) { z.tree.write('C', "RESULT.OUT", "OLD RESULT\r\n"); },
     "2{Enter}CHILD.DAT{Enter}3{Enter}RESULT.OUT{Enter}2{Enter}"},
    {"parm.res, drive dialogue", 'C', "parm.res", [](Zolan&) {},
     "d{Enter}{Enter}{Enter}b{Enter}yes{Enter}", true},
    {"input.res, run", 'C', "input.res",
     [](Zolan& z) { z.tree.write('C', "input.res", "OLD INPUT\r\n"); }, "2{Enter}CHILD.DAT{Enter}"},
    {"output.res, run", 'C', "output.res",
     [](Zolan& z) { z.tree.write('C', "output.res", " OLD OUTPUT\r\n"); },
     "2{Enter}CHILD.DAT{Enter}"},
    {"mortrun.bat, run", 'C', "mortrun.bat",
     [](Zolan& z) { z.tree.write('C', "mortrun.bat", "C:old\r\n"); }, "2{Enter}CHILD.DAT{Enter}"},
    // A job's two files take their number only when whole, each from its own temporary.
    {"printer job, output menu", 'P', "job-0001.prn", [](Zolan&) {},
     "2{Enter}CHILD.DAT{Enter}1{Enter}{Enter}", false, ".prn"},
    {"printer job, output menu", 'P', "job-0001.pdf", [](Zolan&) {},
     "2{Enter}CHILD.DAT{Enter}1{Enter}{Enter}", false, ".pdf"},
};

struct Step {
    FileStep step;
    const char* name;
};
const Step steps[] = {{FileStep::Create, "Create"}, {FileStep::Write, "Write"},
                      {FileStep::Fsync, "Fsync"},   {FileStep::Chmod, "Chmod"},
                      {FileStep::Rename, "Rename"}, {FileStep::DirSync, "DirSync"}};
constexpr int errors[] = {rte::DiskFull, rte::PermissionDenied};
// The most runs of one step on one file that the walk tries: a road that takes more is not
// covered, and fails the test rather than leave its last runs untried.
constexpr int mostRuns = 12;

struct Outcome {
    std::string seen = "nothing";         // what the user was shown of the failure
    std::optional<std::string> atReport;  // the file when the failure was shown
    std::optional<std::string> after;     // the file after the MAIN MENU
    std::vector<std::string> temporaries;
    int stepsRun = 0;
};

std::optional<std::string> fileOnDisk(const Zolan& z, char drive, const char* name) {
    if (drive == 'P') {
        const fs::path job = z.tree.root() / "printer" / name;
        if (!fs::exists(job)) return std::nullopt;
        return testing::readFile(job);
    }
    if (!z.tree.exists(drive, name)) return std::nullopt;
    return z.tree.read(drive, name);
}

std::vector<std::string> temporaries(const Zolan& z) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(z.tree.root()))
        if (e.path().filename().string().starts_with(FileSystem::temporaryPrefix))
            found.push_back(e.path().filename().string());
    return found;
}

// Walks the road of the scenario, with the step failing after `skip` runs of it on this file
// (no failure when error is 0).
Outcome walk(const Scenario& sc, FileStep step, int error, int skip) {
    Zolan z;
    sc.setup(z);
    Outcome o;
    if (error) z.files->faults().fail(step, error, skip, 1, sc.stepsOn ? sc.stepsOn : sc.file);
    struct Report {
        const char* text;
        const char* seen;
        const char* answer;
    };
    for (const Report& r :
         {Report{"press q to quit saving", "save retry prompt", "q"},
          Report{"press q to quit copying", "copy retry prompt", "q"},
          Report{"Press any key to activate the Main Menu.", "error screen", " "}})
        z.backend.when(
            [&, r](const ScreenBuffer& s) {
                for (int row = 1; row <= ScreenBuffer::rows; ++row)
                    if (s.rowText(row).find(r.text) != std::string::npos) {
                        o.seen = r.seen;
                        o.atReport = fileOnDisk(z, sc.drive, sc.file);
                        return true;
                    }
                return false;
            },
            r.answer);
    auto end = z.run(sc.script, {Screen::MainMenu});
    o.stepsRun = z.files->faults().count(step);
    if (end) {
        o.seen = end->fatalReport.empty() ? "program ended" : "fatal report";
    } else {
        z.run("", {Screen::MainMenu});
    }
    o.after = fileOnDisk(z, sc.drive, sc.file);
    o.temporaries = temporaries(z);
    return o;
}

std::string describe(const std::optional<std::string>& file, const std::optional<std::string>& old,
                     const std::string& whole) {
    if (file == old) return old ? "old" : "absent";
    if (file == whole) return "new";
    if (!file) return "GONE";
    return file->empty() ? "EMPTY" : "MIXED";
}

TEST(FaultsAcrossTheRoad, EveryWrittenFileIsOldOrNewWhole) {
    std::vector<std::string> table;
    char line[400];
    std::snprintf(line, sizeof line, "%-11s %-29s %-8s %2s  %-37s %s", "file", "road", "step", "n",
                  "error 61 (disk full)", "error 70 (write protected)");
    table.push_back(line);
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.label);
        Zolan fresh;
        sc.setup(fresh);
        const auto old = fileOnDisk(fresh, sc.drive, sc.file);
        const Outcome baseline = walk(sc, FileStep::Create, 0, 0);
        ASSERT_TRUE(baseline.after.has_value());
        ASSERT_NE(baseline.after, old) << "the road does not write " << sc.file;
        const std::string whole = *baseline.after;
        for (const Step& st : steps) {
            SCOPED_TRACE(st.name);
            std::string cells[2];
            int count = -1;
            const int baselineRuns = walk(sc, st.step, 0, 0).stepsRun;
            for (int e = 0; e < 2; ++e) {
                // The step fails at each of its runs on this file in turn; the first walk in
                // which the failure does not happen tells how many runs there are.
                // A silent road writes only this file: the runs of an unfailed walk tell.
                auto happened = [&](const Outcome& o, int run) {
                    return sc.silent ? run < baselineRuns : o.seen != "nothing";
                };
                std::vector<std::string> perRun;
                int k = 0;
                for (; k < mostRuns; ++k) {
                    Outcome o = walk(sc, st.step, errors[e], k);
                    if (!happened(o, k)) {
                        EXPECT_EQ(o.after, whole)
                            << "with no failure the road ends with the new file";
                        break;
                    }
                    std::string disk = describe(o.after, old, whole);
                    EXPECT_TRUE(disk == "old" || disk == "new" || disk == "absent")
                        << errors[e] << " at run " << k + 1 << ": " << disk;
                    if (o.atReport) {
                        EXPECT_EQ(o.atReport, o.after) << "changed after the failure was shown";
                    }
                    EXPECT_EQ(o.temporaries, std::vector<std::string>{}) << errors[e];
                    perRun.push_back(o.seen + " -> " + disk);
                }
                if (k == mostRuns) {
                    EXPECT_FALSE(happened(walk(sc, st.step, errors[e], k), k))
                        << "the road runs " << st.name << " on " << sc.file << " more than "
                        << mostRuns << " times";
                }
                EXPECT_TRUE(count < 0 || count == k) << "runs differ between the errors";
                count = k;
                std::string cell;
                for (std::size_t i = 0; i < perRun.size(); ++i) {
                    if (i > 0 && perRun[i] == perRun[i - 1]) continue;
                    if (!cell.empty()) cell += "; ";
                    cell += perRun[i];
                }
                if (perRun.size() > 1 && cell == perRun[0]) cell += " (each run)";
                cells[e] = perRun.empty() ? "-" : cell;
            }
            std::snprintf(line, sizeof line, "%-11s %-29s %-8s %2d  %-37s %s", sc.file, sc.label,
                          st.name, count, cells[0].c_str(), cells[1].c_str());
            table.push_back(line);
        }
    }
    std::cout << "\n";
    for (const auto& l : table) std::cout << l << "\n";
    std::cout << "(n: runs of the step on that file along the road; old/new: the file on disk "
                 "after the failure and the MAIN MENU; q quits a retry prompt)\n";
}

#ifdef ZOLAN_ROAD_Y4_CLI
// The estimator's own files, with a failure given at each step of putting them on disk (the
// seam's failures are errno values there): run as the front end runs it, and from the command
// line. Each file must be the old one or the new one whole, no temporary may be left, and a
// failure that leaves the old file must be told.
struct Y4Scenario {
    const char* label;
    const char* file;
    std::vector<std::string> args;  // none: as the front end runs it
    // A failure once the report that names it is in place removes the old file, so that no
    // other run's stands beside the report.
    bool oldRemoved = false;
};

const Y4Scenario y4Scenarios[] = {
    {"y4 run by the front end", "output.res", {}},
    {"y4 run by the front end", "output.pdf", {}, true},
    {"y4 -o", "out.csv", {"--format", "csv", "-o", "out.csv", "CHILD.DAT"}},
    {"y4 --pdf", "out.pdf", {"--pdf", "out.pdf", "CHILD.DAT"}},
};

struct Y4Run {
    int status = 0;
    int stepsRun = 0;  // of the step on the scenario's file
    std::optional<std::string> after, report;
    std::vector<std::string> temporaries;
};

// One run in `dir`, freshly laid out, with the step failing after `skip` runs (error 0: none).
Y4Run runY4(const fs::path& dir, const Y4Scenario& sc, FileStep step, int error, int skip) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string sample = testing::readFile(fs::path(ZOLAN_SOURCE_RES) / "CHILD.DAT");
    testing::writeFile(dir / "input.res", sample);
    testing::writeFile(dir / "CHILD.DAT", sample);
    if (sc.args.empty()) testing::writeFile(dir / "output.res", " OLD\r\n");
    testing::writeFile(dir / sc.file, "OLD\r\n");
    FaultSeam& seam = estimator::fileFaults();
    seam.clear();
    Y4Run run;
    seam.watch(step, [&](std::string_view name) { run.stepsRun += name == sc.file; });
    if (error) seam.fail(step, error, skip, 1, sc.file);
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    std::vector<std::string> words{"y4"};
    words.insert(words.end(), sc.args.begin(), sc.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    run.status = sc.args.empty()
                     ? estimator::runForFrontEnd()
                     : estimator::runCommandLine(static_cast<int>(words.size()), argv.data());
    std::fflush(stdout);
    fs::current_path(here);
    seam.clear();
    if (fs::exists(dir / sc.file)) run.after = testing::readFile(dir / sc.file);
    if (fs::exists(dir / "output.res")) run.report = testing::readFile(dir / "output.res");
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(FileSystem::temporaryPrefix))
            run.temporaries.push_back(e.path().filename().string());
    return run;
}

TEST(FaultsAcrossTheRoad, EveryFileOfTheEstimatorIsOldOrNewWhole) {
    const fs::path dir = fs::temp_directory_path() / ("y4-faults-" + std::to_string(getpid()));
    const std::optional<std::string> old = "OLD\r\n";
    for (const Y4Scenario& sc : y4Scenarios) {
        SCOPED_TRACE(std::string(sc.label) + ", " + sc.file);
        const Y4Run baseline = runY4(dir, sc, FileStep::Create, 0, 0);
        ASSERT_EQ(baseline.status, 0);
        ASSERT_TRUE(baseline.after && baseline.after != old) << "the run does not write it";
        for (const Step& st : steps)
            for (int error : {ENOSPC, EACCES}) {
                SCOPED_TRACE(std::string(st.name) + " " + std::strerror(error));
                int k = 0;
                for (; k < mostRuns; ++k) {
                    const Y4Run r = runY4(dir, sc, st.step, error, k);
                    if (r.stepsRun <= k) {
                        EXPECT_EQ(r.after, baseline.after) << "no failure: the new file";
                        break;
                    }
                    const bool whole = r.after == baseline.after;
                    const bool removed = sc.oldRemoved && !r.after && r.status != 0;
                    EXPECT_TRUE(whole || r.after == old || removed)
                        << "run " << k + 1 << ": MIXED or GONE";
                    EXPECT_EQ(r.temporaries, std::vector<std::string>{}) << "run " << k + 1;
                    // The PDF of a run of the front end is told of in its report instead.
                    const bool told =
                        r.status != 0 ||
                        (r.report && r.report->find("could not be written") != std::string::npos);
                    EXPECT_TRUE(whole || told) << "run " << k + 1 << ": the failure is not told";
                    if (!whole && r.after == old && sc.args.empty()) {
                        EXPECT_EQ(r.report->find("is also in the PDF file"), std::string::npos)
                            << "run " << k + 1 << ": the report names a PDF of another run";
                    }
                }
                EXPECT_LT(k, mostRuns) << "more runs of the step than the walk tries";
            }
    }
    fs::remove_all(dir);
}
#endif

}  // namespace
}  // namespace zolan
