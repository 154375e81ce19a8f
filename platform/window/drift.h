// The screensaver's drift: a clock left on all night must not keep the same pixels lit for
// hours (an OLED or plasma screen would keep its image). Where it drifts, the 4:3 picture is
// kept a little smaller than the largest that fits, and each minute it moves a little within
// the output, bouncing between the edges along each axis at its own pace, so that over an
// hour it wanders across the spare room. The picture itself is only moved, never changed.
#pragma once

#include <cstdint>

#include "platform/fit.h"

namespace clx {

// The drifting picture's size: this share (in hundredths) of the largest 4:3 box that fits.
inline constexpr int DriftBoxPercent = 92;
// How many minutes a crossing of the spare room takes along each axis (different, so that the
// path over the room does not repeat for a long while).
inline constexpr int DriftMinutesAcross = 15;
inline constexpr int DriftMinutesDown = 11;

// The picture's box in an output of outputWidth x outputHeight pixels at drift step `step`
// (the minutes counted from any start): DriftBoxPercent of fit_box's size, at least one pixel
// each way, inside the output. An output with no room gives fit_box's box.
FitBox drifted_box(int outputWidth, int outputHeight, std::int64_t step);

// The drift step of a moment: the minutes since the epoch of realtime nanoseconds.
constexpr std::int64_t drift_step_at(std::int64_t realtimeNs) {
    constexpr std::int64_t Minute = 60'000'000'000;
    return realtimeNs >= 0 ? realtimeNs / Minute : -((-realtimeNs + Minute - 1) / Minute);
}

}  // namespace clx
