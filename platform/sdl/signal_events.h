// Signals and settings of the clock as window events, for a window that waits in SDL's event
// queue: a small thread watches the signal pipe of platform/posix/signals.h and a timer on the
// system clock that is cancelled when the clock is set (timerfd, TFD_TIMER_CANCEL_ON_SET), and
// posts an SDL event of a given type when either wakes it: user.code SignalCode or
// ClockSetCode. A wait in the queue then ends at once on a signal, and needs no cap to see a
// setting of the clock. The signal itself is still read on the main thread
// (posix::pending_termination()); the event only wakes the wait.
//
// Needs: SDL's event queue (SDL_PushEvent is safe from any thread) and the signal pipe, which
// posix::install_signal_handlers() opens.
#pragma once

#include <cstdint>
#include <thread>

namespace clx {

class SignalEvents {
public:
    static constexpr std::int32_t SignalCode = 0;
    static constexpr std::int32_t ClockSetCode = 1;

    // Starts the thread; without a signal pipe, a valid event type or a thread, nothing runs
    // and running() says so (the window then looks for signals between short sleeps).
    explicit SignalEvents(std::uint32_t eventType);
    ~SignalEvents();
    SignalEvents(const SignalEvents&) = delete;
    SignalEvents& operator=(const SignalEvents&) = delete;

    [[nodiscard]] bool running() const { return thread_.joinable(); }
    // True when settings of the clock are posted (the thread runs with its timer).
    [[nodiscard]] bool sees_clock_set() const { return running() && clockTimer_ >= 0; }

private:
    void run();
    bool arm_clock_timer();
    void post(std::int32_t code) const;
    void close_fds();

    std::uint32_t eventType_;
    int stopPipe_[2] = {-1, -1};
    int clockTimer_ = -1;
    std::thread thread_;
};

}  // namespace clx
