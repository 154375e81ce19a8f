// The machine's clock and the one way the real backends wait: until an instant on the
// system clock, an input descriptor becoming readable, a signal, or the system clock being set.
#pragma once

#include <cstdint>
#include <span>

#include "frame/screen.h"

namespace clx::posix {

// The local time of day from the system clock. Daylight-saving time and a change of TZ show
// at the next reading; a new system zone file within a minute (it is looked at no more often).
// Its steady reading is CLOCK_BOOTTIME, which counts a suspend as well as a freeze. A change
// of TZ shows at the next reading; a change of the zone's file (/etc/localtime, or the file
// that TZ names) is watched with inotify: it wakes every wait (Woke::ClockSet) and shows at
// once (take_zone_change).
LocalTime local_now();
// True once after the zone's file changed: the time of day moved, and the clock is drawn afresh.
bool take_zone_change();
// The descriptor of the zone file's watch, which every wait watches (-1: none).
int zone_watch_fd();
// CLOCK_REALTIME in nanoseconds: the clock of LocalTime::instant and of Deadline.
std::int64_t realtime_ns();
// CLOCK_MONOTONIC in nanoseconds.
std::int64_t monotonic_ns();
// A stretch of real time on the monotonic clock, ending `length` after it is made. That clock
// never reads less than it did on Linux, but a clock put between the program and the system
// (libfaketime moves it back with the wall clock) can make it; the stretch then moves back
// with it, so that it never lasts longer than its length (measured from its start, it would
// last as long as the step back: decades, after a step to 1970).
class Stretch {
public:
    explicit Stretch(std::int64_t length);
    // What is left of it, 0 or less once it is over.
    std::int64_t left();

private:
    std::int64_t last_;
    std::int64_t end_;
};

// Converts a system-clock instant to the local time of day.
LocalTime local_time_at(std::int64_t realtimeNs);

enum class Woke { Deadline, Input, ClockSet, Signal, Cap };

// The one way the real backends wait: ppoll on the signal pipe and any input descriptors,
// with the length to the deadline as its timeout, beside a watch of the system clock (the
// model: a timerfd aimed far ahead with TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, armed once
// and again only after a setting of the clock cancelled it). A wait thus costs one system call.
// With the watch a wait lasts to its deadline, however far; without one (no timerfd) it never
// lasts longer than a second, so that a setting of the clock is still seen.
class Waiter {
public:
    Waiter();
    ~Waiter();
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    // Until the system clock reaches deadlineNs, or an input descriptor is readable.
    Woke wait_until(std::int64_t deadlineNs, std::span<const int> inputFds);
    // For a fixed real duration on the monotonic clock; input does not end it, signals do.
    Woke pause_for(std::int64_t nanoseconds);
    // How it waits, for the line of choices: "timer" (the clock's timer, cancelled when the
    // clock is set) or "capped" (waits of at most a second).
    [[nodiscard]] const char* mode() const { return realtimeTimer_ >= 0 ? "timer" : "capped"; }

private:
    // How far ahead the watch is aimed: far beyond any run.
    static constexpr std::int64_t ClockWatchReach = 10LL * 365 * 86'400 * 1'000'000'000LL;
    bool arm_clock_watch();

    int realtimeTimer_ = -1;
    bool watchArmed_ = false;
};

}  // namespace clx::posix
