/*
 * Remembers one process to kill and up to two files to remove, and does both when runEndActions is
 * called. Each registration replaces the previous one of its kind.
 */
#include "platform/end_actions.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace zolan {

namespace {

struct EndActions {
    pid_t command = 0;
    int dirFd = -1;
    char names[2][256] = {};
};
EndActions endActions;

// Every signal is held while the actions change, so a handler never finds them half-set.
struct AllSignalsHeld {
    sigset_t old;
    AllSignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &old);
    }
    ~AllSignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
    AllSignalsHeld(const AllSignalsHeld&) = delete;
    AllSignalsHeld& operator=(const AllSignalsHeld&) = delete;
};

// A name of 256 characters or more is stored as empty, so nothing is removed instead of a file
// with a shortened name.
void copyName(char (&to)[256], const char* from) {
    to[0] = 0;
    if (from && std::strlen(from) < sizeof to) std::strcpy(to, from);
}

}  // namespace

void stopAtEnd(pid_t command) {
    AllSignalsHeld held;
    endActions.command = command;
}

void removeAtEnd(int dirFd, const char* first, const char* second) {
    AllSignalsHeld held;
    endActions.dirFd = dirFd;
    copyName(endActions.names[0], first);
    copyName(endActions.names[1], second);
}

void runEndActions() {
    // Zero must not reach kill, which would take it as this program's own process group.
    if (endActions.command > 0) kill(endActions.command, SIGKILL);
    endActions.command = 0;
    if (endActions.dirFd >= 0)
        for (const char* name : endActions.names)
            if (name[0]) unlinkat(endActions.dirFd, name, 0);
    // With both entries reset, a second run does nothing. The descriptor itself is not closed.
    endActions.dirFd = -1;
}

}  // namespace zolan
