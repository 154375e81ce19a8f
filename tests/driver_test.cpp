// Whole runs of the program on the simulated platform: the order of the phases, the clock
// cycle as the user sees it in the presented frames (flashes, on-times, minute updates,
// layouts), the keys, the quit prompt, a change of the system clock and the failure paths.
// The simulated platform itself: simulated_platform_test.cpp; the snapshot: snapshot_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "program/driver.h"
#include "frame/fatal.h"
#include "platform/simulated/simulated.h"
#include "screens/screens.h"
#include "support/case_names.h"
#include "support/clock_checks.h"
#include "support/null_platform.h"

namespace clx {
namespace {

using namespace testing::sim_time;
using testing::same_face_box;

constexpr std::int64_t at_ms(std::int64_t ms) { return ms * MS; }

// Parameterised cases are named after their `name` field and print as it.
using testing::CaseName;
using testing::PrintTo;

// ---- what the user sees, computed independently of the run ----

// The numerals, built once, and faces drawn afresh on them.
testing::FreshFaces& fresh_faces() {
    static const std::unique_ptr<testing::FreshFaces> faces = std::make_unique<testing::FreshFaces>();
    return *faces;
}
const DigitImageSet& numerals() { return fresh_faces().numerals(); }

// The face drawn afresh on a blank screen for a time of day (hour 0-23) on a dial.
std::unique_ptr<Surface> fresh_face(int hour24, int minute, HourDial dial = HourDial::Twelve) {
    return std::make_unique<Surface>(fresh_faces().draw(hour24, minute, dial));
}

// A text screen as the screens draw it, taken from a run of their own on a blank screen.
std::unique_ptr<Surface> title_reference() {
    auto ts = std::make_unique<testing::TestScreen>();
    ts->platform.type(KeyText::character('x'));
    show_title_screen(ts->screen);
    return std::make_unique<Surface>(ts->screen.surface);
}
std::unique_ptr<Surface> prompt_reference() {
    auto ts = std::make_unique<testing::TestScreen>();
    ts->platform.type(KeyText::character('n'));
    ask_quit(ts->screen);
    return std::make_unique<Surface>(ts->screen.surface);
}

// The face on a surface read back from the stamps of either layout (support/clock_checks.h).
std::string read_face(const Surface& s, int& colonX) { return testing::read_face(s, numerals(), colonX); }

struct Hms {
    int h, m, s;
};
// The time as read_time shows it (rounded to the nearest second).
Hms rounded(const LocalTime& t) {
    const TimeText text = format_rounded_time(t);
    return {text.digit(1) * 10 + text.digit(2), text.digit(4) * 10 + text.digit(5),
            text.digit(7) * 10 + text.digit(8)};
}
std::string dial_text(Hms t) {
    const int m = t.m;
    return std::to_string(dial_hour(t.h, HourDial::Twelve)) + ":" + std::to_string(m / 10) + std::to_string(m % 10);
}

// ---- a recorded run ----

enum class Kind { Blank, Build, Title, Clock, Prompt };
const char* kind_name(Kind k) {
    switch (k) {
        case Kind::Blank: return "blank";
        case Kind::Build: return "build";
        case Kind::Title: return "title";
        case Kind::Clock: return "clock";
        case Kind::Prompt: return "prompt";
    }
    return "?";
}

struct Shot {
    std::int64_t elapsed;
    LocalTime wall;
    Kind kind;
    std::string face;  // for clock frames
    int colonX;
    bool colonOn;      // both dots fully lit at their centres
    bool colonOff;     // both dots dark at their centres
};

struct Moment {
    RunMoment what;
    std::int64_t elapsed;
    LocalTime wall;
    ClockFace face;
    ColonBlinker blinker;
    bool faceIsFresh;  // the face box equals a face drawn afresh for the time read now
};

class Scenario : public RunObserver {
public:
    explicit Scenario(std::int64_t startOfDay) : platform(startOfDay, 1 << 16) {
        platform.set_observer([this](const Surface& s, std::int64_t t) { record(s, t); });
        shots.reserve(1 << 16);
    }

    void run() { run_program(platform, settings, this); }

    void at(RunMoment what, const Screen& screen, const ClockRecords& records) override {
        bool fresh = false;
        if (what == RunMoment::ClockStarted || what == RunMoment::MinuteUpdated) {
            const Hms t = rounded(platform.local_time());
            fresh = same_face_box(screen.surface, *fresh_face(t.h, t.m, settings.hourDial));
        }
        moments.push_back({what, platform.elapsed(), platform.local_time(), records.face,
                           records.blinker, fresh});
    }

    std::vector<RunMoment> moment_order() const {
        std::vector<RunMoment> order;
        for (const Moment& m : moments) order.push_back(m.what);
        return order;
    }
    std::vector<Kind> kind_order() const {
        std::vector<Kind> order;
        for (const Shot& s : shots) {
            if (order.empty() || order.back() != s.kind) order.push_back(s.kind);
        }
        return order;
    }
    std::vector<const Moment*> moments_of(RunMoment what) const {
        std::vector<const Moment*> found;
        for (const Moment& m : moments) {
            if (m.what == what) found.push_back(&m);
        }
        return found;
    }
    // The present at exactly this elapsed time, or nullptr.
    const Shot* shot_at(std::int64_t elapsed) const {
        for (const Shot& s : shots) {
            if (s.elapsed == elapsed) return &s;
        }
        return nullptr;
    }
    const Shot* next_after(const Shot* shot) const {
        const auto i = static_cast<std::size_t>(shot - shots.data()) + 1;
        return i < shots.size() ? &shots[i] : nullptr;
    }

