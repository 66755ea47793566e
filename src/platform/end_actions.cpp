/*
 * Keeps one command's process id for the final kill, which precedes the removal of temporaries.
 */
#include "platform/end_actions.hpp"

#include <signal.h>

#include <atomic>

#include "zolan/file_writer.hpp"

namespace zolan {

namespace {

std::atomic<pid_t> commandAtEnd{0};

}  // namespace

void stopAtEnd(pid_t command) {
    commandAtEnd.store(command);
}

void runEndActions() {
    // Pid 0 must never reach kill: it would signal this program's whole process group.
    if (const pid_t command = commandAtEnd.exchange(0); command > 0) kill(command, SIGKILL);
    removeTemporariesNow();
}

}  // namespace zolan
