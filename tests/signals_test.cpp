// The signal handlers: which signals end the run, the ones that do not (the program's own
// write to a closed pipe or past the file size limit), a burst, signals ignored or blocked by
// whoever started the program, the job-control signals, and a stop that really stops.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/posix_time.h"
#include "platform/posix/signals.h"
#include "support/signal_checks.h"

namespace clx {
namespace {

using testing::forget_signals;
using testing::wait_child;

// The tests raise real signals in their own process and then ask what the handlers recorded. A
// caught signal leaves a record and makes the signal pipe readable; pending_termination and the
// take_ functions each hand out their record once, while the pipe has to be drained separately.
// Handlers and records belong to the whole process, so the fixture installs and forgets around
// each test, and a test that needs another starting state restores first, changes it, then
// installs again. Looking at the pipe uses a poll with no timeout and reads nothing from it.
bool pipe_readable() {
    pollfd p{posix::signal_pipe_fd(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

class Signals : public ::testing::Test {
protected:
    void SetUp() override {
        posix::install_signal_handlers(posix::StopSignal::Caught);
        forget_signals();
    }
    void TearDown() override {
        // Forgetting comes after the restore, so whatever the handlers recorded up to then does
        // not reach the next test.
        posix::restore_signal_handlers();
        forget_signals();
    }
};

std::vector<int> ending_signals() {
    // The list is built at run time because SIGRTMIN and SIGRTMAX are not constants in glibc. The
    // real-time range is tried at both ends and at one point inside.
    std::vector<int> s{SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                       SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT, SIGPIPE, SIGXFSZ, SIGRTMIN,
                       SIGRTMIN + 5, SIGRTMAX};
    return s;
}

TEST_F(Signals, EveryEndingSignalIsRecordedAndWakesTheWaits) {
    for (const int sig : ending_signals()) {
        SCOPED_TRACE(std::string("signal ") + std::to_string(sig));
        EXPECT_TRUE(posix::is_ending_signal(sig));
        ASSERT_EQ(::raise(sig), 0);  // sent by a process: SIGPIPE and SIGXFSZ count too
        EXPECT_TRUE(pipe_readable());
        EXPECT_EQ(posix::pending_termination(), sig);
        // Asking takes the record away, so the same signal is not reported twice.
        EXPECT_EQ(posix::pending_termination(), 0);
        // Emptied here so that the next signal finds a quiet pipe and pipe_readable speaks for
        // that signal alone.
        posix::drain_signal_pipe();
        EXPECT_FALSE(pipe_readable());
    }
}

TEST_F(Signals, OtherSignalsAreNotEndings) {
    // These are only classified, not raised: several would end or stop the test process.
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP, SIGCHLD, SIGWINCH,
                          SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGSTOP, SIGKILL, SIGURG}) {
        EXPECT_FALSE(posix::is_ending_signal(sig)) << sig;
    }
}

TEST_F(Signals, TheProgramsOwnWriteToAClosedPipeFailsInsteadOfEnding) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    // The read end is closed, so this write raises SIGPIPE in the process. It can return EPIPE
    // only if that signal does not end the run.
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
    EXPECT_EQ(posix::pending_termination(), 0);
    EXPECT_FALSE(pipe_readable());
}

TEST_F(Signals, TheProgramsOwnWritePastTheFileSizeLimitFailsInsteadOfEnding) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("clx_fsize_" + std::to_string(::getpid()))).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again
    // without privileges.
    small.rlim_cur = 16;
    // Until the limit is put back, this process cannot write past byte 16 of any regular file, a
    // redirected test log included. The results are therefore kept in variables and checked
    // afterwards.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Writes directly to the descriptor, past the stdio buffer, so the limit is met here: 16 of
    // the 20 bytes fit. The next write starts at the limit and fails outright.
    const ssize_t n = ::write(::fileno(f), "0123456789abcdefghij", 20);
    errno = 0;
    const ssize_t again = ::write(::fileno(f), "x", 1);
    // Saved at once, since the calls that clean up may change errno.
    const int errorAgain = errno;
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::fclose(f);
    std::filesystem::remove(path);
    EXPECT_EQ(n, 16);  // as much as the limit lets through
    EXPECT_EQ(again, -1);
    EXPECT_EQ(errorAgain, EFBIG);
    EXPECT_EQ(posix::pending_termination(), 0);
}

