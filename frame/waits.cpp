// When the user sees pixels: drawing changes only the surface in memory; the screen is
// presented before every wait, so whenever time passes the display shows the current surface.
#include "frame/waits.h"

#include <algorithm>
#include <limits>

#include "frame/timing.h"

namespace clx {

namespace {
constexpr std::int64_t HalfSecond = NanosPerSecond / 2;
// One pass of the colon's hold lasts 1/2,400,000 s, so 240,000 passes are a tenth of a second.
constexpr std::int64_t PassesPerSecond = 2'400'000;
// A reading later than the wait before it was to end by more than this shows a freeze: a whole
// second, its flash and perhaps its minute check, went by while the program could not run.
constexpr std::int64_t JumpSlack = NanosPerSecond;

bool fraction_valid(const LocalTime& t) { return t.nanosecond >= 0 && t.nanosecond < NanosPerSecond; }
}  // namespace

void present_screen(Screen& screen) {
    screen.platform.present(screen.surface);
    // What was written is on the display now: the next frame's record starts empty.
    screen.surface.touched = SurfaceRect{};
}

std::int64_t next_rounded_change(const LocalTime& reading) {
    // read_time rounds to the nearest second, so the second it reads changes when the fraction
    // of the real second reaches one half.
    const std::int64_t fraction = fraction_valid(reading) ? reading.nanosecond : 0;
    std::int64_t untilChange = HalfSecond - fraction;
    if (untilChange <= 0) untilChange += NanosPerSecond;
    return reading.instant + untilChange;
}

std::int64_t hold_length(std::int64_t passes) { return passes * NanosPerSecond / PassesPerSecond; }

void wait_for_change(Screen& screen) {
    screen.platform.pump_input();
    if (!screen.typeAhead.empty()) return;
    present_screen(screen);
    const LocalTime t = screen.platform.now();
    watch_reading(screen, t);
    // The rounded second may have changed between the loop's last reading of the time and
    // this one; waiting now would see the new second a whole second late. It changed when less
    // time has gone by since the half second than since that reading. This reading then
    // counts as the loop's, so a loop that reads no time itself returns early at most once.
    if (screen.hasTimeRead && fraction_valid(t)) {
        std::int64_t sinceChange = t.nanosecond - HalfSecond;
        if (sinceChange < 0) sinceChange += NanosPerSecond;
        const std::int64_t sinceReading = t.instant - screen.lastTimeReadAt;
        screen.lastTimeReadAt = t.instant;
        if (sinceChange < sinceReading) {
            screen.awaitedChange = t.instant - sinceChange;
            screen.hasAwaitedChange = true;
            return;
        }
    }
    // A fraction outside the second (a failing source) is taken as the start of the second,
    // so that the wait stays within a second and never ends before it has begun.
    const std::int64_t change = next_rounded_change(t);
    screen.awaitedChange = change;
    screen.hasAwaitedChange = true;
    expect_reading_by(screen, change);
    screen.platform.wait_until(Deadline{change}, true);
}

void wait_for_key_or(Screen& screen, Deadline until) {
    screen.platform.pump_input();
    if (!screen.typeAhead.empty()) return;
    present_screen(screen);
    expect_reading_by(screen, until.instant);
    screen.platform.wait_until(until, true);
}

void wait_for_key(Screen& screen) {
    wait_for_key_or(screen, Deadline{std::numeric_limits<std::int64_t>::max()});
}

namespace {
// A colon lit at the first poll of the second the loop waited for is lit from the instant
// that second began, not from when this process got to run.
bool lit_at_awaited_change(const Screen& screen) {
    const std::int64_t readAt = screen.lastReading.instant;
    return screen.hasAwaitedChange && screen.hasTimeRead && readAt >= screen.awaitedChange &&
           readAt - screen.awaitedChange < NanosPerSecond;
}
}  // namespace

std::int64_t flash_onset(const Screen& screen) {
    return lit_at_awaited_change(screen) ? screen.awaitedChange : screen.lastReading.instant;
}

void hold_passes(Screen& screen, std::int64_t passes) {
    if (passes <= 0) return;
    present_screen(screen);
    const std::int64_t length = hold_length(passes);
    if (lit_at_awaited_change(screen)) {
        const std::int64_t onset = screen.awaitedChange;
        screen.hasAwaitedChange = false;  // one hold for one change
        expect_reading_by(screen, onset + length);
        screen.platform.pause_until(Deadline{onset + length});
        return;
    }
    expect_reading_by(screen, screen.lastSeen.instant + length);
    screen.platform.pause_for(length);
}

void present_build_frame(Screen& screen) {
    present_screen(screen);
    screen.platform.pace_frame();
}

bool time_jumped(Screen& screen) {
    const bool told = screen.platform.take_time_jump();
    const bool seen = screen.timeMoved;
    screen.timeMoved = false;
    return told || seen;
}

void watch_reading(Screen& screen, const LocalTime& reading) {
    if (screen.hasTimeRead && screen.readingDue < reading.steady - JumpSlack) screen.timeMoved = true;
    screen.lastSeen = reading;
    screen.readingDue = reading.steady;
}

void expect_reading_by(Screen& screen, std::int64_t instant) {
    // The wait's end on the steady clock: as far from the last reading as on the platform's.
    constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();
    std::int64_t ahead = 0;
    if (__builtin_sub_overflow(instant, screen.lastSeen.instant, &ahead)) ahead = Never;
    if (ahead <= 0) return;
    std::int64_t due = 0;
    if (__builtin_add_overflow(screen.lastSeen.steady, ahead, &due)) due = Never;
    screen.readingDue = std::max(screen.readingDue, due);
}

}  // namespace clx
