#pragma once
// The last step of a handler of a signal that ends the program: the signal is given again
// under its default action, so that whoever started the program sees what ended it. Only
// calls that are safe in a signal handler.

#include <signal.h>
#include <unistd.h>

namespace zolan {

[[noreturn]] inline void endBySignal(int sig) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
}

}  // namespace zolan
