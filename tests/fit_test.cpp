// Where the surface goes in a window: the 4:3 box, its bars and the whole pre-scale factors;
// the sharp scale pixel by pixel, and the part of the box that a change of the surface reaches.
#include "platform/fit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <vector>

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

TEST(FirstWindowSize, ThreeQuartersOfTheDesktopInWholeSteps) {
    struct Case {
        int pw, ph, uw, uh;
        WindowSize want;
    };
    const Case cases[] = {
        // Without a preferred size: the largest 32 x 24 multiple within three quarters.
        {0, 0, 1280, 1024, {960, 720}},    // 960 x 768 allowed: the width decides
        {0, 0, 1920, 1050, {1024, 768}},   // 1440 x 787: 32 steps of 24 = 768
        {0, 0, 1920, 1080, {1056, 792}},   // 1440 x 810: 33 steps
        {0, 0, 3840, 2160, {2144, 1608}},  // 4K: 2880 x 1620, 67 steps
        {0, 0, 3840, 2112, {2112, 1584}},  // 4K under a panel
        {0, 0, 1707, 960, {960, 720}},     // 4K at 225 %, in desktop units: 1280 x 720 allowed
        {0, 0, 2560, 1280, {1280, 960}},   // exactly 1280 x 960: a whole multiple of 640 x 480
        {0, 0, 1024, 1366, {768, 576}},    // a portrait screen: the width decides
        {0, 0, 1366, 768, {768, 576}},     // 1024 x 576 allowed: 24 steps
        {0, 0, 500, 400, {352, 264}},      // 375 x 300: 11 steps
        {0, 0, 300, 200, {320, 240}},      // a tiny desktop: the smallest window
        {0, 0, 0, 0, {960, 720}},          // desktop unknown
        {0, 0, -5, 800, {960, 720}},
        // A preferred size where it fits, else as without one.
        {800, 500, 1920, 1080, {800, 500}},
        {800, 500, 800, 500, {800, 500}},
        {800, 500, 0, 0, {800, 500}},
        {800, 500, 799, 1000, {576, 432}},  // too wide by one
        {100, 50, 1920, 1080, {320, 240}},  // below the smallest window
        {-1, 720, 1920, 1080, {1056, 792}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " on " << c.uw << "x" << c.uh);
        const WindowSize got = first_window_size(c.pw, c.ph, c.uw, c.uh);
        EXPECT_EQ(got, c.want) << "got " << got.width << " x " << got.height;
        if (c.pw <= 0 && c.uw > 0 && c.uh > 0 && got.width > 320) {
            // Exactly 4:3, within three quarters of each side.
            EXPECT_EQ(got.width * 3, got.height * 4);
            EXPECT_LE(got.width * 4, c.uw * 3);
            EXPECT_LE(got.height * 4, c.uh * 3);
        }
    }
}

// ---- the sharp scale ----

using Samples = std::vector<AxisSample>;

Samples samples_of(int box, int surface, int factor) {
    Samples out;
    axis_samples(box, surface, factor, out);
    return out;
}

