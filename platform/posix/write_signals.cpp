#include "platform/posix/write_signals.h"

#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace clx::posix {

namespace {

extern "C" void on_write_signal(int sig, siginfo_t* info, void*) {
    // The kernel's signal for the process's own write names the process itself as its sender.
    if (info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid()) return;
    // Another process sent it: what it would have done without this handler. The signal is
    // blocked while its handler runs, so it arrives once the handler returns.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void fail_own_writes() {
    for (const int sig : {SIGPIPE, SIGXFSZ}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_sigaction = on_write_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace clx::posix
