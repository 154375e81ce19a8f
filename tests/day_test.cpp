// A whole day of clock on the simulated platform, from 00:00:00 to 24:00:00, on each dial:
// every minute update leaves the face exactly as a face drawn afresh for that minute, the
// updates come once a minute at second 00, and the colon lights once every second.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "clock/clock.h"
#include "program/driver.h"
#include "platform/simulated/simulated.h"
#include "support/clock_checks.h"

namespace clx {
namespace {

using testing::sim_time::Sim;

class DayWatcher : public RunObserver {
public:
    DayWatcher(Sim& platform, HourDial dial) : platform_(platform), dial_(dial) {}

    void at(RunMoment what, const Screen& screen, const ClockRecords& records) override {
        colonX = records.face.colonX;
        if (what != RunMoment::ClockStarted && what != RunMoment::MinuteUpdated) return;
        // The minute that read_time gives now, independently of what the face holds.
        const TimeText text = format_rounded_time(platform_.local_time());
        const int hour = text.digit(1) * 10 + text.digit(2);
        const int minute = text.digit(4) * 10 + text.digit(5);
        const int second = text.digit(7) * 10 + text.digit(8);
        const int minuteOfDay = hour * 60 + minute;
        if (what == RunMoment::ClockStarted) {
            ++starts;
        } else {
            ++updates;
            if (second != 0) note("update at second " + std::to_string(second));
            if (minuteOfDay != (lastMinute + 1) % 1440) {
                note("update at minute " + std::to_string(minuteOfDay) + " after " +
                     std::to_string(lastMinute));
            }
        }
        lastMinute = minuteOfDay;
        if (records.settings.hourDial != dial_) note("the run does not have the dial it was given");
        if (!testing::same_face_box(screen.surface, fresh_.draw(hour, minute, dial_))) {
            note("face differs at " + std::string(text.view()));
        }
    }

    // Counts the frames presented when the rounded second changes, and those of them that
    // show the colon lit: the flash of the new second.
    void frame(const Surface& s) {
        if (starts == 0 || platform_.local_time().nanosecond != 500'000'000) return;
        ++secondFrames;
        if (s.at(colonX, 81) == 1 && s.at(colonX, 117) == 1) ++flashes;
    }

    void note(const std::string& problem) {
        if (++problems <= 10) report << problem << '\n';
    }

    int starts = 0;
    int updates = 0;
    int lastMinute = -1;
    int colonX = 319;
    long secondFrames = 0;
    long flashes = 0;
    int problems = 0;
    std::ostringstream report;

private:
    Sim& platform_;
    HourDial dial_;
    testing::FreshFaces fresh_;
};

class DayTest : public ::testing::TestWithParam<HourDial> {};

TEST_P(DayTest, EveryMinuteOfADayShowsItsFace) {
    const HourDial dial = GetParam();
    auto platform = std::make_unique<Sim>(Sim::time_of_day(0, 0, 0), 16);
    platform->type_at(0, KeyText::character(' '));  // waiting when the title comes: the clock starts at once
    platform->end_at(Sim::Day + Sim::Second / 4);     // a quarter second into the next day
    auto watcher = std::make_unique<DayWatcher>(*platform, dial);
    platform->set_observer([&w = *watcher](const Surface& s, std::int64_t) { w.frame(s); });

    if (dial == HourDial::Twelve) {
        run_program(*platform, watcher.get());  // the default settings: the 12-hour dial
    } else {
        RunSettings settings;
        settings.hourDial = dial;
        run_program(*platform, settings, watcher.get());
    }

    EXPECT_EQ(watcher->problems, 0) << watcher->report.str();
    EXPECT_EQ(watcher->starts, 1);
    // 00:01 to 23:59, and 00:00 of the next day.
    EXPECT_EQ(watcher->updates, 1440);
    EXPECT_EQ(watcher->lastMinute, 0);
    // One flash a second, at every change of the rounded second from 00:00:00.5 to 23:59:59.5,
    // and no other frame then.
    EXPECT_EQ(watcher->flashes, 86'400);
    EXPECT_EQ(watcher->secondFrames, 86'400);
    EXPECT_TRUE(platform->ended_by_request());
    EXPECT_EQ(platform->close_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Dials, DayTest, ::testing::Values(HourDial::Twelve, HourDial::TwentyFour),
                         [](const ::testing::TestParamInfo<HourDial>& p) {
                             return p.param == HourDial::Twelve ? std::string("TwelveHour")
                                                                : std::string("TwentyFourHour");
                         });

}  // namespace
}  // namespace clx
