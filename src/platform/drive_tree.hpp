#pragma once
#include <string>

namespace zolan {

// Where the drive tree is: $ZOLAN_ROOT, else $XDG_DATA_HOME/zolan, else ~/.local/share/zolan.
std::string driveTreeRoot();

// The directory of the system's own files: the installed share directory beside the
// executable, or the source tree's res/ when run from the build tree.
std::string systemFilesDir();

// The estimator program to put on drive C, or empty when none is found.
std::string estimatorProgram();

// Removes what a first start killed part-way left beside the tree ("ROOT.new-PID" of a
// process no longer running).
void removeAbandonedTrees(const std::string& root);

// Creates the drive tree on first run: C/ with the system's own files and the estimator,
// empty A/ and B/. An existing tree is never touched. Returns an error text, or empty.
std::string createDriveTree(const std::string& root);
// The same from a given directory of system files and estimator program (empty: none).
std::string createDriveTree(const std::string& root, const std::string& source,
                            const std::string& estimator);

}  // namespace zolan
