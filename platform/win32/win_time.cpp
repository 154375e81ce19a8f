#include "platform/win32/win_time.h"

#include <windows.h>
#include <timeapi.h>

#include <array>
#include <stdexcept>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace clx::win32 {

namespace {

constexpr std::int64_t NanosPerSecond = 1'000'000'000;
constexpr std::int64_t NanosPerTick = 100;  // a FILETIME count
// From 1601-01-01 to 1970-01-01 in FILETIME counts.
constexpr std::int64_t EpochDifference = 116'444'736'000'000'000;

std::int64_t performance_frequency() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? f.QuadPart : 1;
}

}  // namespace

std::int64_t filetime_of(std::int64_t realtimeNs) { return realtimeNs / NanosPerTick + EpochDifference; }
std::int64_t realtime_of_filetime(std::int64_t filetime) { return (filetime - EpochDifference) * NanosPerTick; }

std::int64_t realtime_ns() {
    FILETIME ft{};
    GetSystemTimePreciseAsFileTime(&ft);
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return realtime_of_filetime(ticks);
}

std::int64_t monotonic_ns() {
    static const std::int64_t frequency = performance_frequency();
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    const std::int64_t whole = c.QuadPart / frequency;
    const std::int64_t part = c.QuadPart % frequency;
    return whole * NanosPerSecond + part * NanosPerSecond / frequency;
}

LocalTime local_time_at(std::int64_t realtimeNs) {
    const std::int64_t ticks = filetime_of(realtimeNs);
    FILETIME ft{};
    ft.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    LocalTime t;
    t.instant = realtimeNs;
    std::int64_t within = realtimeNs % NanosPerSecond;
    if (within < 0) within += NanosPerSecond;
    t.nanosecond = static_cast<std::int32_t>(within);
    t.hundredths = t.nanosecond / 10'000'000;
    // The zone and its daylight saving as the system has them now (read afresh each time, so
    // a change of zone shows at the next reading).
    if (FileTimeToSystemTime(&ft, &utc) == 0 || SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) == 0) {
        local = utc;
    }
    t.hour = local.wHour;
    t.minute = local.wMinute;
    t.second = local.wSecond > 59 ? 59 : local.wSecond;
    return t;
}

LocalTime local_now() {
    LocalTime t = local_time_at(realtime_ns());
    // The clock that runs on through a sleep or hibernation and that no setting moves: a
    // reading later on it than a wait was to end tells the clock that it was suspended or
    // frozen, and the face is drawn afresh.
    t.steady = static_cast<std::int64_t>(GetTickCount64()) * 1'000'000;
    return t;
}

Waiter::Waiter() {
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer_ != nullptr) {
        // A high-resolution timer must also take an absolute due time; where it does not, the
        // ordinary kind is used.
        LARGE_INTEGER due{};
        due.QuadPart = filetime_of(realtime_ns()) + 10'000'000LL * 3600;
        if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) != 0) {
            CancelWaitableTimer(timer_);
            highResolution_ = true;
        } else {
            CloseHandle(timer_);
            timer_ = nullptr;
        }
    }
    if (timer_ == nullptr) {
        timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
        if (timer_ == nullptr) throw std::runtime_error("cannot create a waitable timer");
        // Without the high-resolution kind, the system's timer ticks every millisecond while
        // the program runs (the default tick, 15.6 ms, would make the colon late).
        raisedResolution_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
}

Waiter::~Waiter() {
    if (raisedResolution_) timeEndPeriod(1);
    if (timer_ != nullptr) CloseHandle(timer_);
}

Woke Waiter::wait_on_timer(std::int64_t dueTime, bool wakeOnMessages, std::span<const HANDLE> events) {
    LARGE_INTEGER due{};
    due.QuadPart = dueTime;
    if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) == 0)
        throw std::runtime_error("cannot set the waitable timer");
    std::array<HANDLE, 8> handles{};
    DWORD count = 0;
    handles[count++] = timer_;
    for (HANDLE h : events) {
        if (count < handles.size() && h != nullptr) handles[count++] = h;
    }
    const DWORD result = wakeOnMessages
                             ? MsgWaitForMultipleObjectsEx(count, handles.data(), INFINITE, QS_ALLINPUT,
                                                           MWMO_INPUTAVAILABLE)
                             : WaitForMultipleObjects(count, handles.data(), FALSE, INFINITE);
    ++wakeups_;
    CancelWaitableTimer(timer_);
    if (result == WAIT_OBJECT_0) return Woke::Deadline;
    if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count) return Woke::Event;
    if (result == WAIT_OBJECT_0 + count) return Woke::Message;
    throw std::runtime_error("the wait failed");
}

Woke Waiter::wait_until(std::int64_t deadlineNs, bool wakeOnMessages, std::span<const HANDLE> events) {
    if (realtime_ns() >= deadlineNs) return Woke::Deadline;
    // A positive due time is an instant of the system clock (rounded up to the next count, so
    // the wait never ends before its instant).
    const std::int64_t due = (deadlineNs + NanosPerTick - 1) / NanosPerTick + EpochDifference;
    return wait_on_timer(due, wakeOnMessages, events);
}

Woke Waiter::wait_for(std::int64_t nanoseconds, bool wakeOnMessages, std::span<const HANDLE> events) {
    if (nanoseconds <= 0) return Woke::Deadline;
    // A negative due time is a length of time from now, which a setting of the clock leaves alone.
    return wait_on_timer(-((nanoseconds + NanosPerTick - 1) / NanosPerTick), wakeOnMessages, events);
}

}  // namespace clx::win32
