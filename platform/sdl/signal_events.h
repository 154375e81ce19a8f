// Signals as window events: a small thread watches the signal pipe of platform/posix/signals.h
// and posts an SDL event of a given type when it becomes readable, so that a wait in SDL's
// event queue ends at once on a signal. The signal itself is still read on the main thread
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
    // Starts the thread; without a signal pipe, a valid event type or a thread, nothing runs
    // and running() says so (the window then looks for signals between short sleeps).
    explicit SignalEvents(std::uint32_t eventType);
    ~SignalEvents();
    SignalEvents(const SignalEvents&) = delete;
    SignalEvents& operator=(const SignalEvents&) = delete;

    [[nodiscard]] bool running() const { return thread_.joinable(); }

private:
    void run();
    void close_pipe();

    std::uint32_t eventType_;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace clx
