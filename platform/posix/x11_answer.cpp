/*
 * Finds out whether an X11 server responds at a display name, without opening a real session.
 * ask_x11_display splits the name into host and display number, picks a Unix or TCP socket from
 * them, sends a connection opening and waits for a reply. The sockets are non-blocking, so the
 * waiting for connection and reply is done in wait_for, against one shared monotonic deadline and
 * beside the signal pipe. An ending signal taken during a wait is handed back in the answer.
 */
#include "platform/posix/x11_answer.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "platform/posix/posix_time.h"
#include "platform/posix/signals.h"

namespace clx::posix {

namespace {

// Owns the descriptor, so that each return of ask_x11_display closes it; -1 closes nothing. A copy
// would close the same descriptor twice.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// Waits for events on fd until the monotonic deadline, beside the signal pipe. 0: time ran
// out; -1: an ending signal (in *sig); else the events.
int wait_for(int fd, short events, std::int64_t deadlineNs, int* sig) {
    for (;;) {
        const std::int64_t left = deadlineNs - monotonic_ns();
        if (left <= 0) return 0;
        std::array<pollfd, 2> fds{{{fd, events, 0}, {signal_pipe_fd(), POLLIN, 0}}};
        const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
        // Rounded up to whole milliseconds: with 1 ns left, poll gets 1 and not 0, which would
        // spin until the deadline. The clamp to INT_MAX can only wake the loop early, and it then
        // works out what is left again.
        const int timeoutMs = static_cast<int>(std::min<std::int64_t>((left + 999'999) / 1'000'000, INT_MAX));
        const int r = ::poll(fds.data(), count, timeoutMs);
        if (r < 0 && errno != EINTR) return 0;
        // Emptied before the recorded signal is looked at: a signal that lands in between leaves
        // its byte in the pipe and wakes the next poll. In the other order its byte could be
        // swallowed and the wait would sleep on.
        if (count == 2 && (fds[1].revents & POLLIN) != 0) drain_signal_pipe();
        // Asked after EINTR too, so an ending signal is seen even without a pipe. The call clears
        // the record, so the number must travel on through *sig.
        if ((*sig = pending_termination()) != 0) return -1;
        if (r > 0 && fds[0].revents != 0) return fds[0].revents;
    }
}

// A connected (or connecting) socket, -1 when nothing can be reached there.
int connect_local(const std::string& path, bool abstract) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof addr.sun_path) return -1;
    std::memcpy(addr.sun_path + offset, path.data(), path.size());
    // An abstract name starts with a zero byte and is bounded by this length alone; a file path
    // counts its terminator instead. For the 17 characters of "/tmp/.X11-unix/X0" both come to 18
    // bytes after the offset of sun_path.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0 || errno == EAGAIN ||
        errno == EINPROGRESS) {
        return fd;
    }
    ::close(fd);
    return -1;
}

int connect_tcp(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // A connection still in progress is taken as it is; its outcome is read from SO_ERROR
        // after the wait.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) break;
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

}  // namespace

DisplayAnswer ask_x11_display(std::string_view display, std::int64_t timeoutNs) {
    const std::int64_t deadline = monotonic_ns() + timeoutNs;
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return {};
    std::string host(display.substr(0, colon));
    if (const std::size_t slash = host.find('/'); slash != std::string::npos && host[0] != '/') {
        host.erase(0, slash + 1);  // "unix/host" style: the host after the protocol
    }
    std::string_view rest = display.substr(colon + 1);
    // The screen is cut off: ":10.2" leaves "10", which over TCP means port 6010. The bound below
    // keeps 6000 plus the number within 65535.
    rest = rest.substr(0, rest.find('.'));
    int number = -1;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (error != std::errc() || end != rest.data() + rest.size() || number < 0 || number > 65535 - 6000) return {};

    Socket socket;
    if (!host.empty() && host[0] == '/') {
        socket.fd = connect_local(host, false);  // a socket named by its path
    } else if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        socket.fd = connect_local(path, true);
        if (socket.fd < 0) socket.fd = connect_local(path, false);
    } else {
        socket.fd = connect_tcp(host, 6000 + number);
    }
    if (socket.fd < 0) return {};

    int sig = 0;
    const int writable = wait_for(socket.fd, POLLOUT, deadline, &sig);
    if (writable < 0) return {DisplayAnswer::Outcome::Ending, sig};
    if (writable == 0) return {DisplayAnswer::Outcome::Silent, 0};
    // Writable only means that the attempt to connect is over; SO_ERROR tells whether it
    // succeeded.
    int soError = 0;
    socklen_t soLength = sizeof soError;
    if ((writable & (POLLERR | POLLHUP)) != 0 ||
        (::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &soError, &soLength) == 0 && soError != 0)) {
        return {};  // refused: nothing listens there
    }
    // The opening of a connection: byte order, protocol 11.0, no authorisation. The server
    // answers it with success, failure or a request to authenticate: any of them is an answer.
    constexpr std::array<unsigned char, 12> Opening = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // MSG_NOSIGNAL makes a closed peer show as a failed send, not as SIGPIPE.
    if (::send(socket.fd, Opening.data(), Opening.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(Opening.size())) {
        return {};
    }
    const int readable = wait_for(socket.fd, POLLIN, deadline, &sig);
    if (readable < 0) return {DisplayAnswer::Outcome::Ending, sig};
    if (readable == 0) return {DisplayAnswer::Outcome::Silent, 0};
    return {DisplayAnswer::Outcome::Answered, 0};
}

}  // namespace clx::posix
