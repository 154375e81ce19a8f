// The machine's local time: a change of zone shows at the next reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/posix/posix_time.h"

namespace {

class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz, hadTz_ = true;
    }
    void TearDown() override {
        if (hadTz_) ::setenv("TZ", saved_.c_str(), 1);
        else ::unsetenv("TZ");
        (void)clx::posix::local_now();
    }
    std::string saved_;
    bool hadTz_ = false;
};

// 2026-12-23 12:34:56.250 UTC.
constexpr std::int64_t Instant = 1'798'029'296'250'000'000;

TEST_F(ZoneTest, AChangeOfZoneShowsAtTheNextReading) {
    struct Case { const char* tz; int hour; int minute; };
    const Case cases[] = {{"UTC0", 12, 34}, {"JST-9", 21, 34}, {"IST-5:30", 18, 4},
                          {"UTC0", 12, 34}, {"NST+3:30", 9, 4}};
    for (const Case& c : cases) {
        ::setenv("TZ", c.tz, 1);
        const clx::LocalTime t = clx::posix::local_time_at(Instant);
        EXPECT_EQ(t.hour, c.hour) << c.tz;
        EXPECT_EQ(t.minute, c.minute) << c.tz;
        EXPECT_EQ(t.second, 56) << c.tz;
        EXPECT_EQ(t.hundredths, 25) << c.tz;
        EXPECT_EQ(t.nanosecond, 250'000'000) << c.tz;
        EXPECT_EQ(t.instant, Instant) << c.tz;
    }
}

TEST_F(ZoneTest, ReadingTheSameZoneAgainGivesTheSameTime) {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    const clx::LocalTime a = clx::posix::local_time_at(Instant);
    const clx::LocalTime b = clx::posix::local_time_at(Instant);
    EXPECT_EQ(a.hour, 13);
    EXPECT_EQ(b.hour, 13);
    // Summer time in the same zone: an hour more.
    const clx::LocalTime summer = clx::posix::local_time_at(Instant - 180LL * 86400 * 1'000'000'000);
    EXPECT_EQ(summer.hour, 14);
}

}  // namespace
