// How a window behaves, whichever system draws it: full screen and what it saves, when the
// screensaver is held off, when the still pointer hides, the first and the smallest size (the
// pace of the start-up build is FramePacer in frame/timing.h, the words for the ends of a run
// platform/end_reasons.h). Plain values and small
// state machines over times in nanoseconds (frame/timing.h); the backend does the calls to its
// system that each answer asks for.
#pragma once

#include <cstdint>
#include <utility>

#include "frame/timing.h"
#include "platform/fit.h"

namespace clx {

// The title of every window of the clock.
inline constexpr const char* WindowTitle = "Chronoluminax";

// A window's place and size, in the desktop's coordinates.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// ---- the first size and the smallest ----

// The smallest a user may make the window: a quarter of a 640 x 480 screen each way, where
// the numerals are still told apart. (The first size is never below 320 x 240.)
inline constexpr WindowSize MinimumWindowSize{160, 120};

// The window's first place: first_window_size (platform/fit.h) for the preferred size and the
// usable area, centred on that area (an odd leftover unit to the right or below). An empty
// area (unknown) gives the size at 0, 0.
WindowRect first_window_rect(int preferredWidth, int preferredHeight, WindowRect usable);

// ---- full screen ----

// Full screen on and off. Entering remembers the window's place and size, to come back to on
// leaving; full screen is the desktop's own where a window manager keeps it, else the window
// covers its display itself ("by hand": an X server without a window manager, a kiosk). Only
// while full screen is the screensaver held off and the still pointer hidden.
class FullscreenState {
public:
    [[nodiscard]] bool on() const { return on_; }
    // Full screen made by the window itself, without a window manager.
    [[nodiscard]] bool by_hand() const { return byHand_; }
    [[nodiscard]] bool holds_screensaver() const { return on_; }
    [[nodiscard]] bool hides_still_pointer() const { return on_; }

    // Full screen begins; `windowed` is where the window is now.
    void enter(WindowRect windowed, bool byHand);
    // Full screen ends: where to put the window back, or an empty rectangle (width 0) when its
    // size was not known on entering and the desktop's own is to be kept.
    WindowRect leave();
    // Back to a window, nothing remembered (the window closed).
    void reset() { *this = {}; }

private:
    bool on_ = false;
    bool byHand_ = false;
    WindowRect windowed_{};
};

// A press of a pointer button toggles full screen at the second click of each quick pair of
// the left button (clicks counts the quick clicks in a row, 1 for a single click); never in a
// window of another program.
bool click_toggles_fullscreen(bool leftButton, int clicks, bool foreignWindow);

// ---- one wait ----

// What ends one wait of a window (Platform::wait_until): its deadline on the wall clock, the
// first key where keys may end it, a setting of the clock, a continue after a stop (the caller
// then reads the time afresh). A backend that cannot see a setting of the clock (`capped`)
// sleeps at most until WaitCap after the wait began, and then the wait is over: the caller
// looks at the time again. The backend reports what its sleeps and events bring.
class WaitEnds {
public:
    // A wait begins at `monotonicNow`: nothing has come yet.
    void begin(std::int64_t monotonicNow, bool capped);
    void key_arrived() { keyArrived_ = true; }
    void clock_set() { clockSet_ = true; }
    void continued() { continued_ = true; }
    // A pause, which a setting of the clock does not end, takes note of it and goes on.
    bool take_clock_set() { return std::exchange(clockSet_, false); }
    // How long the wait may still sleep, in nanoseconds, with the clocks read now; 0 when it is
    // over.
    [[nodiscard]] std::int64_t left(std::int64_t deadline, bool wakeOnInput, std::int64_t realNow,
                                    std::int64_t monotonicNow) const;

private:
    bool keyArrived_ = false;
    bool clockSet_ = false;
    bool continued_ = false;
    bool capped_ = false;
    std::int64_t capAt_ = 0;
};

// ---- the still pointer ----

// In full screen the pointer hides after it has not moved for Stillness. Times are on a
// monotonic clock, in nanoseconds.
class PointerStillness {
public:
    static constexpr std::int64_t Stillness = 2 * NanosPerSecond;

    // The pointer moved (or full screen began) at `now`. True when it was hidden, or not yet
    // watched, and must be shown.
    bool moved(std::int64_t now);
    // True once, at the first look at or after the hiding moment: hide the pointer now.
    bool take_hide(std::int64_t now);
    // No more hiding (full screen ended): the pointer shows.
    void stop() { hideAt_ = 0; }
    [[nodiscard]] bool watching() const { return hideAt_ != 0; }
    // How long a sleep that begins at `now` may last at most so as to wake for the hiding:
    // `longest` when nothing is to hide, never below 0.
    [[nodiscard]] std::int64_t sleep_limit(std::int64_t now, std::int64_t longest) const;

private:
    std::int64_t hideAt_ = 0;  // the moment the pointer hides; 0: none
};

}  // namespace clx
