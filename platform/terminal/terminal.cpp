#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "frame/timing.h"
#include "platform/end_reasons.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/output.h"
#include "platform/posix/posix_time.h"
#include "platform/posix/signals.h"

namespace clx {

namespace {

// The display's modes, taken at the start and given back at the end. A terminal with an
// alternate screen shows its main screen again as it was; on one without (the Linux console)
// the clock clears the screen at its start and at its end, so that the shell's next line
// starts at the top-left. The clear comes before leaving the alternate screen too: a terminal
// that ignores the request (GNU screen without altscreen) is then left the same way.
constexpr std::string_view EnterAlternate =
    "\x1b[?1049h"   // the alternate screen
    "\x1b[?25l"     // no cursor
    "\x1b[?2004h"   // pastes bracketed, so that they can be ignored
    "\x1b[?7l";     // no wrap at the right margin
constexpr std::string_view LeaveAlternate =
    "\x1b[?2026l"   // end any update left open
    "\x1b[0m"
    "\x1b[1;1H\x1b[2J" // the cursor home, the screen cleared
    "\x1b[?7h"
    "\x1b[?2004l"
    "\x1b[?25h"
    "\x1b[?1049l";
constexpr std::string_view EnterMain =
    "\x1b[1;1H\x1b[2J"
    "\x1b[?25l"
    "\x1b[?2004h"
    "\x1b[?7l";
constexpr std::string_view LeaveMain =
    "\x1b[?2026l"
    "\x1b[0m"
    "\x1b[1;1H\x1b[2J"
    "\x1b[?7h"
    "\x1b[?2004l"
    "\x1b[?25h";

std::string_view enter_display(bool alternate) { return alternate ? EnterAlternate : EnterMain; }
std::string_view leave_display(bool alternate) { return alternate ? LeaveAlternate : LeaveMain; }

// In the background the clock looks this often whether the terminal has come back to it:
// `fg` of a job that runs sends it no signal, and a clock that waits for a key (the title
// screen, the prompt) or for the minute (a solid colon) would otherwise never notice.
constexpr std::int64_t AwayLookNs = 200'000'000;
// Bytes read from the terminal in one pump at most, so that a flood cannot hold the clock.
// How long a write may wait for the terminal once the run is ending.
constexpr std::int64_t EndingWriteNs = 200'000'000;
constexpr std::size_t ReadChunk = 256;
constexpr int ReadsPerPump = 64;

// What the last-resort restore needs, kept where a terminate handler or exit can reach it:
// the one terminal in raw mode, if any. Written only by open() and close().
struct RawTerminal {
    volatile std::sig_atomic_t active = 0;
    int inputFd = -1;
    int outputFd = -1;
    volatile std::sig_atomic_t alternate = 1;
    termios saved{};
};
RawTerminal rawTerminal;
std::terminate_handler previousTerminate = nullptr;
bool lastResortRegistered = false;

[[noreturn]] void terminate_restoring() {
    restore_terminal_now();
    if (previousTerminate != nullptr) previousTerminate();
    std::abort();
}

void register_last_resort() {
    if (lastResortRegistered) return;
    lastResortRegistered = true;
    std::atexit([] { restore_terminal_now(); });
    previousTerminate = std::set_terminate(terminate_restoring);
}

void write_all_ignoring_errors(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

class TerminalPlatform final : public Platform {
public:
    explicit TerminalPlatform(const TerminalOptions& options)
        : options_(options), renderer_(options.blocks, options.colour, options.colours) {}
    ~TerminalPlatform() override {
        close();
        if (out_ >= 0) ::close(out_);
    }
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    void open(KeyBuffer& typeAhead) override;
    void close() override;
    void present(const Surface& surface) override;
    void pump_input() override;
    LocalTime now() override { return posix::local_now(); }
    void wait_until(Deadline deadline, bool wakeOnInput) override;
    void pause_for(std::int64_t nanoseconds) override;
    void pause_until(Deadline end) override { pause_for(end.instant - posix::realtime_ns()); }
    void pace_frame() override;
    // A continue after a stop, or a new zone: the time of day moved under the face.
    bool take_time_jump() override { return std::exchange(timeJumped_, false) | posix::take_zone_change(); }
    std::string choices() const override {
        return "backend=terminal route=cells wait=terminal+" + std::string(waiter_.mode()) +
               " charset=" + std::string(block_set_name(options_.blocks)) +
               " colours=" + std::string(colour_depth_name(options_.colours));
    }

private:
    void read_input();
    // Acts on the signals that came; true when the clock has just taken the terminal again
    // after a stop.
    bool service_signals();
    // Job control: the terminal goes back to the shell as it was found, the process stops,
    // and when it is continued in the foreground the clock takes the terminal again. Each is
    // true when the clock has the terminal again.
    bool suspend();
    bool resume();
    void give_back();
    void take_size();
    void write_frame(std::string_view bytes);
    [[noreturn]] void terminal_closed();
    // The system-clock instant to wake at for deadlineNs, brought forward to the end of the
    // lone-ESC gap while the key decoder holds an ESC, and to the next look at the terminal
    // while it is the shell's.
    [[nodiscard]] std::int64_t wake_instant(std::int64_t deadlineNs) const;
    [[nodiscard]] int output_fd() const { return out_ >= 0 ? out_ : options_.outputFd; }
    // The run ends on signal sig: what is still written is no longer waited for long.
    [[noreturn]] void end_on_signal(int sig) {
        ending_ = true;
        throw EndRequest{end_reasons::of_signal(sig)};
    }
    // Leaves the clock's screen and puts the line settings back, as the end of a run and a
    // stop do, without waiting long for a terminal that is not read.
    void leave_terminal();
    // Waits for the stretch, reading input as it arrives; keys do not end it.
    void wait_monotonic(posix::Stretch stretch);
    // The input descriptors a wait watches: none while the terminal is away (a read from the
    // background would stop the process).
    [[nodiscard]] std::span<const int> watched(const std::array<int, 1>& input) const {
        return away_ ? std::span<const int>() : std::span<const int>(input);
    }

    TerminalOptions options_;
    // Where frames are written: the terminal opened again as a description of the program's
    // own that does not block (posix/output.h), so that a terminal nobody reads holds off no
    // ending signal; the output descriptor itself where it cannot be opened again.
    int out_ = -1;
    bool ending_ = false;  // an ending signal came: the run is on its way out
    TermRenderer renderer_;
    KeyDecoder decoder_;
    posix::Waiter waiter_;
    KeyBuffer* typeAhead_ = nullptr;
    const Surface* lastSurface_ = nullptr;
    termios saved_{};
    termios raw_{};
    bool rawSet_ = false;
    bool displaySet_ = false;
    bool closed_ = false;  // the terminal went away: nothing more can be written or read
    // The terminal is the shell's while the process is stopped or runs in the background:
    // nothing is written to it or read from it until the clock takes it again.
    bool away_ = false;
    // What is known of the keyboard: nothing to read until a wait finds it readable; readable
    // (a wait said so); or to be looked at (the terminal was just taken, and what was typed
    // before may be there).
    enum class Input { Idle, Readable, Unknown };
    Input input_ = Input::Unknown;
    bool timeJumped_ = false;  // the clock was continued after a stop and has not been told
    FramePacer pacer_{4};  // a slow line may queue frames: up to four are caught up
};

void TerminalPlatform::open(KeyBuffer& typeAhead) {
    close();  // a second open starts from the terminal as it was found
    typeAhead_ = &typeAhead;
    closed_ = false;
    away_ = false;
    input_ = Input::Unknown;
    timeJumped_ = false;
    decoder_.reset();
    if (::isatty(options_.inputFd) == 0 || ::isatty(options_.outputFd) == 0) {
        throw std::runtime_error("standard input/output is not a terminal");
    }
    try {
        if (out_ < 0) out_ = posix::reopen_for_writing(options_.outputFd);
        if (::tcgetattr(options_.inputFd, &saved_) != 0) {
            throw std::runtime_error(std::string("cannot read the terminal's settings: ") + std::strerror(errno));
        }
        rawTerminal.inputFd = options_.inputFd;
        rawTerminal.outputFd = output_fd();
        rawTerminal.alternate = options_.alternateScreen ? 1 : 0;
        rawTerminal.saved = saved_;
        register_last_resort();

        posix::install_signal_handlers(posix::StopSignal::Caught);

        termios raw = saved_;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
        raw.c_lflag |= ISIG;  // Ctrl-C still interrupts, and the run ends cleanly on SIGINT
        raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        // Ctrl-\ and Ctrl-Z would stop or kill the clock with the terminal still raw: off.
        raw.c_cc[VQUIT] = _POSIX_VDISABLE;
        raw.c_cc[VSUSP] = _POSIX_VDISABLE;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        raw_ = raw;
        rawTerminal.active = 1;
        if (::tcsetattr(options_.inputFd, TCSANOW, &raw) != 0) {
            rawTerminal.active = 0;
            throw std::runtime_error(std::string("cannot put the terminal in raw mode: ") + std::strerror(errno));
        }
        rawSet_ = true;

        displaySet_ = true;
        write_frame(enter_display(options_.alternateScreen));
        take_size();
    } catch (...) {
        close();
        throw;
    }
}

void TerminalPlatform::close() {
    // While away the shell has the terminal, as it was found: nothing to put back. The signal
    // handlers stay: a signal while the run ends must not end the process in its place.
    if (displaySet_) {
        // The run is ending: from here on a signal from outside changes nothing.
        posix::mark_ending();
        displaySet_ = false;
        if (!closed_ && !away_) {
            leave_terminal();
            rawSet_ = false;
            rawTerminal.active = 0;
        }
    }
    if (rawSet_) {
        rawSet_ = false;
        // Keys typed at the clock and never read must not spill into the shell.
        if (!away_) ::tcsetattr(options_.inputFd, TCSAFLUSH, &saved_);
        rawTerminal.active = 0;
    }
    away_ = false;
    lastSurface_ = nullptr;
}

void TerminalPlatform::terminal_closed() {
    closed_ = true;
    throw EndRequest{end_reasons::TerminalClosed};
}

void TerminalPlatform::write_frame(std::string_view bytes) {
    if (closed_) return;
    // A terminal that takes nothing more is waited for beside the signal pipe; once the run
    // is ending, only for a moment: the last frames are then dropped, not waited for.
    const std::optional<std::int64_t> deadline =
        ending_ ? std::optional<std::int64_t>(posix::monotonic_ns() + EndingWriteNs) : std::nullopt;
    const posix::Written written = posix::write_waiting(output_fd(), bytes, deadline);
    switch (written.outcome) {
        case posix::Written::Outcome::All:
        case posix::Written::Outcome::OutOfTime: return;
        case posix::Written::Outcome::Ending: end_on_signal(written.signal);
        case posix::Written::Outcome::Failed: break;
    }
    const int error = written.error;
    if (error == EIO || error == EPIPE || error == ENXIO || error == EBADF) terminal_closed();
    throw std::runtime_error(std::string("cannot write to the terminal: ") + std::strerror(error));
}

void TerminalPlatform::leave_terminal() {
    // A terminal that nobody reads takes no more bytes: the frames queued for it, which nobody
    // will see, are dropped, so that the sequence that leaves the clock's screen is what it
    // shows when it is read again.
    constexpr std::int64_t LeaveWaitNs = 500'000'000;
    const std::string_view leave = leave_display(options_.alternateScreen);
    std::string_view rest = leave;
    const posix::Written first = posix::write_waiting(output_fd(), rest, posix::monotonic_ns() + LeaveWaitNs);
    // An ending signal met meanwhile is recorded again for the run to see.
    if (first.outcome == posix::Written::Outcome::Ending) ::raise(first.signal);
    const bool stalled = first.outcome != posix::Written::Outcome::All && first.outcome != posix::Written::Outcome::Failed;
    if (stalled) {
        ::tcflush(output_fd(), TCOFLUSH);
        rest = leave;
        (void)posix::write_waiting(output_fd(), rest, posix::monotonic_ns() + LeaveWaitNs);
        // Its queue cannot drain: the settings are put back now, and what was typed dropped.
        ::tcflush(options_.inputFd, TCIFLUSH);
        ::tcsetattr(options_.inputFd, TCSANOW, &saved_);
        return;
    }
    // Keys typed at the clock and never read must not spill into the shell.
    ::tcsetattr(options_.inputFd, TCSAFLUSH, &saved_);
}

void TerminalPlatform::take_size() {
    TermSize size;
    winsize ws{};
    if (::ioctl(options_.outputFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        size.cols = ws.ws_col;
        size.rows = ws.ws_row;
        size.pixelWidth = ws.ws_xpixel;
        size.pixelHeight = ws.ws_ypixel;
    }
    renderer_.resize(size);
}

void TerminalPlatform::present(const Surface& surface) {
    renderer_.note(surface.touched);  // kept until a frame is rendered, whichever way this returns
    if (!displaySet_ || closed_) return;
    lastSurface_ = &surface;
    if (away_) return;  // drawn in full when the terminal is taken again
    if (posix::take_resize()) take_size();
    write_frame(renderer_.render(surface));
}

bool TerminalPlatform::service_signals() {
    posix::drain_signal_pipe();
    if (const int sig = posix::pending_termination(); sig != 0) {
        end_on_signal(sig);
    }
    if (!rawSet_ || closed_) return false;
    bool takenAgain = false;
    if (posix::take_stop()) takenAgain = suspend();
    if (posix::take_continue()) {
        takenAgain = resume();
    } else if (away_ && ::tcgetpgrp(options_.inputFd) == ::getpgrp()) {
        // fg of a job that runs in the background sends no signal: the clock sees it here,
        // at its next wake-up.
        takenAgain = resume();
    }
    if (posix::take_resize() && !away_) {
        take_size();
        // The new size is drawn at once, even in the middle of a wait.
        if (lastSurface_ != nullptr && displaySet_) write_frame(renderer_.render(*lastSurface_));
    }
    return takenAgain;
}

void TerminalPlatform::give_back() {
    if (away_) return;
    away_ = true;
    rawTerminal.active = 0;
    // As at the end of the run, keys typed at the clock stay with the clock.
    leave_terminal();
}

bool TerminalPlatform::suspend() {
    give_back();
    posix::stop_process();
    // Continued, by the shell or by anyone; or the stop was refused (nothing could ever
    // continue a process group without a shell): the clock takes the terminal back now.
    (void)posix::take_continue();
    return resume();
}

bool TerminalPlatform::resume() {
    // Continued in the background (bg): the terminal stays the shell's; writing to it or
    // setting its modes would stop the process again. fg continues it once more.
    const pid_t foreground = ::tcgetpgrp(options_.inputFd);
    if (foreground >= 0 && foreground != ::getpgrp()) {
        away_ = true;
        rawTerminal.active = 0;
        return false;
    }
    // A shell puts its own modes back when a job stops, whoever stopped it, so raw mode is
    // set again even where the clock never gave the terminal back (SIGSTOP).
    rawTerminal.active = 1;
    if (::tcsetattr(options_.inputFd, TCSANOW, &raw_) != 0) {
        rawTerminal.active = 0;
        if (errno == EIO || errno == ENOTTY || errno == EBADF) terminal_closed();
        throw std::runtime_error(std::string("cannot put the terminal in raw mode again: ") + std::strerror(errno));
    }
    away_ = false;
    input_ = Input::Unknown;
    decoder_.reset();  // a sequence cut by the stop is not finished by what comes now
    write_frame(enter_display(options_.alternateScreen));
    take_size();  // the size may have changed meanwhile; the next frame is drawn in full
    (void)posix::take_resize();
    if (lastSurface_ != nullptr) write_frame(renderer_.render(*lastSurface_));
    // Time went on while the clock could not run: what it drew last may be minutes old.
    timeJumped_ = true;
    return true;
}

void TerminalPlatform::read_input() {
    if (typeAhead_ == nullptr || !rawSet_ || away_) return;
    if (closed_) throw EndRequest{end_reasons::TerminalClosed};
    // Only where a wait found the keyboard readable: between waits nothing is asked of it, and
    // what comes then wakes the next wait at once.
    std::array<std::uint8_t, ReadChunk> bytes{};
    bool drained = false;
    for (int round = 0; input_ != Input::Idle && !drained && round < ReadsPerPump; ++round) {
        if (round > 0 || input_ == Input::Unknown) {
            // Not known to be readable, or a full chunk came and more may wait: the terminal's
            // descriptor blocks, so it is asked first.
            pollfd p{options_.inputFd, POLLIN, 0};
            const int r = ::poll(&p, 1, 0);
            if (r < 0 && errno == EINTR) continue;
            drained = r <= 0;
            if (drained) break;
            if ((p.revents & POLLNVAL) != 0) terminal_closed();
        }
        const ssize_t n = ::read(options_.inputFd, bytes.data(), bytes.size());
        if (n == 0) terminal_closed();  // end of input: the terminal hung up
        if (n < 0) {
            if (errno == EINTR) continue;
            drained = errno == EAGAIN || errno == EWOULDBLOCK;
            if (drained) break;
            terminal_closed();
        }
        const std::int64_t at = posix::monotonic_ns();
        for (ssize_t i = 0; i < n; ++i) {
            for (const KeyText& k : decoder_.feed(bytes[static_cast<std::size_t>(i)], at)) typeAhead_->push(k);
        }
        drained = static_cast<std::size_t>(n) < bytes.size();
    }
    // A flood read to the limit of one pump is read on at the next.
    if (drained) input_ = Input::Idle;
    for (const KeyText& k : decoder_.flush_if_stale(posix::monotonic_ns())) typeAhead_->push(k);
}

void TerminalPlatform::pump_input() {
    (void)service_signals();
    read_input();
}

std::int64_t TerminalPlatform::wake_instant(std::int64_t deadlineNs) const {
    if (away_) deadlineNs = std::min(deadlineNs, posix::realtime_ns() + AwayLookNs);
    const std::optional<std::int64_t> gap = decoder_.next_deadline();
    if (!gap) return deadlineNs;
    const std::int64_t untilGap = std::max<std::int64_t>(0, *gap - posix::monotonic_ns());
    return std::min(deadlineNs, posix::realtime_ns() + untilGap);
}

void TerminalPlatform::wait_until(Deadline deadline, bool wakeOnInput) {
    if (closed_) throw EndRequest{end_reasons::TerminalClosed};
    const std::array<int, 1> input = {options_.inputFd};
    for (;;) {
        // A continue after a stop is taken as a setting of the clock: the wait is over.
        if (service_signals()) return;
        read_input();
        if (wakeOnInput && typeAhead_ != nullptr && !typeAhead_->empty()) return;
        if (posix::realtime_ns() >= deadline.instant) return;
        const posix::Woke woke = waiter_.wait_until(wake_instant(deadline.instant), watched(input));
        if (woke == posix::Woke::Input) input_ = Input::Readable;
        if (woke == posix::Woke::ClockSet) {
            read_input();
            return;
        }
    }
}

void TerminalPlatform::wait_monotonic(posix::Stretch stretch) {
    // Input is read as it comes, so that the gap after an ESC is measured on the real bytes,
    // but it does not end the wait; keys go into the buffer.
    const std::array<int, 1> input = {options_.inputFd};
    for (;;) {
        (void)service_signals();
        read_input();
        const std::int64_t left = stretch.left();
        if (left <= 0) return;
        // The system clock stands in for the monotonic one only over this short stretch; a
        // setting of the clock ends it early and the rest is measured again.
        if (waiter_.wait_until(wake_instant(posix::realtime_ns() + left), watched(input)) == posix::Woke::Input) {
            input_ = Input::Readable;
        }
    }
}

void TerminalPlatform::pause_for(std::int64_t nanoseconds) {
    if (closed_) throw EndRequest{end_reasons::TerminalClosed};
    if (nanoseconds <= 0) return;
    wait_monotonic(posix::Stretch(nanoseconds));
}

void TerminalPlatform::pace_frame() {
    if (closed_) throw EndRequest{end_reasons::TerminalClosed};
    const std::int64_t now = posix::monotonic_ns();
    wait_monotonic(posix::Stretch(pacer_.next_frame(now) - now));
}

}  // namespace

std::unique_ptr<Platform> make_terminal_platform(const TerminalOptions& options) {
    return std::make_unique<TerminalPlatform>(options);
}

void restore_terminal_now() noexcept {
    if (rawTerminal.active == 0) return;
    rawTerminal.active = 0;
    write_all_ignoring_errors(rawTerminal.outputFd, leave_display(rawTerminal.alternate != 0));
    ::tcsetattr(rawTerminal.inputFd, TCSANOW, &rawTerminal.saved);
}

}  // namespace clx
