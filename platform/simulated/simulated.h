// A platform on a virtual clock, for tests and benchmarks of whole runs.
//
// Time passes only when the program waits: wait_until jumps straight to its deadline (or to
// the arrival of the next scripted key, when input wakes it), pause_for moves on by its
// duration. A day of clock therefore runs in a fraction of a second.
//
// Two clocks:
//  - elapsed: virtual nanoseconds since the platform was made, never set back. Scripted keys,
//    clock jumps and the end of the run are placed on it, and the frame log records it.
//  - the wall clock: the local time of day at elapsed 0, plus elapsed, plus the sum of the
//    clock jumps so far. now() reads it: LocalTime::instant is the wall clock in nanoseconds
//    (day 0 midnight = 0) and the time of day is the wall clock modulo 24 hours. Deadlines are
//    on the wall clock, as on a real system clock. LocalTime::steady is elapsed.
//
// A clock jump behaves as a real clock-set does: the wall clock moves by its offset at once,
// and a wait_until in progress wakes there (whatever its deadline and whether or not input
// wakes it), as a timer cancelled on clock set does; a wait whose deadline the jump has passed
// is thus over too. A pause_for is on the elapsed clock and is not shortened by a jump.
//
// Keys arrive at their scripted elapsed time: they go into the type-ahead buffer when a wait,
// a pause or pump_input reaches that time. The buffer is bounded; when it is full the newest
// key is dropped (KeyBuffer's rule).
//
// The run ends by an EndRequest thrown from a wait or a pause that reaches the end time: the
// one given by end_at, or the one end_after_script derives from the last scripted event.
// A program that polls without ever waiting would never let time pass; after a long run of
// calls without a wait that moves the clock, the platform throws std::logic_error instead of
// letting the run hang.
//
// A stop (job control: the program stopped and later continued) takes time from the program:
// at its moment both clocks run on by its length while the program does nothing, a wait or a
// pause in progress ends when the program is continued (a pause only if its length has run
// out meanwhile, as on the monotonic clock), keys typed meanwhile arrive then, and
// take_time_jump() is true once.
//
// The local time of day can also move without the clock being set: a change of daylight-saving
// time or of the time zone (shift_local_time_at) and a leap second (leap_second_at) move the
// reading while the instant runs on, and wake no wait. A time fault (fault_time_at) makes
// now() give wrong fields from a given moment (frozen, garbage, random) while the instant
// stays true, as when the time zone data fails but the system clock does not.
//
// Allocation: the script, the frame log and the observer are set up before open(); from
// open() on nothing here allocates.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/screen.h"

namespace clx {

class SimulatedPlatform : public Platform {
public:
    static constexpr std::int64_t Second = 1'000'000'000;
    static constexpr std::int64_t Millisecond = 1'000'000;
    static constexpr std::int64_t Day = 86'400 * Second;
    static constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();

    // The local time of day hh:mm:ss plus milliseconds, in nanoseconds since midnight.
    static constexpr std::int64_t time_of_day(int hour, int minute, int second, int millisecond = 0) {
        return ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * Second +
               static_cast<std::int64_t>(millisecond) * Millisecond;
    }

    // How the fields of now() fail from a given moment on. The instant stays true throughout.
    enum class TimeFault {
        None,     // the fields are the local time
        Frozen,   // the fields stay as they were read when the fault began
        Garbage,  // fields out of range, negative or huge, nanosecond included
        Random,   // a well-formed but random time of day at every reading
    };

    struct Frame {
        std::int64_t elapsed;  // virtual time of the present
        std::int64_t wall;     // the wall clock then
    };
    using FrameObserver = std::function<void(const Surface&, std::int64_t elapsed)>;

    // startOfDay: the local time of day at elapsed 0, in nanoseconds since midnight.
    explicit SimulatedPlatform(std::int64_t startOfDay, std::size_t frameLogCapacity = 4096);

    // ---- the script; set up before the run ----
    // One key arriving at elapsed time `at`. Keys at the same time arrive in the order given.
    void type_at(std::int64_t at, KeyText key);
    // Each character of text as one key, all arriving at `at`, in order.
    void type_at(std::int64_t at, std::string_view text);
    // At elapsed time `at` the wall clock is set forward (offset > 0) or back (offset < 0).
    void jump_clock_at(std::int64_t at, std::int64_t offset);
    // At elapsed time `at` the program is stopped for `length` and then continued.
    void stop_at(std::int64_t at, std::int64_t length);
    // At elapsed time `at` the program is frozen for `length` without a word (a machine
    // suspended, a virtual machine paused, a cgroup freezer): both clocks run on meanwhile,
    // keys typed meanwhile arrive at the thaw, a wait or a pause whose end passed meanwhile
    // ends at the thaw and one whose end lies beyond goes on to it; take_time_jump() is not
    // told.
    void freeze_at(std::int64_t at, std::int64_t length);
    // At elapsed time `at` the local time of day moves by offset while the instant runs on
    // (daylight-saving time, a new time zone). No wait wakes: the system clock was not set.
    void shift_local_time_at(std::int64_t at, std::int64_t offset);
    // A leap second inserted at elapsed time `at`, the moment the local time reaches a whole
    // minute: for one second the time of day reads second 60 of the minute before, and from
    // then on the local time runs one second behind the instant. No wait wakes.
    void leap_second_at(std::int64_t at);
    // From elapsed time `at` the fields of now() fail as `fault` says (None: recovered).
    void fault_time_at(std::int64_t at, TimeFault fault);
    // The run ends (EndRequest) when virtual time reaches `at`.
    void end_at(std::int64_t at);
    // The run ends `idle` after the last scripted key or jump (or after elapsed 0 without any).
    void end_after_script(std::int64_t idle);
    // Every wait that runs to its deadline wakes this much after it, as on a busy machine; a
    // pause still ends on time.
    void wake_late_by(std::int64_t latency) { wakeLatency_ = latency; }
    // Called at every present with the surface and the elapsed time.
    void set_observer(FrameObserver observer) { observer_ = std::move(observer); }

