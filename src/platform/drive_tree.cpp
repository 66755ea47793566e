#include "platform/drive_tree.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace zolan {

namespace {

// Empty when it cannot be told: then nothing is looked up beside it (not relative to the
// working directory).
fs::path executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec || !exe.is_absolute() ? fs::path() : exe.parent_path();
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The build tree's files are used only by the build tree's own program, so that an installed
// copy never picks up a source tree that happens to lie where it was built.
bool runFromBuildTree([[maybe_unused]] const fs::path& dir) {
#ifdef ZOLAN_BUILD_PROGRAM_DIR
    std::error_code ec;
    return !dir.empty() && fs::equivalent(dir, ZOLAN_BUILD_PROGRAM_DIR, ec);
#else
    return false;
#endif
}

// The installed layout relative to the executable's directory, as configured at build time.
#ifndef ZOLAN_SHARE_FROM_BIN
#define ZOLAN_SHARE_FROM_BIN "../share/zolan"
#endif
#ifndef ZOLAN_LIBEXEC_FROM_BIN
#define ZOLAN_LIBEXEC_FROM_BIN "../libexec/zolan"
#endif

// Where a folder made by the user is filled: inside it, so that the drives are renamed in
// on the same file system.
constexpr std::string_view fillingPrefix = ".zolan-new-";

// Removes the folders "STEMpid" in dir whose process no longer runs: a first start running
// now, in another terminal, is building there.
void removeAbandonedBuildings(const fs::path& dir, std::string_view stem) {
    std::error_code ec;
    std::vector<fs::path> abandoned;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
        const std::string digits = name.substr(stem.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        const auto pid = static_cast<pid_t>(std::stol(digits));
        if (pid > 0 && pid != getpid() && (kill(pid, 0) == 0 || errno == EPERM)) continue;
        abandoned.push_back(entry.path());
    }
    for (const auto& path : abandoned) fs::remove_all(path, ec);
}

// A folder that is to be filled as the first run's tree: it holds nothing, or only the
// empty diskette drives of a fill that stopped before drive C was put in place.
bool awaitsFilling(const fs::path& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return false;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code inner;
        if ((name != "A" && name != "B") || entry.is_symlink(inner) || !entry.is_directory(inner) ||
            !fs::is_empty(entry.path(), inner))
            return false;
    }
    return !ec;
}

}  // namespace

std::string driveTreeRoot() {
    if (const char* root = std::getenv("ZOLAN_ROOT"); root && *root) return root;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return (fs::path(data) / "zolan").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local/share/zolan").string();
}

std::string systemFilesDir() {
    const fs::path dir = executableDir();
    if (!dir.empty()) {
        fs::path installed = dir / ZOLAN_SHARE_FROM_BIN;
        if (isFile(installed / "parm.res")) return fs::weakly_canonical(installed).string();
    }
#ifdef ZOLAN_SOURCE_RES
    if (runFromBuildTree(dir) && isFile(fs::path(ZOLAN_SOURCE_RES) / "parm.res"))
        return ZOLAN_SOURCE_RES;
#endif
    return {};
}

std::string estimatorProgram() {
    const fs::path dir = executableDir();
    if (dir.empty()) return {};
    if (fs::path installed = dir / ZOLAN_LIBEXEC_FROM_BIN / "y4"; isFile(installed))
        return fs::weakly_canonical(installed).string();
#ifdef ZOLAN_BUILD_ESTIMATOR
    if (runFromBuildTree(dir) && isFile(ZOLAN_BUILD_ESTIMATOR)) return ZOLAN_BUILD_ESTIMATOR;
#endif
    return {};
}

void removeAbandonedTrees(const std::string& root) {
    fs::path target(root);
    if (!target.has_filename()) target = target.parent_path();
    // Beside the tree when it was made whole, inside it when a folder was being filled.
    removeAbandonedBuildings(target.parent_path(), target.filename().string() + ".new-");
    removeAbandonedBuildings(target, fillingPrefix);
}

std::string createDriveTree(const std::string& root) {
    removeAbandonedTrees(root);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(root, ec)) && !awaitsFilling(root)) return {};
    std::string source = systemFilesDir();
    if (source.empty()) {
        fs::path dir = executableDir();
        return "the system's own files (parm.res and the rest) were not found" +
               (dir.empty() ? std::string()
                            : " in " + (dir / ZOLAN_SHARE_FROM_BIN).lexically_normal().string());
    }
    return createDriveTree(root, source, estimatorProgram());
}

std::string createDriveTree(const std::string& root, const std::string& source,
                            const std::string& estimator) {
    std::error_code ec;
    fs::path target(root);
    if (!target.has_filename()) target = target.parent_path();
    // A folder the user made first is filled where it stands (it may be a link, or a
    // mounted stick); a missing tree is built beside its place and renamed into it, so a
    // tree is never half made.
    const bool filling = awaitsFilling(target);
    if (!filling && fs::exists(fs::symlink_status(target, ec))) return {};
    fs::path building = target;
    if (filling) {
        building /= std::string(fillingPrefix) + std::to_string(getpid());
    } else {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return "cannot create the drive tree " + target.string() + ": " + ec.message();
        building += ".new-" + std::to_string(getpid());
    }
    fs::remove_all(building, ec);
    ec.clear();
    for (const char* drive : {"C", "A", "B"}) {
        if (!ec) fs::create_directories(building / drive, ec);
    }
    if (ec) {
        std::error_code ignored;
        fs::remove_all(building, ignored);
        return "cannot create the drive tree " + target.string() + ": " + ec.message();
    }
    auto copyIn = [&](const fs::path& from, const fs::path& to) {
        // A signal can interrupt the copy; it is simply made again.
        do {
            ec.clear();
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        } while (ec == std::errc::interrupted);
        // The files become the user's own: parm.res, for one, is written back.
        if (!ec)
            fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add, ec);
    };
    for (const auto& entry : fs::directory_iterator(source, ec)) {
        if (!entry.is_regular_file()) continue;
        copyIn(entry.path(), building / "C" / entry.path().filename());
        if (ec) break;
    }
    if (!ec && !estimator.empty()) copyIn(estimator, building / "C" / "y4");
    if (!ec && filling) {
        // Drive C last: a fill stopped before it leaves a folder that is filled again.
        for (const char* drive : {"A", "B", "C"})
            if (!ec) fs::rename(building / drive, target / drive, ec);
        if (!ec) fs::remove(building, ec);
    } else if (!ec) {
        fs::rename(building, target, ec);
    }
    if (ec) {
        std::error_code ignored;
        fs::remove_all(building, ignored);
        // Another start made the tree meanwhile: that one is used, never overwritten.
        if (fs::exists(fs::symlink_status(filling ? target / "C" : target, ignored))) return {};
        return "cannot create the drive tree " + target.string() + ": " + ec.message();
    }
    return {};
}

}  // namespace zolan
