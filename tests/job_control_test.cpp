// The terminal backend on a pseudo-terminal and the headless backend, under signals: a
// continue after a stop takes the terminal again (raw mode, the alternate screen, no cursor,
// every cell drawn) and tells the clock once; a stop from outside gives the terminal back as
// it was found before the process stops; an ending signal ends a wait, and once the platform
// is closed further signals change nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "frame/screen.h"
#include "platform/headless/headless.h"
#include "platform/posix/posix_time.h"
#include "platform/posix/signals.h"
#include "support/signal_checks.h"
#include "platform/terminal/term_render.h"
#include "platform/terminal/terminal.h"

namespace clx {
namespace {

using testing::forget_signals;
using testing::wait_child;

constexpr std::string_view AlternateOn = "\x1b[?1049h";
constexpr std::string_view AlternateOff = "\x1b[?1049l";
constexpr std::string_view CursorOff = "\x1b[?25l";
constexpr std::string_view CursorOn = "\x1b[?25h";
constexpr std::int64_t Second = 1'000'000'000;

// A pseudo-terminal of 80 x 25 whose output is read all the time (a terminal that is not read
// would block the writer once its buffer is full).
class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        ::ioctl(master_, TIOCSWINSZ, &ws);
        ::tcgetattr(slave, &found);
        reader_ = std::thread([this] { read_all(); });
    }
    ~Pty() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (slave >= 0) ::close(slave);
        if (master_ >= 0) ::close(master_);
    }
    [[nodiscard]] bool ok() const { return slave >= 0; }

    // Everything the terminal was sent since the last call.
    std::string take() {
        // What was written before this call has reached the master within a moment.
        ::usleep(50'000);
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        out.swap(seen_);
        return out;
    }
    [[nodiscard]] termios modes() const {
        termios t{};
        ::tcgetattr(slave, &t);
        return t;
    }
    [[nodiscard]] bool raw() const { return (modes().c_lflag & (ICANON | ECHO)) == 0; }
    [[nodiscard]] bool as_found() const {
        const termios t = modes();
        return t.c_lflag == found.c_lflag && t.c_iflag == found.c_iflag && t.c_oflag == found.c_oflag;
    }

    int slave = -1;
    termios found{};

private:
    void read_all() {
        char buf[4096];
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.append(buf, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string seen_;
};

// Forgets what earlier tests of this process left recorded.
// A surface with something on it: a block in the middle.
std::unique_ptr<Surface> picture() {
    auto s = std::make_unique<Surface>();
    for (int y = 60; y < 140; ++y)
        for (int x = 200; x < 440; ++x) s->set(x, y, 1);
    return s;
}

// The bytes that draw every cell of the surface on a fresh 80 x 25 terminal.
std::string full_drawing(const Surface& s) {
    TermRenderer r(DefaultBlockSet);
    r.resize(TermSize{80, 25, 0, 0});
    return std::string(r.render(s));
}

class TerminalUnderSignals : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok()) << "no pseudo-terminal";
        TerminalOptions o;
        o.inputFd = pty.slave;
        o.outputFd = pty.slave;
        platform = make_terminal_platform(o);
        platform->open(keys);
        platform->present(*surface);
        (void)pty.take();
        forget_signals();
    }
    void TearDown() override {
        if (platform) platform->close();
    }

    Pty pty;
    KeyBuffer keys;
    std::unique_ptr<Surface> surface = picture();
    std::unique_ptr<Platform> platform;
};

TEST_F(TerminalUnderSignals, AContinueTakesTheTerminalAgainRedrawsAllAndTellsTheClockOnce) {
    ASSERT_TRUE(pty.raw());
    // A shell puts its own modes back when a job stops (here: as they were found).
    ASSERT_EQ(::tcsetattr(pty.slave, TCSANOW, &pty.found), 0);
    ASSERT_EQ(::raise(SIGCONT), 0);
    const std::int64_t deadline = posix::realtime_ns() + 30 * Second;
    platform->wait_until(Deadline{deadline}, true);
    EXPECT_LT(posix::realtime_ns(), deadline) << "the wait did not end at the continue";
    EXPECT_TRUE(platform->take_time_jump());
    EXPECT_FALSE(platform->take_time_jump());
    EXPECT_TRUE(pty.raw());
    const std::string sent = pty.take();
    EXPECT_NE(sent.find(AlternateOn), std::string::npos);
    EXPECT_NE(sent.find(CursorOff), std::string::npos);
    EXPECT_NE(sent.find(full_drawing(*surface)), std::string::npos) << "not every cell was drawn again";
    // The next wait is a wait again.
    platform->wait_until(Deadline{posix::realtime_ns() + Second / 5}, true);
    EXPECT_FALSE(platform->take_time_jump());
}

