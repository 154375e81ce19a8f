// The clock face put together by hand from the numeral images, with the positions as the face
// is designed, independently of the layout code: what a clock start must draw on a cleared
// screen for any four digits.
#pragma once

#include <array>

#include "clock/clock.h"
#include "frame/screen.h"
#include "glyphs/glyphs.h"

namespace clx::testing {

// The x references of positions 1-4 and the colon x of each layout.
inline constexpr std::array<int, 4> TwoDigitRefs{91, 228, 411, 548};
inline constexpr std::array<int, 4> OneDigitRefs{22, 159, 342, 479};

struct FaceLayout {
    std::array<int, 4> refs;
    int colonX;
};

// The one-digit layout when position 1 is 0 (hours 1-9 on the 12-hour dial, 0-9 on the
// 24-hour dial), the two-digit layout otherwise.
FaceLayout face_layout(const ClockDigits& digits);

// Exclusive-ors the image onto the surface with its top-left corner at (left, 61), pixel by pixel.
void xor_numeral(Surface& surface, const DigitImage& image, int left);

// The face of these digits as a clock start draws it on a cleared screen: the colon, and each
// numeral stamped 50 pixels left of its reference; a 0 in position 1 is left blank.
Surface composed_face(const DigitImageSet& numerals, const ClockDigits& digits);

}  // namespace clx::testing
