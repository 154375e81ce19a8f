/*
 * Runs the program with nothing on show, taking keys from standard input. A reading thread blocks
 * on the input and puts each byte, with its time, into a queue; the clock's thread empties that
 * queue through the key decoder into the type-ahead buffer. The queue is the only state the two
 * threads share, guarded by its mutex and announced by its event. Each wait or pause first takes
 * the input, then works out the time left, sleeps on the timer and the events, and goes round
 * again. Until open gives a buffer, decoded keys are dropped.
 */
#include "platform/win32/win_headless.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "frame/timing.h"
#include "platform/posix/key_decoder.h"
#include "platform/win32/win_time.h"
#include "platform/win32/win_window.h"

namespace clx::win32 {

namespace {

// Bytes of standard input with the moment each read brought them, handed from the reading
// thread to the clock's.
struct InputQueue {
    std::mutex mutex;
    std::vector<std::pair<std::uint8_t, std::int64_t>> bytes;
    bool ended = false;
    // Auto-reset: one wait uses the signal up. A signal set between emptying the queue and going
    // to sleep stays set, so that sleep ends at once and no byte is left waiting.
    HANDLE arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

// The reading thread: blocks in ReadFile on standard input and hands over what comes. It is
// never joined; the process ends with it blocked in its read.
DWORD WINAPI read_input(void* param) {
    auto* queue = static_cast<InputQueue*>(param);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::uint8_t buffer[256];
    for (;;) {
        DWORD got = 0;
        const BOOL ok = in != nullptr && in != INVALID_HANDLE_VALUE && ReadFile(in, buffer, sizeof buffer, &got, nullptr);
        // Taken as soon as the read returns, so the decoder judges gaps by when bytes came and not
        // by when the clock's thread got to them. The bytes of one read share one time.
        const std::int64_t at = monotonic_ns();
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            // A missing handle, a failed read and a read of no bytes all finish the thread, after
            // one last signal.
            if (!ok || got == 0) {
                queue->ended = true;
            } else {
                for (DWORD i = 0; i < got; ++i) queue->bytes.emplace_back(buffer[i], at);
            }
        }
        SetEvent(queue->arrived);
        if (!ok || got == 0) return 0;
    }
}

class HeadlessPlatform final : public Platform {
public:
    HeadlessPlatform() : queue_(new InputQueue) {}
    ~HeadlessPlatform() override { close(); }
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    void open(KeyBuffer& typeAhead) override {
        buffer_ = &typeAhead;
        // A second open only changes the buffer; another reader would compete for the same input.
        if (!reading_) {
            // The queue outlives the platform: the reading thread may still hold it.
            HANDLE thread = CreateThread(nullptr, 0, read_input, queue_, 0, nullptr);
            if (thread != nullptr) CloseHandle(thread);
            reading_ = true;
        }
    }

    void close() override { buffer_ = nullptr; }

    std::string choices() const override {
        return std::string("backend=headless route=none wait=input+") +
               (waiter_.high_resolution() ? "waitable-timer-high-resolution" : "waitable-timer") +
               " charset=none colours=none";
    }

    void present(const Surface&) override {}

    void pump_input() override {
        // Tested before the bytes are taken, so a requested end is not held up by input. The
        // exception leaves whichever wait or pause made the call.
        if (const char* reason = console_end_reason(); reason != nullptr) throw EndRequest{reason};
        take_bytes();
    }

    LocalTime now() override { return local_now(); }

    void wait_until(Deadline deadline, bool wakeOnInput) override {
        keyArrived_ = false;
        for (;;) {
            pump_input();
            // keyArrived_ covers keys decoded during this wait; the buffer test covers keys left
            // over from before it.
            if (wakeOnInput && (keyArrived_ || (buffer_ != nullptr && !buffer_->empty()))) return;
            if (realtime_ns() >= deadline.instant) return;
            const HANDLE events[] = {queue_->arrived, console_end_event()};
            // An ESC waiting to be told from a sequence: wake when its gap is over.
            if (const auto gap = decoder_.next_deadline()) {
                // The two ends are on different clocks, so each is turned into a length of time
                // before they are compared. With 30 ms of gap and 500 ms to the deadline, the
                // sleep is 30 ms and the next round's flush settles the ESC.
                const std::int64_t left = std::min(*gap - monotonic_ns(), deadline.instant - realtime_ns());
                // wait_for returns without waiting for zero or less; the floor of 1 ns, rounded up
                // there to one 100 ns count, makes each round a real wait.
                waiter_.wait_for(std::max<std::int64_t>(left, 1), true, events);
            } else {
                waiter_.wait_until(deadline.instant, true, events);
            }
            count_wakeup();
        }
    }

    void pause_for(std::int64_t nanoseconds) override { pause_until_steady(monotonic_ns() + nanoseconds); }

    void pause_until(Deadline end) override {
        pause_until_steady(convert_deadline(end.instant, realtime_ns(), monotonic_ns()));
    }

    void pace_frame() override { pump_input(); }

private:
    void pause_until_steady(std::int64_t end) {
        for (;;) {
            pump_input();
            const std::int64_t left = end - monotonic_ns();
            if (pause_is_over(left)) return;
            const HANDLE events[] = {queue_->arrived, console_end_event()};
            std::int64_t sleep = left;
            if (const auto gap = decoder_.next_deadline()) sleep = std::min(sleep, std::max<std::int64_t>(*gap - monotonic_ns(), 1));
            waiter_.wait_for(sleep, true, events);
            count_wakeup();
        }
    }

    // The bytes read so far, through the decoder, into the type-ahead buffer.
    void take_bytes() {
        std::vector<std::pair<std::uint8_t, std::int64_t>> bytes;
        {
            std::lock_guard<std::mutex> lock(queue_->mutex);
            // The swap keeps the lock short: decoding happens after it is released, so the reading
            // thread is not held up.
            bytes.swap(queue_->bytes);
        }
        for (const auto& [byte, at] : bytes) push(decoder_.feed(byte, at));
        // Comes after the feeding, so that bytes already here can complete a sequence before a
        // lone ESC is given up as stale.
        push(decoder_.flush_if_stale(monotonic_ns()));
    }

    void push(const KeyDecoder::Keys& keys) {
        for (const KeyText& k : keys) {
            if (buffer_ != nullptr) buffer_->push(k);
            keyArrived_ = true;
        }
    }

    InputQueue* queue_;
    bool reading_ = false;
    KeyBuffer* buffer_ = nullptr;
    KeyDecoder decoder_;
    bool keyArrived_ = false;
    Waiter waiter_;
};

}  // namespace

std::unique_ptr<Platform> make_headless_platform() { return std::make_unique<HeadlessPlatform>(); }

}  // namespace clx::win32
