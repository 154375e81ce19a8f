// When the user sees pixels: drawing changes only the surface in memory; the screen is
// presented before every wait, so whenever time passes the display shows the current surface.
#include "frame/screen.h"

namespace clx {

namespace {
constexpr std::int64_t NanosPerSecond = 1'000'000'000;
constexpr std::int64_t HalfSecond = NanosPerSecond / 2;
// One pass of the colon's hold lasts 1/2,400,000 s, so 240,000 passes are a tenth of a second.
constexpr std::int64_t PassesPerSecond = 2'400'000;
}  // namespace

void present_screen(Screen& screen) { screen.platform.present(screen.surface); }

void wait_for_change(Screen& screen) {
    screen.platform.pump_input();
    if (!screen.typeAhead.empty()) return;
    present_screen(screen);
    // read_time rounds to the nearest second, so the second it reads changes when the
    // fraction of the real second reaches one half.
    const LocalTime t = screen.platform.now();
    // The rounded second may have changed between the loop's last reading of the time and
    // this one; waiting now would see the new second a whole second late. It changed when less
    // time has gone by since the half second than since that reading. This reading then
    // counts as the loop's, so a loop that reads no time itself returns early at most once.
    const bool fractionValid = t.nanosecond >= 0 && t.nanosecond < NanosPerSecond;
    if (screen.hasTimeRead && fractionValid) {
        std::int64_t sinceChange = t.nanosecond - HalfSecond;
        if (sinceChange < 0) sinceChange += NanosPerSecond;
        const std::int64_t sinceReading = t.instant - screen.lastTimeReadAt;
        screen.lastTimeReadAt = t.instant;
        if (sinceChange < sinceReading) return;
    }
    // A fraction outside the second (a failing source) is taken as the start of the second,
    // so that the wait stays within a second and never ends before it has begun.
    const std::int64_t fraction =
        t.nanosecond >= 0 && t.nanosecond < NanosPerSecond ? t.nanosecond : 0;
    std::int64_t untilChange = HalfSecond - fraction;
    if (untilChange <= 0) untilChange += NanosPerSecond;
    screen.platform.wait_until(Deadline{t.instant + untilChange}, true);
}

void hold_passes(Screen& screen, std::int64_t passes) {
    if (passes <= 0) return;
    present_screen(screen);
    screen.platform.pause_for(passes * NanosPerSecond / PassesPerSecond);
}

void present_build_frame(Screen& screen) {
    present_screen(screen);
    screen.platform.pace_frame();
}

bool time_jumped(Screen& screen) { return screen.platform.take_time_jump(); }

}  // namespace clx