    Sim platform;
    RunSettings settings;  // as the run is started
    std::vector<Shot> shots;
    std::vector<Moment> moments;

private:
    void record(const Surface& s, std::int64_t elapsed) {
        static const std::unique_ptr<Surface> title = title_reference();
        static const std::unique_ptr<Surface> prompt = prompt_reference();
        Shot shot{elapsed, platform.local_time(), Kind::Build, "", 0, false, false};
        if (std::all_of(s.pixels.begin(), s.pixels.end(), [](Surface::Word p) { return p == 0; })) {
            shot.kind = Kind::Blank;
        } else if (s.pixels == title->pixels) {
            shot.kind = Kind::Title;
        } else if (s.pixels == prompt->pixels) {
            shot.kind = Kind::Prompt;
        } else {
            shot.face = read_face(s, shot.colonX);
            if (!shot.face.empty()) {
                shot.kind = Kind::Clock;
                const int c = shot.colonX;
                shot.colonOn = s.at(c, 81) == 1 && s.at(c, 117) == 1;
                shot.colonOff = s.at(c, 81) == 0 && s.at(c, 117) == 0;
            }
        }
        shots.push_back(shot);
    }
};

std::string describe(const std::vector<Kind>& kinds) {
    std::string out;
    for (Kind k : kinds) out += std::string(out.empty() ? "" : " ") + kind_name(k);
    return out;
}

// ---- the phases of a run ----

struct TypedKey {
    std::int64_t at;
    KeyText key;
};

struct PhaseCase {
    const char* name;
    std::vector<TypedKey> keys;
    std::int64_t endAt;  // EndRequest from the platform at this elapsed time
    std::vector<Kind> frames;
    std::vector<RunMoment> moments;
    bool endedByPlatform;
};

KeyText ch(char c) { return KeyText::character(c); }
constexpr char Esc = keys::Escape;

class PhaseOrder : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseOrder, FramesAndMomentsComeInOrder) {
    const PhaseCase& c = GetParam();
    Scenario run(Sim::time_of_day(15, 47, 20));
    for (const TypedKey& k : c.keys) run.platform.type_at(k.at, k.key);
    run.platform.end_at(c.endAt);
    run.run();

