// Time sampling: the time text of read_time turned into the hour on the dial in use, the minute, the second
// and the four digits of the face; the parity of the second and the minute watch.
#include "clock/clock.h"

namespace clx {

namespace {
// The two-digit number in characters first and first + 1 of the time text.
int two_digits(const TimeText& text, int first) { return 10 * text.digit(first) + text.digit(first + 1); }
}  // namespace

int dial_hour(int hour24, HourDial dial) {
    if (dial == HourDial::TwentyFour) return hour24;
    if (hour24 == 0) return 12;
    if (hour24 > 12) return hour24 - 12;
    return hour24;
}

ClockDigits digits_of(int hour, int minute) {
    ClockDigits d;
    d.digit[0] = hour / 10;
    d.digit[1] = hour - 10 * d.digit[0];
    d.digit[2] = minute / 10;
    d.digit[3] = minute - 10 * d.digit[2];
    return d;
}

ClockDigits sample_time(Screen& screen, TimeSample& sample, HourDial dial) {
    const TimeText text = read_time(screen);
    sample.hour = dial_hour(two_digits(text, 1), dial);
    sample.minute = two_digits(text, 4);
    return digits_of(sample.hour, sample.minute);
}

int sample_seconds(Screen& screen, TimeSample& sample) {
    const TimeText text = read_time(screen);
    sample.second = two_digits(text, 7);
    return sample.second;
}

bool is_even_second(int second) { return second % 2 == 0; }

bool minute_watch_at_start(const TimeText& drawnAt) { return two_digits(drawnAt, 7) >= 10; }

bool minute_turned(int second, bool& minuteArmed) {
    const int tens = second / 10;
    if (tens > 0) {
        minuteArmed = true;
        return false;
    }
    if (minuteArmed) {
        minuteArmed = false;
        return true;
    }
    return false;
}

}  // namespace clx
