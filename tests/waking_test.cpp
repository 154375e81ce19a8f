// When the running clock wakes: with a solid colon on show only for the minute update, a key
// or a setting of the clock; on the title screen and at the quit prompt only for a key; and a
// flashing colon's off edge at its own instant however late the wake-up for its onset came.
// Everything the user sees stays as it was: the faces, their instants, the holds that keys
// wait through.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "clock/clock.h"
#include "program/driver.h"
#include "support/case_names.h"
#include "support/clock_checks.h"

namespace clx {
namespace {

using namespace testing::sim_time;
using testing::CaseName;
using testing::ColonArea;
using testing::PrintTo;

constexpr char Esc = keys::Escape;

std::int64_t at_ms(std::int64_t ms) { return ms * MS; }

// A run on the simulated platform, with every frame and moment kept and the wake-ups (waits
// and pauses) counted at each.
class Watched : public RunObserver {
public:
    struct Frame {
        std::int64_t elapsed;
        LocalTime wall;
        ColonArea colon;
        bool clock;  // the clock was on the screen (between its start and the prompt)
    };
    struct Moment {
        RunMoment what;
        std::int64_t elapsed;
        LocalTime wall;
        std::int64_t wakes;
        bool faceIsFresh;
    };

    explicit Watched(std::int64_t startOfDay) : platform(std::make_unique<Sim>(startOfDay, 16)) {
        platform->set_observer([this](const Surface& s, std::int64_t t) { frame(s, t); });
    }
    void run() { run_program(*platform, this); }

    void at(RunMoment what, const Screen& screen, const ClockRecords& records) override {
        bool fresh = false;
        if (what == RunMoment::ClockStarted || what == RunMoment::MinuteUpdated) {
            fresh = testing::same_face_box(screen.surface, faces_.draw(testing::digits_read(platform->local_time())));
            colonX_ = records.face.colonX;
            inClock_ = true;
        }
        if (what == RunMoment::QuitAsked || what == RunMoment::Finished) inClock_ = false;
        moments.push_back({what, platform->elapsed(), platform->local_time(), wakes(), fresh});
    }

    [[nodiscard]] std::int64_t wakes() const { return platform->waits() + platform->pauses(); }
    [[nodiscard]] std::vector<const Moment*> of(RunMoment what) const {
        std::vector<const Moment*> found;
        for (const Moment& m : moments) {
            if (m.what == what) found.push_back(&m);
        }
        return found;
    }
    // The clock frames from `from` on at which the colon lit or went dark.
    [[nodiscard]] std::vector<const Frame*> colon_edges(std::int64_t from, ColonArea to) const {
        std::vector<const Frame*> edges;
        ColonArea last = ColonArea::HalfDrawn;
        for (const Frame& f : frames) {
            if (!f.clock) continue;
            if (f.elapsed >= from && f.colon == to && last != to) edges.push_back(&f);
            last = f.colon;
        }
        return edges;
    }

    std::unique_ptr<Sim> platform;
    std::vector<Frame> frames;
    std::vector<Moment> moments;

private:
    void frame(const Surface& s, std::int64_t elapsed) {
        // The run's end clears the screen before it says so.
        const bool blank = std::all_of(s.pixels.begin(), s.pixels.end(), [](Surface::Word p) { return p == 0; });
        const bool clock = inClock_ && !blank;
        frames.push_back({elapsed, platform->local_time(), clock ? colon_.area(s, colonX_) : ColonArea::HalfDrawn, clock});
    }