TEST(AxisSamples, TableOfSides) {
    struct Case {
        int box, surface, factor;
        int at;  // output pixel; -1 counts from the end
        AxisSample want;
    };
    const Case cases[] = {
        // the surface shown one for one
        {640, 640, 1, 0, {0, 0, 0}},
        {640, 640, 1, 317, {317, 317, 0}},
        {640, 640, 1, -1, {639, 639, 0}},
        // 960 across: enlarged to 1280, shrunk by 3/4; every third pixel blends two halves
        {960, 640, 2, 0, {0, 0, 0}},
        {960, 640, 2, 1, {0, 1, 128}},
        {960, 640, 2, 2, {1, 1, 0}},
        {960, 640, 2, 3, {2, 2, 0}},
        {960, 640, 2, 4, {2, 3, 128}},
        {960, 640, 2, -1, {639, 639, 0}},
        // 720 down: enlarged to 800; pixel 3 samples at 3.39 of the enlarged rows
        {720, 200, 4, 0, {0, 0, 0}},
        {720, 200, 4, 3, {0, 1, 99}},
        {720, 200, 4, -1, {199, 199, 0}},
        // a one-pixel box samples the middle of the surface
        {1, 640, 1, 0, {319, 320, 128}},
        // a factor cut by the largest texture: a plain linear enlargement, clamped at both ends
        {1000, 200, 1, 0, {0, 0, 0}},
        {1000, 200, 1, 4, {0, 1, 102}},
        {1000, 200, 1, -1, {199, 199, 0}},
        // a factor below 1 counts as 1
        {640, 640, 0, 5, {5, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " over " << c.surface << " x" << c.factor << " at " << c.at);
        const Samples s = samples_of(c.box, c.surface, c.factor);
        ASSERT_EQ(s.size(), static_cast<std::size_t>(c.box));
        const AxisSample got = s[static_cast<std::size_t>(c.at >= 0 ? c.at : c.box + c.at)];
        EXPECT_EQ(got, c.want) << "got " << got.first << ", " << got.second << " weight " << got.weight;
    }
    EXPECT_TRUE(samples_of(0, 640, 2).empty());
    EXPECT_TRUE(samples_of(-3, 640, 2).empty());
    EXPECT_TRUE(samples_of(100, 0, 2).empty());
}

// Over many sides: samples stay on the surface, blend neighbours only, and move forward, so
// that the output pixels reading any run of surface pixels form one run.
TEST(AxisSamples, SweepStaysOnTheSurfaceAndMovesForward) {
    for (const int surface : {ScreenWidth, ScreenHeight}) {
        for (int box = 1; box <= 3000; box += 13) {
            for (const int factor : {1, prescale_factors(box, box).x, prescale_factors(box, box).y, 7}) {
                SCOPED_TRACE(testing::Message() << box << " over " << surface << " x" << factor);
                const Samples s = samples_of(box, surface, factor);
                for (std::size_t o = 0; o < s.size(); ++o) {
                    ASSERT_GE(s[o].first, 0);
                    ASSERT_LT(s[o].second, surface);
                    ASSERT_TRUE(s[o].second == s[o].first || s[o].second == s[o].first + 1);
                    ASSERT_GE(s[o].weight, 0);
                    ASSERT_LE(s[o].weight, 255);
                    if (s[o].second == s[o].first) {
                        ASSERT_EQ(s[o].weight, 0);
                    }
                    if (o > 0) {
                        ASSERT_GE(s[o].first, s[o - 1].first);
                        ASSERT_GE(s[o].second, s[o - 1].second);
                    }
                }
                // A box at least as large as the surface reaches both of its edge pixels.
                if (box >= surface) {
                    ASSERT_EQ(s.front().first, 0);
                    ASSERT_EQ(s.back().second, surface - 1);
                }
            }
        }
    }
}

TEST(OutputSpan, TableOfChangedRuns) {
    // 960 across: surface pixel 2j is read by output pixels 3j and 3j + 1, 2j + 1 by 3j + 1 and 3j + 2.
    const Samples across = samples_of(960, 640, 2);
    struct Case {
        int first, last;
        OutputSpan want;
    };
    const Case cases[] = {
        {0, 0, {0, 2}},
        {1, 1, {1, 3}},
        {2, 2, {3, 5}},
        {0, 1, {0, 3}},
        {318, 321, {477, 483}},
        {639, 639, {958, 960}},
        {0, 639, {0, 960}},
        {-4, 0, {0, 2}},       // runs reaching past the surface are cut to it
        {639, 700, {958, 960}},
        {640, 700, {0, 0}},    // nothing on the surface
        {-5, -1, {0, 0}},
        {5, 4, {0, 0}},        // an empty run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "-" << c.last);
        const OutputSpan got = output_span(across, c.first, c.last);
        EXPECT_EQ(got, c.want) << "got " << got.begin << "-" << got.end;
    }
    EXPECT_EQ(output_span(Samples{}, 0, 10), (OutputSpan{0, 0}));
}

// The span is exactly the output pixels whose samples read the run, over many sides and runs.
TEST(OutputSpan, MatchesEveryPixelThatReadsTheRun) {
    std::mt19937 rng(7);
    for (int box = 1; box <= 2200; box += 37) {
        const Samples s = samples_of(box, ScreenHeight, prescale_factors(box, box).y);
        for (int k = 0; k < 20; ++k) {
            const int a = static_cast<int>(rng() % ScreenHeight);
            const int b = std::min(ScreenHeight - 1, a + static_cast<int>(rng() % 12));
            const OutputSpan span = output_span(s, a, b);
            for (int o = 0; o < box; ++o) {
                const AxisSample& x = s[static_cast<std::size_t>(o)];
                const bool reads = x.second >= a && x.first <= b;
                ASSERT_EQ(reads, o >= span.begin && o < span.end) << box << " run " << a << "-" << b << " pixel " << o;
            }
        }
    }
}

using Pixels = std::vector<std::uint8_t>;

TEST(ChangedRect, BoundsEveryDifference) {
    struct Change {
        int x, y;
        std::uint8_t value;
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        SurfaceRect want;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"top left pixel", {{0, 0, 1}}, {0, 0, 0, 0}},
        {"bottom right pixel", {{639, 199, 1}}, {639, 199, 639, 199}},
        {"two far apart", {{10, 5, 1}, {3, 150, 1}}, {3, 5, 10, 150}},
        {"a colon dot", {{315, 78, 1}, {323, 84, 1}, {319, 81, 1}}, {315, 78, 323, 84}},
        {"bits above the colour only", {{100, 100, 2}}, {}},
        {"the colour and bits above", {{100, 100, 3}, {200, 20, 2}}, {100, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pixels before(ScreenWidth * ScreenHeight, 0);
        for (std::size_t i = 0; i < before.size(); i += 7) before[i] = 1;  // something on show
        Pixels after = before;
        for (const Change& ch : c.changes) {
            std::uint8_t& p = after[static_cast<std::size_t>(ch.y * ScreenWidth + ch.x)];
            p = static_cast<std::uint8_t>(p ^ ch.value);
        }
        const SurfaceRect got = changed_rect(before.data(), after.data());
        EXPECT_EQ(got, c.want) << "got " << got.x0 << "," << got.y0 << " - " << got.x1 << "," << got.y1;
        EXPECT_EQ(got.empty(), c.want.empty());
    }
}

// Boxes of changed pixels, corners included.
Pixels with_boxes_flipped(const Pixels& before, std::initializer_list<SurfaceRect> boxes) {
    Pixels after = before;
    for (const SurfaceRect& b : boxes) {
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x) after[static_cast<std::size_t>(y * ScreenWidth + x)] ^= 1;
    }
    return after;
}

std::vector<SurfaceRect> rects_of(const ChangedRects& c) {
    return {c.rects.begin(), c.rects.begin() + c.count};
}

TEST(ChangedRects, CutWhereUnchangedRowsOrColumnsRunBetween) {
    struct Case {
        const char* what;
        std::vector<SurfaceRect> boxes;
        std::vector<SurfaceRect> want;
    };
    const SurfaceRect upperDot{309, 77, 329, 85}, lowerDot{309, 113, 329, 121}, numeral{441, 61, 551, 141};
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one pixel", {{5, 6, 5, 6}}, {{5, 6, 5, 6}}},
        {"the colon's two dots", {upperDot, lowerDot}, {upperDot, lowerDot}},
        {"the colon and a numeral", {upperDot, lowerDot, numeral}, {upperDot, lowerDot, numeral}},
        // Side by side in the same rows, then one row apart: cut; touching: one.
        {"two side by side", {{10, 10, 20, 20}, {22, 15, 30, 25}}, {{10, 10, 20, 20}, {22, 15, 30, 25}}},
        {"one row apart", {{10, 10, 20, 20}, {10, 22, 20, 30}}, {{10, 10, 20, 20}, {10, 22, 20, 30}}},
        {"touching", {{10, 10, 20, 20}, {21, 21, 30, 30}}, {{10, 10, 30, 30}}},
        {"an L", {{10, 10, 50, 12}, {10, 13, 12, 60}}, {{10, 10, 50, 60}}},
        // Apart across rows inside a part cut apart across columns.
        {"a column of two beside one", {{10, 10, 20, 20}, {10, 40, 20, 50}, {40, 10, 50, 50}},
         {{10, 10, 20, 20}, {10, 40, 20, 50}, {40, 10, 50, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pixels before(ScreenWidth * ScreenHeight, 0);
        Pixels after = before;
        for (const SurfaceRect& b : c.boxes) after = with_boxes_flipped(after, {b});
        EXPECT_EQ(rects_of(changed_rects(before.data(), after.data())), c.want);
    }
    // More parts than there is room for: the last ones are kept together, and all is covered.
    Pixels before(ScreenWidth * ScreenHeight, 0);
    Pixels after = before;
    for (int i = 0; i < 12; ++i) after = with_boxes_flipped(after, {{10 + 20 * i, 10, 15 + 20 * i, 15}});
    const ChangedRects many = changed_rects(before.data(), after.data());
    EXPECT_EQ(many.count, MaxChangedRects);
    EXPECT_EQ(many.rects[0], (SurfaceRect{10, 10, 15, 15}));
    EXPECT_EQ(many.rects[static_cast<std::size_t>(MaxChangedRects - 1)], (SurfaceRect{150, 10, 235, 15}));
}

// For changes of many shapes: the rectangles hold every changed pixel, each is tight around its
// changes, and through the window's scaler they reach output pixels that no other one reaches,
// which together are every output pixel that changed, drawn exactly as a fresh drawing has them.
TEST(ChangedRects, CoverEveryChangeAndReachDisjointOutput) {
    std::mt19937 rng(23);
    const std::pair<int, int> sizes[] = {{640, 480}, {1000, 300}, {333, 777}};
    for (int k = 0; k < 24; ++k) {
        SCOPED_TRACE(testing::Message() << "change " << k);
        Pixels a(ScreenWidth * ScreenHeight);
        for (auto& p : a) p = static_cast<std::uint8_t>(rng() % 4 == 0);
        Pixels b = a;
        const int blobs = 1 + static_cast<int>(rng() % (k < 12 ? 4 : 16));
        for (int i = 0; i < blobs; ++i) {
            const int x0 = static_cast<int>(rng() % ScreenWidth), y0 = static_cast<int>(rng() % ScreenHeight);
            const int x1 = std::min(ScreenWidth - 1, x0 + static_cast<int>(rng() % 40));
            const int y1 = std::min(ScreenHeight - 1, y0 + static_cast<int>(rng() % 30));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (rng() % 3 != 0) b[static_cast<std::size_t>(y * ScreenWidth + x)] ^= 1;
        }
        const ChangedRects got = changed_rects(a.data(), b.data());
        ASSERT_LE(got.count, MaxChangedRects);
        const auto changed = [&](int x, int y) {
            const std::size_t i = static_cast<std::size_t>(y * ScreenWidth + x);
            return ((a[i] ^ b[i]) & 1) != 0;
        };
        const auto inside = [](const SurfaceRect& r, int x, int y) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; };
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) {
                int holders = 0;
                for (int i = 0; i < got.count; ++i) holders += inside(got.rects[static_cast<std::size_t>(i)], x, y) ? 1 : 0;
                ASSERT_LE(holders, 1) << x << "," << y << " in two rectangles";
                if (changed(x, y)) {
                    ASSERT_EQ(holders, 1) << "changed pixel " << x << "," << y << " left out";
                }
            }
        for (int i = 0; i < got.count; ++i) {
            const SurfaceRect& r = got.rects[static_cast<std::size_t>(i)];
            bool top = false, bottom = false, left = false, right = false;
            for (int x = r.x0; x <= r.x1; ++x) top = top || changed(x, r.y0), bottom = bottom || changed(x, r.y1);
            for (int y = r.y0; y <= r.y1; ++y) left = left || changed(r.x0, y), right = right || changed(r.x1, y);
            EXPECT_TRUE(top && bottom && left && right) << "rectangle " << i << " is not tight";
        }
        for (const auto& [w, h] : sizes) {
            SharpScaler scaler;
            scaler.lay_out(w, h);
            for (int i = 0; i < BlendLevels; ++i) scaler.palette()[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i + 1);
            std::vector<std::uint32_t> shown(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
            scaler.draw_all(a.data(), shown.data(), w);
            const std::vector<std::uint32_t> before = shown;
            std::vector<int> sends(shown.size(), 0);
            for (int i = 0; i < got.count; ++i) {
                const FitBox sent = scaler.draw_changed(b.data(), got.rects[static_cast<std::size_t>(i)], shown.data(), w);
                for (int y = sent.y; y < sent.y + sent.height; ++y)
                    for (int x = sent.x; x < sent.x + sent.width; ++x) ++sends[static_cast<std::size_t>(y * w + x)];
            }
            std::vector<std::uint32_t> fresh(shown.size(), 0);
            scaler.draw_all(b.data(), fresh.data(), w);
            ASSERT_EQ(shown, fresh) << w << "x" << h;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                ASSERT_LE(sends[i], 1) << w << "x" << h << ": output pixel " << i << " sent twice";
                if (before[i] != fresh[i]) {
                    ASSERT_EQ(sends[i], 1) << w << "x" << h << ": output pixel " << i << " not sent";
                }
            }
        }
    }
}

// A box drawn in full, with the palette giving each level its own number.
struct Drawn {
    FitBox box;
    Samples cols, rows;
    std::vector<std::uint32_t> pixels;
};

std::vector<std::uint32_t> level_palette() {
    std::vector<std::uint32_t> p(BlendLevels);
    for (int i = 0; i < BlendLevels; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
    return p;
}

Drawn draw_full(const Pixels& surface, int outputWidth, int outputHeight) {
    Drawn d;
    d.box = fit_box(outputWidth, outputHeight);
    const Prescale f = prescale_factors(d.box.width, d.box.height);
    axis_samples(d.box.width, ScreenWidth, f.x, d.cols);
    axis_samples(d.box.height, ScreenHeight, f.y, d.rows);
    d.pixels.assign(static_cast<std::size_t>(d.box.width) * static_cast<std::size_t>(d.box.height), 9999);
    const auto palette = level_palette();
    scale_sharp(surface.data(), d.cols, d.rows, {0, d.box.width}, {0, d.box.height}, palette.data(), d.pixels.data(),
                d.box.width);
    return d;
}

TEST(ScaleSharp, BlendsOnlyAtEdges) {
    // One for one: a copy.
    Pixels surface(ScreenWidth * ScreenHeight, 0);
    for (int x = 100; x < 200; ++x) surface[static_cast<std::size_t>(50 * ScreenWidth + x)] = 1;
    const Drawn same = draw_full(surface, 640, 200 * 3 / 3);  // a 640 x 200 output holds a 267 x 200 box
    const Drawn copy = [&] {
        Drawn d;
        d.box = {0, 0, ScreenWidth, ScreenHeight};
        axis_samples(ScreenWidth, ScreenWidth, 1, d.cols);
        axis_samples(ScreenHeight, ScreenHeight, 1, d.rows);
        d.pixels.assign(ScreenWidth * ScreenHeight, 9999);
        const auto palette = level_palette();
        scale_sharp(surface.data(), d.cols, d.rows, {0, ScreenWidth}, {0, ScreenHeight}, palette.data(),
                    d.pixels.data(), ScreenWidth);
        return d;
    }();
    for (std::size_t i = 0; i < surface.size(); ++i) ASSERT_EQ(copy.pixels[i], surface[i] != 0 ? 256u : 0u) << i;
    EXPECT_EQ(same.box.width, 267);

    // All lit: every pixel at full colour, bars or not.
    const Pixels lit(ScreenWidth * ScreenHeight, 1);
    for (const auto& size : {std::pair{960, 720}, std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{100, 50}}) {
        const Drawn d = draw_full(lit, size.first, size.second);
        for (const std::uint32_t v : d.pixels) ASSERT_EQ(v, 256u) << size.first << "x" << size.second;
    }

    // 960 x 720: a lit surface column 2j + 1 shows as output column 3j + 2 fully lit, with
    // columns 3j + 1 and 3j + 3 half lit (128) from the blend across the edge.
    Pixels column(ScreenWidth * ScreenHeight, 0);
    for (int y = 0; y < ScreenHeight; ++y) column[static_cast<std::size_t>(y * ScreenWidth + 101)] = 1;
    const Drawn d = draw_full(column, 960, 720);
    const auto at = [&](int x, int y) { return d.pixels[static_cast<std::size_t>(y * d.box.width + x)]; };
    for (const int y : {0, 300, 719}) {
        EXPECT_EQ(at(150, y), 0u);
        EXPECT_EQ(at(151, y), 128u);
        EXPECT_EQ(at(152, y), 256u);
        EXPECT_EQ(at(153, y), 0u);
    }
}

// Drawing again only the output pixels that a change reaches gives the same picture as
// drawing the whole box anew, at every size, for changes of every shape.
TEST(ScaleSharp, ChangedPartDrawnAloneMatchesAFullDrawing) {
    std::mt19937 rng(11);
    const auto palette = level_palette();
    const std::pair<int, int> sizes[] = {{960, 720},  {1280, 720}, {1920, 1080}, {641, 481}, {100, 50},
                                         {1000, 300}, {3840, 2160}, {333, 777},  {1, 1}};
    for (const auto& [w, h] : sizes) {
        Pixels a(ScreenWidth * ScreenHeight);
        for (auto& p : a) p = static_cast<std::uint8_t>(rng() % 3 == 0);
        Drawn shown = draw_full(a, w, h);
        for (int k = 0; k < 12; ++k) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " change " << k);
            Pixels b = a;
            const int x0 = static_cast<int>(rng() % ScreenWidth);
            const int y0 = static_cast<int>(rng() % ScreenHeight);
            const int x1 = std::min(ScreenWidth - 1, x0 + static_cast<int>(rng() % (k < 6 ? 3 : 120)));
            const int y1 = std::min(ScreenHeight - 1, y0 + static_cast<int>(rng() % (k < 6 ? 3 : 80)));
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    if (rng() % 2 == 0) b[static_cast<std::size_t>(y * ScreenWidth + x)] ^= 1;
                }
            }
            const SurfaceRect r = changed_rect(a.data(), b.data());
            if (!r.empty()) {
                scale_sharp(b.data(), shown.cols, shown.rows, output_span(shown.cols, r.x0, r.x1),
                            output_span(shown.rows, r.y0, r.y1), palette.data(), shown.pixels.data(),
                            shown.box.width);
            }
            const Drawn full = draw_full(b, w, h);
            ASSERT_EQ(shown.pixels, full.pixels);
            a = b;
        }
    }
}

