/*
 * Runs a program against a scripted clock and keyboard: simulated time, elapsed_, moves only while
 * the program waits or pauses. The script methods fill lists that have to be complete before
 * open() sorts them and fixes the end time. wait_until() and pause_for() turn their argument into
 * a target on elapsed_, and advance() carries the run there, through stops, or throws EndRequest
 * at the end. deliver_due() then applies what has come due to the clock offsets, the fault and the
 * key buffer. The other calls made during a run take no simulated time, and count_call() limits
 * how many may follow one another.
 */
#include "platform/simulated/simulated.h"

#include <algorithm>
#include <stdexcept>

namespace clx {

SimulatedPlatform::SimulatedPlatform(std::int64_t startOfDay, std::size_t frameLogCapacity)
    : startOfDay_(startOfDay), frameCapacity_(frameLogCapacity) {
    frames_.reserve(frameCapacity_);
}

void SimulatedPlatform::type_at(std::int64_t at, KeyText key) { keys_.push_back({at, key}); }

// The characters all share one time; the stable sort in open() keeps them in typing order.
void SimulatedPlatform::type_at(std::int64_t at, std::string_view text) {
    for (char c : text) type_at(at, KeyText::character(c));
}

// Moves the wall clock but not elapsed_. A wait ends at the jump, so the caller can look at its
// deadline again.
void SimulatedPlatform::jump_clock_at(std::int64_t at, std::int64_t offset) {
    jumps_.push_back({at, offset});
}

// The last field, told, makes advance() end a wait after the stop and set continued_ for
// take_time_jump().
void SimulatedPlatform::stop_at(std::int64_t at, std::int64_t length) {
    stops_.push_back({at, length, true});
}

// Time passes as in stop_at(), but nothing reports it: an unfinished wait goes on to its target.
void SimulatedPlatform::freeze_at(std::int64_t at, std::int64_t length) {
    stops_.push_back({at, length, false});
}

void SimulatedPlatform::shift_local_time_at(std::int64_t at, std::int64_t offset) {
    shifts_.push_back({at, offset, false});
}

// The local clock goes back one second, and deliver_due() sets leapUntil_ one second after `at`.
// With `at` on local midnight the clock reads 23:59:60 for that second and then 00:00:00.
void SimulatedPlatform::leap_second_at(std::int64_t at) { shifts_.push_back({at, -Second, true}); }

void SimulatedPlatform::fault_time_at(std::int64_t at, TimeFault fault) {
    faults_.push_back({at, fault});
}

void SimulatedPlatform::end_at(std::int64_t at) { endAt_ = at; }

void SimulatedPlatform::end_after_script(std::int64_t idle) { endIdle_ = idle; }

// The earlier of the fixed end and the idle time after the last scripted entry; a negative
// endIdle_ leaves the fixed end alone. A stop counts until it is over: with a key at 5 s, a stop
// at 4 s lasting 3 s and 2 s of idle time, the end is 7 + 2 = 9 s.
std::int64_t SimulatedPlatform::end_time() const {
    std::int64_t end = endAt_;
    if (endIdle_ >= 0) {
        std::int64_t last = 0;
        for (const ScriptedKey& k : keys_) last = std::max(last, k.at);
        for (const ClockJump& j : jumps_) last = std::max(last, j.at);
        for (const Stop& p : stops_) last = std::max(last, p.at + p.length);
        for (const LocalShift& l : shifts_) last = std::max(last, l.at);
        for (const FaultChange& f : faults_) last = std::max(last, f.at);
        end = std::min(end, last + endIdle_);
    }
    return end;
}

void SimulatedPlatform::open(KeyBuffer& typeAhead) {
    // The script is put in time order once, before the run; from here on nothing allocates.
    const auto byTime = [](const auto& a, const auto& b) { return a.at < b.at; };
    std::stable_sort(keys_.begin(), keys_.end(), byTime);
    std::stable_sort(jumps_.begin(), jumps_.end(), byTime);
    std::stable_sort(stops_.begin(), stops_.end(), byTime);
    std::stable_sort(shifts_.begin(), shifts_.end(), byTime);
    std::stable_sort(faults_.begin(), faults_.end(), byTime);
    endTime_ = end_time();
    buffer_ = &typeAhead;
    opened_ = true;
    closed_ = false;
    // Entries due at the start take effect before the program's first call.
    deliver_due();
}

void SimulatedPlatform::close() {
    ++closeCount_;
    closed_ = true;
    // The buffer belongs to the screen, which may be gone once the run has ended: keep its
    // count and let go of it.
    if (buffer_ != nullptr) droppedAtClose_ = buffer_->dropped();
    buffer_ = nullptr;
}

void SimulatedPlatform::present(const Surface& surface) {
    ++presents_;
    if (closed_) ++presentsAfterClose_;
    // Staying within the reserved capacity keeps the log from reallocating; later frames are still
    // counted and shown to the observer.
    if (frames_.size() < frameCapacity_) frames_.push_back({elapsed_, wall()});
    if (observer_) observer_(surface, elapsed_);
    count_call();
}

void SimulatedPlatform::pump_input() {
    count_call();
    deliver_due();
}

LocalTime SimulatedPlatform::local_time() const {
    const std::int64_t w = wall();
    const std::int64_t local = w + localOffset_;
    // The remainder of a negative number is negative in C++, so a day is added before the second
    // one: a local time of -1800 s becomes 84600 s, which reads 23:30.
    const std::int64_t ofDay = (local % Day + Day) % Day;
    const std::int64_t seconds = ofDay / Second;
    LocalTime t;
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    t.nanosecond = static_cast<std::int32_t>(ofDay % Second);
    t.hundredths = t.nanosecond / 10'000'000;
    t.instant = w;
    t.steady = elapsed_;
    // During a leap second the local clock, already set one second back, reads second 60.
    if (elapsed_ < leapUntil_ && t.second == 59) t.second = 60;
    return t;
}

// Takes the true reading first and then falsifies it as fault_ says; instant stays true under
// every fault.
LocalTime SimulatedPlatform::now() {
    count_call();
    ++timeReads_;
    LocalTime t = local_time();
    // A state of 0 would stay 0 under these shifts, so faultState_ must start from another value.
    const auto next = [this](int range) {
        // xorshift64: a fixed sequence, so that a faulty run is repeatable.
        faultState_ ^= faultState_ << 13;
        faultState_ ^= faultState_ >> 7;
        faultState_ ^= faultState_ << 17;
        return static_cast<int>(faultState_ % static_cast<std::uint64_t>(range));
    };
    switch (fault_) {
        case TimeFault::None: break;
        // The steady field stands still with the clock fields; only instant runs on.
        case TimeFault::Frozen: {
            const std::int64_t instant = t.instant;
            t = frozen_;
            t.instant = instant;
            break;
        }
        case TimeFault::Garbage:
            t.hour = next(400) - 200;
            t.minute = next(4000) - 2000;
            t.second = next(600) - 300;
            t.hundredths = next(1000) - 500;
            t.nanosecond = static_cast<std::int32_t>(next(2'000'000'000)) * (next(2) == 0 ? 1 : -1);
            break;
        // Each field is within its range and hundredths agrees with nanosecond, but successive
        // readings have no order.
        case TimeFault::Random:
            t.hour = next(24);
            t.minute = next(60);
            t.second = next(60);
            t.nanosecond = next(1'000'000'000);
            t.hundredths = t.nanosecond / 10'000'000;
            break;
    }
    return t;
}

void SimulatedPlatform::wait_until(Deadline deadline, bool wakeOnInput) {
    ++waits_;
    // A deadline of "never" (a wait for a key only) stays never, wherever the clock stands.
    const std::int64_t w = wall();
    const std::int64_t ahead = w < 0 && deadline.instant > Never + w ? Never : deadline.instant - w;
    // A deadline already reached takes no time and no wake latency, but counts as a call, so a
    // loop of such waits runs into the stall limit.
    if (ahead <= 0) {
        count_call();
        deliver_due();
        return;
    }
    // A wait wakes late by wakeLatency_: 100 ms ahead with a latency of 2 ms gives a target 102 ms
    // from now. Both additions are tested by subtraction first, so that neither can overflow.
    const std::int64_t late = ahead >= Never - wakeLatency_ ? ahead : ahead + wakeLatency_;
    const std::int64_t target = late > Never - elapsed_ ? Never : elapsed_ + late;
    advance(target, wakeOnInput, true);
}

void SimulatedPlatform::pause_for(std::int64_t nanoseconds) {
    ++pauses_;
    if (nanoseconds <= 0) {
        count_call();
        return;
    }
    const std::int64_t target = nanoseconds > Never - elapsed_ ? Never : elapsed_ + nanoseconds;
    // Keys typed during a pause go into the buffer but do not end it; nor does a clock jump.
    advance(target, false, false);
}

// Reports a continued stop once and clears the mark. A jump from jump_clock_at() wakes a wait but
// does not set it.
bool SimulatedPlatform::take_time_jump() {
    count_call();
    const bool c = continued_;
    continued_ = false;
    return c;
}

std::size_t SimulatedPlatform::keys_dropped() const {
    return buffer_ != nullptr ? buffer_->dropped() : droppedAtClose_;
}

// Each turn moves elapsed_ to the nearest of the target, a key or jump that may wake the caller,
// and the next stop. A 5 s pause from 0 with a 1 s stop at 2 s goes to 2, 3 and then 5 s; had the
// stop lasted 10 s, the pause would end at 12 s.
void SimulatedPlatform::advance(std::int64_t target, bool wakeOnKey, bool wakeOnJump) {
    for (;;) {
        std::int64_t stop = target;
        if (wakeOnKey && nextKey_ < keys_.size()) stop = std::min(stop, keys_[nextKey_].at);
        if (wakeOnJump && nextJump_ < jumps_.size()) stop = std::min(stop, jumps_[nextJump_].at);
        const bool stopped = nextStop_ < stops_.size() && stops_[nextStop_].at <= stop;
        if (stopped) stop = stops_[nextStop_].at;
        // An entry may lie in the past, such as a key typed during a freeze; time must not run
        // backwards to meet it.
        stop = std::max(stop, elapsed_);
        // The end wins over anything else at the same instant, but keys due by then still reach
        // the buffer before the throw.
        if (endTime_ <= stop) {
            elapsed_ = std::max(elapsed_, endTime_);
            deliver_due();
            endedByRequest_ = true;
            throw EndRequest{"the simulated run has reached its end"};
        }
        if (stop == Never) throw std::logic_error("simulated platform: a wait that never ends");
        if (stop > elapsed_) {
            elapsed_ = stop;
            callsWithoutProgress_ = 0;
        } else {
            count_call();
        }
        if (!stopped) break;
        // Stopped here: time runs on without the program; it is continued at the end. The
        // run may end meanwhile, as a signal to a stopped program ends it once continued.
        const std::int64_t continuedAt = elapsed_ + stops_[nextStop_].length;
        const bool told = stops_[nextStop_].told;
        ++nextStop_;
        if (endTime_ <= continuedAt) {
            elapsed_ = std::max(elapsed_, endTime_);
            deliver_due();
            endedByRequest_ = true;
            throw EndRequest{"the simulated run has reached its end"};
        }
        elapsed_ = continuedAt;
        continued_ = continued_ || told;
        callsWithoutProgress_ = 0;
        // A wait is over when the program is continued; a pause, or any wait after a freeze,
        // only once its time is up.
        if ((told && wakeOnJump) || elapsed_ >= target) break;
    }
    deliver_due();
}

// Applies everything due by elapsed_, in list order; the next indices make each entry count once.
// Offsets add up: jumps of +10 s and -4 s leave the clock 6 s ahead.
void SimulatedPlatform::deliver_due() {
    while (nextJump_ < jumps_.size() && jumps_[nextJump_].at <= elapsed_) {
        offset_ += jumps_[nextJump_].offset;
        ++nextJump_;
    }
    while (nextShift_ < shifts_.size() && shifts_[nextShift_].at <= elapsed_) {
        localOffset_ += shifts_[nextShift_].offset;
        if (shifts_[nextShift_].leap) leapUntil_ = shifts_[nextShift_].at + Second;
        ++nextShift_;
    }
    while (nextFault_ < faults_.size() && faults_[nextFault_].at <= elapsed_) {
        fault_ = faults_[nextFault_].fault;
        // Jumps and shifts are applied above, so the frozen reading includes those due at the same
        // moment.
        if (fault_ == TimeFault::Frozen) frozen_ = local_time();
        ++nextFault_;
    }
    if (buffer_ == nullptr) return;
    while (nextKey_ < keys_.size() && keys_[nextKey_].at <= elapsed_) {
        buffer_->push(keys_[nextKey_].key);
        ++nextKey_;
    }
}

// advance() sets the counter back to 0 when time moves, so this throws only after more than
// StallLimit calls at one instant, turning an endless polling loop into an error.
void SimulatedPlatform::count_call() {
    if (++callsWithoutProgress_ > StallLimit) {
        throw std::logic_error("simulated platform: the program keeps polling without letting time pass");
    }
}

}  // namespace clx