    testing::FreshFaces faces_;
    testing::ColonCheck colon_;
    int colonX_ = 319;
    bool inClock_ = false;
};

// A solid colon: one wake-up a minute, at the minute update, which still comes at the start
// of second 00 with the face of the new minute; the colon never goes dark.
TEST(SolidColon, WakesOnlyForTheMinuteUpdate) {
    // Across 9:59 -> 10:00 (the layout and the colon move) and 12:59 -> 1:00.
    for (const std::int64_t start : {Sim::time_of_day(21, 57, 20, 300), Sim::time_of_day(12, 57, 41, 800)}) {
        SCOPED_TRACE(::testing::Message() << "start " << start / MS << " ms");
        Watched run(start);
        run.platform->type_at(at_ms(1000), KeyText::character(' '));
        run.platform->type_at(at_ms(1100), KeyText::character('0'));
        run.platform->end_at(6 * Minute);
        run.run();
        const auto updates = run.of(RunMoment::MinuteUpdated);
        ASSERT_EQ(updates.size(), 6u);
        for (std::size_t i = 0; i < updates.size(); ++i) {
            const TimeText read = format_rounded_time(updates[i]->wall);
            EXPECT_EQ(read.digit(7) * 10 + read.digit(8), 0) << read.view();
            EXPECT_EQ(updates[i]->wall.nanosecond, 500'000'000) << read.view();
            EXPECT_TRUE(updates[i]->faceIsFresh) << read.view();
            if (i > 0) {
                EXPECT_EQ(updates[i]->wakes - updates[i - 1]->wakes, 1) << read.view();
            }
        }
        // The 0 comes during the first flash, which may still go dark at its end; from the next
        // one on the colon stays lit.
        EXPECT_TRUE(run.colon_edges(at_ms(2000), ColonArea::Background).empty());
        EXPECT_FALSE(run.colon_edges(at_ms(2000), ColonArea::Colon).size() > 1);
    }
}

// Keys on a sleeping solid clock act as they would on one that polls every second: at once,
// unless they come during a hold (the solid colon still holds each second), then when it ends.
struct QuietKey {
    const char* name;
    std::int64_t at;      // elapsed; the clock's seconds begin at n + 0.5 s and hold 0.5 s
    char key;
    std::int64_t promptAt;  // for ESC: when the prompt shows
};

class KeysOnASleepingClock : public ::testing::TestWithParam<QuietKey> {};

TEST_P(KeysOnASleepingClock, ActWhenAPollingClockWould) {
    const QuietKey& c = GetParam();
    Watched run(Sim::time_of_day(3, 47, 20));
    run.platform->type_at(at_ms(1000), KeyText::character(' '));
    run.platform->type_at(at_ms(1200), KeyText::character('0'));
    run.platform->type_at(c.at, KeyText::character(c.key));
    run.platform->end_at(c.at + 5 * S);
    run.run();
    if (c.key == Esc) {
        const auto asks = run.of(RunMoment::QuitAsked);
        ASSERT_EQ(asks.size(), 1u);
        EXPECT_EQ(asks[0]->elapsed, c.promptAt);
        return;
    }
    // Key 3: the flashes come back at the next second, lit 0.3 s each.
    const auto dark = run.colon_edges(c.at, ColonArea::Background);
    const auto lit = run.colon_edges(c.at, ColonArea::Colon);
    ASSERT_GE(dark.size(), 3u);
    ASSERT_GE(lit.size(), 3u);
    const std::int64_t nextSecond = (c.at + S / 2) / S * S + S / 2;
    EXPECT_EQ(dark[0]->elapsed, nextSecond + 300 * MS);
    EXPECT_EQ(lit[0]->elapsed, nextSecond + S);
    EXPECT_EQ(dark[1]->elapsed, nextSecond + S + 300 * MS);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysOnASleepingClock,
    ::testing::Values(QuietKey{"EscBetweenHolds", at_ms(20'200), Esc, at_ms(20'200)},
                      QuietKey{"EscDuringAHold", at_ms(20'700), Esc, at_ms(21'000)},
                      QuietKey{"EscAtTheStartOfAHold", at_ms(20'500), Esc, at_ms(21'000)},
                      QuietKey{"EscLateInTheMinute", at_ms(37'000), Esc, at_ms(37'000)},
                      QuietKey{"Key3BetweenHolds", at_ms(30'200), '3', 0},
                      QuietKey{"Key3DuringAHold", at_ms(30'600), '3', 0}),
    CaseName{});

// A solid colon lit late in its second, by a resume from the quit prompt: its hold may run
// into the next second, and the minute check of that second waits for the hold's end, as keys
// do and as on a clock that polls every second. The minute update then comes at the first poll
// after the hold, never during it.
struct LateHold {
    const char* name;
    const char* keys;        // typed at 1.2 s: the hold, then 0
    std::int64_t resumeAt;   // elapsed; 3:47:59.5 (second 00 of 3:48, rounded) is at 39.5 s
    std::int64_t updateAt;   // when a polling clock draws 3:48
};

class SolidColonLateInItsSecond : public ::testing::TestWithParam<LateHold> {};

TEST_P(SolidColonLateInItsSecond, TheMinuteUpdateWaitsForTheHold) {
    const LateHold& c = GetParam();
    Watched run(Sim::time_of_day(3, 47, 20));
    run.platform->type_at(at_ms(1000), KeyText::character(' '));
    run.platform->type_at(at_ms(1200), c.keys);
    run.platform->type_at(at_ms(30'000), KeyText::character(Esc));
    run.platform->type_at(c.resumeAt, KeyText::character('n'));
    run.platform->end_at(at_ms(50'000));
    run.run();
    const auto starts = run.of(RunMoment::ClockStarted);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]->elapsed, c.resumeAt);
    const auto updates = run.of(RunMoment::MinuteUpdated);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0]->elapsed, c.updateAt);
    EXPECT_TRUE(updates[0]->faceIsFresh);
    // The colon stays lit from the resume on.
    EXPECT_TRUE(run.colon_edges(c.resumeAt, ColonArea::Background).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Holds, SolidColonLateInItsSecond,
    ::testing::Values(
        // Resumed at :59.2 with the hold of key 5: the hold ends at :59.7, in second 00.
        LateHold{"HoldIntoSecondZero", "50", at_ms(39'200), at_ms(39'700)},
        // Resumed at :58.9: the hold ends at :59.4, before second 00 begins.
        LateHold{"HoldEndsBeforeSecondZero", "50", at_ms(38'900), at_ms(39'500)},
        // The hold of key 1 from :59.3 ends at :59.4.
        LateHold{"ShortHold", "10", at_ms(39'300), at_ms(39'500)},
        // Resumed at :57.9 with key 9's hold: second 58 holds to :58.8, in second 59, whose
        // flash then holds to :59.7, in second 00.
        LateHold{"TwoLongHoldsInARow", "90", at_ms(37'900), at_ms(39'700)}),
    CaseName{});

// Other keys wake the sleep and change nothing: the clock sleeps on, the minute update comes
// as before.
TEST(SolidColon, AnIgnoredKeyCostsOneWakeUp) {
    Watched run(Sim::time_of_day(3, 47, 20));
    run.platform->type_at(at_ms(1000), KeyText::character(' '));
    run.platform->type_at(at_ms(1200), KeyText::character('0'));
    run.platform->type_at(at_ms(70'200), KeyText::character('x'));
    run.platform->end_at(3 * Minute);
    run.run();
    const auto updates = run.of(RunMoment::MinuteUpdated);
    ASSERT_EQ(updates.size(), 3u);  // 3:48, 3:49, 3:50
    EXPECT_EQ(updates[1]->wakes - updates[0]->wakes, 2);  // the key's wake and the update's
    EXPECT_EQ(updates[2]->wakes - updates[1]->wakes, 1);
    for (const auto* u : updates) EXPECT_TRUE(u->faceIsFresh);
}

// A setting of the clock wakes the sleep: the face then follows the new time at its next
// minute turn, as it does on a clock that polls every second.
struct QuietJump {
    const char* name;
    std::int64_t offset;
};

class ClockSetOnASleepingClock : public ::testing::TestWithParam<QuietJump> {};

TEST_P(ClockSetOnASleepingClock, TheNextMinuteTurnShowsTheNewTime) {
    const QuietJump& c = GetParam();
    Watched run(Sim::time_of_day(12, 30, 5));
    run.platform->type_at(at_ms(1000), KeyText::character(' '));
    run.platform->type_at(at_ms(1200), KeyText::character('0'));
    const std::int64_t jumpAt = at_ms(15'250);
    run.platform->jump_clock_at(jumpAt, c.offset);
    run.platform->end_at(jumpAt + 3 * Minute);
    run.run();
    const auto updates = run.of(RunMoment::MinuteUpdated);
    const auto after = std::find_if(updates.begin(), updates.end(), [&](const auto* u) { return u->elapsed > jumpAt; });
    ASSERT_NE(after, updates.end());
    const TimeText read = format_rounded_time((*after)->wall);
    EXPECT_EQ(read.digit(7) * 10 + read.digit(8), 0) << read.view();
    EXPECT_TRUE((*after)->faceIsFresh) << read.view();
    EXPECT_LE((*after)->elapsed - jumpAt, Minute + S) << read.view();
    // And then one wake-up a minute again.
    const auto next = std::next(after);
    ASSERT_NE(next, updates.end());
    EXPECT_EQ((*next)->wakes - (*after)->wakes, 1);
}

INSTANTIATE_TEST_SUITE_P(Jumps, ClockSetOnASleepingClock,
                         ::testing::Values(QuietJump{"BackAnHour", -Hour}, QuietJump{"ForwardADay", Sim::Day},
                                           QuietJump{"BackHalfAMinute", -30 * S},
                                           QuietJump{"ForwardAMinuteAndAHalf", 90 * S},
                                           QuietJump{"ForwardAFewSeconds", 3 * S + 200 * MS}),
                         CaseName{});

// The title screen and the quit prompt wait for a key and nothing else.
TEST(TextScreens, WaitForAKeyWithoutWakingMeanwhile) {
    Watched run(Sim::time_of_day(8, 0, 0));
    run.platform->type_at(10 * Minute, KeyText::character(' '));
    run.platform->type_at(10 * Minute + 3 * S, KeyText::character(Esc));
    run.platform->type_at(20 * Minute, KeyText::character('y'));
    run.run();
    const auto built = run.of(RunMoment::NumeralsBuilt);
    const auto started = run.of(RunMoment::ClockStarted);
    const auto asked = run.of(RunMoment::QuitAsked);
    const auto finished = run.of(RunMoment::Finished);
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(started[0]->elapsed, 10 * Minute);
    EXPECT_EQ(finished[0]->elapsed, 20 * Minute);
    EXPECT_EQ(started[0]->wakes - built[0]->wakes, 1);
    EXPECT_EQ(finished[0]->wakes - asked[0]->wakes, 1);
}

// A flashing colon whose wake-ups come late (a busy machine): it lights late, but goes dark
// at its own instant, the start of its second plus the hold.
TEST(FlashingColon, OffEdgeAtTheOnsetDeadlinePlusTheHold) {
    for (const std::int64_t late : {0 * MS, 4 * MS, 120 * MS}) {
        SCOPED_TRACE(::testing::Message() << "wake-ups " << late / MS << " ms late");
        Watched run(Sim::time_of_day(3, 47, 20));
        run.platform->wake_late_by(late);
        run.platform->type_at(at_ms(1000), KeyText::character(' '));
        run.platform->type_at(at_ms(1200), KeyText::character('2'));
        run.platform->end_at(at_ms(9000));
        run.run();
        const auto lit = run.colon_edges(at_ms(2000), ColonArea::Colon);
        const auto dark = run.colon_edges(at_ms(2000), ColonArea::Background);
        ASSERT_GE(lit.size(), 5u);
        ASSERT_GE(dark.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            const std::int64_t second = at_ms(2500) + static_cast<std::int64_t>(i) * S;
            EXPECT_EQ(lit[i]->elapsed, second + late);
            EXPECT_EQ(dark[i]->elapsed, second + 200 * MS);
        }
    }
}

}  // namespace
}  // namespace clx
