// The colon: two filled dots between hours and minutes, flashed once a second, and the keys
// that command it on the running clock.
#include "clock/clock.h"

#include "frame/draw.h"
#include "frame/waits.h"

namespace clx {

namespace {
constexpr double UpperDotY = 81;
constexpr double LowerDotY = 117;
constexpr double DotRadius = 10;
constexpr std::int64_t PassesPerKeyStep = 240'000;

// Both outlines first, then both fills. In colour 1 the fills start on their own border
// colour when the colon is already there, so a second drawing changes nothing; in colour 0
// the outlines fence the fills, which clear the insides back to the background.
void paint_colon(Screen& screen, int colonX, int colour) {
    const double x = colonX;
    draw_ellipse(screen, x, UpperDotY, DotRadius, colour);
    draw_ellipse(screen, x, LowerDotY, DotRadius, colour);
    flood_fill(screen, x, UpperDotY, colour, colour);
    flood_fill(screen, x, LowerDotY, colour, colour);
}
}  // namespace

void draw_colon(Screen& screen, int colonX) { paint_colon(screen, colonX, 1); }

void erase_colon(Screen& screen, int colonX) { paint_colon(screen, colonX, 0); }

void flash_colon(Screen& screen, int colonX, const ColonBlinker& blinker) {
    draw_colon(screen, colonX);
    // The on-time is holdCount passes of fixed real length; no key is read meanwhile, keys
    // typed during it wait in the type-ahead buffer.
    hold_passes(screen, blinker.holdCount);
    if (!blinker.solid) erase_colon(screen, colonX);
}

KeyResult poll_keys(Screen& screen, ColonBlinker& blinker) {
    const KeyText key = read_key(screen);
    if (key.empty()) return KeyResult::Continue;
    if (key.is(keys::Escape)) return KeyResult::QuitRequested;
    if (key.is('0')) {
        blinker.solid = true;
        return KeyResult::Continue;
    }
    if (key.length == 1 && key.chars[0] >= '1' && key.chars[0] <= '9') {
        blinker.solid = false;
        blinker.holdCount = PassesPerKeyStep * (key.chars[0] - '0');
    }
    return KeyResult::Continue;  // any other key, two-character keys included, does nothing
}

}  // namespace clx
