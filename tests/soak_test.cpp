// A simulated week of clock with a fixed seed: random keys (digits, letters, function and
// cursor keys, ESC answered with n at the quit prompt, never a quit), the system clock set back
// and forward by minutes to days a few times a day, and a change of daylight-saving time now
// and then.
//
// At every frame of the clock: the type-ahead buffer within its capacity, the colon area
// holding exactly the colon or exactly background, and the digits on show those of the time
// read now, but for at most the minute (and the odd seconds) until the next minute update
// after the time moved under the clock. Once every minute
// and at every face drawn: the face box, outside the colon, exactly a face drawn afresh for the
// digits on show. A flash (the frame before a hold) every second; a longer gap only where the
// clock was set during it, and never more than two seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "program/driver.h"
#include "platform/simulated/simulated.h"
#include "support/clock_checks.h"

namespace clx {
namespace {

using namespace testing::sim_time;
using testing::ColonArea;

class WeekWatch : public RunObserver {
public:
    explicit WeekWatch(Sim& platform) : platform_(platform) {}

    void at(RunMoment what, const Screen& screen, const ClockRecords& records) override {
        screen_ = &screen;
        records_ = &records;
        if (what == RunMoment::ClockStarted) {
            ++starts;
            resync_ = true;  // the holds before the prompt are not flashes of this clock
        }
        if (what == RunMoment::MinuteUpdated) ++updates;
        if (what == RunMoment::ClockStarted || what == RunMoment::MinuteUpdated) {
            inClock_ = true;
            checkFace_ = true;  // at the next frame
        }
        if (what == RunMoment::QuitAsked) {
            ++prompts;
            inClock_ = false;
            lastFlash_ = -1;
            quiet_ = false;
            late_.forget();
        }
        if (what == RunMoment::Finished) inClock_ = false;
    }

    void frame(const Surface& s, std::int64_t elapsed) {
        if (!inClock_ || elapsed >= endTime_) return;
        ++frames;
        if (screen_->typeAhead.size() > KeyBuffer::Capacity) note(elapsed, "type-ahead beyond its capacity");
        const ClockFace& face = records_->face;
        if (elapsed >= nextMinuteCheck_) {
            checkFace_ = true;
            nextMinuteCheck_ = elapsed + Minute;
        }
        if (checkFace_) {
            ++faceChecks;
            check_face(s, face, elapsed);
            checkFace_ = false;
        }
        // The colon area: exactly the colon or exactly background.
        const ColonArea colonArea = colon_.area(s, face.colonX);
        if (colonArea == ColonArea::HalfDrawn) note(elapsed, "the colon is half drawn");
        // A flash: the frame presented just before a hold. A solid colon on show flashes
        // without a sign (the cycle sleeps through its seconds): that time is counted apart.
        if (resync_) {
            pauses_ = platform_.pauses();
            resync_ = false;
        }
        if (quiet_) {
            quietTime += elapsed - lastFrame_;
            lastFlash_ = -1;
        } else if (platform_.pauses() > pauses_) {
            if (!colonLit_) note(lastFrame_, "a flash without the colon");
            if (lastFlash_ >= 0 && lastFrame_ - lastFlash_ > S + MS) gaps.push_back({lastFlash_, lastFrame_});
            lastFlash_ = lastFrame_;
            ++flashes;
        }
        pauses_ = platform_.pauses();
        lastFrame_ = elapsed;
        colonLit_ = colonArea == ColonArea::Colon;
        const bool wasQuiet = quiet_;
        quiet_ = colonLit_ && records_->blinker.solid;
        if (wasQuiet && !quiet_) ++quietStretches;
        // The digits on show against the time read now.
        late_.frame(face.digits == testing::digits_read(platform_.local_time()), elapsed);
    }

    void ends_at(std::int64_t t) { endTime_ = t; }
    void finish() {
        late_.finish(lastFrame_);
        longestWrong = late_.longest();
    }