// The window's scaler: after a change, what it draws again is the whole change (the output
// equals a fresh drawing of the whole window) and the rectangle it returns, the only part the
// window sends on, holds every output pixel that changed.
TEST(SharpScaler, ChangeDrawnAndReportedMatchesAFreshWindow) {
    std::mt19937 rng(5);
    const std::pair<int, int> sizes[] = {{960, 720}, {1280, 720}, {641, 481}, {333, 777}, {1, 1}};
    for (const auto& [w, h] : sizes) {
        SharpScaler scaler;
        scaler.lay_out(w, h);
        for (int i = 0; i < BlendLevels; ++i) scaler.palette()[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i + 1);
        const auto draw_fresh = [&](const Pixels& surface) {
            std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
            scaler.draw_all(surface.data(), out.data(), w);
            return out;
        };
        Pixels a(ScreenWidth * ScreenHeight);
        for (auto& p : a) p = static_cast<std::uint8_t>(rng() % 3 == 0);
        std::vector<std::uint32_t> shown = draw_fresh(a);
        // Bars are colour 0 and nothing is left undrawn.
        for (const std::uint32_t v : shown) ASSERT_NE(v, 0u);
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " change " << k);
            Pixels b = a;
            const int x0 = static_cast<int>(rng() % ScreenWidth);
            const int y0 = static_cast<int>(rng() % ScreenHeight);
            for (int y = y0; y <= std::min(ScreenHeight - 1, y0 + 20); ++y)
                for (int x = x0; x <= std::min(ScreenWidth - 1, x0 + 30); ++x)
                    b[static_cast<std::size_t>(y * ScreenWidth + x)] ^= 1;
            const std::vector<std::uint32_t> before = shown;
            const FitBox sent = scaler.draw_changed(b.data(), changed_rect(a.data(), b.data()), shown.data(), w);
            const std::vector<std::uint32_t> fresh = draw_fresh(b);
            ASSERT_EQ(shown, fresh);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
                    if (before[i] == fresh[i]) continue;
                    ASSERT_TRUE(x >= sent.x && x < sent.x + sent.width && y >= sent.y && y < sent.y + sent.height)
                        << "changed pixel " << x << "," << y << " outside the rectangle sent";
                }
            }
            a = b;
        }
    }
}

