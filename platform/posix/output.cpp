/*
 * Retries a write until the view is empty, sleeping in poll only when the descriptor refuses more
 * bytes. The deadline and the ending signals are looked at only on that path, so output that fits
 * at once is reported as All even if either has come. On an early return the caller's view holds
 * exactly the unsent tail.
 */
#include "platform/posix/output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "platform/posix/posix_time.h"
#include "platform/posix/signals.h"

namespace clx::posix {

int reopen_for_writing(int fd) {
    std::array<char, PATH_MAX> name{};
    if (::ttyname_r(fd, name.data(), name.size()) != 0) return -1;
    // O_NOCTTY keeps the open from giving the process a controlling terminal.
    return ::open(name.data(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

Written write_waiting(int fd, std::string_view& bytes, std::optional<std::int64_t> deadlineNs) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            return {Written::Outcome::Failed, 0, n == 0 ? EIO : errno};
        }
        // The queue is full: room, or a signal, or the deadline.
        int timeoutMs = -1;
        if (deadlineNs) {
            const std::int64_t left = *deadlineNs - monotonic_ns();
            if (left <= 0) return {Written::Outcome::OutOfTime, 0, 0};
            // Rounded up to whole milliseconds: 1 ns left waits 1 ms, where rounding down would
            // give 0 and spin until the deadline.
            timeoutMs = static_cast<int>(std::min<std::int64_t>((left + 999'999) / 1'000'000, INT_MAX));
        }
        std::array<pollfd, 2> fds{{{fd, POLLOUT, 0}, {signal_pipe_fd(), POLLIN, 0}}};
        const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
        const int r = ::poll(fds.data(), count, timeoutMs);
        if (r < 0 && errno != EINTR) return {Written::Outcome::Failed, 0, errno};
        if (count == 2 && (fds[1].revents & POLLIN) != 0) {
            // The pipe is emptied; what each signal was stays recorded for its taker.
            drain_signal_pipe();
        }
        // An interrupted poll also gets here, with revents still zero, and then tries the write
        // again.
        if (const int sig = pending_termination(); sig != 0) return {Written::Outcome::Ending, sig, 0};
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return {Written::Outcome::Failed, 0, EIO};
    }
    return {};
}

}  // namespace clx::posix
