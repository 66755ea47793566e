#pragma once
// The signal state a forked child starts its command with.

#include <signal.h>

namespace zolan {

// Between fork and exec a signal must not run this program's handlers in the child (they
// would give back the terminal or write a recovery copy from there): every caught signal
// goes back to its default before the mask is lifted. Ignored ones stay ignored, as exec
// keeps them, except SIGPIPE, which the program ignores for itself only.
inline void childSignalsToDefault() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) != 0) continue;
        bool caught = (now.sa_flags & SA_SIGINFO) != 0 ||
                      (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN);
        if (caught || sig == SIGPIPE) sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace zolan
