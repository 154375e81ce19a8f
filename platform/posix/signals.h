// How the program meets signals. A handler only records what came and writes a byte to a
// pipe that every wait watches; the backends act on it in their own time, on their own thread.
//
// What is watched:
//  - the ending signals: every signal whose default action ends the process and that does not
//    report a fault of the program itself: SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
//    SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT, the real-time signals,
//    and SIGPIPE and SIGXFSZ when another process sends them (the program's own write to a
//    closed pipe or past the file size limit is not a signal to end: the write fails with
//    EPIPE or EFBIG and the writer reports it). They end the run as "yes" at the quit prompt
//    does. Only a signal with its default action is taken: one that was ignored when the
//    handlers were installed (nohup, a background job of a shell without job control) would
//    not have ended the process and stays ignored, and one that something else handles
//    already (a profiler's SIGPROF) stays with it.
//  - SIGWINCH: the terminal's size changed.
//  - SIGCONT: the process was continued after a stop.
//  - SIGTSTP, where the caller asks for it (the terminal, which must put the terminal back
//    before the process stops): a stop asked for; the caller stops with stop_process().
//    SIGTTIN and SIGTTOU with it: sent by another process, they ask for the same stop; sent
//    by the kernel for the process's own use of the terminal from the background, they stop
//    it there as by default.
// The signals of a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP) are the
// program's last-resort handler's, not these.
//
// Once installed the handlers stay for the life of the process: a signal that comes while the
// run is ending is recorded, and nobody looks at it any more, so it changes nothing.
#pragma once

#include <csignal>

namespace clx::posix {

enum class StopSignal {
    Default,  // SIGTSTP stops the process at once (nothing to put back first)
    Caught,   // SIGTSTP is recorded; see take_stop() and stop_process()
};

// Installs the handlers; a second call only adds what the first did not catch.
void install_signal_handlers(StopSignal stop = StopSignal::Default);
// Puts back the dispositions found at installation. The program never calls it (its handlers
// stay to the end); for tests.
void restore_signal_handlers();
// The read end of the signal pipe: readable after any watched signal.
int signal_pipe_fd();
// The first ending signal received since the last call, or 0.
int pending_termination();
// True once after each SIGWINCH.
bool take_resize();
// True once after each SIGTSTP, where it is caught.
bool take_stop();
// True once after each SIGCONT.
bool take_continue();
// Empties the signal pipe; costs no system call when no signal came since the last time.
void drain_signal_pipe();
// Stops the process as SIGTSTP's default action does, and returns once it is continued (at
// once where the stop is refused: a process group without a shell to continue it cannot
// stop). A SIGTSTP caught before stays caught afterwards.
void stop_process();
// The run is ending: from the first ending signal on, or from this call (the run's own way
// out). From then on a signal that another process sends changes nothing, a crash signal
// included (see sent_by_another_process); a fault of the program itself still ends it.
void mark_ending();
// True once the run is ending, or an ending signal has come whose handler has yet to run.
// Safe in a signal handler.
bool run_ending();
// True when the signal of `info` was sent by another process (kill, sigqueue), not raised by
// the kernel for a fault or by the program itself.
bool sent_by_another_process(const siginfo_t* info);
// Whether sig is one of the ending signals above, as the handlers take it when another
// process sends it.
bool is_ending_signal(int sig);

}  // namespace clx::posix
