#include "platform/drive_tree.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace zolan {

namespace {

fs::path executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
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
    fs::path installed = executableDir() / "../share/zolan";
    if (isFile(installed / "e1-y4.res")) return fs::weakly_canonical(installed).string();
#ifdef ZOLAN_SOURCE_RES
    if (isFile(fs::path(ZOLAN_SOURCE_RES) / "e1-y4.res")) return ZOLAN_SOURCE_RES;
#endif
    return {};
}

std::string estimatorProgram() {
    fs::path dir = executableDir();
    for (const fs::path& candidate : {dir / "../libexec/zolan/y4", dir / "y4"})
        if (isFile(candidate)) return fs::weakly_canonical(candidate).string();
#ifdef ZOLAN_BUILD_ESTIMATOR
    if (isFile(ZOLAN_BUILD_ESTIMATOR)) return ZOLAN_BUILD_ESTIMATOR;
#endif
    return {};
}

std::string createDriveTree(const std::string& root) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(root, ec))) return {};
    std::string source = systemFilesDir();
    if (source.empty()) return "the system's own files (e1-y4.res and the rest) were not found";
    fs::path target(root);
    if (!target.has_filename()) target = target.parent_path();
    fs::create_directories(target.parent_path(), ec);
    // Built beside the final place and renamed into it, so a tree is never half made.
    fs::path building = target;
    building += ".new-" + std::to_string(getpid());
    fs::remove_all(building, ec);
    fs::create_directories(building / "C", ec);
    fs::create_directory(building / "A", ec);
    fs::create_directory(building / "B", ec);
    if (ec) return "cannot create " + building.string() + ": " + ec.message();
    for (const auto& entry : fs::directory_iterator(source, ec)) {
        if (!entry.is_regular_file()) continue;
        fs::copy_file(entry.path(), building / "C" / entry.path().filename(), ec);
        if (ec) break;
    }
    std::string estimator = estimatorProgram();
    if (!ec && !estimator.empty()) fs::copy_file(estimator, building / "C" / "y4", ec);
    if (!ec) fs::rename(building, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(building, ignored);
        return "cannot create the drive tree " + target.string() + ": " + ec.message();
    }
    return {};
}

}  // namespace zolan