    // ---- Platform ----
    void open(KeyBuffer& typeAhead) override;
    void close() override;
    void present(const Surface& surface) override;
    void pump_input() override;
    LocalTime now() override;
    void wait_until(Deadline deadline, bool wakeOnInput) override;
    void pause_for(std::int64_t nanoseconds) override;
    // On the elapsed clock, as long as the wall clock had to go to `end` when it began.
    void pause_until(Deadline end) override { pause_for(end.instant - wall()); }
    bool take_time_jump() override;

    // ---- what happened ----
    [[nodiscard]] std::int64_t elapsed() const { return elapsed_; }
    [[nodiscard]] std::int64_t wall() const { return startOfDay_ + elapsed_ + offset_; }
    // The local time now, as a sound source gives it, without counting as a poll; now() gives
    // the same unless a time fault is in force.
    [[nodiscard]] LocalTime local_time() const;
    [[nodiscard]] std::int64_t end_time() const;
    [[nodiscard]] bool opened() const { return opened_; }
    [[nodiscard]] int close_count() const { return closeCount_; }
    [[nodiscard]] std::int64_t presents() const { return presents_; }
    [[nodiscard]] std::int64_t presents_after_close() const { return presentsAfterClose_; }
    [[nodiscard]] std::int64_t waits() const { return waits_; }
    [[nodiscard]] std::int64_t pauses() const { return pauses_; }
    // Calls of now() so far.
    [[nodiscard]] std::int64_t time_reads() const { return timeReads_; }
    [[nodiscard]] bool ended_by_request() const { return endedByRequest_; }
    // The first frameLogCapacity presents; later ones are counted, not logged.
    [[nodiscard]] const std::vector<Frame>& frame_log() const { return frames_; }
    // Keys the type-ahead buffer dropped because it was full (also after the run has ended).
    [[nodiscard]] std::size_t keys_dropped() const;

    // Calls without a wait that moves the clock, after which the platform gives up.
    static constexpr std::int64_t StallLimit = 5'000'000;

private:
    struct ScriptedKey {
        std::int64_t at;
        KeyText key;
    };
    struct ClockJump {
        std::int64_t at;
        std::int64_t offset;
    };
    struct Stop {
        std::int64_t at;
        std::int64_t length;
        bool told;  // continued with a signal (a stop), not thawed (a freeze)
    };
    struct LocalShift {
        std::int64_t at;
        std::int64_t offset;
        bool leap;
    };
    struct FaultChange {
        std::int64_t at;
        TimeFault fault;
    };

    // Moves elapsed time on to `target`, stopping early at the next key when wakeOnKey and at
    // the next clock jump when wakeOnJump; delivers what falls due; throws EndRequest when
    // the end time is reached on the way.
    void advance(std::int64_t target, bool wakeOnKey, bool wakeOnJump);
    void deliver_due();
    void count_call();

    std::int64_t startOfDay_;
    std::int64_t elapsed_ = 0;
    std::int64_t offset_ = 0;
    std::vector<ScriptedKey> keys_;
    std::vector<ClockJump> jumps_;
    std::size_t nextKey_ = 0;
    std::size_t nextJump_ = 0;
    std::vector<Stop> stops_;
    std::size_t nextStop_ = 0;
    bool continued_ = false;  // a stop has ended and take_time_jump has not said so
    std::vector<LocalShift> shifts_;
    std::vector<FaultChange> faults_;
    std::size_t nextShift_ = 0;
    std::size_t nextFault_ = 0;
    std::int64_t localOffset_ = 0;          // local time of day minus the wall clock
    std::int64_t leapUntil_ = -1;           // elapsed end of a leap second in progress
    TimeFault fault_ = TimeFault::None;
    LocalTime frozen_{};
    std::uint64_t faultState_ = 0x9e3779b97f4a7c15ULL;
    std::int64_t timeReads_ = 0;
    std::int64_t wakeLatency_ = 0;
    std::int64_t endAt_ = Never;
    std::int64_t endIdle_ = -1;
    std::int64_t endTime_ = Never;  // fixed at open()
    KeyBuffer* buffer_ = nullptr;
    std::size_t droppedAtClose_ = 0;
    FrameObserver observer_;
    std::vector<Frame> frames_;
    std::size_t frameCapacity_;
    bool opened_ = false;
    bool closed_ = false;
    bool endedByRequest_ = false;
    int closeCount_ = 0;
    std::int64_t presents_ = 0;
    std::int64_t presentsAfterClose_ = 0;
    std::int64_t waits_ = 0;
    std::int64_t pauses_ = 0;
    std::int64_t callsWithoutProgress_ = 0;
};

}  // namespace clx
