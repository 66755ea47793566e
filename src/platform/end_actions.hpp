#pragma once
#include <sys/types.h>

namespace zolan {

// What must still be done when a signal ends the program at once, prepared beforehand:
// the signal handler may only call what is safe there (kill, unlink), never allocate.

// The printer command taking a job now (0: none). It is killed, not handed the end of its
// input, so that a spooler never prints part of a job as if it were whole.
void stopAtEnd(pid_t command);

// Called by the signal handler that ends the program: the command is killed and the
// temporaries being written (kept by their writers) are removed.
void runEndActions();

}  // namespace zolan