TEST_F(TerminalUnderSignals, AnEndingSignalEndsTheWaitAndAfterTheCloseSignalsChangeNothing) {
    ASSERT_EQ(::raise(SIGUSR1), 0);
    EXPECT_THROW(platform->wait_until(Deadline{posix::realtime_ns() + 30 * Second}, true), EndRequest);
    platform->close();
    EXPECT_TRUE(pty.as_found());
    const std::string sent = pty.take();
    EXPECT_NE(sent.find(AlternateOff), std::string::npos);
    EXPECT_NE(sent.find(CursorOn), std::string::npos);
    // The run is ending: a burst, a stop and a continue neither end nor stop this process,
    // and the terminal is left alone.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGTSTP), 0);
    ASSERT_EQ(::raise(SIGCONT), 0);
    platform->close();
    EXPECT_TRUE(pty.as_found());
    EXPECT_EQ(pty.take(), "");
    EXPECT_EQ(posix::pending_termination(), SIGINT);  // recorded, and nobody acts on it
}

TEST(TerminalStop, AStopFromOutsideGivesTheTerminalBackAsFoundThenTakesItAgain) {
    Pty pty;
    ASSERT_TRUE(pty.ok()) << "no pseudo-terminal";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setpgid(0, 0);  // a process group that can stop
        forget_signals();
        int code = 2;
        try {
            KeyBuffer keys;
            TerminalOptions o;
            o.inputFd = pty.slave;
            o.outputFd = pty.slave;
            auto platform = make_terminal_platform(o);
            platform->open(keys);
            const auto s = picture();
            platform->present(*s);
            ::raise(SIGTSTP);  // as from outside: recorded, acted on in the wait
            platform->wait_until(Deadline{posix::realtime_ns() + 30 * Second}, true);
            const bool told = platform->take_time_jump();
            const bool raw = (pty.modes().c_lflag & (ICANON | ECHO)) == 0;
            platform->close();
            code = told && raw ? 0 : 1;
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_TRUE(wait_child(child, status, WUNTRACED)) << "the child neither stopped nor ended";
    ASSERT_TRUE(WIFSTOPPED(status));
    // Stopped: the terminal is as it was found, off the alternate screen, with its cursor.
    EXPECT_TRUE(pty.as_found());
    const std::string before = pty.take();
    const std::size_t off = before.rfind(AlternateOff);
    ASSERT_NE(off, std::string::npos);
    EXPECT_NE(before.find(CursorOn, before.rfind(CursorOff)), std::string::npos);
    ASSERT_EQ(::kill(child, SIGCONT), 0);
    ASSERT_TRUE(wait_child(child, status, 0)) << "the child did not end after SIGCONT";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "after the continue: not raw, or the clock was not told";
    const std::string after = pty.take();
    EXPECT_NE(after.find(AlternateOn), std::string::npos);
    EXPECT_NE(after.find(full_drawing(*picture())), std::string::npos);
    EXPECT_TRUE(pty.as_found());  // and put back at the end
}

TEST(HeadlessUnderSignals, AContinueEndsTheWaitAndTellsTheClockOnce) {
    KeyBuffer keys;
    HeadlessOptions o;
    o.inputFd = -1;
    auto platform = make_headless_platform(o);
    platform->open(keys);
    forget_signals();
    ASSERT_EQ(::raise(SIGCONT), 0);
    const std::int64_t deadline = posix::realtime_ns() + 30 * Second;
    platform->wait_until(Deadline{deadline}, true);
    EXPECT_LT(posix::realtime_ns(), deadline);
    EXPECT_TRUE(platform->take_time_jump());
    EXPECT_FALSE(platform->take_time_jump());
    ASSERT_EQ(::raise(SIGALRM), 0);
    EXPECT_THROW(platform->wait_until(Deadline{posix::realtime_ns() + 30 * Second}, true), EndRequest);
    platform->close();
    ASSERT_EQ(::raise(SIGALRM), 0);  // after the close: recorded, and nothing more
    EXPECT_EQ(posix::pending_termination(), SIGALRM);
}

}  // namespace
}  // namespace clx
