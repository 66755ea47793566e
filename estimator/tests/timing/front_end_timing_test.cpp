// Ratios of processor time of the built y4, apart from the unit suite (label "timing"): a
// ratio holds only for the optimised program, so an unoptimised build (the debug and
// sanitizer presets) skips it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_io.hpp"

namespace fs = std::filesystem;

namespace {

// The processor time (user and system) of one run of y4 in `dir`.
double processorTime(const fs::path& dir, const std::vector<const char*>& args) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(99);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<char*> argv{const_cast<char*>("y4")};
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        ::execv(ZOLAN_Y4_PATH, argv.data());
        ::_exit(98);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST(Y4Timing, TheFrontEndsRunCostsLittleMoreThanAStart) {
#ifndef __OPTIMIZE__
    GTEST_SKIP() << "the ratio is that of an optimised build";
#endif
    char tmpl[] = "/tmp/y4-timing-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    // The run with its PDF against a bare start of the same program, in turns, each the
    // median of many: the work of the run, apart from the waits of the disk it flushes to.
    zolan::testing::writeFile(dir / "input.res", zolan::testing::readFile(ZOLAN_EST_SAMPLE));
    std::vector<double> bare, whole;
    for (int i = 0; i < 31; ++i) {
        bare.push_back(processorTime(dir, {"--version"}));
        whole.push_back(processorTime(dir, {}));
    }
    const bool made = fs::exists(dir / "output.pdf");
    fs::remove_all(dir);
    ASSERT_TRUE(made);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    EXPECT_LT(median(whole), 3 * median(bare))
        << "start " << median(bare) * 1e3 << " ms, run " << median(whole) * 1e3 << " ms";
}

}  // namespace
