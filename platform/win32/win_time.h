// The machine's clock on Windows and the one way the Windows backend waits: until an instant of
// the system clock (a waitable timer on an absolute due time, high resolution where the system
// has it), a message for the thread's windows, or an event, whichever comes first. Nothing polls.
#pragma once

#include <cstdint>
#include <span>

#include "frame/screen.h"

using HANDLE = void*;

namespace clx::win32 {

// The system clock in nanoseconds since 1970-01-01 UTC: the clock of LocalTime::instant and of
// Deadline, as on Linux.
std::int64_t realtime_ns();
// A steady clock in nanoseconds (the performance counter).
std::int64_t monotonic_ns();
// The local time of day at a system-clock instant, in the zone and with the daylight saving
// that the system has now.
LocalTime local_time_at(std::int64_t realtimeNs);
// The local time of day now, with its steady reading: the tick count (milliseconds since the
// system started, counting the time it spent asleep or hibernating), in nanoseconds.
LocalTime local_now();

// A system-clock instant as a FILETIME count (100 ns since 1601) and back.
std::int64_t filetime_of(std::int64_t realtimeNs);
std::int64_t realtime_of_filetime(std::int64_t filetime);

enum class Woke { Deadline, Message, Event };

class Waiter {
public:
    Waiter();
    ~Waiter();
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // Until the system clock reaches deadlineNs (an absolute timer: a setting of the clock
    // moves the instant it fires at), a message arrives for the thread (when wakeOnMessages),
    // or one of `events` is signalled. Returns at once for a deadline already passed.
    Woke wait_until(std::int64_t deadlineNs, bool wakeOnMessages, std::span<const HANDLE> events);
    // The same on the steady clock, for a fixed real duration from now.
    Woke wait_for(std::int64_t nanoseconds, bool wakeOnMessages, std::span<const HANDLE> events);

    // The waits that have ended since the start: the program's wake-ups.
    [[nodiscard]] std::int64_t wakeups() const { return wakeups_; }
    // Whether the timer is the high-resolution kind.
    [[nodiscard]] bool high_resolution() const { return highResolution_; }

private:
    Woke wait_on_timer(std::int64_t dueTime, bool wakeOnMessages, std::span<const HANDLE> events);

    HANDLE timer_ = nullptr;
    bool highResolution_ = false;
    bool raisedResolution_ = false;
    std::int64_t wakeups_ = 0;
};

}  // namespace clx::win32
