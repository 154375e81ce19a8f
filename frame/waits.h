// Presentation and waiting, used by the polling loops of the clock, the title screen, the
// quit prompt and the numeral builder: drawing changes only the surface in memory, and the
// screen is presented before every wait, so whenever time passes the display shows the
// current surface. Between two polls that found nothing the screen waits until the next moment
// at which something can change. Times are nanoseconds on the platform's clock (frame/timing.h).
#pragma once

#include <cstdint>

#include "frame/screen.h"

namespace clx {

// Show the surface now.
void present_screen(Screen& screen);
// Between two polls that found nothing: present, then wait until a key arrives or the rounded
// second can next change. Returns at once when a key is already waiting.
void wait_for_change(Screen& screen);
// Between two polls of a loop that only a key can end (the title screen, the quit prompt):
// present, then wait until a key arrives. Returns at once when a key is already waiting.
void wait_for_key(Screen& screen);
// Present, then wait until a key arrives or the platform's clock reaches `until`. Returns at
// once when a key is already waiting. The platform may return earlier (a setting of the clock).
void wait_for_key_or(Screen& screen, Deadline until);
// The colon's hold: present, then wait `passes` passes of 1/2,400,000 s; input does not end it.
// A colon lit at the first poll of a second that the loop waited for is held from the instant
// that second began, so that a late wake-up does not make a late off edge.
void hold_passes(Screen& screen, std::int64_t passes);
// The instant from which a colon lit now is held: the start of the second the loop waited
// for, when it is lit at that second's first poll; else the last reading of the time.
std::int64_t flash_onset(const Screen& screen);
// The length of `passes` passes of the hold, in nanoseconds.
std::int64_t hold_length(std::int64_t passes);
// The instant at which the second that read_time rounds to next changes after `reading`
// (the next half second of the source's own second), on the platform's clock. A fraction
// outside the second (a failing source) counts as the start of the second.
std::int64_t next_rounded_change(const LocalTime& reading);
// One frame of the start-up build: present and let the platform pace it.
void present_build_frame(Screen& screen);
// True once after the platform reported that the program was stopped and continued (or the
// zone changed), or after a reading showed a freeze (see Screen::readingDue): the clock must
// be drawn afresh for the time of day now.
bool time_jumped(Screen& screen);
// Takes a reading of the platform's clock into the watch for a freeze.
void watch_reading(Screen& screen, const LocalTime& reading);
// The next reading is expected by the platform-clock instant `instant` at the latest (the end
// of a wait or a hold that begins now).
void expect_reading_by(Screen& screen, std::int64_t instant);

}  // namespace clx
