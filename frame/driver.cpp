// The program driver. One thread, no timers: the clock cycle polls the time and the keyboard,
// and between two polls that found nothing new it lets the screen wait until something can
// have changed (a key, or the next instant at which the rounded second can change).
#include "frame/driver.h"

#include <memory>

#include "screens/screens.h"

namespace clx {

namespace {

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
    // The face is drawn afresh for the time now, which answers any stop reported before.
    (void)time_jumped(screen);
    clear_screen(screen);
    const ClockDigits digits = sample_time(screen, records.sample);
    records.face.digits = digits;
    records.minuteArmed = false;
    layout_face(digits, records.face, records.xTable);
    redraw_positions(screen, 1, records.face, records.xTable, records.images);
}

void draw_minute_update(Screen& screen, ClockRecords& records) {
    const ClockDigits digits = sample_time(screen, records.sample);
    update_face(screen, digits, records.face, records.xTable, records.images);
}

void run_clock(Screen& screen, ClockRecords& records, RunObserver* observer) {
    ClockStage stage = ClockStage::ClockStart;
    for (;;) {
        switch (stage) {
            case ClockStage::ClockStart:
                draw_clock_start(screen, records);
                notify(observer, RunMoment::ClockStarted, screen, records);
                stage = ClockStage::EvenCheck;
                break;

            // After every key poll: a program stopped and continued has a face that may be
            // minutes old, and the minute watch would put it right only at the next turn of
            // the minute; the cycle starts again at ClockStart, as after the quit prompt.
            case ClockStage::EvenCheck: {
                const int second = sample_seconds(screen, records.sample);
                if (poll_keys(screen, records.blinker) == KeyResult::QuitRequested) return;
                stage = ClockStage::AwaitOdd;
                if (time_jumped(screen)) {
                    stage = ClockStage::ClockStart;
                } else if (is_even_second(second)) {
                    flash_colon(screen, records.face.colonX, records.blinker);
                }
                break;
            }

            case ClockStage::AwaitOdd:
                stage = ClockStage::AwaitEven;
                for (;;) {
                    const int second = sample_seconds(screen, records.sample);
                    if (poll_keys(screen, records.blinker) == KeyResult::QuitRequested) return;
                    if (time_jumped(screen)) stage = ClockStage::ClockStart;
                    if (stage == ClockStage::ClockStart || !is_even_second(second)) break;
                    wait_for_change(screen);
                }
                if (stage == ClockStage::AwaitEven) flash_colon(screen, records.face.colonX, records.blinker);
                break;

            case ClockStage::AwaitEven:
                stage = ClockStage::MinuteCheck;
                for (;;) {
                    const int second = sample_seconds(screen, records.sample);
                    if (poll_keys(screen, records.blinker) == KeyResult::QuitRequested) return;
                    if (time_jumped(screen)) stage = ClockStage::ClockStart;
                    if (stage == ClockStage::ClockStart || is_even_second(second)) break;
                    wait_for_change(screen);
                }
                break;

            case ClockStage::MinuteCheck: {
                // No key is read here: the check runs once at the start of every even second.
                const int second = sample_seconds(screen, records.sample);
                stage = minute_turned(second, records.minuteArmed) ? ClockStage::MinuteUpdate
                                                                   : ClockStage::EvenCheck;
                break;
            }

            case ClockStage::MinuteUpdate:
                draw_minute_update(screen, records);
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

void run_program(Platform& platform, RunObserver* observer) {
    // Everything the run needs is allocated here, once; nothing is allocated after this.
    const auto state = std::make_unique<ProgramState>(platform);
    run_program(*state, observer);
}

}  // namespace clx
