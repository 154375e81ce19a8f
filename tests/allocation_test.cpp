// Nothing is allocated while the clock runs: an hour of clock with minute updates, flashes,
// colon keys, ignored keys and the quit prompt answered with "n", counted by replacing the
// global operator new of this test program; and the same hour drawn for a terminal whose size
// changes every two minutes, up to and beyond the largest area the terminal draws.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "program/driver.h"
#include "platform/simulated/simulated.h"
#include "platform/terminal/term_render.h"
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

// The keys of the hour: colon keys, keys that do nothing, and the quit prompt twice, at 20
// and at 40 minutes, answered with "n".
void type_the_hour(Sim& platform) {
    Sim* p = &platform;
    p->type_at(500 * MS, KeyText::character('a'));
    p->type_at(70 * S + 200 * MS, KeyText::character('0'));
    p->type_at(130 * S + 200 * MS, KeyText::character('3'));
    p->type_at(190 * S + 600 * MS, KeyText::character('9'));   // during a hold
    p->type_at(250 * S + 200 * MS, KeyText::character('x'));
    p->type_at(251 * S + 200 * MS, KeyText::scan(keys::F1));
    p->type_at(20 * 60 * S + 200 * MS, KeyText::character(keys::Escape));
    p->type_at(20 * 60 * S + 900 * MS, KeyText::character('q'));
    p->type_at(20 * 60 * S + 1900 * MS, KeyText::character('n'));
    p->type_at(40 * 60 * S + 200 * MS, KeyText::character(keys::Escape));
    p->type_at(40 * 60 * S + 200 * MS, KeyText::character('N'));
    p->type_at(41 * 60 * S + 200 * MS, KeyText::character('5'));
    p->end_at(61 * 60 * S);
}

TEST(AllocationTest, AnHourOfClockAllocatesNothing) {
    // 9:59:30 to 11:00:30: both layouts, the hour turns at 10:00 and 11:00.
    auto platform = std::make_unique<Sim>(Sim::time_of_day(9, 59, 30), 256);
    auto observer = std::make_unique<StartCounting>();
    type_the_hour(*platform);
    testing::reset_allocation_count();

    run_program(*platform, observer.get());
    testing::count_allocations(false);

    EXPECT_EQ(testing::allocations_counted(), 0);
    EXPECT_EQ(observer->prompts, 2);
    EXPECT_EQ(observer->updates, 61);
    EXPECT_TRUE(platform->ended_by_request());
}

TEST(AllocationTest, TerminalFramesThroughEverySizeAllocateNothing) {
    // Every frame of the hour drawn for a terminal, its size changed every two minutes: the
    // text grid one to one, text fitted to a small terminal, the notice, nothing at 1 x 1,
    // the cap, and sizes beyond it up to the largest a terminal can report.
    constexpr std::array<TermSize, 12> Sizes = {{
        {80, 25, 0, 0}, {40, 12, 0, 0}, {12, 5, 0, 0}, {1, 1, 0, 0}, {300, 100, 0, 0},
        {TermRenderer::MaxCols, TermRenderer::MaxRows, 0, 0}, {4000, 1500, 0, 0}, {65535, 65535, 0, 0},
        {100, 40, 1000, 800}, {19, 3, 0, 0}, {20, 6, 0, 0}, {TermRenderer::MaxCols + 1, TermRenderer::MaxRows + 1, 0, 0},
    }};
    auto platform = std::make_unique<Sim>(Sim::time_of_day(9, 59, 30), 256);
    auto observer = std::make_unique<StartCounting>();
    auto renderer = std::make_unique<TermRenderer>(BlockSet::Quadrants, Phosphor::Amber, ColourDepth::Direct);
    std::array<int, Sizes.size()> framesAt{};
    std::size_t current = Sizes.size();
    std::size_t written = 0;
    platform->set_observer([&](const Surface& surface, std::int64_t elapsed) {
        const std::size_t due = static_cast<std::size_t>(elapsed / (2 * 60 * S)) % Sizes.size();
        if (due != current) {
            renderer->resize(Sizes[due]);
            current = due;
        }
        written += renderer->render(surface).size();
        ++framesAt[due];
    });
    type_the_hour(*platform);
    testing::reset_allocation_count();

    run_program(*platform, observer.get());
    testing::count_allocations(false);

    EXPECT_EQ(testing::allocations_counted(), 0);
    EXPECT_EQ(observer->prompts, 2);
    for (std::size_t i = 0; i < Sizes.size(); ++i) EXPECT_GT(framesAt[i], 60) << Sizes[i].cols << "x" << Sizes[i].rows;
    EXPECT_GT(written, 0u);
}

}  // namespace
}  // namespace clx
