// The machine's local time: a change of zone shows at the next reading.
#include <gtest/gtest.h>

#include <unistd.h>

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

// Readings close together in time, as the clock makes them several times a second: each gives
// the time of day of its own instant, across a second's turn either way and across a change to
// summer time (2026-03-29 01:00:00 UTC in this zone), whichever was read before.
TEST_F(ZoneTest, ReadingsWithinAndAcrossSecondsGiveTheirOwnTime) {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    constexpr std::int64_t Ns = 1'000'000'000;
    constexpr std::int64_t SummerBegins = 1'774'746'000LL * Ns;
    struct Case { std::int64_t at; int hour; int minute; int second; };
    constexpr std::int64_t SecondBegins = Instant - 250'000'000;  // 12:34:56 UTC
    const Case cases[] = {
        {SecondBegins, 13, 34, 56},         {SecondBegins + Ns - 1, 13, 34, 56}, {Instant, 13, 34, 56},
        {SecondBegins + Ns, 13, 34, 57},    {Instant, 13, 34, 56},               {SecondBegins - 1, 13, 34, 55},
        {SecondBegins + 4 * Ns, 13, 35, 0}, {SummerBegins - Ns / 2, 1, 59, 59},  {SummerBegins - 1, 1, 59, 59},
        {SummerBegins, 3, 0, 0},            {SummerBegins - 1, 1, 59, 59},       {SummerBegins + Ns / 2, 3, 0, 0},
    };
    for (const Case& c : cases) {
        const clx::LocalTime t = clx::posix::local_time_at(c.at);
        EXPECT_EQ(t.hour, c.hour) << c.at;
        EXPECT_EQ(t.minute, c.minute) << c.at;
        EXPECT_EQ(t.second, c.second) << c.at;
        EXPECT_EQ(t.instant, c.at);
    }
}

// The file that TZ names changes under the running program: the wait in progress ends as a
// setting of the clock does, the next reading is in the new zone, and the change is told
// once. A change of another file in the same folder ends no wait.
TEST_F(ZoneTest, ANewZoneFileUnderTheSameNameEndsTheWaitAndShowsAtOnce) {
    const std::string zone = "/usr/share/zoneinfo/";
    if (::access((zone + "Asia/Kolkata").c_str(), R_OK) != 0 || ::access((zone + "UTC").c_str(), R_OK) != 0) {
        GTEST_SKIP() << "tzdata is not installed";
    }
    char dir[] = "/tmp/clx-zone-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/zone";
    const auto copy = [](const std::string& from, const std::string& to) {
        return std::system(("cp " + from + " " + to).c_str()) == 0;
    };
    ASSERT_TRUE(copy(zone + "UTC", file));
    ::setenv("TZ", file.c_str(), 1);
    EXPECT_EQ(clx::posix::local_time_at(Instant).hour, 12);
    (void)clx::posix::take_zone_change();
    clx::posix::Waiter waiter;
    const auto soon = [] { return clx::posix::realtime_ns() + 300'000'000; };

    // Another file in the folder: the wait runs to its deadline.
    ASSERT_TRUE(copy(zone + "UTC", std::string(dir) + "/other"));
    EXPECT_EQ(waiter.wait_until(soon(), {}), clx::posix::Woke::Deadline);
    EXPECT_FALSE(clx::posix::take_zone_change());

    // The zone file written anew in place, then another moved over it.
    struct Step { const char* how; const char* zone; int hour; int minute; };
    const Step steps[] = {{"cat", "Asia/Kolkata", 18, 4}, {"mv", "America/St_Johns", 9, 4}};
    for (const Step& st : steps) {
        const std::string from = zone + st.zone;
        const bool done = std::string(st.how) == "cat"
                              ? std::system(("cat " + from + " >" + file).c_str()) == 0
                              : copy(from, file + ".new") && std::system(("mv " + file + ".new " + file).c_str()) == 0;
        ASSERT_TRUE(done) << st.how;
        EXPECT_EQ(waiter.wait_until(clx::posix::realtime_ns() + 10'000'000'000, {}), clx::posix::Woke::ClockSet) << st.how;
        EXPECT_TRUE(clx::posix::take_zone_change()) << st.how;
        EXPECT_FALSE(clx::posix::take_zone_change()) << st.how;
        const clx::LocalTime t = clx::posix::local_time_at(Instant);
        EXPECT_EQ(t.hour, st.hour) << st.how;
        EXPECT_EQ(t.minute, st.minute) << st.how;
    }
    std::system(("rm -rf " + std::string(dir)).c_str());
}

}  // namespace
