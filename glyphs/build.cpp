// The glyph builder: draws the ten numerals one after another in the middle of the screen,
// each made bold by drawing its strokes over and over at shifted positions, and captures each
// into a store of its own.
#include <array>

#include "frame/draw.h"
#include "frame/screen.h"
#include "frame/waits.h"
#include "glyphs/glyphs.h"
#include "glyphs/recipes.h"

namespace clx {

namespace glyphs {

void draw_numeral(Screen& screen, int n, const DigitXTable& xTable) {
    const Recipe& r = recipe(n);
    const float c = xTable.x[static_cast<std::size_t>(xTable.positionIndex)];

    // Horizontal pass: every stroke shifted one pixel to the right per repetition.
    {
        float h = c + static_cast<float>(r.hFirst);
        const float end = c + static_cast<float>(r.hLast);
        const float step = 1.0f;
        while (h <= end) {
            draw_strokes(screen, r.horizontal, PassValues{h, 0.0f, c});
            present_build_frame(screen);
            h += step;
        }
    }
    // Vertical pass: x fixed at c, every stroke shifted one row down per repetition.
    if (!r.vertical.empty()) {
        float v = static_cast<float>(VFirst);
        const float end = static_cast<float>(VLast);
        const float step = 1.0f;
        while (v <= end) {
            draw_strokes(screen, r.vertical, PassValues{0.0f, v, c});
            present_build_frame(screen);
            v += step;
        }
    }
    // Single strokes, and one more frame so that the finished numeral is seen before the
    // screen clears for the next one.
    if (!r.single.empty()) {
        draw_strokes(screen, r.single, PassValues{0.0f, 0.0f, c});
        present_build_frame(screen);
    }
}

}  // namespace glyphs

DigitImage digit_image(const DigitImageSet& set, int n) {
    const std::span<const std::uint8_t> bytes = store_bytes(set.at(static_cast<std::size_t>(n)));
    const int width = bytes[0] | (bytes[1] << 8);
    const int height = bytes[2] | (bytes[3] << 8);
    return DigitImage{bytes.first(image_size(width, height))};
}

void build_digit_images(Screen& screen, DigitImageSet& set, DigitXTable& xTable) {
    constexpr std::size_t CentreEntry = 5;
    xTable.positionIndex = static_cast<int>(CentreEntry);
    xTable.x[CentreEntry] = glyphs::GlyphCentre;

    // 9 first: it draws on the screen the start-up has just cleared; every later numeral
    // clears the one before it away.
    for (int n = 9; n >= 0; --n) {
        if (n != 9) clear_screen(screen);
        glyphs::draw_numeral(screen, n, xTable);
        const float c = xTable.x[static_cast<std::size_t>(xTable.positionIndex)];
        capture_image(screen, c - glyphs::CaptureHalfWidth, glyphs::CaptureTop,
                      c + glyphs::CaptureHalfWidth, glyphs::CaptureBottom,
                      store_bytes(set[static_cast<std::size_t>(n)]));
    }
}

}  // namespace clx