TEST_F(Signals, InABurstTheFirstEndingCountsAndNoneEndsTheProcess) {
    for (int i = 0; i < 200; ++i) ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGQUIT), 0);
    // The first ending signal is kept and the later ones are not queued behind it: after SIGINT is
    // taken, nothing remains of SIGTERM or SIGQUIT.
    EXPECT_EQ(posix::pending_termination(), SIGINT);
    EXPECT_EQ(posix::pending_termination(), 0);
}

TEST_F(Signals, JobControlAndResizeAreToldOnceEach) {
    ASSERT_EQ(::raise(SIGCONT), 0);
    ASSERT_EQ(::raise(SIGWINCH), 0);
    ASSERT_EQ(::raise(SIGTSTP), 0);  // caught: recorded, the process goes on
    EXPECT_TRUE(pipe_readable());
    // The three records are independent: taking one leaves the others in place, and none of them
    // counts as an ending.
    EXPECT_TRUE(posix::take_continue());
    EXPECT_FALSE(posix::take_continue());
    EXPECT_TRUE(posix::take_resize());
    EXPECT_FALSE(posix::take_resize());
    EXPECT_TRUE(posix::take_stop());
    EXPECT_FALSE(posix::take_stop());
    EXPECT_EQ(posix::pending_termination(), 0);
}

