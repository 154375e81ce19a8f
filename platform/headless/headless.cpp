#include "platform/headless/headless.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <utility>
#include <span>

#include "platform/end_reasons.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/posix_time.h"
#include "platform/posix/read_budget.h"
#include "platform/posix/signals.h"

namespace clx {

namespace {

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
        // The run is ending: from here on a signal from outside changes nothing.
        posix::mark_ending();
        opened_ = false;
        buffer_ = nullptr;
    }

    std::string choices() const override {
        return "backend=headless route=none wait=input+" + std::string(waiter_.mode()) + " charset=none colours=none";
    }

    void present(const Surface&) override {}

    void pump_input() override {
        end_on_signal();
        read_input();
    }

    LocalTime now() override { return posix::local_now(); }

    // Input is read as it arrives in every wait, whether or not it ends the wait, so that the
    // gap after an ESC is measured on the bytes' arrival and not on when they were read.
    void wait_until(Deadline deadline, bool wakeOnInput) override {
        for (;;) {
            read_input();
            if (wakeOnInput && buffer_ != nullptr && !buffer_->empty()) return;
            std::int64_t target = deadline.instant;
            // A lone ESC is told from the start of a sequence by the quiet after it, so a
            // pending one shortens the wait to the moment it becomes the ESC key.
            if (const auto due = decoder_.next_deadline(); due && wakeOnInput) {
                const std::int64_t left = std::max<std::int64_t>(0, *due - posix::monotonic_ns());
                target = std::min(target, posix::realtime_ns() + left);
            }
            // A flood rests its input for a moment; the wait ends with the rest to read on.
            const bool resting = rest_to(target);
            const posix::Woke woke = waiter_.wait_until(target, watched_input());
            if (woke == posix::Woke::Input) inputReady_ = true;
            if (woke == posix::Woke::Signal) {
                settle_signals();
                return;
            }
            if (woke != posix::Woke::Input) {
                if (resting && posix::realtime_ns() < deadline.instant && woke != posix::Woke::ClockSet) continue;
                // The deadline, the moment of a pending ESC, or a change of the clock.
                read_input();
                return;
            }
        }
    }

    // A continue after a stop, or a new zone: the time of day moved under the face.
    bool take_time_jump() override { return std::exchange(timeJumped_, false) | posix::take_zone_change(); }

    void pause_until(Deadline end) override { pause_for(end.instant - posix::realtime_ns()); }

    void pause_for(std::int64_t nanoseconds) override {
        // Signals wake the pause; one that does not end the run must not shorten the hold.
        // Keys typed meanwhile are read as they arrive and wait in the buffer.
        posix::Stretch pause(nanoseconds);
        for (;;) {
            read_input();
            const std::int64_t left = pause.left();
            if (left <= 0) return;
            const std::span<const int> inputs = watched_input();
            // While input is watched the system clock stands in for the monotonic one, over
            // this stretch only; a setting of the clock wakes it and the rest is measured again.
            // A flood's rest ends within the hold: the input is read on then.
            const auto rest = budget_.rest_end(posix::monotonic_ns());
            const posix::Woke woke = inputs.empty() ? waiter_.pause_for(rest ? std::min(left, *rest - posix::monotonic_ns()) : left)
                                                    : waiter_.wait_until(posix::realtime_ns() + left, inputs);
            if (woke == posix::Woke::Input) inputReady_ = true;
            if (woke == posix::Woke::Signal) settle_signals();
        }
    }

