// Time sampling: the dial hour, the digits, the second and its parity, the minute watch.
#include <gtest/gtest.h>

#include <vector>

#include "clock/clock.h"
#include "support/null_platform.h"

namespace clx {
namespace {

// One row of the table: the platform's hour of the day and minute go in, the hour on the dial and
// the four face digits come out. A one-digit hour keeps a leading zero in position 1, so 13:07 on
// the 12-hour dial gives dialHour 1 and digits {0, 1, 0, 7}.
struct TimeCase {
    HourDial dial;
    int hour24, minute;
    int dialHour;
    std::array<int, 4> digits;
};

TEST(ClockTime, SampleTimeGivesTheDialHourMinuteAndDigits) {
    constexpr HourDial H12 = HourDial::Twelve, H24 = HourDial::TwentyFour;
    const std::vector<TimeCase> cases{
        {H12, 0, 0, 12, {1, 2, 0, 0}},   {H12, 0, 59, 12, {1, 2, 5, 9}},  {H12, 1, 0, 1, {0, 1, 0, 0}},
        {H12, 9, 5, 9, {0, 9, 0, 5}},    {H12, 10, 0, 10, {1, 0, 0, 0}},  {H12, 11, 59, 11, {1, 1, 5, 9}},
        {H12, 12, 0, 12, {1, 2, 0, 0}},  {H12, 12, 34, 12, {1, 2, 3, 4}}, {H12, 13, 7, 1, {0, 1, 0, 7}},
        {H12, 21, 30, 9, {0, 9, 3, 0}},  {H12, 22, 10, 10, {1, 0, 1, 0}}, {H12, 23, 45, 11, {1, 1, 4, 5}},
        // The 24-hour dial: the hour of the day, one digit up to 9, and tens up to 2.
        {H24, 0, 0, 0, {0, 0, 0, 0}},    {H24, 0, 5, 0, {0, 0, 0, 5}},    {H24, 1, 0, 1, {0, 1, 0, 0}},
        {H24, 9, 30, 9, {0, 9, 3, 0}},   {H24, 10, 0, 10, {1, 0, 0, 0}},  {H24, 12, 0, 12, {1, 2, 0, 0}},
        {H24, 13, 45, 13, {1, 3, 4, 5}}, {H24, 19, 59, 19, {1, 9, 5, 9}}, {H24, 20, 0, 20, {2, 0, 0, 0}},
        {H24, 23, 59, 23, {2, 3, 5, 9}},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.dial == H24 ? "24-hour " : "12-hour ") << c.hour24
                                          << ":" << c.minute);
        clx::testing::TestScreen t;
        // The platform's second is 17 while the sample starts at 42, so a sample_time that wrote
        // the second would fail the check below.
        t.platform.time = LocalTime{c.hour24, c.minute, 17, 0, 0, 0};
        TimeSample sample;
        sample.second = 42;
        const ClockDigits d = sample_time(t.screen, sample, c.dial);
        EXPECT_EQ(sample.hour, c.dialHour);
        EXPECT_EQ(sample.minute, c.minute);
        EXPECT_EQ(sample.second, 42) << "sample_time leaves the second alone";
        EXPECT_EQ(d.digit, c.digits);
        // Positions count from 1 and the array from 0, so at(1), the tens of the hour, must be
        // digits[0].
        for (int position = 1; position <= 4; ++position) {
            EXPECT_EQ(d.at(position), c.digits[static_cast<std::size_t>(position - 1)]);
        }
        // digits_of takes the hour already turned to the dial: for 13:07 on the 12-hour dial it
        // gets 1, not 13.
        EXPECT_EQ(d, digits_of(c.dialHour, c.minute));
    }
}

TEST(ClockTime, DialHourOverTheWholeDay) {
    for (int h = 0; h < 24; ++h) {
        // Both midnight and noon show 12: 0 becomes 12, 12 stays, 13 becomes 1 and 23 becomes 11.
        const int expected = h == 0 ? 12 : (h > 12 ? h - 12 : h);
        EXPECT_EQ(dial_hour(h, HourDial::Twelve), expected) << h;
        EXPECT_GE(dial_hour(h, HourDial::Twelve), 1);
        EXPECT_LE(dial_hour(h, HourDial::Twelve), 12);
        EXPECT_EQ(dial_hour(h, HourDial::TwentyFour), h);
    }
}

