// A long typing session in the worksheet on the test console: the sample data set on
// page 1 and page 2, then thousands of digits, Tabs and arrows. Reports the time per key.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/interpreter.hpp"
#include "platform/printer.hpp"
#include "platform/test_backend.hpp"
#include "shell/session.hpp"
#include "worksheet/sheet.hpp"

namespace fs = std::filesystem;

namespace {

using namespace zolan;

// A drive tree with the system's files on C, removed at the end.
struct Tree {
    fs::path root = fs::temp_directory_path() / ("zolan-bench-" + std::to_string(getpid()));
    Tree() {
        fs::create_directories(root / "C");
        for (const auto& entry : fs::directory_iterator(ZOLAN_SOURCE_RES))
            fs::copy_file(entry.path(), root / "C" / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// The keys of one session: mostly typing figures into numeric fields and moving on.
std::string typingSession(int rounds) {
    const std::string round =
        "1976{Tab}{Right}{Right}3{Down}{Up}{Left}"  // page 1
        "{PgUp}"                                    // page 2, data type 3
        "2350{Tab}412{Tab}385{Tab}37{Right}{Right}28{Enter}"
        "{Down}{Down}{Left}{Left}9{BS}7{Tab}{Up}123456789{Right}{Home}"
        "2050{Tab}1748{Tab}1652{Tab}214{Tab}171{Tab}{End}{Left}{Right}"
        "{PgDn}";  // back to page 1
    std::string keys;
    for (int i = 0; i < rounds; ++i) keys += round;
    return keys;
}

void BM_WorksheetTyping(benchmark::State& state) {
    Tree tree;
    TestBackend backend;
    FakeClock clock;
    FileSystem files(tree.root.string());
    Console console(backend);
    CommandInterpreter interpreter(files, console);
    Printer printer((tree.root / "printer").string(), "");
    Worksheet worksheet;
    Session s(console, files, clock, interpreter, printer, worksheet);

    const std::string script = typingSession(static_cast<int>(state.range(0)));
    const auto keyCount = static_cast<std::int64_t>(parseKeyScript(script).size());
    std::int64_t keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        backend.type(script);
        state.ResumeTiming();
        try {
            runScreens(s, {Screen::WorksheetLoad, LoadRequest{"C", "CHILD.DAT"}});
        } catch (const ScriptExhausted&) {
        }
        keys += keyCount;
    }
    if (s.ws.pageNumber != 1 || s.ws.grid[2].substr(0, 4) != "2050") {
        state.SkipWithError("the session did not end where it should");
        return;
    }
    state.counters["keys"] = static_cast<double>(keyCount);
    state.counters["per_key"] = benchmark::Counter(
        static_cast<double>(keys), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorksheetTyping)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
