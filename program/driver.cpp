// The program driver. One thread, no timers: the clock cycle polls the time and the keyboard,
// and between two polls that found nothing new it lets the screen wait until something can
// have changed (a key, or the next instant at which the rounded second can change). With a
// solid colon on show nothing changes from one second to the next, and the cycle sleeps
// through to the next minute update instead (see sleep_through_quiet_seconds).
#include "program/driver.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "frame/timing.h"
#include "screens/screens.h"

namespace clx {

namespace {

// More seconds than a minute check needs to see to arm the watch and find the minute turned.
constexpr int SecondsToAMinuteTurn = 62;

// The changes of the rounded second after the reading `from` up to the instant `to`.
std::int64_t changes_between(const LocalTime& from, std::int64_t to) {
    const std::int64_t first = next_rounded_change(from);
    return to < first ? 0 : (to - first) / NanosPerSecond + 1;
}

// The minute check of the clock cycle, made at the start of every even second.
bool minute_check(int second, bool& minuteArmed) {
    return is_even_second(second) && minute_turned(second, minuteArmed);
}

// The instant at which the first poll of a second would find the minute turned, for a clock
// that runs on as a sound one does from the reading `from` (whose rounded second is `second`).
std::int64_t planned_minute_update(const LocalTime& from, int second, bool minuteArmed) {
    const std::int64_t first = next_rounded_change(from);
    for (int k = 0; k < SecondsToAMinuteTurn; ++k) {
        second = (second + 1) % 60;
        if (minute_check(second, minuteArmed)) return first + k * NanosPerSecond;
    }
    return first + SecondsToAMinuteTurn * NanosPerSecond;
}

// The minute checks that the polls of `changes` seconds after `second` would have made, the
// last of them the second `lastSecond` as it was read, those before it the ones a sound clock
// shows. True when one of them found the minute turned.
bool check_seconds_slept(int second, std::int64_t changes, int lastSecond, bool& minuteArmed) {
    if (changes <= 0) return false;
    const std::int64_t between = std::min<std::int64_t>(changes - 1, SecondsToAMinuteTurn);
    for (std::int64_t k = 0; k < between; ++k) {
        second = (second + 1) % 60;
        if (minute_check(second, minuteArmed)) return true;
    }
    return minute_check(lastSecond, minuteArmed);
}

// With a solid colon on show, the seconds between two minute updates change nothing on the
// screen: every flash draws the colon where it already is, holds, and erases nothing. Instead
// of a wake-up for each of them, the cycle sleeps until the first poll that would find the
// minute turned, or until a key, and makes the minute checks of the seconds slept through as
// their polls would have made them. It returns the state in which those polls would have left
// the cycle: MinuteUpdate when the minute has turned; otherwise, with a key waiting, the wait
// for the next parity, once the hold of the current second is over (a hold reads no key).
// `holdEnd` is the end of the current second's hold when it has not been held yet (0 when it
// has). A setting of the clock wakes the sleep, and the plan is made again from the new time.
ClockStage sleep_through_quiet_seconds(Screen& screen, ClockRecords& records, std::int64_t holdEnd) {
    LocalTime from = screen.lastReading;
    int second = records.sample.second;
    for (;;) {
        const std::int64_t update = planned_minute_update(from, second, records.minuteArmed);
        // The flash after the update is lit at the instant its second began.
        screen.awaitedChange = update;
        screen.hasAwaitedChange = true;
        wait_for_key_or(screen, Deadline{update});
        const int now = sample_seconds(screen, records.sample);
        // A stop and continue, or a jump of time seen in the reading: the face may be minutes
        // old, and the cycle starts afresh.
        if (time_jumped(screen)) return ClockStage::ClockStart;
        const LocalTime reading = screen.lastReading;
        // A clock set back gives no seconds to count: only the one now read.
        const std::int64_t changes =
            reading.instant >= from.instant ? changes_between(from, reading.instant) : 1;
        if (check_seconds_slept(second, changes, now, records.minuteArmed)) return ClockStage::MinuteUpdate;
        if (changes > 0) {
            // A later second: its flash began when the second did.
            const std::int64_t began = next_rounded_change(reading) - NanosPerSecond;
            holdEnd = began + hold_length(records.blinker.holdCount);
        }
        if (!screen.typeAhead.empty()) {
            // A key typed during a hold is read when the hold ends.
            if (reading.instant < holdEnd) {
                expect_reading_by(screen, holdEnd);
                screen.platform.pause_until(Deadline{holdEnd});
            }
            screen.hasAwaitedChange = false;
            return is_even_second(now) ? ClockStage::AwaitOdd : ClockStage::AwaitEven;
        }
        from = reading;
        second = now;
    }
}

void notify(RunObserver* observer, RunMoment moment, const Screen& screen,
            const ClockRecords& records) {
    if (observer != nullptr) observer->at(moment, screen, records);
}

// Restores the display on the way out of a failed run. A second failure while restoring must
// not hide the first one, so it is swallowed here.
void restore_display(Screen& screen) noexcept {
    try {
        close_screen(screen);
    } catch (...) {
    }
}

void finish(Screen& screen, const ClockRecords& records, RunObserver* observer) {
    finish_program(screen);
    notify(observer, RunMoment::Finished, screen, records);
}

// Start-up, numeral building, title screen, then the clock and the quit prompt until the
// user confirms.
void run_phases(Screen& screen, ClockRecords& records, RunObserver* observer) {
    // The colon starts flashing as if key 5 had been pressed.
    records.blinker.solid = false;
    records.blinker.holdCount = 1'200'000;

    open_screen(screen);
    clear_screen(screen);
    build_digit_images(screen, records.images, records.xTable);
    notify(observer, RunMoment::NumeralsBuilt, screen, records);

    if (show_title_screen(screen) == TitleChoice::StartClock) {
        for (;;) {
            run_clock(screen, records, observer);
            notify(observer, RunMoment::QuitAsked, screen, records);
            if (ask_quit(screen) == QuitChoice::ConfirmQuit) break;
        }
    }
    // ESC on the title screen ends the run here too, without the quit prompt.
    finish(screen, records, observer);
}

}  // namespace

void draw_clock_start(Screen& screen, ClockRecords& records) {
    clear_screen(screen);
    const ClockDigits digits = sample_time(screen, records.sample, records.settings.hourDial);
    // The face is drawn afresh for the time now, which answers any jump of time seen before.
    (void)time_jumped(screen);
    records.face.digits = digits;
    records.minuteArmed = minute_watch_at_start(format_rounded_time(screen.lastReading));
    layout_face(digits, records.face, records.xTable);
    redraw_positions(screen, 1, records.face, records.xTable, records.images);
}

void draw_minute_update(Screen& screen, ClockRecords& records) {
    const ClockDigits digits = sample_time(screen, records.sample, records.settings.hourDial);
    update_face(screen, digits, records.face, records.xTable, records.images);
}

void run_clock(Screen& screen, ClockRecords& records, RunObserver* observer) {
    ClockStage stage = ClockStage::ClockStart;
    // Whether the colon is on the screen: drawn with the face, then left by each flash as its
    // mode says.
    bool colonLit = false;
    // With a solid colon on show a flash changes nothing on the screen. The poll before it has
    // just taken in what input there was; with no key waiting the cycle sleeps through the quiet
    // seconds from here, and with keys waiting it holds as always (the keys wait through it).
    const auto quiet = [&] { return records.blinker.solid && colonLit && screen.typeAhead.empty(); };
    // Between two polls of a waiting state: the wait for the next change, or the sleep through
    // the quiet seconds, which may move the cycle to another state.
    const auto wait_between_polls = [&](ClockStage waiting) {
        if (quiet()) return sleep_through_quiet_seconds(screen, records, 0);
        wait_for_change(screen);
        return waiting;
    };
    // One flash, then the state `next`, or the state the quiet seconds lead to. The sleep
    // makes the polls of the seconds after this one as the cycle would at their starts, so it
    // takes over only where this flash's hold ends by the next change of the second; a hold
    // that runs into the next second (a flash lit late in its second) is held as it is, and
    // the first poll after it (a minute check among them) waits for its end, as keys do.
    const auto flash = [&](ClockStage next) {
        if (quiet()) {
            const std::int64_t holdEnd = flash_onset(screen) + hold_length(records.blinker.holdCount);
            if (holdEnd <= next_rounded_change(screen.lastReading)) {
                draw_colon(screen, records.face.colonX);
                return sleep_through_quiet_seconds(screen, records, holdEnd);
            }
        }
        flash_colon(screen, records.face.colonX, records.blinker);
        colonLit = records.blinker.solid;
        return next;
    };
    // A waiting state: polls until the second has the parity it waits for, then takes `found`.
    // The state to go on in, or nothing when ESC asks to quit.
    const auto await_second = [&](bool even, ClockStage waiting,
                                  const auto& found) -> std::optional<ClockStage> {
        for (;;) {
            const int second = sample_seconds(screen, records.sample);
            if (poll_keys(screen, records.blinker) == KeyResult::QuitRequested) return std::nullopt;
            if (time_jumped(screen)) return ClockStage::ClockStart;
            if (is_even_second(second) == even) return found();
            const ClockStage next = wait_between_polls(waiting);
            if (next != waiting) return next;
        }
    };
    for (;;) {
        switch (stage) {
            case ClockStage::ClockStart:
                draw_clock_start(screen, records);
                colonLit = true;
                notify(observer, RunMoment::ClockStarted, screen, records);
                stage = ClockStage::EvenCheck;
                break;

            // After every key poll: a program stopped and continued has a face that may be
            // minutes old, and the minute watch would put it right only at the next turn of
            // the minute; the cycle starts again at ClockStart, as after the quit prompt.
            case ClockStage::EvenCheck: {
                const int second = sample_seconds(screen, records.sample);
                if (poll_keys(screen, records.blinker) == KeyResult::QuitRequested) return;
                if (time_jumped(screen)) {
                    stage = ClockStage::ClockStart;
                } else {
                    stage = is_even_second(second) ? flash(ClockStage::AwaitOdd) : ClockStage::AwaitOdd;
                }
                break;
            }

            case ClockStage::AwaitOdd: {
                const auto next = await_second(false, ClockStage::AwaitOdd,
                                               [&] { return flash(ClockStage::AwaitEven); });
                if (!next) return;
                stage = *next;
                break;
            }

            case ClockStage::AwaitEven: {
                const auto next = await_second(true, ClockStage::AwaitEven,
                                               [] { return ClockStage::MinuteCheck; });
                if (!next) return;
                stage = *next;
                break;
            }

            case ClockStage::MinuteCheck: {
                // No key is read here: the check runs once at the start of every even second.
                const int second = sample_seconds(screen, records.sample);
                stage = minute_turned(second, records.minuteArmed) ? ClockStage::MinuteUpdate
                                                                   : ClockStage::EvenCheck;
                break;
            }

            case ClockStage::MinuteUpdate:
                draw_minute_update(screen, records);
                colonLit = true;
                notify(observer, RunMoment::MinuteUpdated, screen, records);
                stage = ClockStage::EvenCheck;
                break;
        }
    }
}

void finish_program(Screen& screen) {
    clear_screen(screen);
    // Nothing waits after this, so show the cleared screen before the display is restored.
    present_screen(screen);
    close_screen(screen);
}

void run_program(ProgramState& state, RunObserver* observer) {
    Screen& screen = state.screen;
    try {
        run_phases(screen, state.records, observer);
    } catch (const EndRequest&) {
        // Closing the window or a terminating signal ends the run as "yes" at the prompt does.
        try {
            finish(screen, state.records, observer);
        } catch (...) {
            restore_display(screen);
            throw;
        }
    } catch (...) {
        restore_display(screen);
        throw;
    }
}

void run_program(Platform& platform, const RunSettings& settings, RunObserver* observer) {
    // Everything the run needs is allocated here, once; nothing is allocated after this.
    const auto state = std::make_unique<ProgramState>(platform, settings);
    run_program(*state, observer);
}

void run_program(Platform& platform, RunObserver* observer) { run_program(platform, RunSettings{}, observer); }

}  // namespace clx