    EXPECT_EQ(describe(run.kind_order()), describe(c.frames));
    EXPECT_EQ(run.moment_order(), c.moments);
    EXPECT_EQ(run.platform.ended_by_request(), c.endedByPlatform);
    // The display is restored exactly once, and nothing is shown after that.
    EXPECT_EQ(run.platform.close_count(), 1);
    EXPECT_EQ(run.platform.presents_after_close(), 0);
    ASSERT_FALSE(run.shots.empty());
    EXPECT_EQ(run.shots.back().kind, Kind::Blank);
    // Every clock start draws the face of its moment on a cleared screen.
    for (const Moment* m : run.moments_of(RunMoment::ClockStarted)) {
        EXPECT_TRUE(m->faceIsFresh) << "clock start at elapsed " << m->elapsed;
    }
}

using K = Kind;
using M = RunMoment;
constexpr std::int64_t T = 10 * S;  // the end of a run that is not ended by its keys

INSTANTIATE_TEST_SUITE_P(
    Runs, PhaseOrder,
    ::testing::Values(
        PhaseCase{"QuitWithY",
                  {{at_ms(1000), ch('a')}, {at_ms(5200), ch(Esc)}, {at_ms(6200), ch('y')}},
                  T,
                  {K::Build, K::Title, K::Clock, K::Prompt, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::QuitAsked, M::Finished},
                  false},
        PhaseCase{"QuitWithCapitalY",
                  {{at_ms(1000), ch('a')}, {at_ms(5200), ch(Esc)}, {at_ms(6200), ch('Y')}},
                  T,
                  {K::Build, K::Title, K::Clock, K::Prompt, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::QuitAsked, M::Finished},
                  false},
        PhaseCase{"QuitWithEnter",
                  {{at_ms(1000), ch('a')}, {at_ms(5200), ch(Esc)}, {at_ms(6200), ch(keys::Enter)}},
                  T,
                  {K::Build, K::Title, K::Clock, K::Prompt, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::QuitAsked, M::Finished},
                  false},
        PhaseCase{"EscOnTitleEndsWithoutPrompt",
                  {{at_ms(1000), ch(Esc)}},
                  T,
                  {K::Build, K::Title, K::Blank},
                  {M::NumeralsBuilt, M::Finished},
                  false},
        // Typed while the numerals were built: the title is drawn and left before it is shown.
        PhaseCase{"EscTypedDuringBuild",
                  {{0, ch(Esc)}},
                  T,
                  {K::Build, K::Blank},
                  {M::NumeralsBuilt, M::Finished},
                  false},
        PhaseCase{"LetterStartsClock", {{at_ms(1000), ch('a')}}, T,
                  {K::Build, K::Title, K::Clock, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::Finished}, true},
        PhaseCase{"EnterStartsClock", {{at_ms(1000), ch(keys::Enter)}}, T,
                  {K::Build, K::Title, K::Clock, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::Finished}, true},
        PhaseCase{"DigitStartsClock", {{at_ms(1000), ch('7')}}, T,
                  {K::Build, K::Title, K::Clock, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::Finished}, true},
        PhaseCase{"FunctionKeyStartsClock", {{at_ms(1000), KeyText::scan(59)}}, T,
                  {K::Build, K::Title, K::Clock, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::Finished}, true},
        PhaseCase{"CursorKeyStartsClock", {{at_ms(1000), KeyText::scan(keys::Up)}}, T,
                  {K::Build, K::Title, K::Clock, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::Finished}, true},
        // ESC and y typed during a hold wait in the buffer; the prompt reads y at once.
        PhaseCase{"EscThenYTypedAhead",
                  {{at_ms(1000), ch('a')}, {at_ms(4600), ch(Esc)}, {at_ms(4700), ch('y')}},
                  T,
                  {K::Build, K::Title, K::Clock, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::QuitAsked, M::Finished},
                  false},
        PhaseCase{"EscLetterThenNTypedAheadReturns",
                  {{at_ms(1000), ch('a')}, {at_ms(4600), ch(Esc)}, {at_ms(4700), ch('q')},
                   {at_ms(4800), ch('n')}},
                  T,
                  {K::Build, K::Title, K::Clock, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::QuitAsked, M::ClockStarted, M::Finished},
                  true},
        PhaseCase{"EscAtPromptReturns",
                  {{at_ms(1000), ch('a')}, {at_ms(5200), ch(Esc)}, {at_ms(6200), ch(Esc)}},
                  T,
                  {K::Build, K::Title, K::Clock, K::Prompt, K::Clock, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::QuitAsked, M::ClockStarted, M::Finished},
                  true},
        PhaseCase{"OtherKeysAtPromptIgnoredThenN",
                  {{at_ms(1000), ch('a')}, {at_ms(3200), ch(Esc)}, {at_ms(4200), ch('7')},
                   {at_ms(4400), KeyText::scan(59)}, {at_ms(4600), ch(' ')},
                   {at_ms(5200), ch('N')}},
                  T,
                  {K::Build, K::Title, K::Clock, K::Prompt, K::Clock, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::QuitAsked, M::ClockStarted, M::Finished},
                  true},
        PhaseCase{"TwoPromptsThenYes",
                  {{at_ms(1000), ch('a')}, {at_ms(3200), ch(Esc)}, {at_ms(4200), ch('n')},
                   {at_ms(6200), ch(Esc)}, {at_ms(7200), ch('y')}},
                  T,
                  {K::Build, K::Title, K::Clock, K::Prompt, K::Clock, K::Prompt, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::QuitAsked, M::ClockStarted,
                   M::QuitAsked, M::Finished},
                  false},
        // The platform ends the run (window closed, SIGTERM) on the title, during a hold and
        // at the prompt: each time as "yes" does.
        PhaseCase{"EndedOnTitle", {}, at_ms(3000), {K::Build, K::Title, K::Blank},
                  {M::NumeralsBuilt, M::Finished}, true},
        PhaseCase{"EndedDuringHold", {{at_ms(1000), ch('a')}}, at_ms(4700),
                  {K::Build, K::Title, K::Clock, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::Finished}, true},
        PhaseCase{"EndedAtPrompt", {{at_ms(1000), ch('a')}, {at_ms(3200), ch(Esc)}}, at_ms(5000),
                  {K::Build, K::Title, K::Clock, K::Prompt, K::Blank},
                  {M::NumeralsBuilt, M::ClockStarted, M::QuitAsked, M::Finished}, true}),
    CaseName{});

TEST(PhaseOrder, TheClockStartsWhenTheTitleKeyArrivesAndThePromptWhenEscIsRead) {
    Scenario run(Sim::time_of_day(15, 47, 20));
    run.platform.type_at(at_ms(1300), ch('a'));
    run.platform.type_at(at_ms(5200), ch(Esc));  // read at once: the clock waits between polls
    run.platform.type_at(at_ms(6200), ch('y'));
    run.run();
    const auto starts = run.moments_of(RunMoment::ClockStarted);
    const auto asks = run.moments_of(RunMoment::QuitAsked);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(starts[0]->elapsed, at_ms(1300));
    EXPECT_EQ(asks[0]->elapsed, at_ms(5200));
    EXPECT_EQ(run.platform.elapsed(), at_ms(6200));  // yes ends the run at once
}

// ---- the running clock, frame by frame ----

// The frame whose present comes at the start of a second (the flash) and the frame after it
// (the end of the hold) give the colon's on-time.
struct Hold {
    std::int64_t tenths;  // length of the hold in tenths of a second
    bool erased;          // the colon is off when the hold ends
};

Hold hold_at(const Scenario& run, std::int64_t elapsed) {
    const Shot* flash = run.shot_at(elapsed);
    if (flash == nullptr) return {-1, false};
    const Shot* after = run.next_after(flash);
    if (after == nullptr || !flash->colonOn) return {-2, false};
    const std::int64_t length = after->elapsed - flash->elapsed;
    return {length % (S / 10) == 0 ? length / (S / 10) : -3, after->colonOff};
}

TEST(RunningClock, OneFlashPerSecondAndTheFaceAlwaysShowsTheRoundedTime) {
    // Five minutes across 9:59 -> 10:00, where the layout and the colon move.
    // The clock starts at 21:58:21.6, so the first flash ends before the next second begins.
    Scenario run(Sim::time_of_day(21, 58, 20, 300));
    run.platform.type_at(at_ms(1300), ch(' '));
    run.platform.end_at(at_ms(1300) + 300 * S);
    run.run();

    std::vector<const Shot*> onsets;  // clock frames where the colon lights
    bool wasOn = false;
    for (const Shot& s : run.shots) {
        if (s.kind != Kind::Clock) continue;
        EXPECT_EQ(s.face, dial_text(rounded(s.wall))) << "at elapsed " << s.elapsed;
        EXPECT_TRUE(s.colonOn || s.colonOff) << "half a colon at elapsed " << s.elapsed;
        if (s.colonOn && !wasOn) onsets.push_back(&s);
        wasOn = s.colonOn;
    }
    // The first flash comes at the clock start; every later one exactly when the rounded
    // second changes (22.5, 23.5, ... 22:03:21.5), one per second.
    ASSERT_EQ(onsets.size(), 301u);
    EXPECT_EQ(onsets[0]->elapsed, at_ms(1300));
    for (std::size_t i = 1; i < onsets.size(); ++i) {
        EXPECT_EQ(onsets[i]->elapsed, at_ms(2200) + static_cast<std::int64_t>(i - 1) * S);
        EXPECT_EQ(onsets[i]->wall.nanosecond, 500'000'000);
        if (i + 1 == onsets.size()) break;  // the run ends 0.1 s into the last hold
        const Hold h = hold_at(run, onsets[i]->elapsed);
        EXPECT_EQ(h.tenths, 5);
        EXPECT_TRUE(h.erased);
    }
    // The minute updates come at second 00 and each brings the face up to date.
    const auto updates = run.moments_of(RunMoment::MinuteUpdated);
    ASSERT_EQ(updates.size(), 5u);
    for (const Moment* m : updates) {
        EXPECT_EQ(rounded(m->wall).s, 0);
        EXPECT_TRUE(m->faceIsFresh) << dial_text(rounded(m->wall));
    }
    EXPECT_EQ(updates[1]->face.colonX, 319);  // 10:00, two-digit hour
}

struct ParityCase {
    const char* name;
    int second;
    int millisecond;
};

class FirstFlash : public ::testing::TestWithParam<ParityCase> {};

TEST_P(FirstFlash, ComesAtOnceWhateverTheParity) {
    const ParityCase& c = GetParam();
    Scenario run(Sim::time_of_day(3, 47, c.second, c.millisecond));
    run.platform.type_at(at_ms(1000), ch('a'));
    run.platform.end_at(at_ms(4000));
    run.run();
    const Shot* first = nullptr;
    for (const Shot& s : run.shots) {
        if (s.kind == Kind::Clock) {
            first = &s;
            break;
        }
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->elapsed, at_ms(1000));
    EXPECT_EQ(hold_at(run, first->elapsed).tenths, 5);
}

INSTANTIATE_TEST_SUITE_P(Starts, FirstFlash,
                         ::testing::Values(ParityCase{"Even", 19, 0}, ParityCase{"Odd", 20, 0},
                                           ParityCase{"EvenLateInSecond", 19, 400},
                                           ParityCase{"OddByRounding", 19, 600},
                                           ParityCase{"EvenByRounding", 20, 700}),
                         CaseName{});

// Colon commands: the clock starts at elapsed 1 s at 3:47:21.0, so every second begins (and
// flashes) at elapsed n + 0.5 s; a key at n + 0.2 s comes in the off part of a second and one
// at n + 0.6 s during the hold.
struct ColonCase {
    const char* name;
    std::vector<TypedKey> keys;
    std::int64_t checkFrom;          // first flash to check
    std::vector<int> holdTenths;     // on-time of it and the following flashes
    bool solid;
};

class ColonCommands : public ::testing::TestWithParam<ColonCase> {};

TEST_P(ColonCommands, SetTheOnTimeOfTheFollowingFlashes) {
    const ColonCase& c = GetParam();
    const std::int64_t end = c.checkFrom + static_cast<std::int64_t>(c.holdTenths.size()) * S + S;
    Scenario run(Sim::time_of_day(3, 47, 20));
    run.platform.type_at(at_ms(1000), ch('a'));
    for (const TypedKey& k : c.keys) run.platform.type_at(k.at, k.key);
    run.platform.end_at(end);
    run.run();
    if (!c.solid) {
        for (std::size_t i = 0; i < c.holdTenths.size(); ++i) {
            const std::int64_t t = c.checkFrom + static_cast<std::int64_t>(i) * S;
            const Hold h = hold_at(run, t);
            EXPECT_EQ(h.tenths, c.holdTenths[i]) << "flash at elapsed " << t / MS << " ms";
            EXPECT_TRUE(h.erased) << "flash at elapsed " << t / MS << " ms";
        }
        return;
    }
    // A solid colon: it stays on from the first flash to check, and nothing erases it.
    for (const Shot& s : run.shots) {
        if (s.kind == Kind::Clock && s.elapsed >= c.checkFrom) {
            EXPECT_TRUE(s.colonOn) << "at " << s.elapsed / MS << " ms";
        }
    }
    // Its flashes still hold for holdCount passes every second, with no key read meanwhile:
    // an ESC typed a tenth into each of them opens the prompt when that hold ends.
    for (std::size_t i = 0; i < c.holdTenths.size(); ++i) {
        const std::int64_t t = c.checkFrom + static_cast<std::int64_t>(i) * S;
        Scenario esc(Sim::time_of_day(3, 47, 20));
        esc.platform.type_at(at_ms(1000), ch('a'));
        for (const TypedKey& k : c.keys) esc.platform.type_at(k.at, k.key);
        esc.platform.type_at(t + 100 * MS, ch(Esc));
        esc.platform.end_at(end);
        esc.run();
        const auto asks = esc.moments_of(RunMoment::QuitAsked);
        ASSERT_FALSE(asks.empty()) << "flash at elapsed " << t / MS << " ms";
        const std::int64_t after = asks.back()->elapsed;
        EXPECT_EQ(after - t, c.holdTenths[i] * (S / 10)) << "flash at elapsed " << t / MS << " ms";
    }
}

std::vector<ColonCase> colon_cases() {
    std::vector<ColonCase> cases{
        {"NoKeyHoldsLikeKey5", {}, at_ms(2500), {5, 5, 5}, false},
        {"Key0MakesSolid", {{at_ms(3200), ch('0')}}, at_ms(3500), {5, 5, 5}, true},
        {"Key0TwiceKeepsSolidAndHold", {{at_ms(3200), ch('7')}, {at_ms(4200), ch('0')},
                                        {at_ms(5200), ch('0')}},
         at_ms(4500), {7, 7, 7}, true},
        {"Key3After0FlashesAgain", {{at_ms(3200), ch('0')}, {at_ms(4200), ch('3')}},
         at_ms(4500), {3, 3, 3}, false},
        {"LetterChangesNothing", {{at_ms(3200), ch('2')}, {at_ms(4200), ch('x')}}, at_ms(4500),
         {2, 2}, false},
        {"EnterSpaceBackspaceChangeNothing",
         {{at_ms(3200), ch(keys::Enter)}, {at_ms(3300), ch(' ')}, {at_ms(3400), ch(keys::Backspace)}},
         at_ms(3500), {5, 5}, false},
        {"TwoCharacterKeysChangeNothing",
         {{at_ms(3200), ch('0')}, {at_ms(4200), KeyText::scan(59)}, {at_ms(4300), KeyText::scan(keys::Up)},
          {at_ms(4400), KeyText::scan(keys::F10)}},
         at_ms(4500), {5, 5}, true},
        // Typed during a hold: the hold runs to its end, the key acts at the next flash.
        {"KeyDuringHoldActsAfterIt", {{at_ms(3600), ch('2')}}, at_ms(3500), {5, 2, 2}, false},
        {"KeysDuringHoldReadInOrder", {{at_ms(3600), ch('8')}, {at_ms(3700), ch('1')}},
         at_ms(3500), {5, 1, 1}, false},
        // The quit prompt and N: the clock comes back with the colon as it was.
        // (The resumed clock flashes at once at 5.6 s; its hold ends before the next second.)
        {"ResumeKeepsHold", {{at_ms(3200), ch('4')}, {at_ms(4200), ch(Esc)}, {at_ms(5600), ch('n')}},
         at_ms(6500), {4, 4}, false},
        {"ResumeKeepsSolid", {{at_ms(3200), ch('0')}, {at_ms(4200), ch(Esc)}, {at_ms(5600), ch('n')}},
         at_ms(6500), {5, 5}, true},
        {"DigitAtPromptIsDropped", {{at_ms(3200), ch(Esc)}, {at_ms(4200), ch('7')}, {at_ms(5600), ch('n')}},
         at_ms(6500), {5, 5}, false},
    };
    for (int k = 1; k <= 9; ++k) {
        static const char* names[] = {"", "Key1", "Key2", "Key3", "Key4", "Key5",
                                      "Key6", "Key7", "Key8", "Key9"};
        cases.push_back({names[k], {{at_ms(3200), ch(static_cast<char>('0' + k))}}, at_ms(3500),
                         {k, k}, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Keys, ColonCommands, ::testing::ValuesIn(colon_cases()),
                         CaseName{});

TEST(ColonCommands, Key0InTheOffPartLeavesTheColonOffUntilTheNextFlash) {
    Scenario run(Sim::time_of_day(3, 47, 20));
    run.platform.type_at(at_ms(1000), ch('a'));
    run.platform.type_at(at_ms(3200), ch('0'));
    run.platform.end_at(at_ms(6000));
    run.run();
    // The key wakes the wait; the frame then shows the colon still off.
    const Shot* woke = run.shot_at(at_ms(3200));
    ASSERT_NE(woke, nullptr);
    EXPECT_TRUE(woke->colonOff);
    for (const Shot& s : run.shots) {
        if (s.kind == Kind::Clock && s.elapsed >= at_ms(3500)) {
            EXPECT_TRUE(s.colonOn) << s.elapsed;
        }
    }
}

TEST(ColonCommands, EscDuringAHoldOpensThePromptWhenTheHoldEnds) {
    Scenario run(Sim::time_of_day(3, 47, 20));
    run.platform.type_at(at_ms(1000), ch('a'));
    run.platform.type_at(at_ms(3600), ch(Esc));
    run.platform.type_at(at_ms(5000), ch('y'));
    run.run();
    const auto asks = run.moments_of(RunMoment::QuitAsked);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0]->elapsed, at_ms(4000));  // the hold of the flash at 3.5 s ends at 4.0 s
    const Shot* prompt = run.shot_at(at_ms(4000));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->kind, Kind::Prompt);
}

TEST(ColonCommands, ResumeRedrawsTheWholeFaceOfTheNewMoment) {
    // The prompt stays up across a minute; the clock comes back showing the new minute.
    Scenario run(Sim::time_of_day(3, 47, 50));
    run.platform.type_at(at_ms(1000), ch('a'));
    run.platform.type_at(at_ms(2200), ch('0'));
    run.platform.type_at(at_ms(3200), ch(Esc));
    run.platform.type_at(at_ms(20200), ch('n'));
    run.platform.end_at(at_ms(23000));
    run.run();
    const auto starts = run.moments_of(RunMoment::ClockStarted);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(dial_text(rounded(starts[1]->wall)), "3:48");
    EXPECT_TRUE(starts[1]->faceIsFresh);
    EXPECT_TRUE(starts[1]->blinker.solid);
    EXPECT_EQ(starts[1]->blinker.holdCount, 1'200'000);
    EXPECT_TRUE(run.moments_of(RunMoment::MinuteUpdated).empty());
}

TEST(ColonCommands, TheTwentyFourHourDialHoldsAcrossMidnightAndTheQuitPrompt) {
    // 23:59 in two digits, 0:00 at midnight in the one-digit layout, and after ESC and N the
    // clock comes back on the same dial.
    Scenario run(Sim::time_of_day(23, 59, 50));
    run.settings.hourDial = HourDial::TwentyFour;
    run.platform.type_at(at_ms(1000), ch('a'));
    run.platform.type_at(at_ms(12000), ch(Esc));
    run.platform.type_at(at_ms(13000), ch('n'));
    run.platform.end_at(at_ms(15000));
    run.run();
    const auto starts = run.moments_of(RunMoment::ClockStarted);
    const auto updates = run.moments_of(RunMoment::MinuteUpdated);
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_EQ(updates.size(), 1u);
    const std::vector<std::pair<const Moment*, ClockDigits>> expected{
        {starts[0], ClockDigits{{2, 3, 5, 9}}},
        {updates[0], ClockDigits{{0, 0, 0, 0}}},
        {starts[1], ClockDigits{{0, 0, 0, 0}}},
    };
    for (const auto& [moment, digits] : expected) {
        EXPECT_EQ(moment->face.digits, digits);
        EXPECT_EQ(moment->face.colonX, digits.at(1) == 0 ? 250 : 319);
        EXPECT_TRUE(moment->faceIsFresh);
    }
    // What the presented frames show, read back from the numerals' stamps.
    std::vector<std::string> faces;
    for (const Shot& shot : run.shots) {
        if (shot.kind == Kind::Clock && (faces.empty() || faces.back() != shot.face)) faces.push_back(shot.face);
    }
    EXPECT_EQ(faces, (std::vector<std::string>{"23:59", "0:00"}));
}

TEST(StopAndContinue, OnTheTitleOrThePromptTheClockStartsOnceWithTheFaceOfItsMoment) {
    // Stopped for four minutes on the title and again at the quit prompt; the screens show no
    // time, and the clock started after each shows the time then, drawn once.
    Scenario run(Sim::time_of_day(3, 47, 50));
    run.platform.stop_at(at_ms(700), 4 * 60 * S);
    run.platform.type_at(at_ms(241500), ch('a'));
    run.platform.type_at(at_ms(243200), ch(Esc));
    run.platform.stop_at(at_ms(243600), 3 * 60 * S);
    run.platform.type_at(at_ms(424000), ch('n'));
    run.platform.end_at(at_ms(426000));
    run.run();
    EXPECT_EQ(describe(run.kind_order()), "build title clock prompt clock blank");
    const auto starts = run.moments_of(RunMoment::ClockStarted);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0]->elapsed, at_ms(241500));
    EXPECT_EQ(dial_text(rounded(starts[0]->wall)), "3:51");
    EXPECT_EQ(starts[1]->elapsed, at_ms(424000));
    EXPECT_EQ(dial_text(rounded(starts[1]->wall)), "3:54");
    for (const Moment* m : starts) EXPECT_TRUE(m->faceIsFresh);
}

