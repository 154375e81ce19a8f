// The Windows clock and waits: instants, the local time of day, and waits that end at their
// instant (never before it), at a message, or at an event.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "platform/win32/win_time.h"

namespace clx::win32 {
namespace {

constexpr std::int64_t Ms = 1'000'000;

TEST(WindowsTime, InstantsAndFileTimesConvertBothWays) {
    struct Case {
        std::int64_t realtime;
        std::int64_t filetime;
    };
    const Case cases[] = {
        {0, 116'444'736'000'000'000},                          // 1970-01-01
        {1'000'000'000, 116'444'736'010'000'000},              // one second later
        {1'798'675'200'000'000'000, 134'431'488'000'000'000},  // 2026-12-31
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filetime_of(c.realtime), c.filetime) << c.realtime;
        EXPECT_EQ(realtime_of_filetime(c.filetime), c.realtime) << c.filetime;
    }
}

TEST(WindowsTime, TheLocalTimeOfDayIsTheSystemsOwn) {
    // The system's own conversion of the same instant gives the same hour, minute and second.
    const std::int64_t now = realtime_ns();
    const LocalTime t = local_time_at(now);
    const std::int64_t ticks = filetime_of(now);
    FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    FILETIME localFt{};
    SYSTEMTIME local{};
    ASSERT_NE(FileTimeToLocalFileTime(&ft, &localFt), 0);
    ASSERT_NE(FileTimeToSystemTime(&localFt, &local), 0);
    EXPECT_EQ(t.hour, local.wHour);
    EXPECT_EQ(t.minute, local.wMinute);
    EXPECT_EQ(t.second, local.wSecond);
    EXPECT_EQ(t.instant, now);
    EXPECT_EQ(t.nanosecond, now % 1'000'000'000);
    EXPECT_EQ(t.hundredths, t.nanosecond / 10'000'000);
}

TEST(WindowsTime, TheTimeOfDayCarriesASteadyReadingThatRunsWithRealTime) {
    // The freeze watch compares readings on this clock with the ends of waits: it must be set,
    // and move as far as real time does (within the tick count's resolution).
    const LocalTime first = local_now();
    const std::int64_t start = monotonic_ns();
    ASSERT_GT(first.steady, 0);
    Sleep(300);
    const LocalTime second = local_now();
    const std::int64_t elapsed = monotonic_ns() - start;
    EXPECT_NEAR(static_cast<double>(second.steady - first.steady), static_cast<double>(elapsed), 40.0 * Ms);
    EXPECT_NEAR(static_cast<double>(second.steady - first.steady), static_cast<double>(second.instant - first.instant),
                40.0 * Ms);
}

TEST(WindowsTime, AWaitEndsAtItsInstantAndNotBefore) {
    Waiter waiter;
    for (const std::int64_t ahead : {20 * Ms, 3 * Ms, std::int64_t{1}}) {
        const std::int64_t deadline = realtime_ns() + ahead;
        EXPECT_EQ(waiter.wait_until(deadline, false, {}), Woke::Deadline);
        EXPECT_GE(realtime_ns(), deadline) << "a wait of " << ahead << " ns ended early";
    }
    const std::int64_t start = monotonic_ns();
    EXPECT_EQ(waiter.wait_for(15 * Ms, false, {}), Woke::Deadline);
    EXPECT_GE(monotonic_ns() - start, 15 * Ms);
    // A deadline already passed: at once, without a wait.
    const std::int64_t before = waiter.wakeups();
    EXPECT_EQ(waiter.wait_until(realtime_ns() - Ms, true, {}), Woke::Deadline);
    EXPECT_EQ(waiter.wakeups(), before);
}

TEST(WindowsTime, AWaitEndsAtAnEventOrAMessage) {
    Waiter waiter;
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    const HANDLE events[] = {event};
    EXPECT_EQ(waiter.wait_until(realtime_ns() + 60'000 * Ms, false, events), Woke::Event);
    CloseHandle(event);

    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    EXPECT_EQ(waiter.wait_until(realtime_ns() + 60'000 * Ms, true, {}), Woke::Message);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // A message does not end a wait that does not ask for messages.
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    EXPECT_EQ(waiter.wait_for(5 * Ms, false, {}), Woke::Deadline);
}

}  // namespace
}  // namespace clx::win32
