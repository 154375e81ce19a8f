// The simulated platform that the tests and benchmarks run the program on: its virtual clock
// read as local time, keys that wake a wait only when input may, pauses, jumps of the clock,
// the end of a scripted run, and a polling loop that never waits.
#include "platform/simulated/simulated.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/clock_checks.h"

namespace clx {
namespace {

using namespace testing::sim_time;

KeyText ch(char c) { return KeyText::character(c); }

TEST(SimulatedPlatform, ReadsTheVirtualClockAsLocalTime) {
    Sim p(Sim::time_of_day(23, 59, 59, 995));
    KeyBuffer buffer;
    p.open(buffer);
    LocalTime t = p.now();
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    EXPECT_EQ(t.hundredths, 99);
    EXPECT_EQ(t.nanosecond, 995'000'000);
    p.wait_until(Deadline{t.instant + 10 * MS}, false);
    t = p.now();
    EXPECT_EQ(p.elapsed(), 10 * MS);
    EXPECT_EQ(t.hour, 0);  // the next day
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.nanosecond, 5'000'000);
    EXPECT_EQ(t.instant, Sim::Day + 5 * MS);
}

TEST(SimulatedPlatform, KeysWakeAWaitOnlyWhenInputMay) {
    Sim p(0);
    p.type_at(300 * MS, ch('a'));
    p.type_at(600 * MS, ch('b'));
    KeyBuffer buffer;
    p.open(buffer);
    p.wait_until(Deadline{S}, true);
    EXPECT_EQ(p.elapsed(), 300 * MS);
    EXPECT_EQ(buffer.pop(), ch('a'));
    p.wait_until(Deadline{S}, false);  // b arrives meanwhile but does not end the wait
    EXPECT_EQ(p.elapsed(), S);
    EXPECT_EQ(buffer.pop(), ch('b'));
    p.wait_until(Deadline{S / 2}, true);  // a deadline already passed
    EXPECT_EQ(p.elapsed(), S);
}

TEST(SimulatedPlatform, APauseRunsItsFullLengthAndBuffersKeysBoundedly) {
    Sim p(0);
    for (int i = 0; i < 20; ++i) p.type_at(100 * MS + i, ch(static_cast<char>('a' + i)));
    KeyBuffer buffer;
    p.open(buffer);
    p.pause_for(500 * MS);
    EXPECT_EQ(p.elapsed(), 500 * MS);
    EXPECT_EQ(buffer.size(), KeyBuffer::Capacity);
    EXPECT_EQ(p.keys_dropped(), 20 - KeyBuffer::Capacity);
    EXPECT_EQ(buffer.pop(), ch('a'));  // oldest first; the newest were dropped
}

TEST(SimulatedPlatform, AClockJumpSetsTheWallClockAndWakesAWait) {
    Sim p(Sim::time_of_day(10, 0, 0));
    p.jump_clock_at(200 * MS, -3 * S);
    p.jump_clock_at(700 * MS, 60 * S);
    KeyBuffer buffer;
    p.open(buffer);
    const std::int64_t start = p.now().instant;
    p.wait_until(Deadline{start + S}, false);
    EXPECT_EQ(p.elapsed(), 200 * MS);  // woken by the jump back
    LocalTime t = p.now();
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 57);
    p.pause_for(S);  // not shortened by the jump forward at 0.7 s
    EXPECT_EQ(p.elapsed(), 1200 * MS);
    t = p.now();
    EXPECT_EQ(t.hour, 10);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 58);
}

TEST(SimulatedPlatform, EndsTheRunAtItsEndTime) {
    Sim p(0);
    p.type_at(2 * S, ch('a'));
    p.end_after_script(3 * S);
    KeyBuffer buffer;
    p.open(buffer);
    EXPECT_EQ(p.end_time(), 5 * S);
    p.wait_until(Deadline{4 * S}, false);
    EXPECT_THROW(p.pause_for(2 * S), EndRequest);
    EXPECT_EQ(p.elapsed(), 5 * S);
    EXPECT_TRUE(p.ended_by_request());
}

TEST(SimulatedPlatform, APollingLoopThatNeverWaitsIsStopped) {
    Sim p(0);
    KeyBuffer buffer;
    p.open(buffer);
    EXPECT_THROW(
        {
            for (;;) p.pump_input();
        },
        std::logic_error);
}

}  // namespace
}  // namespace clx