// ---- layouts and minute updates ----

struct LayoutCase {
    const char* name;
    int hour, minute;
    const char* face;
    int colonX;
};

class StartLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(StartLayout, ShowsTheFaceOfTheStartTime) {
    const LayoutCase& c = GetParam();
    Scenario run(Sim::time_of_day(c.hour, c.minute, 10));
    run.platform.type_at(at_ms(1000), ch('a'));
    run.platform.end_at(at_ms(2000));
    run.run();
    const auto starts = run.moments_of(RunMoment::ClockStarted);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0]->faceIsFresh);
    EXPECT_EQ(starts[0]->face.colonX, c.colonX);
    const Shot* first = run.shot_at(at_ms(1000));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->face, c.face);
    EXPECT_EQ(first->colonX, c.colonX);
    EXPECT_TRUE(first->colonOn);
}

INSTANTIATE_TEST_SUITE_P(
    Times, StartLayout,
    ::testing::Values(LayoutCase{"Morning742", 7, 42, "7:42", 250},
                      LayoutCase{"Evening742", 19, 42, "7:42", 250},
                      LayoutCase{"At1105", 11, 5, "11:05", 319},
                      LayoutCase{"Midnight", 0, 0, "12:00", 319},
                      LayoutCase{"Noon", 12, 30, "12:30", 319},
                      LayoutCase{"At1300", 13, 0, "1:00", 250},
                      LayoutCase{"At2209", 22, 9, "10:09", 319}),
    CaseName{});

