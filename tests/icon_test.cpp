// The icon: drawn from the numerals of the face at 10:08, a rounded screen on a clear ground,
// the numerals' band where the layout puts it, strokes kept visible at small sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "app/icon.h"

namespace clx {
namespace {

int alpha(std::uint32_t p) { return static_cast<int>(p >> 24); }
// The brightest channel.
int bright(std::uint32_t p) {
    return std::max({static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)});
}

int lit_count(const IconFace& f) {
    int n = 0;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) n += f.surface.at(x, y);
    return n;
}

TEST(Icon, TheFaceIsTheClockAtEightPastTen) {
    const IconFace face = icon_face();
    // Four numerals and the colon across the middle: wide, and as tall as the ink of a numeral
    // (its image is 81 rows, with blank rows at the edges).
    EXPECT_GE(face.y1 - face.y0 + 1, 70);
    EXPECT_LE(face.y1 - face.y0 + 1, 81);
    EXPECT_GT(face.x1 - face.x0 + 1, 4 * 111);
    EXPECT_LT(face.x0, ScreenWidth / 4);
    EXPECT_GT(face.x1, ScreenWidth * 3 / 4);
    // The colon is lit: its column at x 319 holds ink between the rows of the numerals.
    bool colon = false;
    for (int y = face.y0; y <= face.y1; ++y) colon = colon || face.surface.at(319, y) != 0;
    EXPECT_TRUE(colon);
}

TEST(Icon, ARoundedScreenOnAClearGroundWithTheNumeralsInItsBand) {
    const IconFace face = icon_face();
    for (const int size : {16, 24, 48, 64, 256}) {
        SCOPED_TRACE(size);
        const IconImage icon = draw_icon(size);
        ASSERT_EQ(icon.size, size);
        ASSERT_EQ(icon.argb.size(), static_cast<std::size_t>(size * size));
        const IconLayout l = icon_layout(thicken(face, size), size);
        // Clear in the corners and above and below the body; opaque in the middle.
        for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(alpha(icon.at(x, y)), 0) << x << "," << y;
        EXPECT_EQ(alpha(icon.at(size / 2, 0)), 0);
        EXPECT_EQ(alpha(icon.at(size / 2, size / 2)), 255);
        // Bright pixels only in the band (a pixel of smoothing on each side), and some there.
        const auto px = [&](double f) { return static_cast<int>(f * size); };
        int brightInBand = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const bool inBand = x >= px(l.faceLeft) - 1 && x <= px(l.faceRight) + 1 &&
                                    y >= px(l.faceTop) - 1 && y <= px(l.faceBottom) + 1;
                const std::uint32_t p = icon.at(x, y);
                if (alpha(p) == 255 && bright(p) > 200) {
                    EXPECT_TRUE(inBand) << "a bright pixel outside the band at " << x << "," << y;
                    ++brightInBand;
                }
            }
        }
        EXPECT_GT(brightInBand, size / 4);
    }
}

TEST(Icon, TheBandKeepsTheFacesShapeAndInkArea) {
    // At 512 pixels the strokes need no widening: the icon's ink is the face's, scaled.
    const IconFace face = icon_face();
    const int size = 512;
    EXPECT_EQ(lit_count(thicken(face, size)), lit_count(face));
    const IconLayout l = icon_layout(face, size);
    // The band has the face's 4:3 look: its columns are 2.4 times narrower than its rows.
    const double across = (l.faceRight - l.faceLeft) / (face.x1 - face.x0 + 1);
    const double down = (l.faceBottom - l.faceTop) / (face.y1 - face.y0 + 1);
    EXPECT_NEAR(down / across, 2.4, 1e-9);
    // The ink of the band (brightness over the band's pixels) is the face's lit share of it.
    const IconImage icon = draw_icon(size);
    double ink = 0;
    int pixels = 0;
    for (int y = static_cast<int>(l.faceTop * size); y < static_cast<int>(l.faceBottom * size); ++y) {
        for (int x = static_cast<int>(l.faceLeft * size); x < static_cast<int>(l.faceRight * size); ++x) {
            ink += (bright(icon.at(x, y)) - 10) / 245.0;  // the screen's black is 0x0A
            ++pixels;
        }
    }
    const double litShare = static_cast<double>(lit_count(face)) / ((face.x1 - face.x0 + 1) * (face.y1 - face.y0 + 1));
    EXPECT_NEAR(ink / pixels, litShare, litShare * 0.05);
}

TEST(Icon, SmallIconsWidenTheStrokes) {
    const IconFace face = icon_face();
    const IconFace small = thicken(face, 16);
    const IconFace mid = thicken(face, 48);
    // Every lit pixel stays lit; more ink at smaller sizes.
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            if (face.surface.at(x, y) != 0) {
                ASSERT_EQ(mid.surface.at(x, y), 1) << x << "," << y;
            }
        }
    }
    EXPECT_GT(lit_count(mid), lit_count(face));
    EXPECT_GT(lit_count(small), lit_count(mid));
    // At 48 pixels the vertical strokes are at least half an icon pixel wide: each lit run of
    // the middle row spans at least that many surface columns.
    const IconLayout l = icon_layout(mid, 48);
    const double columnsPerPixel = (mid.x1 - mid.x0 + 1) / ((l.faceRight - l.faceLeft) * 48);
    const int y = (mid.y0 + mid.y1) / 2;
    int run = 0;
    int shortest = ScreenWidth;
    for (int x = mid.x0; x <= mid.x1 + 1; ++x) {
        if (x <= mid.x1 && mid.surface.at(x, y) != 0) {
            ++run;
        } else if (run > 0) {
            shortest = std::min(shortest, run);
            run = 0;
        }
    }
    EXPECT_GE(shortest, static_cast<int>(columnsPerPixel * 0.5));
}

TEST(Icon, SizesOutsideOneTo4096AreRefused) {
    EXPECT_THROW(draw_icon(0), std::invalid_argument);
    EXPECT_THROW(draw_icon(-16), std::invalid_argument);
    EXPECT_THROW(draw_icon(4097), std::invalid_argument);
    EXPECT_EQ(draw_icon(1).size, 1);
}

}  // namespace
}  // namespace clx
