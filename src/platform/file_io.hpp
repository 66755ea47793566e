#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

// File steps shared by the platform's own writers (the file layer, the printer, the PDF).

namespace zolan {

// Writes all the bytes, again after an interruption; false when the file refuses them.
bool writeAllTo(int fd, std::string_view bytes);

// The mode a new file gets: what open(2) would give 0666 under the process's umask.
mode_t newFileMode();

// Creates a temporary in a directory, private (0600) until it is whole, and locked, so that
// no start-up elsewhere takes it for litter while it is written. -1 with errno on failure.
int createTemporary(int dirFd, const std::string& name, int access);

}  // namespace zolan
