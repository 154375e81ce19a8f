// The clock face: reading the time of day, the four digits and where they stand, the colon
// with its flashing, and the keys that command it on the running clock.
#pragma once

#include <array>
#include <cstdint>

#include "frame/screen.h"
#include "glyphs/glyphs.h"

namespace clx {

// How the hour is shown: on the 12-hour dial (1-12, no morning or afternoon; the default) or
// as the hour of the day (0-23). Either way an hour below 10 has one digit, shown with a blank
// tens place and the face moved left to stay centred.
enum class HourDial { Twelve, TwentyFour };

// The time as the face needs it. hour is on the dial in use: 1-12, or 0-23 on the 24-hour dial.
struct TimeSample {
    int hour = 12;
    int minute = 0;
    int second = 0;
};

// The four digits of the face by position 1-4: hour tens (0 or 1 on the 12-hour dial, 0-2 on
// the 24-hour dial; 0 is shown blank), hour units, minute tens, minute units.
struct ClockDigits {
    std::array<int, 4> digit{};
    [[nodiscard]] int at(int position) const { return digit[static_cast<std::size_t>(position - 1)]; }
    friend bool operator==(const ClockDigits&, const ClockDigits&) = default;
};

// What the face shows: the digits on show and the x of the colon (319 with a two-digit hour,
// 250 with a one-digit hour).
struct ClockFace {
    ClockDigits digits;
    int colonX = 319;
};

// The colon's mode: solid, or flashing with a hold of holdCount passes (240,000 x key k).
struct ColonBlinker {
    bool solid = false;
    std::int64_t holdCount = 1'200'000;
};

enum class KeyResult { Continue, QuitRequested };

// ---- time sampling ----
// The hour shown for an hour of the day 0-23: on the 12-hour dial 0 is 12 and 13-23 are 1-11;
// on the 24-hour dial it is the hour itself.
int dial_hour(int hour24, HourDial dial);
// The four digits of hour (0-23) and minute (0-59).
ClockDigits digits_of(int hour, int minute);
// Reads the time once: sets sample.hour (on the given dial) and sample.minute, returns the digits.
ClockDigits sample_time(Screen& screen, TimeSample& sample, HourDial dial);
// Reads the time once: sets and returns sample.second.
int sample_seconds(Screen& screen, TimeSample& sample);
bool is_even_second(int second);
// The minute watch at a clock start, given the time the face was drawn for: disarmed in
// seconds 00-09, so that the minute just drawn is not redrawn at the next even second, and
// armed from second 10 on, as the next even second would arm it. A start at second 58 or 59
// sees no even second of 10 or more before the turn; disarmed, it would keep the old minute
// up for the whole of the next one.
bool minute_watch_at_start(const TimeText& drawnAt);
// The minute watch, asked once at the start of every even second: arms at a second of 10 or
// more, and answers true (disarming) at the first second below 10 after that.
bool minute_turned(int second, bool& minuteArmed);

// ---- face layout ----
// Makes digits the digits on show and sets face.colonX and xTable entries 1-4 for their
// layout (the one-digit layout when position 1 is 0). Entry 5 is left alone.
void layout_face(const ClockDigits& digits, ClockFace& face, DigitXTable& xTable);
// Clears and redraws the cells of positions first to 4 (position 1 stays blank when its digit
// is 0), drawing the colon with each; leaves xTable.positionIndex at 5.
void redraw_positions(Screen& screen, int first, const ClockFace& face, DigitXTable& xTable,
                      const DigitImageSet& images);
// The first position a one-minute step to digits changes.
int first_changed_position(const ClockDigits& digits);
// Brings the face from face.digits to newDigits, redrawing only what must change.
void update_face(Screen& screen, const ClockDigits& newDigits, ClockFace& face,
                 DigitXTable& xTable, const DigitImageSet& images);

// ---- colon and keys ----
void draw_colon(Screen& screen, int colonX);
void erase_colon(Screen& screen, int colonX);
// One flash: draw, hold holdCount passes (no key is read), erase unless solid.
void flash_colon(Screen& screen, int colonX, const ColonBlinker& blinker);
// Reads at most one key: ESC asks to quit, 0 makes the colon solid, 1-9 set its on-time.
KeyResult poll_keys(Screen& screen, ColonBlinker& blinker);

}  // namespace clx
