#include "platform/posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace clx::posix {

namespace {
// Signal handlers can only reach the rest of the program through state like this.
volatile std::sig_atomic_t terminationSignal = 0;
volatile std::sig_atomic_t resized = 0;
int pipeFds[2] = {-1, -1};
struct sigaction previous[4];
constexpr int Watched[4] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
bool installed = false;

extern "C" void on_signal(int sig) {
    const int saved = errno;
    if (sig == SIGWINCH) {
        resized = 1;
    } else {
        terminationSignal = sig;
    }
    if (pipeFds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    }
    errno = saved;
}
}  // namespace

void install_signal_handlers() {
    if (installed) return;
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < 4; ++i) ::sigaction(Watched[i], &sa, &previous[i]);
    // A closed terminal or pipe must show up as a write error, not end the process unreported.
    ::signal(SIGPIPE, SIG_IGN);
    installed = true;
}

void restore_signal_handlers() {
    if (!installed) return;
    for (int i = 0; i < 4; ++i) ::sigaction(Watched[i], &previous[i], nullptr);
    installed = false;
}

int signal_pipe_fd() { return pipeFds[0]; }

int pending_termination() {
    const int sig = terminationSignal;
    terminationSignal = 0;
    return sig;
}

bool take_resize() {
    const bool r = resized != 0;
    resized = 0;
    return r;
}

void drain_signal_pipe() {
    if (pipeFds[0] < 0) return;
    char buf[64];
    while (::read(pipeFds[0], buf, sizeof buf) > 0) {
    }
}

}  // namespace clx::posix
