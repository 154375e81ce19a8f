#include "platform/sdl/signal_events.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "platform/posix/signals.h"

namespace clx {

SignalEvents::SignalEvents(std::uint32_t eventType) : eventType_(eventType) {
    if (posix::signal_pipe_fd() < 0 || eventType_ == static_cast<std::uint32_t>(-1)) return;
    if (::pipe(stopPipe_) != 0) {
        stopPipe_[0] = stopPipe_[1] = -1;
        return;
    }
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        close_pipe();
    }
}

SignalEvents::~SignalEvents() {
    if (thread_.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopPipe_[1], &byte, 1);
        thread_.join();
    }
    close_pipe();
}

void SignalEvents::run() {
    std::array<pollfd, 2> fds{{{posix::signal_pipe_fd(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}}};
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        const int r = ::poll(fds.data(), fds.size(), -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if (fds[0].revents != 0) {
            // The pipe only wakes; what was received is kept by the handler.
            posix::drain_signal_pipe();
            SDL_Event e{};
            e.type = eventType_;
            SDL_PushEvent(&e);
        }
    }
}

void SignalEvents::close_pipe() {
    for (int& fd : stopPipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace clx
