#pragma once
// The steps of reading and writing files, and the test-only seam that makes chosen steps
// fail, so that every failure a disk can give is tested, as root too.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zolan {

enum class FileStep { OpenRead, Create, Read, Write, Fsync, Chmod, Rename, DirSync, Remove, List };

// Failures are given in the numbers of the seam's user: the front end's run-time error
// numbers, y4's errno values.
class FaultSeam {
  public:
    // The step fails with the error after `skip` successful runs, `times` times over
    // (times < 0: for ever). With nameContains set, only steps on matching names count.
    void fail(FileStep step, int errorNumber, int skip = 0, int times = 1,
              std::string nameContains = {});
    void clear() {
        faults_.clear();
        watchers_.clear();
    }
    int count(FileStep step) const;
    void resetCounts() { counts_.clear(); }
    // Runs `watcher` each time the step is about to run, to look at the disk mid-way.
    void watch(FileStep step, std::function<void()> watcher) {
        watchers_.emplace_back(step, [w = std::move(watcher)](std::string_view) { w(); });
    }
    // The same, told the name of the file the step is on.
    void watch(FileStep step, std::function<void(std::string_view)> watcher) {
        watchers_.emplace_back(step, std::move(watcher));
    }

    // Asked before each step: 0, or the failure the step is to have.
    int check(FileStep step, std::string_view name);

  private:
    struct Fault {
        FileStep step;
        int error;
        int skip;
        int times;
        std::string nameContains;
    };
    std::vector<Fault> faults_;
    std::vector<std::pair<FileStep, std::function<void(std::string_view)>>> watchers_;
    std::map<FileStep, int> counts_;
};

}  // namespace zolan