struct TurnCase {
    const char* name;
    int hour, minute;  // the minute before the turn; the run starts at its second 50
    const char* before;
    const char* after;
};

class MinuteTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(MinuteTurn, TheNewMinuteShowsAtSecondZero) {
    const TurnCase& c = GetParam();
    Scenario run(Sim::time_of_day(c.hour, c.minute, 50));
    run.platform.type_at(at_ms(1000), ch('a'));
    run.platform.end_at(at_ms(20000));
    run.run();
    const auto updates = run.moments_of(RunMoment::MinuteUpdated);
    ASSERT_EQ(updates.size(), 1u);
    // read_time reads 00 from half a second before the minute: 9.5 s after the start.
    EXPECT_EQ(updates[0]->elapsed, at_ms(9500));
    EXPECT_TRUE(updates[0]->faceIsFresh);
    for (const Shot& s : run.shots) {
        if (s.kind != Kind::Clock) continue;
        EXPECT_EQ(s.face, s.elapsed < at_ms(9500) ? c.before : c.after) << s.elapsed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Turns, MinuteTurn,
    ::testing::Values(TurnCase{"From347", 3, 47, "3:47", "3:48"},
                      TurnCase{"From359", 15, 59, "3:59", "4:00"},
                      TurnCase{"From409", 4, 9, "4:09", "4:10"},
                      TurnCase{"From959", 21, 59, "9:59", "10:00"},
                      TurnCase{"From1259", 12, 59, "12:59", "1:00"},
                      TurnCase{"From1159", 23, 59, "11:59", "12:00"},
                      TurnCase{"From1059", 10, 59, "10:59", "11:00"},
                      TurnCase{"From1159Morning", 11, 59, "11:59", "12:00"}),
    CaseName{});

struct WatchCase {
    const char* name;
    int startSecond;
    int startMillisecond;
    std::vector<TypedKey> keys;  // after the title key at 1 s
    std::vector<int> updateMinutes;  // minutes (of 3:mm) at whose second 00 an update comes
};

class MinuteWatch : public ::testing::TestWithParam<WatchCase> {};

TEST_P(MinuteWatch, FiresOncePerMinuteAndNeverRightAfterAStart) {
    const WatchCase& c = GetParam();
    Scenario run(Sim::time_of_day(3, 46, c.startSecond, c.startMillisecond));
    run.platform.type_at(at_ms(1000), ch('a'));
    for (const TypedKey& k : c.keys) run.platform.type_at(k.at, k.key);
    // Up to 3:48:30.
    run.platform.end_at(Sim::time_of_day(3, 48, 30) - Sim::time_of_day(3, 46, c.startSecond, c.startMillisecond));
    run.run();
    std::vector<int> minutes;
    for (const Moment* m : run.moments_of(RunMoment::MinuteUpdated)) {
        const Hms t = rounded(m->wall);
        EXPECT_EQ(t.s, 0);
        EXPECT_TRUE(m->faceIsFresh);
        minutes.push_back(t.m);
    }
    EXPECT_EQ(minutes, c.updateMinutes);
    // Whenever the watch fires, the face never shows a minute behind.
    for (const Shot& s : run.shots) {
        if (s.kind != Kind::Clock) continue;
        EXPECT_EQ(s.face, dial_text(rounded(s.wall))) << "at elapsed " << s.elapsed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, MinuteWatch,
    ::testing::Values(
        WatchCase{"StartAtSecond02", 1, 0, {}, {47, 48}},
        WatchCase{"StartAtSecond00ByRounding", 58, 600, {}, {48}},  // the clock starts at 3:47:00
        WatchCase{"StartAtSecond09", 8, 0, {}, {47, 48}},
        WatchCase{"StartAtSecond50", 49, 0, {}, {47, 48}},
        // Started in the last two seconds of a minute, the clock sees no even second of 10 or
        // more before the turn; it starts armed, or 3:46 would stay up until 3:48.
        WatchCase{"StartAtSecond58", 57, 0, {}, {47, 48}},
        WatchCase{"StartAtSecond59", 58, 0, {}, {47, 48}},
        WatchCase{"ResumeAtSecond59", 50, 0, {{at_ms(8200), ch(Esc)}, {at_ms(69200), ch('n')}}, {48}},
        // ESC at 3:46:58.2 while the watch is armed; N at 3:47:05.2. The resumed clock starts
        // disarmed, so no second redraw of 3:47 comes at its second 06.
        WatchCase{"ResumeAtSecond05", 50, 0, {{at_ms(8200), ch(Esc)}, {at_ms(15200), ch('n')}}, {48}},
        WatchCase{"ResumeAtSecond12", 50, 0, {{at_ms(8200), ch(Esc)}, {at_ms(22200), ch('n')}}, {48}}),
    CaseName{});

// ---- a change of the system clock ----

struct JumpCase {
    const char* name;
    int hour, minute, second;  // start
    std::int64_t jumpAt;       // elapsed
    std::int64_t offset;
    const char* shownUntilUpdate;
    const char* updatedFace;
    int updateSecond;
};

class ClockJump : public ::testing::TestWithParam<JumpCase> {};

TEST_P(ClockJump, TheFaceIsRightAtTheNextMinuteUpdate) {
    const JumpCase& c = GetParam();
    Scenario run(Sim::time_of_day(c.hour, c.minute, c.second));
    run.platform.type_at(at_ms(1000), ch('a'));
    run.platform.jump_clock_at(c.jumpAt, c.offset);
    run.platform.end_at(c.jumpAt + 90 * S);
    run.run();
    const auto updates = run.moments_of(RunMoment::MinuteUpdated);
    ASSERT_FALSE(updates.empty());
    const Moment& first = *updates[0];
    EXPECT_GT(first.elapsed, c.jumpAt);
    EXPECT_EQ(rounded(first.wall).s, c.updateSecond);
    EXPECT_EQ(dial_text(rounded(first.wall)), c.updatedFace);
    EXPECT_TRUE(first.faceIsFresh);
    // Until then the face keeps what it showed: the clock does not look for jumps.
    for (const Shot& s : run.shots) {
        if (s.kind == Kind::Clock && s.elapsed < first.elapsed) {
            EXPECT_EQ(s.face, c.shownUntilUpdate) << s.elapsed;
        }
    }
    for (const Moment* m : updates) EXPECT_TRUE(m->faceIsFresh) << dial_text(rounded(m->wall));
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, ClockJump,
    ::testing::Values(
        JumpCase{"ForwardHours", 15, 47, 30, at_ms(10200), (2 * 60 + 13) * 60 * S, "3:47", "6:01", 0},
        // Back across 10:00: the layout moves at a minute that is neither 10:00 nor 1:00.
        JumpCase{"BackAcrossTen", 10, 0, 30, at_ms(5200), -2 * 60 * S, "10:00", "9:59", 0},
        JumpCase{"ForwardAcrossOne", 12, 58, 40, at_ms(5200), 60 * 60 * S, "12:58", "1:59", 0},
        // Landing in seconds 00-09 of a later minute: the armed watch fires at the next even
        // second.
        JumpCase{"ForwardIntoSecondTwo", 3, 47, 30, at_ms(2200), 30 * S, "3:47", "3:48", 4},
        JumpCase{"BackAcrossMidnight", 0, 0, 30, at_ms(5200), -3 * 60 * S, "12:00", "11:58", 0}),
    CaseName{});

// ---- failures ----

enum class Failure { End, Fatal, Runtime };

class FailingPlatform : public SimulatedPlatform {
public:
    FailingPlatform(Failure f, std::int64_t at) : SimulatedPlatform(Sim::time_of_day(3, 47, 20)), failure_(f), at_(at) {}
    void present(const Surface& surface) override {
        SimulatedPlatform::present(surface);
        if (!thrown_ && elapsed() >= at_) {
            thrown_ = true;
            lastBeforeThrow = surface;
            switch (failure_) {
                case Failure::End: throw EndRequest{"window closed"};
                case Failure::Fatal: fatal_error(5, FailPlace::StampCorner);
                case Failure::Runtime: throw std::runtime_error("display lost");
            }
        }
        lastShown = surface;
    }
    Surface lastBeforeThrow;
    Surface lastShown;

private:
    Failure failure_;
    std::int64_t at_;
    bool thrown_ = false;
};

struct FailureCase {
    const char* name;
    Failure failure;
    std::int64_t at;
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, LeaveTheDisplayRestored) {
    const FailureCase& c = GetParam();
    auto platform = std::make_unique<FailingPlatform>(c.failure, c.at);
    platform->type_at(at_ms(1000), ch('a'));
    platform->type_at(at_ms(3200), ch(Esc));
    platform->end_at(at_ms(20000));
    switch (c.failure) {
        case Failure::End:
            EXPECT_NO_THROW(run_program(*platform));
            // Ended as "yes" does: the screen cleared and shown, then the display restored.
            EXPECT_TRUE(std::all_of(platform->lastShown.pixels.begin(), platform->lastShown.pixels.end(),
                                    [](Surface::Word p) { return p == 0; }));
            break;
        case Failure::Fatal:
            try {
                run_program(*platform);
                ADD_FAILURE() << "no FatalError";
            } catch (const FatalError& e) {
                EXPECT_EQ(e.code, 5);
                EXPECT_EQ(e.report(), "Error 5 at pgm-ctr: 1303");
            }
            break;
        case Failure::Runtime:
            EXPECT_THROW(run_program(*platform), std::runtime_error);
            break;
    }
    EXPECT_EQ(platform->close_count(), 1);
    EXPECT_EQ(platform->presents_after_close(), 0);
    EXPECT_LT(platform->elapsed(), at_ms(20000));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Failures,
    ::testing::Values(FailureCase{"EndDuringBuild", Failure::End, 0},
                      FailureCase{"EndOnClock", Failure::End, at_ms(2500)},
                      FailureCase{"EndAtPrompt", Failure::End, at_ms(3200)},
                      FailureCase{"FatalDuringBuild", Failure::Fatal, 0},
                      FailureCase{"FatalOnClock", Failure::Fatal, at_ms(2500)},
                      FailureCase{"RuntimeAtPrompt", Failure::Runtime, at_ms(3200)}),
    CaseName{});

class UnopenablePlatform : public SimulatedPlatform {
public:
    UnopenablePlatform() : SimulatedPlatform(0) {}
    void open(KeyBuffer&) override { throw std::runtime_error("no display"); }
};

TEST(Failures, ADisplayThatCannotOpenIsStillRestoredAndTheReasonGoesOn) {
    UnopenablePlatform platform;
    EXPECT_THROW(run_program(platform), FatalError);
    EXPECT_EQ(platform.close_count(), 1);
    EXPECT_EQ(platform.presents(), 0);
}

}  // namespace
}  // namespace clx