    void note(std::int64_t elapsed, const std::string& problem) {
        if (++problems <= 10) {
            report << "day " << elapsed / Sim::Day << " at " << (elapsed % Sim::Day) / MS << " ms ("
                   << format_rounded_time(platform_.local_time()).view() << "): " << problem << '\n';
        }
    }

    struct Gap {
        std::int64_t from, to;
    };
    int starts = 0, updates = 0, prompts = 0, problems = 0;
    long frames = 0, flashes = 0, faceChecks = 0;
    std::int64_t longestWrong = 0;
    std::int64_t quietTime = 0;  // spent with a solid colon on show
    long quietStretches = 0;     // and how often such a time ended
    std::vector<Gap> gaps;
    std::ostringstream report;

private:
    void check_face(const Surface& s, const ClockFace& face, std::int64_t elapsed) {
        if (!(face.digits == freshDigits_)) {
            fresh_ = &faces_.draw(face.digits);
            freshDigits_ = face.digits;
        }
        if (face.colonX != faces_.colon_x()) note(elapsed, "the colon is not where the digits put it");
        if (!testing::same_face_outside_colon(s, *fresh_, face.colonX)) {
            note(elapsed, "the face box is not a fresh face of the digits on show");
        }
    }

    Sim& platform_;
    testing::FreshFaces faces_;
    testing::ColonCheck colon_;
    const Surface* fresh_ = nullptr;
    ClockDigits freshDigits_{{-1, -1, -1, -1}};
    const Screen* screen_ = nullptr;
    const ClockRecords* records_ = nullptr;
    bool inClock_ = false;
    bool checkFace_ = false;
    bool colonLit_ = false;
    bool quiet_ = false;
    bool resync_ = false;
    std::int64_t nextMinuteCheck_ = 0;
    std::int64_t pauses_ = 0;
    std::int64_t lastFrame_ = 0;
    std::int64_t lastFlash_ = -1;
    testing::LateFace late_;
    std::int64_t endTime_ = Sim::Never;
};

// The week's script, from a fixed seed.
struct WeekScript {
    std::vector<std::int64_t> jumps;   // elapsed times of the clock sets
    std::vector<std::int64_t> shifts;  // and of the daylight-saving changes
    long keys = 0;
    long prompts = 0;
};

WeekScript write_week(Sim& p, std::int64_t length, unsigned seed) {
    std::mt19937_64 rng(seed);
    const auto uniform = [&](std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
    };
    WeekScript w;
    p.type_at(0, KeyText::character(' '));
    // Keys: every half minute to ten minutes, of every kind but a quit.
    constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxzABCDEFGHIJKLMNOPQRSTUVWXZ";
    for (std::int64_t t = uniform(S, Minute); t < length; t += uniform(30 * S, 10 * Minute)) {
        switch (uniform(0, 9)) {
            case 0: case 1: case 2:
                p.type_at(t, KeyText::character(static_cast<char>('0' + uniform(0, 9))));
                break;
            case 3: case 4:
                p.type_at(t, KeyText::character(letters[static_cast<std::size_t>(uniform(0, letters.size() - 1))]));
                break;
            case 5:
                p.type_at(t, KeyText::scan(static_cast<std::uint8_t>(uniform(1, 255))));
                break;
            case 6: {
                // ESC, perhaps an ignored key at the prompt, then n (or ESC, which also resumes).
                p.type_at(t, KeyText::character(keys::Escape));
                const std::int64_t answer = t + uniform(50 * MS, 5 * S);
                if (uniform(0, 2) == 0) p.type_at((t + answer) / 2, KeyText::character('q'));
                p.type_at(answer, uniform(0, 3) == 0 ? KeyText::character(keys::Escape) : KeyText::character('n'));
                ++w.prompts;
                break;
            }
            case 7: {
                // A burst of keys: digits and letters typed quickly.
                for (int i = 0; i < uniform(2, 40); ++i) {
                    p.type_at(t + i * uniform(5 * MS, 120 * MS),
                              KeyText::character(static_cast<char>(uniform(0, 1) == 0 ? '0' + uniform(0, 9) : 'a' + uniform(0, 23))));
                }
                break;
            }
            default:
                p.type_at(t, KeyText::character(static_cast<char>(uniform(33, 88))));  // '!' to 'X'
                break;
        }
        ++w.keys;
    }
    // The system clock set, a few times a day: back or forward by a minute to three days,
    // with a fraction of a second.
    for (std::int64_t day = 0; day * Sim::Day < length; ++day) {
        for (int i = 0, n = static_cast<int>(uniform(1, 4)); i < n; ++i) {
            const std::int64_t at = day * Sim::Day + uniform(0, Sim::Day - 1);
            if (at >= length) continue;
            const std::int64_t size = uniform(Minute, 3 * Sim::Day) / (uniform(0, 1) == 0 ? 1 : 60);
            p.jump_clock_at(at, (uniform(0, 1) == 0 ? -1 : 1) * std::max(size, Minute + uniform(0, S)));
            w.jumps.push_back(at);
        }
        if (uniform(0, 2) == 0) {
            const std::int64_t at = day * Sim::Day + uniform(0, Sim::Day - 1);
            if (at < length) {
                p.shift_local_time_at(at, uniform(0, 1) == 0 ? Hour : -Hour);
                w.shifts.push_back(at);
            }
        }
    }
    return w;
}

TEST(SoakTest, AWeekOfKeysAndClockChanges) {
    constexpr std::int64_t length = 7 * Sim::Day;
    auto platform = std::make_unique<Sim>(Sim::time_of_day(8, 30, 0), 16);
    const WeekScript script = write_week(*platform, length, 0x5eed2024);
    auto watch = std::make_unique<WeekWatch>(*platform);
    platform->set_observer([w = watch.get()](const Surface& s, std::int64_t t) { w->frame(s, t); });
    platform->end_at(length);
    watch->ends_at(length);

    const auto began = std::chrono::steady_clock::now();
    run_program(*platform, watch.get());
    watch->finish();
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const WeekWatch& w = *watch;
    std::cout << "a week: " << seconds << " s, " << w.frames << " frames, " << w.flashes << " flashes, "
              << w.updates << " minute updates, " << w.faceChecks << " face checks, " << w.prompts
              << " prompts, " << script.keys << " key events, " << script.jumps.size() << " clock sets, "
              << script.shifts.size() << " time shifts, " << platform->keys_dropped() << " keys dropped, "
              << w.quietTime / S << " s with a solid colon\n";

    EXPECT_TRUE(platform->ended_by_request());
    EXPECT_EQ(w.problems, 0) << w.report.str();
    EXPECT_EQ(w.prompts, script.prompts);
    EXPECT_EQ(w.starts, script.prompts + 1);
    // A face that the time read now does not match lasts only until the next minute update.
    // That is at most a minute and three seconds: a time that lands in the last two seconds of
    // a minute while the minute watch is disarmed (it fired less than ten seconds before the
    // change) waits for the end of the following minute.
    EXPECT_LE(w.longestWrong, Minute + 3 * S);
    // A face check for every minute of the week at least.
    EXPECT_GE(w.faceChecks, length / Minute - script.prompts);
    // Every gap between flashes longer than a second has a clock set in it, and none is long.
    for (const WeekWatch::Gap& g : w.gaps) {
        const bool set = std::any_of(script.jumps.begin(), script.jumps.end(),
                                     [&](std::int64_t j) { return j >= g.from && j <= g.to; });
        EXPECT_TRUE(set) << "no flash from " << g.from / MS << " ms to " << g.to / MS << " ms";
        EXPECT_LE(g.to - g.from, 2 * S);
    }
    // About one flash a second while the colon flashes (the prompts take a few seconds each).
    // The flashes at the start and at the end of each stretch with a solid colon (the first
    // solid flash, the second the key came in) count with the stretch.
    EXPECT_GE(w.flashes, (length - w.quietTime) / S - script.prompts * 6 - static_cast<long>(script.jumps.size()) * 2 -
                             2 * w.quietStretches);
    EXPECT_LE(w.flashes, length / S + static_cast<long>(script.jumps.size()) * 2 + script.prompts * 2);
}

}  // namespace
}  // namespace clx
