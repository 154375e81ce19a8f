// Strange time on the simulated platform: the system clock set back and forward while the
// clock runs, the program stopped and continued (job control), daylight-saving time and
// time-zone changes (the local time moves, the instant runs on), a leap second, midnight, and
// a time source whose fields fail and then recover.
//
// Every presented frame of the clock is checked: the face box holds exactly the face of the
// digits on show (whatever the colon's phase), the colon area holds exactly the colon or
// exactly background, and the digits on show are those of the time read now, except for at
// most a minute after the time has moved under the clock (the next minute update mends the
// face). The run must reach its scripted end: a program that polls without letting time pass
// is stopped by the platform's stall guard and fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "clock/clock.h"
#include "program/driver.h"
#include "platform/simulated/simulated.h"
#include "support/case_names.h"
#include "support/clock_checks.h"

namespace clx {
namespace {

using namespace testing::sim_time;
using Fault = Sim::TimeFault;
using testing::CaseName;
using testing::ColonArea;
using testing::PrintTo;

std::string digits_text(const ClockDigits& d) {
    std::string s;
    if (d.at(1) != 0) s += '1';
    s += static_cast<char>('0' + d.at(2));
    s += ':';
    s += static_cast<char>('0' + d.at(3));
    s += static_cast<char>('0' + d.at(4));
    return s;
}

// Watches a run frame by frame; see the top of the file for what it checks.
class FaceWatch : public RunObserver {
public:
    explicit FaceWatch(Sim& platform) : platform_(platform) {}

    // The digits on show are held to the time only from this elapsed time on (while the
    // source fails, only the face's own consistency is checked).
    void expect_time_from(std::int64_t elapsed) { expectFrom_ = elapsed; }
    void ends_at(std::int64_t elapsed) { endTime_ = elapsed; }

    void at(RunMoment what, const Screen& screen, const ClockRecords& records) override {
        screen_ = &screen;
        records_ = &records;
        if (what == RunMoment::ClockStarted) starts.push_back(platform_.elapsed());
        if (what == RunMoment::ClockStarted || what == RunMoment::MinuteUpdated) inClock_ = true;
        if (what == RunMoment::QuitAsked || what == RunMoment::Finished) inClock_ = false;
        if (what == RunMoment::MinuteUpdated) {
            updates.push_back(platform_.elapsed());
            digits_at_update.push_back(records.face.digits);
        }
    }

    void frame(const Surface& s, std::int64_t elapsed) {
        // The last frame of a run is the cleared screen of its end.
        if (!inClock_ || elapsed >= endTime_) return;
        ++frames;
        if (screen_->typeAhead.size() > KeyBuffer::Capacity) note(elapsed, "type-ahead beyond its capacity");
        const ClockFace& face = records_->face;
        if (!(face.digits == shownDigits_ && face.colonX == shownColonX_)) fresh_for(face);
        // The face box, outside the colon area, is the fresh face of the digits on show.
        if (!testing::same_face_outside_colon(s, *fresh_, face.colonX)) {
            note(elapsed, "the face box is not the face of " + digits_text(face.digits));
        }
        // The colon area is exactly the colon or exactly background.
        const ColonArea colonArea = colon_.area(s, face.colonX);
        if (colonArea == ColonArea::HalfDrawn) note(elapsed, "the colon is half drawn");
        // A flash presents the drawn colon and then holds: the frame before a pause.
        if (platform_.pauses() > pauses_) {
            flashes.push_back(lastElapsed_);
            if (!colonLit_) note(lastElapsed_, "a flash without the colon");
        }
        pauses_ = platform_.pauses();
        lastElapsed_ = elapsed;
        colonLit_ = colonArea == ColonArea::Colon;
        // The digits on show against the time read now.
        if (elapsed < expectFrom_) {
            late_.forget();
            return;
        }
        late_.frame(face.digits == testing::digits_read(platform_.local_time()), elapsed);
        lastFrame_ = elapsed;
    }

    // Closes the account at the end of the run.
    void finish() {
        wrongAtEnd = late_.finish(lastFrame_);
        longestWrong = late_.longest();
    }

