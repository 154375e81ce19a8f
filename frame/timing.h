// The units of time and the rules of waiting that every part of the program shares: the
// clock, the screen services, the driver and every backend count time in nanoseconds with
// these constants, and turn a deadline on the wall clock into one on a monotonic clock, a
// sleep into milliseconds and a far deadline into a capped wait the same way.
#pragma once

#include <cstdint>
#include <limits>

namespace clx {

inline constexpr std::int64_t NanosPerMicro = 1'000;
inline constexpr std::int64_t NanosPerMilli = 1'000'000;
inline constexpr std::int64_t NanosPerSecond = 1'000'000'000;

// Where a setting of the system clock cannot be seen (no timer that it cancels), a wait for a
// far deadline looks again after this long, so that the setting is seen within a second.
inline constexpr std::int64_t WaitCap = NanosPerSecond;

// A pause that wakes with less than this left is over: another sleep would cost a wake-up for
// less than the pause's own precision.
inline constexpr std::int64_t PauseTolerance = NanosPerMilli;

// a + b, held at the ends of the range instead of overflowing (a deadline "never" is the
// largest instant).
constexpr std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) return std::numeric_limits<std::int64_t>::max();
    if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b) return std::numeric_limits<std::int64_t>::min();
    return a + b;
}

// The instant on a second clock (monotonic) at which the first clock (the wall clock) reaches
// `deadline`, both clocks read now as firstNow and secondNow. The length to the deadline is
// fixed when it is converted, so a later setting of the wall clock does not move it. The
// largest instant means "never" on either clock.
constexpr std::int64_t convert_deadline(std::int64_t deadline, std::int64_t firstNow, std::int64_t secondNow) {
    if (deadline == std::numeric_limits<std::int64_t>::max()) return deadline;
    // deadline - firstNow without overflow.
    if (firstNow < 0 && deadline > std::numeric_limits<std::int64_t>::max() + firstNow)
        return std::numeric_limits<std::int64_t>::max();
    if (firstNow > 0 && deadline < std::numeric_limits<std::int64_t>::min() + firstNow)
        return std::numeric_limits<std::int64_t>::min();
    return saturating_add(secondNow, deadline - firstNow);
}

// The whole milliseconds of a sleep that must not end before `nanoseconds` have passed:
// rounded up, and at least 1 (a sleep of 0 ms is a busy loop).
constexpr std::int64_t sleep_millis_at_least(std::int64_t nanoseconds) {
    if (nanoseconds <= NanosPerMilli) return 1;
    return nanoseconds / NanosPerMilli + (nanoseconds % NanosPerMilli != 0 ? 1 : 0);
}

// The whole milliseconds of one sleep of a pause that has `left` nanoseconds to go and must end
// on time to within a millisecond either way (the colon's hold, a frame of the build). A timer
// of whole milliseconds runs late by about a thousandth of its length (0.9 ms in a 0.9 s hold),
// so the sleep aims that much early, to the nearest millisecond, and is at least 1 ms. A pause
// with PauseTolerance or less left is over instead (pause_is_over).
constexpr std::int64_t pause_sleep_millis(std::int64_t left) {
    const std::int64_t aim = left - left / 2000;
    const std::int64_t ms = (aim + NanosPerMilli / 2) / NanosPerMilli;
    return ms < 1 ? 1 : ms;
}

constexpr bool pause_is_over(std::int64_t left) { return left <= PauseTolerance; }

// The pace of the frames of the start-up build on a real display: 60 a second, each frame's
// end counted from the last one's, so that the time spent drawing a frame is not added on top.
// A frame later than `slackFrames` periods (a stall, or the first frame) starts the pace afresh
// from then rather than catching up in a burst. The window allows one period; the terminal,
// whose writes can queue up behind a slow line, four.
class FramePacer {
public:
    static constexpr std::int64_t FramePeriod = NanosPerSecond / 60;
    explicit constexpr FramePacer(int slackFrames = 1) : slack_(slackFrames * FramePeriod) {}
    // The monotonic moment at which the frame presented at `now` is over.
    constexpr std::int64_t next_frame(std::int64_t now) {
        // A clock that reads less than it did (an interposed one) starts it afresh too.
        if (next_ == 0 || now - next_ > slack_ || next_ - now > FramePeriod) next_ = now;
        next_ += FramePeriod;
        return next_;
    }

private:
    std::int64_t slack_;
    std::int64_t next_ = 0;
};

}  // namespace clx
