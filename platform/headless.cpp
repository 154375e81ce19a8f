#include "platform/headless.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/key_decoder.h"
#include "platform/posix_time.h"
#include "platform/signals.h"

namespace clx {

namespace {

const char* signal_reason(int sig) {
    switch (sig) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "an ending signal";
    }
}

class HeadlessPlatform : public Platform {
public:
    explicit HeadlessPlatform(const HeadlessOptions& options)
        : fd_(options.inputFd), inputEnded_(options.inputFd < 0) {}
    ~HeadlessPlatform() override { close(); }

    // SIGTSTP keeps its default: nothing shown here needs putting back before a stop. The
    // handlers stay after close(): a signal while the run ends changes nothing.
    void open(KeyBuffer& typeAhead) override {
        buffer_ = &typeAhead;
        posix::install_signal_handlers();
        opened_ = true;
        timeJumped_ = false;
    }

    void close() override {
        if (!opened_) return;
        opened_ = false;
        buffer_ = nullptr;
    }

    void present(const Surface&) override {}

    void pump_input() override {
        end_on_signal();
        read_input();
        if (buffer_ != nullptr) {
            const KeyText stale = decoder_.flush_if_stale(posix::monotonic_ns());
            if (!stale.empty()) buffer_->push(stale);
        }
    }

    LocalTime now() override { return posix::local_now(); }

    void wait_until(Deadline deadline, bool wakeOnInput) override {
        std::int64_t target = deadline.instant;
        // A lone ESC is told from the start of a sequence by the quiet after it, so a pending
        // one shortens the wait to the moment it becomes the ESC key.
        if (const auto due = decoder_.next_deadline(); due && wakeOnInput) {
            const std::int64_t left = std::max<std::int64_t>(0, *due - posix::monotonic_ns());
            target = std::min(target, posix::realtime_ns() + left);
        }
        // At the end of the input the descriptor is readable for good; watching it then would
        // turn every wait into a busy loop.
        const bool watchInput = wakeOnInput && !inputEnded_;
        const std::array<int, 1> fds{fd_};
        const std::span<const int> inputs =
            watchInput ? std::span<const int>(fds) : std::span<const int>();
        const posix::Woke woke = waiter_.wait_until(target, inputs);
        if (woke == posix::Woke::Signal) settle_signals();
    }

    bool take_time_jump() override { return std::exchange(timeJumped_, false); }

    void pause_for(std::int64_t nanoseconds) override {
        // Signals wake the pause; one that does not end the run must not shorten the hold.
        const std::int64_t end = posix::monotonic_ns() + nanoseconds;
        for (;;) {
            const std::int64_t left = end - posix::monotonic_ns();
            if (left <= 0) return;
            if (waiter_.pause_for(left) == posix::Woke::Signal) {
                settle_signals();
            } else {
                return;
            }
        }
    }

private:
    void end_on_signal() {
        if (const int sig = posix::pending_termination(); sig != 0) {
            posix::drain_signal_pipe();
            throw EndRequest{signal_reason(sig)};
        }
    }

    // Empties the signal pipe and ends the run if an ending signal came. A continue after a
    // stop means that time went on while the clock could not run, so what it last presented
    // (and a recorder wrote) may be minutes old; a resize means nothing here.
    void settle_signals() {
        posix::drain_signal_pipe();
        (void)posix::take_resize();
        if (posix::take_continue()) timeJumped_ = true;
        end_on_signal();
    }

    // Reads what is waiting on the input without blocking, and only as much as the
    // type-ahead buffer can take: input from a pipe is then kept until it is wanted instead
    // of overflowing the buffer. One byte makes at most two keys.
    void read_input() {
        if (inputEnded_ || buffer_ == nullptr) return;
        for (;;) {
            const std::size_t room = KeyBuffer::Capacity - buffer_->size();
            if (room < 2) return;
            pollfd pfd{fd_, POLLIN, 0};
            int r;
            do {
                r = ::poll(&pfd, 1, 0);
            } while (r < 0 && errno == EINTR);
            if (r <= 0) return;
            if ((pfd.revents & POLLNVAL) != 0) {
                end_input();
                return;
            }
            std::array<std::uint8_t, KeyBuffer::Capacity / 2> bytes{};
            const ssize_t got = ::read(fd_, bytes.data(), std::min(bytes.size(), room / 2));
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return;
                end_input();  // a broken input ends like a closed one
                return;
            }
            if (got == 0) {
                end_input();
                return;
            }
            const std::int64_t at = posix::monotonic_ns();
            for (ssize_t i = 0; i < got; ++i) {
                for (const KeyText& key : decoder_.feed(bytes[static_cast<std::size_t>(i)], at)) {
                    buffer_->push(key);
                }
            }
        }
    }

    // No more bytes can follow, so an ESC still held is the ESC key now.
    void end_input() {
        inputEnded_ = true;
        if (const auto due = decoder_.next_deadline(); due && buffer_ != nullptr) {
            const KeyText key = decoder_.flush_if_stale(*due);
            if (!key.empty()) buffer_->push(key);
        }
    }

    int fd_;
    bool inputEnded_;
    bool opened_ = false;
    bool timeJumped_ = false;  // continued after a stop, and the clock not yet told
    KeyBuffer* buffer_ = nullptr;
    KeyDecoder decoder_;
    posix::Waiter waiter_;
};

}  // namespace

std::unique_ptr<Platform> make_headless_platform(const HeadlessOptions& options) {
    return std::make_unique<HeadlessPlatform>(options);
}

}  // namespace clx