// One fit for pixels and for terminal cells: a unit's shape counts in lowest terms, a unit
// too large for exact arithmetic keeps its shape, and a unit without area fits nothing.
TEST(FitBox, UnitShapes) {
    EXPECT_EQ(fit_box(80, 24, {3, 6}), fit_box(80, 24, {1, 2}));
    EXPECT_EQ(fit_box(80, 24, {std::int64_t{1} << 40, std::int64_t{1} << 41}), fit_box(80, 24, {1, 2}));
    EXPECT_EQ(fit_box(300, 100, {(std::int64_t{1} << 40) + 1, std::int64_t{1} << 41}), fit_box(300, 100, {1, 2}));
    // No overflow (the sanitizers would stop here), and the box stays inside the output.
    const FitBox wide = fit_box(INT_MAX, INT_MAX, {(std::int64_t{1} << 40) + 1, 3});
    EXPECT_EQ(wide.height, INT_MAX);
    EXPECT_GE(wide.width, 1);
    EXPECT_EQ(fit_box(80, 24, {0, 2}), FitBox{});
    EXPECT_EQ(fit_box(80, 24, {1, -2}), FitBox{});
    // Cells much taller than wide still give a box of at least one cell.
    EXPECT_EQ(fit_box(1, 1, {1, 4}), (FitBox{0, 0, 1, 1}));
}

}  // namespace
}  // namespace clx
