// The real backends' one way to wait (posix::Waiter): it ends at its deadline and not before,
// at once when an input descriptor is readable, and a pause lasts its whole length whatever
// input comes meanwhile.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/posix/posix_time.h"

namespace clx {
namespace {

constexpr std::int64_t Milli = 1'000'000;

// A pipe whose read end is readable when `filled`.
struct Pipe {
    std::array<int, 2> fds{-1, -1};
    explicit Pipe(bool filled) {
        EXPECT_EQ(::pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK), 0);
        if (filled) {
            EXPECT_EQ(::write(fds[1], "k", 1), 1);
        }
    }
    ~Pipe() {
        for (int fd : fds) {
            if (fd >= 0) ::close(fd);
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};

TEST(Waiter, EndsAtItsDeadlineOrAtInputAndNeverBefore) {
    struct Case {
        const char* name;
        std::int64_t deadlineFromNow;
        bool inputWaiting;
        posix::Woke woke;
    };
    const std::vector<Case> cases = {
        {"a deadline already past", -5 * Milli, false, posix::Woke::Deadline},
        {"a deadline 30 ms away", 30 * Milli, false, posix::Woke::Deadline},
        {"a key waiting, the deadline far", 3600 * 1000 * Milli, true, posix::Woke::Input},
        {"a key waiting, the deadline past", -5 * Milli, true, posix::Woke::Deadline},
    };
    posix::Waiter waiter;
    for (const Case& c : cases) {
        const Pipe input(c.inputWaiting);
        const std::array<int, 1> fds = {input.fds[0]};
        const std::int64_t deadline = posix::realtime_ns() + c.deadlineFromNow;
        EXPECT_EQ(waiter.wait_until(deadline, fds), c.woke) << c.name;
        if (c.woke == posix::Woke::Deadline) {
            // The length is counted on the monotonic clock, which a slewed system clock may
            // trail by a few parts in a million: a millisecond is far more than that.
            EXPECT_GE(posix::realtime_ns(), deadline - Milli) << c.name << ": ended before its deadline";
        }
    }
}

TEST(Waiter, APauseLastsItsWholeLengthWhateverInputComes) {
    posix::Waiter waiter;
    for (const std::int64_t length : std::array<std::int64_t, 3>{0, 1, 25 * Milli}) {
        const std::int64_t start = posix::monotonic_ns();
        EXPECT_EQ(waiter.pause_for(length), posix::Woke::Deadline);
        EXPECT_GE(posix::monotonic_ns() - start, length);
    }
}

}  // namespace
}  // namespace clx
