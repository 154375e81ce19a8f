/*
 * Builds the expected face on a new TestScreen by drawing the layout's colon, then stamping
 * numerals by exclusive or, so set pixels that overlap would cancel out.
 */
#include "support/composed_face.h"

#include "support/null_platform.h"

namespace clx::testing {

FaceLayout face_layout(const ClockDigits& digits) {
    return digits.at(1) == 0 ? FaceLayout{OneDigitRefs, 250} : FaceLayout{TwoDigitRefs, 319};
}

void xor_numeral(Surface& surface, const DigitImage& image, int left) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y)) surface.set(left + x, 61 + y, surface.at(left + x, 61 + y) ^ 1);
}

Surface composed_face(const DigitImageSet& numerals, const ClockDigits& digits) {
    TestScreen t;
    const FaceLayout layout = face_layout(digits);
    draw_colon(t.screen, layout.colonX);
    for (int position = 1; position <= 4; ++position) {
        // For 3:47 the digits are 0, 3, 4, 7: position 1 is skipped and the others land at columns
        // 109, 292 and 429.
        if (position == 1 && digits.at(1) == 0) continue;
        xor_numeral(t.screen.surface, digit_image(numerals, digits.at(position)),
                    layout.refs[static_cast<std::size_t>(position - 1)] - 50);
    }
    return t.screen.surface;
}

}  // namespace clx::testing
