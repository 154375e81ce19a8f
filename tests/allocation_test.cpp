// Nothing is allocated while the clock runs: an hour of clock with minute updates, flashes,
// colon keys, ignored keys and the quit prompt answered with "n", counted by replacing the
// global operator new of this test program.
#include <gtest/gtest.h>

#include <memory>

#include "program/driver.h"
#include "platform/simulated/simulated.h"
#include "support/allocation_counter.h"
#include "support/clock_checks.h"

namespace clx {
namespace {

using namespace testing::sim_time;

// Counting starts when the clock has drawn its first face.
class StartCounting : public RunObserver {
public:
    void at(RunMoment what, const Screen&, const ClockRecords&) override {
        if (what == RunMoment::ClockStarted) testing::count_allocations(true);
        if (what == RunMoment::QuitAsked) ++prompts;
        if (what == RunMoment::MinuteUpdated) ++updates;
    }
    int prompts = 0;
    int updates = 0;
};

TEST(AllocationTest, TheCountingIsInPlace) {
    testing::reset_allocation_count();
    testing::count_allocations(true);
    auto probe = std::make_unique<int>(7);
    testing::count_allocations(false);
    EXPECT_EQ(*probe, 7);
    EXPECT_EQ(testing::allocations_counted(), 1);
}

TEST(AllocationTest, AnHourOfClockAllocatesNothing) {
    // 9:59:30 to 11:00:30: both layouts, the hour turns at 10:00 and 11:00.
    auto platform = std::make_unique<Sim>(Sim::time_of_day(9, 59, 30), 256);
    auto observer = std::make_unique<StartCounting>();
    platform->type_at(500 * MS, KeyText::character('a'));
    platform->type_at(70 * S + 200 * MS, KeyText::character('0'));
    platform->type_at(130 * S + 200 * MS, KeyText::character('3'));
    platform->type_at(190 * S + 600 * MS, KeyText::character('9'));   // during a hold
    platform->type_at(250 * S + 200 * MS, KeyText::character('x'));
    platform->type_at(251 * S + 200 * MS, KeyText::scan(keys::F1));
    platform->type_at(20 * 60 * S + 200 * MS, KeyText::character(keys::Escape));
    platform->type_at(20 * 60 * S + 900 * MS, KeyText::character('q'));
    platform->type_at(20 * 60 * S + 1900 * MS, KeyText::character('n'));
    platform->type_at(40 * 60 * S + 200 * MS, KeyText::character(keys::Escape));
    platform->type_at(40 * 60 * S + 200 * MS, KeyText::character('N'));
    platform->type_at(41 * 60 * S + 200 * MS, KeyText::character('5'));
    platform->end_at(61 * 60 * S);
    testing::reset_allocation_count();

    run_program(*platform, observer.get());
    testing::count_allocations(false);

    EXPECT_EQ(testing::allocations_counted(), 0);
    EXPECT_EQ(observer->prompts, 2);
    EXPECT_EQ(observer->updates, 61);
    EXPECT_TRUE(platform->ended_by_request());
}

}  // namespace
}  // namespace clx