TEST(ClockTime, SampleSecondsReadsCharactersSevenAndEight) {
    // 7 and 9 need a leading zero in the time text, 10 and 30 end in one, and 59 is the top of the
    // range.
    for (int s : {0, 7, 9, 10, 30, 58, 59}) {
        clx::testing::TestScreen t;
        t.platform.time = LocalTime{14, 25, s, 0, 0, 0};
        // 99 is no real second, so a sample left unwritten shows for every s, and hour 3 differs
        // from the platform's 14, so a rewritten hour shows too.
        TimeSample sample{3, 25, 99};
        EXPECT_EQ(sample_seconds(t.screen, sample), s);
        EXPECT_EQ(sample.second, s);
        EXPECT_EQ(sample.hour, 3) << "sample_seconds leaves the hour alone";
        EXPECT_EQ(sample.minute, 25);
    }
}

TEST(ClockTime, ParityAlternatesIncludingTheTurnOfTheMinute) {
    EXPECT_FALSE(is_even_second(7));
    EXPECT_FALSE(is_even_second(59));
    EXPECT_TRUE(is_even_second(0));
    EXPECT_TRUE(is_even_second(58));
    for (int s = 0; s < 60; ++s) {
        // The modulo pairs 59 with 0, odd with even, so the alternation holds across the minute as
        // well.
        EXPECT_NE(is_even_second(s), is_even_second((s + 1) % 60)) << s;
    }
}

// Asks the watch at each second in turn and returns its answers.
std::vector<bool> watch(const std::vector<int>& seconds, bool& armed) {
    // The caller owns armed and it changes with each answer, so the seconds must be asked in
    // order, and a later call carries on from where this one stopped.
    std::vector<bool> answers;
    for (int s : seconds) answers.push_back(minute_turned(s, armed));
    return answers;
}

TEST(ClockTime, MinuteWatchArmsFromSecondTenAndFiresOnce) {
    bool armed = false;
    EXPECT_EQ(watch({2, 4, 6, 8}, armed), (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(armed);
    // Ten is the first second that arms the watch, and arming itself answers false.
    EXPECT_FALSE(minute_turned(10, armed));
    EXPECT_TRUE(armed);
    EXPECT_FALSE(minute_turned(58, armed));
    EXPECT_TRUE(armed);
    // Firing disarms the watch, which is why second 2 of the same minute stays silent.
    EXPECT_TRUE(minute_turned(0, armed));
    EXPECT_FALSE(armed);
    EXPECT_FALSE(minute_turned(2, armed));
}

TEST(ClockTime, MinuteWatchAfterAStartAtSecondFiveWaitsForTheNextMinute) {
    bool armed = false;  // cleared at the clock start
    std::vector<int> evens;
    // The checks at 6 and 8 find the watch unarmed and below ten, so they must not pass for a new
    // minute; the one at 10 arms it.
    for (int s = 6; s < 60; s += 2) evens.push_back(s);
    const std::vector<bool> firstMinute = watch(evens, armed);
    for (bool fired : firstMinute) EXPECT_FALSE(fired);
    // A whole minute of checks, every two seconds: it fires at 00 and nowhere else.
    std::vector<int> nextMinute;
    for (int s = 0; s < 60; s += 2) nextMinute.push_back(s);
    // The watch comes in armed from the first minute: 0 fires and disarms, 2 to 8 stay silent, and
    // 10 arms it again without firing.
    const std::vector<bool> answers = watch(nextMinute, armed);
    for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], i == 0) << nextMinute[i];
}

TEST(ClockTime, ArmedWatchFiresAtTheFirstCheckBelowTenEvenWhenZeroWasMissed) {
    bool armed = false;
    // A single check at ten or later is enough to arm the watch.
    EXPECT_FALSE(minute_turned(56, armed));
    EXPECT_TRUE(minute_turned(2, armed));  // a long hold spanned second 00
    EXPECT_FALSE(minute_turned(4, armed));
    EXPECT_FALSE(armed);
}

}  // namespace
}  // namespace clx