    // Flash starts within [from, to).
    [[nodiscard]] std::ptrdiff_t flashes_between(std::int64_t from, std::int64_t to) const {
        return std::count_if(flashes.begin(), flashes.end(),
                             [&](std::int64_t t) { return t >= from && t < to; });
    }
    // The longest time without a flash within [from, to), and where it began.
    [[nodiscard]] std::int64_t longest_flash_gap(std::int64_t from, std::int64_t to,
                                                 std::int64_t* began = nullptr) const {
        std::int64_t longest = 0, last = from, start = from;
        for (std::int64_t t : flashes) {
            if (t < from || t >= to) continue;
            if (t - last > longest) {
                longest = t - last;
                start = last;
            }
            last = t;
        }
        if (to - last > longest) {
            longest = to - last;
            start = last;
        }
        if (began != nullptr) *began = start;
        return longest;
    }

    void note(std::int64_t elapsed, const std::string& problem) {
        if (++problems <= 10) {
            report << "at " << elapsed / MS << " ms (" << format_rounded_time(platform_.local_time()).view()
                   << "): " << problem << '\n';
        }
    }

    long frames = 0;
    std::vector<std::int64_t> starts;
    std::vector<std::int64_t> flashes;
    std::vector<std::int64_t> updates;
    std::vector<ClockDigits> digits_at_update;
    std::int64_t longestWrong = 0;
    bool wrongAtEnd = false;
    int problems = 0;
    std::ostringstream report;

private:
    void fresh_for(const ClockFace& face) {
        fresh_ = &faces_.draw(face.digits);
        shownDigits_ = face.digits;
        shownColonX_ = face.colonX;
        if (faces_.colon_x() != face.colonX) note(platform_.elapsed(), "the colon is not where the digits put it");
    }

