// The program driver: the phases of a run in their fixed order, and the clock cycle that ties
// the time, the face, the colon and the keys together.
#pragma once

#include "clock/clock.h"
#include "frame/screen.h"
#include "frame/waits.h"
#include "glyphs/glyphs.h"

namespace clx {

// The choices a run is started with, from outside the core (the command line); they stay as
// they are for the whole run. The defaults are the clock as it always was.
struct RunSettings {
    HourDial hourDial = HourDial::Twelve;  // the hour on the 12-hour dial, or of the day 0-23
};

// The long-lived records of a run. The driver owns one of each from start-up to the end;
// nothing here is allocated or resized once the clock has started.
struct ClockRecords {
    RunSettings settings{};    // as the run was started; never changed
    DigitImageSet images{};    // filled once by build_digit_images, read by the face
    DigitXTable xTable{};      // entry 5 the glyph centre, entries 1-4 the face positions
    ColonBlinker blinker{};    // survives the quit prompt; changed only by the digit keys
    ClockFace face{};          // rebuilt at every clock start
    TimeSample sample{};       // the latest reading
    bool minuteArmed = false;  // the minute watch; set afresh at every clock start
};

// The screen and the records of one run, allocated together once before the run begins.
struct ProgramState {
    explicit ProgramState(Platform& platform, const RunSettings& settings = {}) : screen(platform) {
        records.settings = settings;
    }
    Screen screen;
    ClockRecords records;
};

// The states of the clock cycle.
enum class ClockStage { ClockStart, EvenCheck, AwaitOdd, AwaitEven, MinuteCheck, MinuteUpdate };

// Moments of a run that an observer (a test, a benchmark) may want to look at. The program
// itself never needs one.
enum class RunMoment {
    NumeralsBuilt,   // build_digit_images has returned; numeral 0 is on the screen
    ClockStarted,    // ClockStart has drawn the whole face and the colon
    MinuteUpdated,   // MinuteUpdate has brought the face to the new minute
    QuitAsked,       // ESC was read on the clock; the quit prompt comes next
    Finished,        // finish_program has cleared the screen and restored the display
};

class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void at(RunMoment moment, const Screen& screen, const ClockRecords& records) = 0;
};

// The whole program: start-up, numeral building, title screen, clock and quit prompt, ended
// through finish_program. A platform's EndRequest (window closed, SIGTERM, ...) ends the run
// as "yes" at the quit prompt does. Any other exception restores the display before it goes
// on to the caller; a FatalError thus reaches the program's entry for its report.
void run_program(Platform& platform, RunObserver* observer = nullptr);

// The same run with the given settings.
void run_program(Platform& platform, const RunSettings& settings, RunObserver* observer = nullptr);

// The same run on a state that the caller has allocated, with the settings it holds.
void run_program(ProgramState& state, RunObserver* observer = nullptr);

// The clock cycle from ClockStart; returns when ESC has been read on the clock. After a jump
// of time (time_jumped: the platform reports a stop and continue or a change of zone, or a
// reading shows the clock set or the program frozen), the cycle goes back to ClockStart at
// its next key poll, so the face is right at once.
void run_clock(Screen& screen, ClockRecords& records, RunObserver* observer = nullptr);

// The drawing of ClockStart: clear the screen, sample the time (on the dial of the settings)
// into the sample and the face, disarm the minute watch, lay the face out and draw all four
// positions and the colon.
void draw_clock_start(Screen& screen, ClockRecords& records);

// The step of MinuteUpdate: sample the time and bring the face to it.
void draw_minute_update(Screen& screen, ClockRecords& records);

// The end of every run: clear the screen, show it, and restore the display.
void finish_program(Screen& screen);

}  // namespace clx
