// The units of time and the rules of waiting that every backend shares: deadlines moved from
// the wall clock to a monotonic one, sleeps in whole milliseconds, the pace of the build.
#include "frame/timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace clx {
namespace {

TEST(Timing, DeadlinesMoveBetweenClocksAndSleepsRoundToMilliseconds) {
    constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    struct Convert {
        std::int64_t deadline, firstNow, secondNow, converted;
    };
    const Convert converts[] = {
        {1'700'000'000'500'000'000, 1'700'000'000'000'000'000, 5'000, 500'005'000},
        {10, 20, 100, 90},                   // already past
        {Max, 1'700'000'000'000'000'000, 1'000, Max},  // never stays never
        {Max, -5, 1'000, Max},
        {Min, 5, 0, Min},
        {0, Max, 0, -Max},
    };
    for (const Convert& c : converts)
        EXPECT_EQ(convert_deadline(c.deadline, c.firstNow, c.secondNow), c.converted) << c.deadline;

    struct Millis {
        std::int64_t nanoseconds, atLeast, pause;
    };
    const Millis millis[] = {
        {-5, 1, 1},
        {0, 1, 1},
        {NanosPerMilli / 3, 1, 1},
        {NanosPerMilli, 1, 1},
        {NanosPerMilli + 1, 2, 1},
        {1'500'000, 2, 1},                  // 1.49925 ms to the nearest
        {1'600'000, 2, 2},
        {16'666'666, 17, 17},               // a frame of the build
        {100 * NanosPerMilli, 100, 100},    // 99.95: to the nearest
        {900 * NanosPerMilli, 900, 900},    // 899.55 ms aimed early: still 900
        {NanosPerSecond, 1000, 1000},       // 999.5 ms rounds up
        {2 * NanosPerSecond, 2000, 1999},
    };
    for (const Millis& m : millis) {
        EXPECT_EQ(sleep_millis_at_least(m.nanoseconds), m.atLeast) << m.nanoseconds;
        EXPECT_EQ(pause_sleep_millis(m.nanoseconds), m.pause) << m.nanoseconds;
    }
    EXPECT_TRUE(pause_is_over(PauseTolerance));
    EXPECT_TRUE(pause_is_over(-1));
    EXPECT_FALSE(pause_is_over(PauseTolerance + 1));
    EXPECT_EQ(saturating_add(Max - 1, 5), Max);
    EXPECT_EQ(saturating_add(Min + 1, -5), Min);
    EXPECT_EQ(saturating_add(-3, 5), 2);
}

TEST(FramePacer, SixtyFramesASecondStartingAfreshAfterAStall) {
    constexpr std::int64_t P = FramePacer::FramePeriod;
    struct Step {
        std::int64_t now;
        std::int64_t frameEnds;
    };
    struct Case {
        const char* what;
        int slack;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"window",
         1,
         {
             {1000, 1000 + P},              // the first frame starts the pace
             {1000 + P / 2, 1000 + 2 * P},  // a quick frame waits for its turn
             {1000 + 2 * P, 1000 + 3 * P},
             {1000 + 4 * P, 1000 + 4 * P},  // a frame late: the pace holds, no wait
             {1000 + 6 * P, 1000 + 7 * P},  // a stall: afresh from now, no burst of frames
         }},
        {"terminal",
         4,
         {
             {1000, 1000 + P},
             {1000 + 5 * P, 1000 + 2 * P},   // four frames behind: caught up, no wait
             {1000 + 5 * P, 1000 + 3 * P},
             {1000 + 9 * P, 1000 + 10 * P},  // more than four behind: afresh
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(c.slack);
        for (const Step& s : c.steps) EXPECT_EQ(pacer.next_frame(s.now), s.frameEnds) << "at " << s.now;
    }
    EXPECT_EQ(FramePacer::FramePeriod, 16'666'666);
}

}  // namespace
}  // namespace clx