    Sim& platform_;
    testing::FreshFaces faces_;
    testing::ColonCheck colon_;
    const Surface* fresh_ = nullptr;
    ClockDigits shownDigits_{{-1, -1, -1, -1}};
    int shownColonX_ = -1;
    const Screen* screen_ = nullptr;
    const ClockRecords* records_ = nullptr;
    bool inClock_ = false;
    bool colonLit_ = false;
    std::int64_t pauses_ = 0;
    std::int64_t lastElapsed_ = 0;
    std::int64_t expectFrom_ = 0;
    std::int64_t endTime_ = Sim::Never;
    testing::LateFace late_;
    std::int64_t lastFrame_ = 0;
};

// One run: the clock starts at once (a key waits when the title comes) at startOfDay, the
// script is applied, and the run ends at `end`.
struct ClockRun {
    explicit ClockRun(std::int64_t startOfDay) : platform(std::make_unique<Sim>(startOfDay, 16)) {
        watch = std::make_unique<FaceWatch>(*platform);
        platform->set_observer([w = watch.get()](const Surface& s, std::int64_t t) { w->frame(s, t); });
        platform->type_at(0, KeyText::character(' '));
    }
    void go(std::int64_t end) {
        platform->end_at(end);
        watch->ends_at(end);
        run_program(*platform, watch.get());
        watch->finish();
    }
    std::unique_ptr<Sim> platform;
    std::unique_ptr<FaceWatch> watch;
};

// The run reached its scripted end with every frame sound, and a face left behind by the time
// lasted at most until the next minute update (half a second of slack), not to the end.
void expect_mended_by_the_next_update(const ClockRun& run) {
    const FaceWatch& w = *run.watch;
    EXPECT_TRUE(run.platform->ended_by_request());
    EXPECT_EQ(w.problems, 0) << w.report.str();
    EXPECT_LE(w.longestWrong, Minute + S / 2);
    EXPECT_FALSE(w.wrongAtEnd);
}

// ---- the system clock set while the clock runs ----

struct JumpCase {
    const char* name;
    std::int64_t start;   // time of day at elapsed 0
    std::int64_t at;      // elapsed time of the jump
    std::int64_t offset;  // the jump
};

class ClockSetTest : public ::testing::TestWithParam<JumpCase> {};

TEST_P(ClockSetTest, TheFaceIsRightAgainWithinAMinuteAndTheColonGoesOn) {
    const JumpCase& c = GetParam();
    ClockRun run(c.start);
    run.platform->jump_clock_at(c.at, c.offset);
    // An ignored key just after the jump: the clock looks at the time then too.
    run.platform->type_at(c.at + 130 * MS, KeyText::character('x'));
    const std::int64_t end = c.at + 3 * Minute;
    run.go(end);
    const FaceWatch& w = *run.watch;

    // The face may show the old time until the next minute update, never longer.
    expect_mended_by_the_next_update(run);
    // After the jump, minute updates come once a minute of the new time.
    const auto after = std::count_if(w.updates.begin(), w.updates.end(),
                                     [&](std::int64_t t) { return t > c.at; });
    EXPECT_GE(after, 2);
    EXPECT_LE(after, 4);
    // The colon flashes on: no second without a flash, before or after the jump.
    std::int64_t gapAt = 0;
    EXPECT_LE(w.longest_flash_gap(S, end - S, &gapAt), 3 * S / 2) << "from " << gapAt / MS << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, ClockSetTest,
    ::testing::Values(
        JumpCase{"BackAnHour", Sim::time_of_day(10, 20, 30), 15 * S, -Hour},
        JumpCase{"BackAnHourAcrossTen", Sim::time_of_day(10, 0, 40), 30 * S, -Hour},
        JumpCase{"ForwardADay", Sim::time_of_day(15, 44, 12), 20 * S, Sim::Day},
        JumpCase{"ForwardADayAndThreeHours", Sim::time_of_day(9, 17, 5), 20 * S, Sim::Day + 3 * Hour + 13 * Minute},
        JumpCase{"BackFiveMinutesTo959", Sim::time_of_day(10, 2, 20), 10 * S, -5 * Minute},
        JumpCase{"ForwardTo1AcrossTheLayout", Sim::time_of_day(12, 30, 0), 5 * S, 40 * Minute + 7 * S},
        JumpCase{"BackDuringAHold", Sim::time_of_day(4, 4, 4), 10 * S + 800 * MS, -2 * Hour - 17 * S},
        JumpCase{"BackRightAfterAnUpdate", Sim::time_of_day(7, 59, 55), 5 * S + 600 * MS, -3 * Hour - 2 * S},
        JumpCase{"ForwardIntoSecondZeroArmed", Sim::time_of_day(6, 10, 40), 2 * S + 700 * MS, 50 * Minute - 40 * S + 300 * MS},
        JumpCase{"BackOneSecond", Sim::time_of_day(11, 59, 59), 900 * MS, -S},
        JumpCase{"ToJustBeforeMidnight", Sim::time_of_day(13, 0, 0), 3 * S, Sim::time_of_day(10, 59, 56, 500)},
        JumpCase{"BackAWeek", Sim::time_of_day(0, 0, 30), 40 * S, -7 * Sim::Day + 7 * Minute}),
    CaseName{});

// ---- the program stopped and continued ----

struct StopCase {
    const char* name;
    std::int64_t start;   // time of day at elapsed 0
    std::int64_t at;      // elapsed time of the stop
    std::int64_t length;  // how long the program stays stopped
};

class StopContinueTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopContinueTest, TheFaceIsRightAtOnceWhenContinued) {
    const StopCase& c = GetParam();
    ClockRun run(c.start);
    run.platform->stop_at(c.at, c.length);
    const std::int64_t back = c.at + c.length;
    const std::int64_t end = back + 2 * Minute + 10 * S;
    run.go(end);
    const FaceWatch& w = *run.watch;

