#include "platform/sdl/display_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/posix/signals.h"

namespace clx {

namespace {

constexpr char Stop = 's';
constexpr char Ending = 'e';
// While the signal pipe is readable between calls, the main thread is about to empty it.
constexpr int LookAgainMs = 20;
// Looks at a signal pipe left full while the run is ending and no call of the ending begins:
// that many, and the main thread is stuck where no call is timed (waiting on the display in a
// library call outside any Call), since it empties the pipe or begins the ending's calls
// within moments of an ending signal.
constexpr int StuckLooks = static_cast<int>(DisplayWatch::StallNs / (LookAgainMs * 1'000'000LL));

// Control characters of the line (a display's name) as \xHH, as in every message.
std::string escaped(const std::string& line) {
    constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += Hex[u >> 4];
            out += Hex[u & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

DisplayWatch::DisplayWatch(std::string line) : line_(escaped(line) + "\n") {
    if (::pipe2(control_, O_CLOEXEC | O_NONBLOCK) != 0) {
        control_[0] = control_[1] = -1;
        return;  // no watch: the calls are what they were
    }
    thread_ = std::thread([this] { run(); });
}

DisplayWatch::~DisplayWatch() {
    if (thread_.joinable()) {
        const char stop = Stop;
        [[maybe_unused]] const ssize_t n = ::write(control_[1], &stop, 1);
        thread_.join();
    }
    for (const int fd : control_) {
        if (fd >= 0) ::close(fd);
    }
}

DisplayWatch::Call::Call(DisplayWatch& watch, bool ending) : watch_(watch), outermost_(watch.depth_++ == 0) {
    if (!outermost_) return;
    watch_.inside_.store(++watch_.calls_);
    if (ending && watch_.control_[1] >= 0) {
        const char e = Ending;
        [[maybe_unused]] const ssize_t n = ::write(watch_.control_[1], &e, 1);
    }
}

DisplayWatch::Call::~Call() {
    --watch_.depth_;
    if (outermost_) watch_.inside_.store(0);
}

void DisplayWatch::run() {
    // Something to time: a call of the ending began, or a signal came during a call.
    bool timing = false;
    // Looks in a row at a full signal pipe, the run ending, and no call under way.
    int idleLooks = 0;
    char byte = 0;
    for (;;) {
        if (!timing) {
            std::array<pollfd, 2> fds{{{control_[0], POLLIN, 0}, {posix::signal_pipe_fd(), POLLIN, 0}}};
            const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
            if (::poll(fds.data(), count, -1) < 0 && errno != EINTR) return;
            while (::read(control_[0], &byte, 1) == 1) {
                if (byte == Stop) return;
                if (byte == Ending) timing = true;
            }
            const bool signalled = count == 2 && (fds[1].revents & POLLIN) != 0;
            if (signalled && inside_.load() != 0) timing = true;
            if (!timing) {
                if (!signalled || !posix::run_ending()) {
                    idleLooks = 0;
                } else if (++idleLooks >= StuckLooks) {
                    say_and_end();
                }
                if (signalled) ::poll(nullptr, 0, LookAgainMs);
                continue;
            }
        }
        idleLooks = 0;
        const std::uint64_t call = inside_.load();
        if (call == 0) {
            timing = false;
            continue;
        }
        // The call has StallNs to return. A call of the ending begun meanwhile is timed anew.
        pollfd control{control_[0], POLLIN, 0};
        if (::poll(&control, 1, static_cast<int>(StallNs / 1'000'000)) > 0) {
            while (::read(control_[0], &byte, 1) == 1) {
                if (byte == Stop) return;
            }
            continue;
        }
        if (inside_.load() != call) {
            timing = false;
            continue;
        }
        say_and_end();
    }
}

void DisplayWatch::say_and_end() const {
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line_.data(), line_.size());
    ::_exit(1);
}

}  // namespace clx
