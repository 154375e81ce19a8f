#include "platform/posix/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace clx::posix {

namespace {

// Signal numbers run from 1 to below this on Linux, real-time signals included.
constexpr int SignalSlots = 65;

// Signal handlers can only reach the rest of the program through state like this.
volatile std::sig_atomic_t terminationSignal = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t stopAsked = 0;
volatile std::sig_atomic_t continued = 0;
// Set after a byte went into the pipe, so that emptying it costs nothing when none did.
volatile std::sig_atomic_t pipeWritten = 0;
// Set once the run is ending: at the first ending signal, or by mark_ending().
volatile std::sig_atomic_t endingNow = 0;
int pipeFds[2] = {-1, -1};
std::array<struct sigaction, SignalSlots> previous{};
std::array<bool, SignalSlots> caught{};

// The ending signals with a fixed number; the real-time ones are added at run time.
constexpr int FixedEnding[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
    SIGIO,  SIGPIPE, SIGXFSZ,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

bool in_range(int sig) { return sig > 0 && sig < SignalSlots; }

void wake() {
    if (pipeFds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
        pipeWritten = 1;
    }
}

extern "C" void on_signal(int sig, siginfo_t* info, void*) {
    const int saved = errno;
    switch (sig) {
        case SIGWINCH: resized = 1; break;
        case SIGCONT: continued = 1; break;
        case SIGTSTP: stopAsked = 1; break;
        case SIGTTIN:
        case SIGTTOU:
            // Sent by the kernel for this process's own read or write of the terminal from the
            // background: stopped there, as by default, and the call is made again once the
            // process is continued. Sent by another process: a stop asked for, as SIGTSTP.
            if (info == nullptr || info->si_code > 0) {
                ::raise(SIGSTOP);
                errno = saved;
                return;
            }
            stopAsked = 1;
            break;
        case SIGPIPE:
        case SIGXFSZ:
            // Sent by the kernel to this process for its own write: the write fails and says so.
            if (info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid()) {
                errno = saved;
                return;
            }
            [[fallthrough]];
        default:
            // The first ending signal is the one that counts.
            if (terminationSignal == 0) terminationSignal = sig;
            endingNow = 1;
            break;
    }
    wake();
    errno = saved;
}

// Takes sig where it has its default action, the one that would end (or stop) the process:
// one that is ignored (nohup) or handled already (a profiler's SIGPROF) is left as it is.
// SIGWINCH and SIGCONT, which end nothing, are always taken.
void catch_signal(int sig, bool always) {
    if (!in_range(sig) || caught[static_cast<std::size_t>(sig)]) return;
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) return;
    const bool byDefault = (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL;
    if (!always && !byDefault) return;
    struct sigaction sa {};
    sa.sa_sigaction = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    if (::sigaction(sig, &sa, &previous[static_cast<std::size_t>(sig)]) != 0) return;
    caught[static_cast<std::size_t>(sig)] = true;
    // A signal blocked by whoever started the program would never arrive.
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
}

}  // namespace

bool is_ending_signal(int sig) {
    for (const int s : FixedEnding) {
        if (s == sig) return true;
    }
    return sig >= SIGRTMIN && sig <= SIGRTMAX;
}

void install_signal_handlers(StopSignal stop) {
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
    }
    for (const int sig : FixedEnding) catch_signal(sig, false);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catch_signal(sig, false);
    catch_signal(SIGWINCH, true);
    catch_signal(SIGCONT, true);
    if (stop == StopSignal::Caught) {
        catch_signal(SIGTSTP, false);
        catch_signal(SIGTTIN, false);
        catch_signal(SIGTTOU, false);
    }
}

void mark_ending() { endingNow = 1; }

bool run_ending() {
    if (endingNow != 0) return true;
    // Signals that come together are delivered one on top of the other: the handler of the
    // later one runs first, while the earlier one, its handler still to run, is blocked. An
    // ending signal blocked or pending now has thus come already: the run is ending.
    sigset_t blocked;
    sigset_t pending;
    if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || ::sigpending(&pending) != 0) return false;
    for (int sig = 1; sig < SignalSlots; ++sig) {
        if (!caught[static_cast<std::size_t>(sig)] || !is_ending_signal(sig)) continue;
        if (sigismember(&blocked, sig) == 1 || sigismember(&pending, sig) == 1) return true;
    }
    return false;
}

bool sent_by_another_process(const siginfo_t* info) {
    return info != nullptr && info->si_code <= 0 && info->si_pid != ::getpid();
}

void restore_signal_handlers() {
    endingNow = 0;
    for (int sig = 1; sig < SignalSlots; ++sig) {
        if (!caught[static_cast<std::size_t>(sig)]) continue;
        ::sigaction(sig, &previous[static_cast<std::size_t>(sig)], nullptr);
        caught[static_cast<std::size_t>(sig)] = false;
    }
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

bool take_stop() {
    const bool s = stopAsked != 0;
    stopAsked = 0;
    return s;
}

bool take_continue() {
    const bool c = continued != 0;
    continued = 0;
    return c;
}

void drain_signal_pipe() {
    // Cleared before the pipe is read: a byte written after the read leaves it set.
    if (pipeFds[0] < 0 || pipeWritten == 0) return;
    pipeWritten = 0;
    char buf[64];
    while (::read(pipeFds[0], buf, sizeof buf) > 0) {
    }
}

void stop_process() {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    struct sigaction ours {};
    ::sigaction(SIGTSTP, &byDefault, &ours);
    sigset_t one;
    sigset_t before;
    sigemptyset(&one);
    sigaddset(&one, SIGTSTP);
    ::pthread_sigmask(SIG_UNBLOCK, &one, &before);
    ::raise(SIGTSTP);  // returns when the process is continued
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace clx::posix
