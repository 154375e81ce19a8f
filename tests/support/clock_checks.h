// Checks of the running clock as the scenario tests see it in presented frames: the face box
// and the colon area of the screen, a face drawn afresh for any digits to compare with, the
// digits read_time gives for a local time, and how long a face stayed behind the time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "clock/clock.h"
#include "frame/screen.h"
#include "platform/simulated/simulated.h"
#include "support/null_platform.h"

namespace clx::testing {

// The simulated platform and its units of time, by their short names in the scenario tests.
namespace sim_time {
using Sim = SimulatedPlatform;
inline constexpr std::int64_t S = Sim::Second;
inline constexpr std::int64_t MS = Sim::Millisecond;
inline constexpr std::int64_t Minute = 60 * S;
inline constexpr std::int64_t Hour = 60 * Minute;
}  // namespace sim_time

// The rows the face's numerals and colon stand in.
inline constexpr int FaceTop = 15, FaceBottom = 184;
// The colon area: both dots and the gap between them, around the layout's colon x.
inline constexpr int ColonHalfWidth = 10, ColonTop = 77, ColonBottom = 121;

// The digits read_time gives for a local time, on the given dial.
ClockDigits digits_read(const LocalTime& time, HourDial dial = HourDial::Twelve);

// The face on a surface read back from the stamps of either layout: "3:47", "11:05", or ""
// when the surface shows no face. colonX is set to the layout's colon.
std::string read_face(const Surface& s, const DigitImageSet& numerals, int& colonX);

// The face box (rows FaceTop to FaceBottom, every column) of a and b is the same.
bool same_face_box(const Surface& a, const Surface& b);

// The face box of `shown` is that of `fresh` everywhere outside the colon area around
// colonX: the face whatever the colon's phase.
bool same_face_outside_colon(const Surface& shown, const Surface& fresh, int colonX);

// Faces drawn afresh on a cleared screen, as a clock start draws them, on the numerals built
// once as the program builds them.
class FreshFaces {
public:
    FreshFaces();
    // The face of these digits; the surface stays as it is until the next draw.
    const Surface& draw(const ClockDigits& digits);
    // The face of a time of day (hour 0-23) on the given dial.
    const Surface& draw(int hour24, int minute, HourDial dial = HourDial::Twelve);
    // The colon x of the layout last drawn.
    [[nodiscard]] int colon_x() const { return colonX_; }
    [[nodiscard]] const DigitImageSet& numerals() const { return *images_; }

private:
    TestScreen ts_;
    std::unique_ptr<DigitImageSet> images_;
    int colonX_ = -1;
};

// What the colon area of a frame holds.
enum class ColonArea { Colon, Background, HalfDrawn };

// The colon area of a frame against the colon of either layout drawn alone (250 for a
// one-digit hour, 319 otherwise).
class ColonCheck {
public:
    ColonCheck();
    [[nodiscard]] ColonArea area(const Surface& s, int colonX) const;

private:
    std::unique_ptr<Surface> colon250_, colon319_;
};

// The longest stretch of frames whose face was not the time read at the frame: from the first
// such frame to the first one on time again.
class LateFace {
public:
    void frame(bool onTime, std::int64_t elapsed);
    // Drops a stretch in progress (the clock left the screen, or the time is not held yet).
    void forget() { since_ = -1; }
    // Closes the account at the last frame seen; true when the face was still late then.
    bool finish(std::int64_t lastFrame);
    [[nodiscard]] std::int64_t longest() const { return longest_; }

private:
    std::int64_t since_ = -1;
    std::int64_t longest_ = 0;
};

}  // namespace clx::testing