    // Nothing is shown, so a frame of the build costs no wait; what was typed meanwhile is
    // still read on its arrival.
    void pace_frame() override { read_input(); }

private:
    void end_on_signal() {
        if (const int sig = posix::pending_termination(); sig != 0) {
            posix::drain_signal_pipe();
            throw EndRequest{end_reasons::of_signal(sig)};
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

    // The input descriptor while a wait should watch it: not after the end of the input
    // (readable for good, which would turn every wait into a busy loop), nor while the
    // type-ahead buffer has no room for what the next byte may give, nor while a flood rests.
    std::span<const int> watched_input() const {
        if (inputEnded_ || budget_.resting(posix::monotonic_ns())) return {};
        if (room() <= static_cast<std::size_t>(decoder_.keys_held())) return {};
        return {&fd_, 1};
    }

    // While a flood's input rests, brings the system-clock instant target forward to the end
    // of the rest, and says whether it rests.
    bool rest_to(std::int64_t& target) const {
        const std::int64_t now = posix::monotonic_ns();
        const auto end = budget_.rest_end(now);
        if (!end) return false;
        target = std::min(target, posix::realtime_ns() + (*end - now));
        return true;
    }

    [[nodiscard]] std::size_t room() const {
        return buffer_ == nullptr ? 0 : KeyBuffer::Capacity - buffer_->size();
    }

    // Reads what is waiting on the input without blocking, and only as much as the
    // type-ahead buffer can take: input from a pipe is then kept until it is wanted instead
    // of overflowing the buffer. Bytes give at most one key each beyond what the decoder
    // holds. At most a budget's share of bytes is read at once (posix/read_budget.h): a flood
    // that gives no keys is read on after a rest. Then ends a pending ESC whose gap has passed.
    void read_input() {
        if (buffer_ == nullptr) return;
        std::size_t share = budget_.resting(posix::monotonic_ns()) ? 0 : posix::ReadBudget::BytesPerPump;
        // Only where a wait found the input readable, or a read may have left bytes behind:
        // between waits nothing is asked of it, and what comes then wakes the next wait at once.
        while (!inputEnded_ && inputReady_) {
            if (share == 0) {
                // Read to the limit: more may wait, and is read when the rest is over.
                if (!budget_.resting(posix::monotonic_ns())) budget_.spent(posix::monotonic_ns());
                break;
            }
            const std::size_t held = static_cast<std::size_t>(decoder_.keys_held());
            if (room() <= held) break;
            pollfd pfd{fd_, POLLIN, 0};
            int r;
            do {
                r = ::poll(&pfd, 1, 0);
            } while (r < 0 && errno == EINTR);
            if (r <= 0) {
                inputReady_ = false;
                budget_.drained();
                break;
            }
            if ((pfd.revents & POLLNVAL) != 0) {
                end_input();
                break;
            }
            std::array<std::uint8_t, KeyBuffer::Capacity> bytes{};
            const ssize_t got = ::read(fd_, bytes.data(), std::min({bytes.size(), room() - held, share}));
            if (got < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) end_input();  // a broken input ends like a closed one
                inputReady_ = false;
                budget_.drained();
                break;
            }
            if (got == 0) {
                end_input();
                break;
            }
            share -= static_cast<std::size_t>(got);
            const std::int64_t at = budget_.take_arrival(posix::monotonic_ns());
            for (ssize_t i = 0; i < got; ++i) {
                for (const KeyText& key : decoder_.feed(bytes[static_cast<std::size_t>(i)], at)) {
                    buffer_->push(key);
                }
            }
        }
        // Bytes still waiting behind a flood's rest may continue what is pending: no gap yet.
        if (budget_.bytes_waiting()) return;
        for (const KeyText& key : decoder_.flush_if_stale(posix::monotonic_ns())) buffer_->push(key);
    }

    // No more bytes can follow, so an ESC still held is the ESC key now.
    void end_input() {
        inputEnded_ = true;
        budget_.drained();
        if (const auto due = decoder_.next_deadline()) {
            for (const KeyText& key : decoder_.flush_if_stale(*due)) buffer_->push(key);
        }
    }

    int fd_;
    bool inputEnded_;
    // A wait found the input readable and it has not been read empty since (at first: what
    // came before the run is to be looked at).
    bool inputReady_ = true;
    bool timeJumped_ = false;  // continued after a stop, and the clock not yet told
    bool opened_ = false;
    KeyBuffer* buffer_ = nullptr;
    KeyDecoder decoder_;
    posix::ReadBudget budget_;
    posix::Waiter waiter_;
};

}  // namespace

std::unique_ptr<Platform> make_headless_platform(const HeadlessOptions& options) {
    return std::make_unique<HeadlessPlatform>(options);
}

}  // namespace clx