TEST_F(Signals, TtinAndTtouFromAProcessAskForTheStopAsTstpDoes) {
    for (const int sig : {SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(sig);
        ASSERT_EQ(::raise(sig), 0);  // from a process (this one): caught, the process goes on
        EXPECT_TRUE(pipe_readable());
        EXPECT_TRUE(posix::take_stop());
        EXPECT_FALSE(posix::take_stop());
        EXPECT_EQ(posix::pending_termination(), 0);
        posix::drain_signal_pipe();
    }
}

TEST_F(Signals, TheRunIsEndingFromTheFirstEndingSignalOrWhenMarked) {
    EXPECT_FALSE(posix::run_ending());
    ASSERT_EQ(::raise(SIGUSR1), 0);
    EXPECT_TRUE(posix::run_ending());
    EXPECT_EQ(posix::pending_termination(), SIGUSR1);
    posix::restore_signal_handlers();  // a run afresh
    posix::install_signal_handlers(posix::StopSignal::Caught);
    EXPECT_FALSE(posix::run_ending());
    // No signal is involved here: the mark alone makes the run count as ending.
    posix::mark_ending();
    EXPECT_TRUE(posix::run_ending());
}

TEST(SignalSender, OnlyAnotherProcessesSignalIsSentByAnotherProcess) {
    struct Case {
        const char* what;
        int code;
        bool ownPid;
        bool another;
    };
    // SI_USER appears twice with different answers, so the sender's pid decides there. The fault
    // and the kernel case carry a foreign pid too and are ruled out by their code.
    const Case cases[] = {
        {"kill from another process", SI_USER, false, true},
        {"sigqueue from another process", SI_QUEUE, false, true},
        {"kill from the process itself", SI_USER, true, false},
        {"raise, abort", SI_TKILL, true, false},
        {"a fault (SEGV_MAPERR)", SEGV_MAPERR, false, false},
        {"the kernel", SI_KERNEL, false, false},
    };
    for (const Case& c : cases) {
        siginfo_t info{};
        info.si_code = c.code;
        // The pid next to this one need not exist, as it is only compared.
        info.si_pid = c.ownPid ? ::getpid() : ::getpid() + 1;
        EXPECT_EQ(posix::sent_by_another_process(&info), c.another) << c.what;
    }
    EXPECT_FALSE(posix::sent_by_another_process(nullptr));
}

TEST_F(Signals, ASignalIgnoredByWhoeverStartedTheProgramStaysIgnored) {
    // nohup: SIGHUP ignored; a background job of a shell without job control: SIGINT ignored.
    posix::restore_signal_handlers();
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGINT, SIG_IGN);
    // Installing comes after the two signals are set to ignored, because it is the state found at
    // this point that must be respected.
    posix::install_signal_handlers();
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_EQ(posix::pending_termination(), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);  // still taken
    EXPECT_EQ(posix::pending_termination(), SIGTERM);
    posix::restore_signal_handlers();
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    // Neither installing nor restoring may replace the ignored state.
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ::signal(SIGHUP, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
}

// Does nothing; its address is what the test compares.
extern "C" void someone_elses_handler(int) {}

TEST_F(Signals, ASignalHandledBySomethingElseStaysWithIt) {
    posix::restore_signal_handlers();
    struct sigaction theirs {};
    theirs.sa_handler = someone_elses_handler;
    sigemptyset(&theirs.sa_mask);
    ASSERT_EQ(::sigaction(SIGPROF, &theirs, nullptr), 0);
    posix::install_signal_handlers();
    ASSERT_EQ(::raise(SIGPROF), 0);
    EXPECT_EQ(posix::pending_termination(), 0);
    struct sigaction now {};
    ::sigaction(SIGPROF, nullptr, &now);
    EXPECT_EQ(now.sa_handler, someone_elses_handler);
    ::signal(SIGPROF, SIG_DFL);
}

TEST_F(Signals, ASignalBlockedByWhoeverStartedTheProgramArrives) {
    posix::restore_signal_handlers();
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, SIGUSR2);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &one, nullptr), 0);
    posix::install_signal_handlers();
    // raise returns only after a handler has run, so the record is there at once. Had the install
    // left SIGUSR2 blocked, it would stay pending and the check would see 0.
    ASSERT_EQ(::raise(SIGUSR2), 0);
    EXPECT_EQ(posix::pending_termination(), SIGUSR2);
}

TEST_F(Signals, TheStopIsLeftToTheSystemUnlessAskedFor) {
    posix::restore_signal_handlers();
    posix::install_signal_handlers();  // as the window and the headless backend do
    struct sigaction now {};
    ::sigaction(SIGTSTP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    // Installing again without a restore in between must still add the handler for the stop.
    posix::install_signal_handlers(posix::StopSignal::Caught);  // the terminal, opened later
    ::sigaction(SIGTSTP, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_DFL);
}

TEST_F(Signals, StopProcessStopsUntilContinuedAndKeepsTheStopCaught) {
    // The stop happens in a child, since it would otherwise halt the test program itself.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A process group of its own under this one: not orphaned, so it can stop.
        ::setpgid(0, 0);
        posix::install_signal_handlers(posix::StopSignal::Caught);
        // Returns only once the parent has sent SIGCONT; what follows checks the state after the
        // stop.
        posix::stop_process();
        struct sigaction now {};
        ::sigaction(SIGTSTP, nullptr, &now);
        const bool caught = now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
        ::_exit(caught && posix::take_continue() ? 0 : 1);
    }
    int status = 0;
    // WUNTRACED makes the wait report a stopped child as well as one that has ended.
    ASSERT_TRUE(wait_child(child, status, WUNTRACED)) << "the child neither stopped nor ended";
    ASSERT_TRUE(WIFSTOPPED(status));
    // The child must be stopped by SIGTSTP itself, although it had a handler for that signal.
    EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
    ASSERT_EQ(::kill(child, SIGCONT), 0);
    ASSERT_TRUE(wait_child(child, status, 0)) << "the child did not end after SIGCONT";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace clx
