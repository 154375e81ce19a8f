/*
 * Clears recorded signals between tests and polls a forked child with a bounded wait instead of
 * blocking.
 */
#include "support/signal_checks.h"

#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/signals.h"

namespace clx::testing {

void forget_signals() {
    posix::drain_signal_pipe();
    (void)posix::pending_termination();
    (void)posix::take_resize();
    (void)posix::take_stop();
    (void)posix::take_continue();
}

bool wait_child(pid_t pid, int& status, int options) {
    for (int i = 0; i < 3000; ++i) {
        const pid_t r = ::waitpid(pid, &status, options | WNOHANG);
        if (r == pid) return true;
        // An error, such as no such child, ends the wait at once.
        if (r < 0) return false;
        ::usleep(10'000);
    }
    return false;
}

}  // namespace clx::testing
