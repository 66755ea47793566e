/*
 * Counts each step it is asked about, runs the watchers, then lets the first matching fault that
 * has no skips left decide the result.
 */
#include "zolan/fault_seam.hpp"

namespace zolan {

void FaultSeam::fail(FileStep step, int errorNumber, int skip, int times,
                     std::string nameContains) {
    faults_.push_back(Fault{step, errorNumber, skip, times, std::move(nameContains)});
}

int FaultSeam::count(FileStep step) const {
    auto it = counts_.find(step);
    return it == counts_.end() ? 0 : it->second;
}

int FaultSeam::check(FileStep step, std::string_view name) {
    ++counts_[step];
    for (const auto& [watched, watcher] : watchers_)
        if (watched == step) watcher(name);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->step != step) continue;
        if (!it->nameContains.empty() && name.find(it->nameContains) == std::string_view::npos)
            continue;
        // With skip 1 and times 2, the first matching call passes, the second and third fail, and
        // the fault is then erased, so the fourth passes.
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        int error = it->error;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return error;
    }
    return 0;
}

}  // namespace zolan
