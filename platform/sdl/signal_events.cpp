#include "platform/sdl/signal_events.h"

#include <SDL.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "platform/posix/signals.h"

namespace clx {

SignalEvents::SignalEvents(std::uint32_t eventType) : eventType_(eventType) {
    if (posix::signal_pipe_fd() < 0 || eventType_ == static_cast<std::uint32_t>(-1)) return;
    if (::pipe(stopPipe_) != 0) {
        stopPipe_[0] = stopPipe_[1] = -1;
        return;
    }
    clockTimer_ = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (clockTimer_ >= 0 && !arm_clock_timer()) {
        ::close(clockTimer_);
        clockTimer_ = -1;
    }
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        close_fds();
    }
}

SignalEvents::~SignalEvents() {
    if (thread_.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopPipe_[1], &byte, 1);
        thread_.join();
    }
    close_fds();
}

// The timer is set to an instant it never reaches (a year on): it only ever fires by being
// cancelled, when the clock is set.
bool SignalEvents::arm_clock_timer() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    itimerspec setting{};
    setting.it_value.tv_sec = now.tv_sec + 366 * 24 * 3600;
    return ::timerfd_settime(clockTimer_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting, nullptr) == 0;
}

void SignalEvents::post(std::int32_t code) const {
    SDL_Event e{};
    e.type = eventType_;
    e.user.code = code;
    SDL_PushEvent(&e);
}

void SignalEvents::run() {
    std::array<pollfd, 3> fds{{{posix::signal_pipe_fd(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}, {clockTimer_, POLLIN, 0}}};
    const nfds_t count = clockTimer_ >= 0 ? 3 : 2;
    for (;;) {
        for (pollfd& p : fds) p.revents = 0;
        const int r = ::poll(fds.data(), count, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents != 0) {
            // The pipe only wakes; what was received is kept by the handler.
            posix::drain_signal_pipe();
            post(SignalCode);
        }
        if (count == 3 && fds[2].revents != 0) {
            // Cancelled by a setting of the clock (the read fails with ECANCELED), or, a year
            // on, expired: either way set afresh.
            std::uint64_t expirations = 0;
            const ssize_t n = ::read(clockTimer_, &expirations, sizeof expirations);
            const bool clockSet = n < 0 && errno == ECANCELED;
            if (!arm_clock_timer()) fds[2].fd = -1;  // poll then ignores it
            if (clockSet) post(ClockSetCode);
        }
    }
}

void SignalEvents::close_fds() {
    for (int& fd : stopPipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (clockTimer_ >= 0) ::close(clockTimer_);
    clockTimer_ = -1;
}

}  // namespace clx
