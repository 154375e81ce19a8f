// Where the surface goes in a window: the 4:3 box, its bars and the whole pre-scale factors.
#include "platform/fit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "frame/screen.h"

namespace clx {
namespace {

struct FitCase {
    int outputWidth, outputHeight;
    FitBox box;
    Prescale factors;
};

const FitCase FitCases[] = {
    // a 4:3 output is filled exactly
    {640, 480, {0, 0, 640, 480}, {1, 3}},
    {1024, 768, {0, 0, 1024, 768}, {2, 4}},
    // wide outputs: bars left and right
    {1920, 1080, {240, 0, 1440, 1080}, {3, 6}},
    {1280, 720, {160, 0, 960, 720}, {2, 4}},
    {3840, 2160, {480, 0, 2880, 2160}, {5, 11}},
    {1280, 400, {373, 0, 533, 400}, {1, 2}},      // 533.33 rounds down
    {2560, 1600, {213, 0, 2133, 1600}, {4, 8}},   // a HiDPI laptop panel
    {100, 50, {16, 0, 67, 50}, {1, 1}},           // 66.67 rounds up; smaller than the surface
    {1921, 1080, {240, 0, 1440, 1080}, {3, 6}},   // the odd pixel goes to the right bar
    {801, 600, {0, 0, 800, 600}, {2, 3}},
    {641, 1, {320, 0, 1, 1}, {1, 1}},
    // tall and square outputs: bars above and below
    {800, 800, {0, 100, 800, 600}, {2, 3}},
    {640, 1000, {0, 260, 640, 480}, {1, 3}},
    {1080, 1920, {0, 555, 1080, 810}, {2, 5}},
    {1, 1, {0, 0, 1, 1}, {1, 1}},                 // 0.75 rounds up to a pixel
    {2, 100, {0, 49, 2, 2}, {1, 1}},              // 1.5 rounds up
    // nothing to show in
    {0, 0, {0, 0, 0, 0}, {1, 1}},
    {0, 480, {0, 0, 0, 0}, {1, 1}},
    {640, 0, {0, 0, 0, 0}, {1, 1}},
    {-5, 100, {0, 0, 0, 0}, {1, 1}},
    {100, -5, {0, 0, 0, 0}, {1, 1}},
};

TEST(FitBox, TableOfOutputSizes) {
    for (const FitCase& c : FitCases) {
        SCOPED_TRACE(testing::Message() << c.outputWidth << " x " << c.outputHeight);
        const FitBox box = fit_box(c.outputWidth, c.outputHeight);
        EXPECT_EQ(box, c.box) << "got " << box.x << "," << box.y << " " << box.width << "x" << box.height;
        const Prescale f = prescale_factors(box.width, box.height);
        EXPECT_EQ(f, c.factors) << "got " << f.x << " x " << f.y;
    }
}

// Over a sweep of output sizes: the box is inside the output, touches two opposite sides,
// is centred, and is 4:3 to within the rounding of its shorter-bound side.
TEST(FitBox, SweepKeepsShapeInsideAndCentred) {
    for (int w = 1; w <= 700; w += 7) {
        for (int h = 1; h <= 700; h += 11) {
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            const FitBox b = fit_box(w, h);
            ASSERT_GE(b.width, 1);
            ASSERT_GE(b.height, 1);
            ASSERT_GE(b.x, 0);
            ASSERT_GE(b.y, 0);
            ASSERT_LE(b.x + b.width, w);
            ASSERT_LE(b.y + b.height, h);
            ASSERT_TRUE(b.width == w || b.height == h);
            const int rightBar = w - b.x - b.width;
            const int bottomBar = h - b.y - b.height;
            ASSERT_TRUE(rightBar == b.x || rightBar == b.x + 1);
            ASSERT_TRUE(bottomBar == b.y || bottomBar == b.y + 1);
            // |3w - 4h| <= 2 means the rounded side is within half a pixel of the exact 4:3 side,
            // except where the output clips a one-pixel box.
            if (b.width > 1 && b.height > 1) {
                ASSERT_LE(std::abs(3 * b.width - 4 * b.height), 2);
            }
        }
    }
}

TEST(FitBox, HugeOutputsDoNotOverflow) {
    const FitBox b = fit_box(INT_MAX, INT_MAX);
    EXPECT_EQ(b.width, INT_MAX);
    EXPECT_EQ(b.height, static_cast<int>((static_cast<std::int64_t>(INT_MAX) * 3 * 2 + 4) / 8));
    EXPECT_EQ(b.x, 0);
    const Prescale f = prescale_factors(INT_MAX, INT_MAX);
    EXPECT_EQ(f.x, INT_MAX / ScreenWidth + 1);
    EXPECT_EQ(f.y, INT_MAX / ScreenHeight + 1);
}

// The factors are the smallest whole numbers that reach the box, so the smooth scale that
// follows only ever shrinks, by less than half.
TEST(Prescale, SmallestFactorsThatCoverTheBox) {
    for (int w = 1; w <= 4000; w += 37) {
        for (int h = 1; h <= 2500; h += 23) {
            const Prescale f = prescale_factors(w, h);
            ASSERT_GE(f.x * ScreenWidth, w);
            ASSERT_GE(f.y * ScreenHeight, h);
            if (f.x > 1) {
                ASSERT_LT((f.x - 1) * ScreenWidth, w);
            }
            if (f.y > 1) {
                ASSERT_LT((f.y - 1) * ScreenHeight, h);
            }
        }
    }
}

TEST(Prescale, LimitedByTheLargestTexture) {
    // An 8K panel's box, 5760 x 4320: 9 x 22 fits a 8192 limit, 4096 cuts both.
    EXPECT_EQ(prescale_factors(5760, 4320, 8192, 8192), (Prescale{9, 22}));
    EXPECT_EQ(prescale_factors(5760, 4320, 4096, 4096), (Prescale{6, 20}));
    // A limit below the surface itself still leaves the plain surface.
    EXPECT_EQ(prescale_factors(1440, 1080, 500, 100), (Prescale{1, 1}));
    // No limit.
    EXPECT_EQ(prescale_factors(5760, 4320, 0, -1), (Prescale{9, 22}));
}

TEST(FirstWindowSize, FitsTheDesktop) {
    struct Case {
        int pw, ph, uw, uh;
        WindowSize want;
    };
    const Case cases[] = {
        {960, 720, 1920, 1050, {960, 720}},   // fits as asked
        {960, 720, 960, 720, {960, 720}},     // exactly fits
        {960, 720, 0, 0, {960, 720}},         // desktop unknown
        {960, 720, 1024, 600, {720, 540}},    // nine tenths of 1024 x 600 is 921 x 540
        {960, 720, 961, 700, {840, 630}},     // too tall by a little
        {960, 720, 300, 200, {320, 240}},     // a tiny desktop: the smallest window
        {0, 0, 1920, 1080, {640, 480}},
        {-1, 720, 0, 0, {640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " on " << c.uw << "x" << c.uh);
        const WindowSize got = first_window_size(c.pw, c.ph, c.uw, c.uh);
        EXPECT_EQ(got, c.want) << "got " << got.width << " x " << got.height;
    }
}

}  // namespace
}  // namespace clx