    EXPECT_TRUE(run.platform->ended_by_request());
    EXPECT_EQ(w.problems, 0) << w.report.str();
    // Not one frame shows a face behind the time, not even the first after the continue
    // (without a fresh start the minute watch would mend it only at the next turn of the
    // minute, up to a minute later).
    EXPECT_EQ(w.longestWrong, 0);
    EXPECT_FALSE(w.wrongAtEnd);
    // The clock starts afresh at the continue, once.
    ASSERT_EQ(w.starts.size(), 2U);
    EXPECT_EQ(w.starts[1], back);
    // After it, one minute update for each turn of the minute (read_time turns it half a
    // second early), none doubled by the watch armed before the stop.
    const std::int64_t backOfDay = c.start + back;
    const std::int64_t firstTurn = (backOfDay + S / 2) / Minute * Minute + Minute - S / 2;
    long turns = 0;
    for (std::int64_t t = firstTurn; t < c.start + end; t += Minute) ++turns;
    const auto after = std::count_if(w.updates.begin(), w.updates.end(), [&](std::int64_t t) { return t > back; });
    EXPECT_EQ(after, turns);
    // The colon flashes on from the continue: the first flash at once, then every second.
    ASSERT_FALSE(w.flashes.empty());
    EXPECT_EQ(w.flashes_between(back, back + 1), 1);
    EXPECT_LE(w.longest_flash_gap(back, end - S), S);
    EXPECT_EQ(run.platform->take_time_jump(), false);  // told once, and taken
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopContinueTest,
    ::testing::Values(
        StopCase{"FiveMinutesWhileWaiting", Sim::time_of_day(3, 47, 20), 5 * S + 200 * MS, 5 * Minute},
        StopCase{"HoursDuringAHold", Sim::time_of_day(4, 4, 4), 10 * S + 800 * MS, 2 * Hour + 13 * Minute},
        StopCase{"AcrossTheLayoutAtTen", Sim::time_of_day(9, 59, 30), 3 * S + 200 * MS, 2 * Minute},
        StopCase{"AcrossMidnight", Sim::time_of_day(23, 58, 50), 4 * S + 100 * MS, 5 * Minute + 7 * S},
        // Armed before the stop and continued at second 05: no second update of that minute.
        StopCase{"ContinuedAtSecond05", Sim::time_of_day(6, 10, 40), 2 * S + 200 * MS, 83 * S},
        // Continued in the half second that already reads the next minute.
        StopCase{"ContinuedJustBeforeAMinute", Sim::time_of_day(6, 10, 40), 2 * S + 200 * MS, 17 * S + 400 * MS},
        StopCase{"ATenthOfASecond", Sim::time_of_day(11, 11, 11), 3 * S + 200 * MS, 100 * MS}),
    CaseName{});

// ---- the program frozen without a word ----
//
// A machine suspended, a virtual machine paused or a cgroup freezer: the program gets no
// signal, and time goes on while it cannot run. The first reading after the thaw is later on
// the steady clock than its wait or hold was to end, by more than a second where a whole
// second went by unseen; the clock then starts afresh, so the face is the current minute's at
// once, as after a continue.

struct FreezeCase {
    const char* name;
    std::int64_t start;   // time of day at elapsed 0
    const char* keys;     // typed a second after the start (after the key that starts the clock)
    std::int64_t at;      // elapsed time of the freeze
    std::int64_t length;  // how long the program stays frozen
};

class FreezeTest : public ::testing::TestWithParam<FreezeCase> {};

TEST_P(FreezeTest, TheFaceIsTheCurrentMinutesAtOnceAfterTheThaw) {
    const FreezeCase& c = GetParam();
    ClockRun run(c.start);
    run.platform->type_at(S, c.keys);
    run.platform->freeze_at(c.at, c.length);
    const std::int64_t thaw = c.at + c.length;
    const std::int64_t end = thaw + 2 * Minute + 10 * S;
    run.go(end);
    const FaceWatch& w = *run.watch;

    EXPECT_TRUE(run.platform->ended_by_request());
    EXPECT_EQ(w.problems, 0) << w.report.str();
    // Not one frame behind the time, the first after the thaw included.
    EXPECT_EQ(w.longestWrong, 0);
    EXPECT_FALSE(w.wrongAtEnd);
    // The clock goes on from the thaw: a minute update each minute, and a flashing colon
    // flashes every second (a solid one sleeps between the updates).
    EXPECT_GE(std::count_if(w.updates.begin(), w.updates.end(), [&](std::int64_t t) { return t > thaw; }), 2);
    if (std::string_view(c.keys) != "0") {
        EXPECT_LE(w.longest_flash_gap(thaw + S, end - S), S + S / 2);
    }
    // Nothing told the platform of it.
    EXPECT_FALSE(run.platform->take_time_jump());
}

INSTANTIATE_TEST_SUITE_P(
    Freezes, FreezeTest,
    ::testing::Values(
        // Frozen at :50, thawed at :15 of the next minute: the minute watch never sees the even
        // seconds it slept through.
        FreezeCase{"FlashingAcrossAMinuteTurn", Sim::time_of_day(3, 47, 40), "", 10 * S + 200 * MS, 25 * S},
        FreezeCase{"SolidAcrossAMinuteTurn", Sim::time_of_day(3, 47, 40), "0", 10 * S + 200 * MS, 25 * S},
        FreezeCase{"DuringALongHold", Sim::time_of_day(3, 47, 40), "9", 10 * S + 800 * MS, 25 * S},
        // A machine suspended overnight, across the layout's change at ten.
        FreezeCase{"SuspendedOvernight", Sim::time_of_day(21, 59, 30), "0", 5 * S + 300 * MS, 10 * Hour + 3 * Minute},
        // Thawed in the half second that already reads the next minute.
        FreezeCase{"ThawedJustBeforeAMinute", Sim::time_of_day(6, 10, 40), "", 2 * S + 200 * MS, 77 * S + 400 * MS},
        // Short freezes: a few seconds across the turn, a tenth of a second within one.
        FreezeCase{"FiveSecondsAcrossTheTurn", Sim::time_of_day(8, 8, 50), "", 8 * S, 5 * S},
        FreezeCase{"ATenthOfASecond", Sim::time_of_day(11, 11, 11), "", 3 * S + 200 * MS, 100 * MS}),
    CaseName{});

// ---- the clock set back to 1970 and forward again ----
//
// A machine without a clock battery boots at 1970; then the network sets the time. Both steps
// are settings of the clock decades long. After each the clock runs on in the new time: the
// face follows it by the next minute update, as after any setting, and the colon and the
// minute updates go on.

struct EpochCase {
    const char* name;
    const char* keys;     // typed a second after the start
    std::int64_t back;    // elapsed time of the step back to 1970
    std::int64_t toNow;   // elapsed time of the step forward again
    std::int64_t epoch;   // where the step back lands, on the clock that counts from 1970
};

class EpochTest : public ::testing::TestWithParam<EpochCase> {};

TEST_P(EpochTest, TheFaceFollowsEachStep) {
    const EpochCase& c = GetParam();
    // 2026-12-25 20:41:37 UTC on a clock that counts from 1970-01-01 00:00:00.
    constexpr std::int64_t Now = 1'798'231'297 * S;
    ClockRun run(Now);
    run.platform->type_at(S, c.keys);
    const std::int64_t stepBack = c.epoch - (Now + c.back);
    run.platform->jump_clock_at(c.back, stepBack);
    run.platform->jump_clock_at(c.toNow, -stepBack);
    const std::int64_t end = c.toNow + 2 * Minute + 10 * S;
    run.go(end);
    const FaceWatch& w = *run.watch;

    expect_mended_by_the_next_update(run);
    // The clock goes on after each step: a minute update each minute, and a flashing colon
    // flashes every second.
    const auto updatesWithin = [&](std::int64_t from, std::int64_t to) {
        return std::count_if(w.updates.begin(), w.updates.end(), [&](std::int64_t t) { return t > from && t < to; });
    };
    EXPECT_GE(updatesWithin(c.back, c.toNow), (c.toNow - c.back) / Minute - 1);
    EXPECT_GE(updatesWithin(c.toNow, end), 2);
    if (std::string_view(c.keys) != "0") {
        EXPECT_LE(w.longest_flash_gap(c.back + S, c.toNow), S + S / 2);
        EXPECT_LE(w.longest_flash_gap(c.toNow + S, end - S), S + S / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EpochTest,
    ::testing::Values(EpochCase{"Flashing", "", 20 * S + 300 * MS, 3 * Minute + 40 * S + 700 * MS, 3 * S + 250 * MS},
                      EpochCase{"Solid", "0", 20 * S + 300 * MS, 3 * Minute + 40 * S + 700 * MS, 3 * S + 250 * MS},
                      EpochCase{"DuringHolds", "9", 20 * S + 850 * MS, 2 * Minute + 5 * S + 900 * MS, 3 * S + 250 * MS},
                      // The very first instant of 1970, and the last of 1969 (a zone east of UTC).
                      EpochCase{"ToTheEpoch", "", 20 * S + 300 * MS, 2 * Minute + 30 * S, 0},
                      EpochCase{"ToJustBeforeTheEpoch", "0", 20 * S + 300 * MS, 2 * Minute + 30 * S, -2 * S - 300 * MS}),
    CaseName{});

// ---- the local time moves while the instant runs on ----

struct ShiftCase {
    const char* name;
    std::int64_t start;
    std::int64_t at;
    std::int64_t offset;
    ClockDigits after;  // the digits the first update after the shift shows
};

class LocalShiftTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(LocalShiftTest, TheFaceFollowsTheLocalTime) {
    const ShiftCase& c = GetParam();
    ClockRun run(c.start);
    run.platform->shift_local_time_at(c.at, c.offset);
    const std::int64_t end = c.at + 2 * Minute + 30 * S;
    run.go(end);
    const FaceWatch& w = *run.watch;

    expect_mended_by_the_next_update(run);
    EXPECT_LE(w.longest_flash_gap(S, end - S), 3 * S / 2);
    // The first update after the shift brings the face to the local time.
    const auto first = std::find_if(w.updates.begin(), w.updates.end(), [&](std::int64_t t) { return t > c.at; });
    ASSERT_NE(first, w.updates.end());
    EXPECT_LE(*first - c.at, Minute + S / 2);
    EXPECT_EQ(digits_text(w.digits_at_update[static_cast<std::size_t>(first - w.updates.begin())]),
              digits_text(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Shifts, LocalShiftTest,
    ::testing::Values(
        // Summer time begins: at 02:00 the local time reads 03:00.
        ShiftCase{"SummerTimeBegins", Sim::time_of_day(1, 59, 30), 30 * S, Hour, {{0, 3, 0, 1}}},
        // Summer time ends: at 03:00 the local time reads 02:00 again.
        ShiftCase{"SummerTimeEnds", Sim::time_of_day(2, 59, 30), 30 * S, -Hour, {{0, 2, 0, 1}}},
        // Summer time ends at 01:00 local in some zones: the hour goes back from 1 to 12.
        ShiftCase{"BackFromOneToTwelve", Sim::time_of_day(0, 59, 40), 20 * S, -Hour, {{1, 2, 0, 1}}},
        // A new time zone half an hour off, in the middle of a minute.
        ShiftCase{"ZonePlusFiveThirty", Sim::time_of_day(12, 34, 20), 7 * S, 5 * Hour + 30 * Minute, {{0, 6, 0, 5}}},
        ShiftCase{"ZoneMinusNineFortyFive", Sim::time_of_day(23, 10, 3), 12 * S, -9 * Hour - 45 * Minute, {{0, 1, 2, 6}}}),
    CaseName{});

TEST(LocalShiftTest, SummerTimeShowsThreeOClockAtTheShift) {
    // 01:59:58 -> at the shift the time reads 03:00:00 and the face follows at once, because
    // the minute watch was armed and the reading is in the first seconds of a minute.
    ClockRun run(Sim::time_of_day(1, 59, 40));
    run.platform->shift_local_time_at(20 * S - 500 * MS, Hour);  // when 01:59:59.5 would read 02:00:00
    run.go(2 * Minute);
    const FaceWatch& w = *run.watch;
    EXPECT_EQ(w.problems, 0) << w.report.str();
    ASSERT_GE(w.updates.size(), 1U);
    EXPECT_EQ(w.updates.front(), 20 * S - 500 * MS);
    EXPECT_EQ(w.longestWrong, 0);
}

// ---- a leap second ----
//
// A reading of second 60 is the inserted second at the end of a minute. read_time takes it as
// the last moment of second 59, so that, rounded, it already reads second 00 of the next
// minute, as the half second before it did: the shown time holds at :00 for the extra second
// and never steps back to :59. So the flashes stay one for each shown second, the minute
// update comes once, at the usual moment, and :00 simply lasts two real seconds.

struct LeapCase {
    const char* name;
    std::int64_t start;  // time of day at elapsed 0
    std::int64_t at;     // elapsed time at which the local time reaches the minute
};

class LeapSecondTest : public ::testing::TestWithParam<LeapCase> {};

TEST_P(LeapSecondTest, SecondSixtyHoldsTheDisplay) {
    const LeapCase& c = GetParam();
    ClockRun run(c.start);
    run.platform->leap_second_at(c.at);
    // Keys during the leap second: each makes the clock look at the time again then.
    for (std::int64_t ms : {100, 300, 480, 700, 950}) {
        run.platform->type_at(c.at + ms * MS, KeyText::character('q'));
    }
    const std::int64_t end = c.at + 2 * Minute;
    run.go(end);
    const FaceWatch& w = *run.watch;

    EXPECT_TRUE(run.platform->ended_by_request());
    EXPECT_EQ(w.problems, 0) << w.report.str();
    EXPECT_EQ(w.longestWrong, 0);
    // From 3 s before to 3 s after the minute the shown seconds are :58, :59, :00 (held through
    // the leap second), :01 and :02: five flashes in six real seconds, at their half seconds.
    EXPECT_EQ(w.flashes_between(c.at - 3 * S, c.at + 3 * S), 5);
    for (std::int64_t t : {c.at - 2500 * MS, c.at - 1500 * MS, c.at - 500 * MS, c.at + 1500 * MS, c.at + 2500 * MS}) {
        EXPECT_EQ(w.flashes_between(t, t + 1), 1) << "no flash at " << (t - c.at) / MS << " ms";
    }
    // One minute update for the minute, at its usual moment, then the next a minute later.
    const auto near = std::count_if(w.updates.begin(), w.updates.end(),
                                    [&](std::int64_t t) { return t > c.at - 5 * S && t < c.at + 50 * S; });
    EXPECT_EQ(near, 1);
    EXPECT_TRUE(std::find(w.updates.begin(), w.updates.end(), c.at - 500 * MS) != w.updates.end());
}

INSTANTIATE_TEST_SUITE_P(
    Leaps, LeapSecondTest,
    ::testing::Values(LeapCase{"AtMidnight", Sim::time_of_day(23, 59, 30), 30 * S},
                      LeapCase{"AtOneInTheMorning", Sim::time_of_day(0, 59, 40), 20 * S},
                      LeapCase{"OneDigitHourBegins", Sim::time_of_day(12, 59, 45), 15 * S},
                      LeapCase{"HalfHourZone", Sim::time_of_day(5, 29, 50), 10 * S}),
    CaseName{});

TEST(LeapSecondTest, ReadTimeTakesSecondSixtyAsTheEndOfTheMinute) {
    LocalTime t{23, 59, 60, 0, 0, 0};
    EXPECT_EQ(format_rounded_time(t).view(), "00:00:00");
    t.nanosecond = 600'000'000;
    t.hundredths = 60;
    EXPECT_EQ(format_rounded_time(t).view(), "00:00:00");
    t = {9, 29, 60, 49, 490'000'000, 0};
    EXPECT_EQ(format_rounded_time(t).view(), "09:30:00");
    // The second before it is rounded as any other.
    t = {9, 29, 59, 49, 490'000'000, 0};
    EXPECT_EQ(format_rounded_time(t).view(), "09:29:59");
}

// ---- midnight ----

TEST(MidnightTest, TwelveOClockAtTheHalfSecondBeforeMidnight) {
    ClockRun run(Sim::time_of_day(23, 59, 30));
    run.go(Minute + 10 * S);
    const FaceWatch& w = *run.watch;
    EXPECT_EQ(w.problems, 0) << w.report.str();
    EXPECT_EQ(w.longestWrong, 0);
    // 23:59:59.50 reads 00:00:00: the update comes then and shows 12:00.
    ASSERT_EQ(w.updates.size(), 1U);
    EXPECT_EQ(w.updates.front(), 29 * S + 500 * MS);
    EXPECT_EQ(w.flashes_between(29 * S + 500 * MS, 29 * S + 501 * MS), 1);
}

TEST(MidnightTest, AClockSetToJustBeforeMidnightRollsOver) {
    // Set to 23:59:59.50 late in a minute, the watch armed: the reading is 00:00:00 and the
    // update comes at once, to 12:00.
    ClockRun run(Sim::time_of_day(8, 15, 30));
    run.platform->jump_clock_at(25 * S + 100 * MS,
                                Sim::time_of_day(23, 59, 59, 500) - Sim::time_of_day(8, 15, 55, 100));
    run.go(2 * Minute);
    const FaceWatch& w = *run.watch;
    EXPECT_EQ(w.problems, 0) << w.report.str();
    EXPECT_EQ(w.longestWrong, 0);
    EXPECT_TRUE(std::find(w.updates.begin(), w.updates.end(), 25 * S + 100 * MS) != w.updates.end());
}

// ---- a failing time source ----
//
// The fields of the local time can fail while the system clock's instant stays true (the
// shape of a broken time-zone database): frozen at one reading, garbage (out of range,
// negative, huge, the fraction of the second too), or a random time of day at every reading.
// The clock keeps running on whatever it reads: read_time brings every field into range, so
// the face always shows some well-formed time; the clock never waits longer than a second
// between looks at the time nor polls without waiting; and once the source is sound again the
// face is right from the next minute update on.

struct FaultCase {
    const char* name;
    Fault fault;
};

class TimeFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(TimeFaultTest, TheClockRunsOnAndRecovers) {
    const FaultCase& c = GetParam();
    constexpr std::int64_t from = 40 * S + 250 * MS, until = from + 5 * Minute;
    ClockRun run(Sim::time_of_day(9, 58, 0));
    run.platform->fault_time_at(from, c.fault);
    run.platform->fault_time_at(until, Fault::None);
    // Keys while the source fails still work: the hold is set, and an ESC and n restart the
    // clock.
    run.platform->type_at(from + 20 * S, KeyText::character('2'));
    run.platform->type_at(from + 2 * Minute, KeyText::character(keys::Escape));
    run.platform->type_at(from + 2 * Minute + S, KeyText::character('n'));
    run.watch->expect_time_from(until);

    const std::int64_t end = until + 2 * Minute;
    // Count the readings of the time during the fault, through the frame log's elapsed times.
    std::int64_t readsAtFrom = -1, readsAtUntil = -1;
    std::int64_t lastFrame = 0, longestFrameGap = 0;
    run.platform->set_observer([&](const Surface& s, std::int64_t t) {
        run.watch->frame(s, t);
        if (readsAtFrom < 0 && t >= from) readsAtFrom = run.platform->time_reads();
        if (readsAtUntil < 0 && t >= until) readsAtUntil = run.platform->time_reads();
        if (t > from && t < until) longestFrameGap = std::max(longestFrameGap, t - lastFrame);
        lastFrame = t;
    });
    run.go(end);
    const FaceWatch& w = *run.watch;

    // Recovered: right from the first minute update after the source came back.
    expect_mended_by_the_next_update(run);
    EXPECT_LE(w.longest_flash_gap(until + 2 * S, end - S), 3 * S / 2);
    // No busy polling while the source failed, and a look at least once a second.
    ASSERT_GE(readsAtFrom, 0);
    ASSERT_GE(readsAtUntil, 0);
    EXPECT_LT(readsAtUntil - readsAtFrom, 50 * 5 * 60) << "readings of the time during 5 minutes";
    EXPECT_LE(longestFrameGap, S + S / 10);
    EXPECT_EQ(run.platform->keys_dropped(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Faults, TimeFaultTest,
                         ::testing::Values(FaultCase{"Frozen", Fault::Frozen},
                                           FaultCase{"Garbage", Fault::Garbage},
                                           FaultCase{"Random", Fault::Random}),
                         CaseName{});

TEST(TimeFaultTest, ReadTimeGivesWellFormedTextForAnyFields) {
    const std::vector<LocalTime> broken = {
        {-5, 30, 10, 0, 0, 0},     {24, 0, 0, 0, 0, 0},       {99, 99, 99, 99, 0, 0},
        {12, -1, 61, -7, -1, 0},   {3, 75, -30, 250, 0, 0},   {23, 59, 59, 0, 1'999'999'999, 0},
        {-2147483647, 2147483647, -2147483647, 2147483647, -2147483647, 0},
    };
    for (const LocalTime& t : broken) {
        const TimeText text = format_rounded_time(t);
        const std::string_view v = text.view();
        ASSERT_EQ(v.size(), 8U);
        EXPECT_EQ(v[2], ':');
        EXPECT_EQ(v[5], ':');
        const int h = text.digit(1) * 10 + text.digit(2);
        const int m = text.digit(4) * 10 + text.digit(5);
        const int s = text.digit(7) * 10 + text.digit(8);
        EXPECT_TRUE(h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59) << v;
    }
}

}  // namespace
}  // namespace clx
