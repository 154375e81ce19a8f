// Drawing and images: the exact pixels of ellipses, arcs, lines, boxes and fills, the image
// layout of capture_image, the exclusive-or of stamp_image, their fatal errors, and the safety
// of every operation against wild arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "frame/draw.h"
#include "frame/fatal.h"
#include "frame/screen.h"
#include "support/null_platform.h"

namespace clx {
namespace {

using Pixel = std::pair<int, int>;  // (x, y)
using PixelSet = std::set<Pixel>;

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The division is done in single precision and then widened, so these differ slightly from the
// double quotients 5.0 / 7.0 and so on. The tests need the single-precision values because the
// screen's own default aspect is a float as well.
constexpr double Aspect5_7 = static_cast<double>(5.0f / 7.0f);
constexpr double Aspect5_14 = static_cast<double>(5.0f / 14.0f);
constexpr double Aspect25_51 = static_cast<double>(25.0f / 51.0f);

// Collects the pixels of one colour into an ordered set, so two pictures can be compared however
// they were drawn. Passing 0 collects the cleared pixels, which is how drawing in colour 0 on a
// fully lit surface is checked.
PixelSet lit(const Surface& s, int colour = 1) {
    PixelSet out;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (s.at(x, y) == colour) out.insert({x, y});
    return out;
}

// The extremes of a pixel set, all inclusive. The starting values are inverted, so the first pixel
// replaces all four, and an empty set is left with left 640 and right -1.
struct Bounds {
    int left = ScreenWidth, top = ScreenHeight, right = -1, bottom = -1;
};

Bounds bounds(const PixelSet& pixels) {
    Bounds b;
    for (auto [x, y] : pixels) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
    }
    return b;
}

// GoogleTest builds a new fixture for each test, so nothing drawn in one test reaches the next.
// screen and surface are references into t, not copies: a drawing call on screen shows at once in
// surface.
class Draw : public ::testing::Test {
protected:
    testing::TestScreen t;
    Screen& screen = t.screen;
    Surface& surface = t.screen.surface;

    // Sets whole words of pixels at once. Here any colour but 0 lights the surface, unlike the
    // drawing calls, which look at the lowest bit: fill_all(2) would light it, while drawing in 2
    // clears.
    void fill_all(int colour) { surface.pixels.fill(colour != 0 ? ~Surface::Word{0} : 0); }
};

// ---------------------------------------------------------------------------------------------
// round_coordinate

TEST(RoundCoordinate, NearestWithHalvesToEven) {
    // 0.49999999999999994 is the largest double below one half; adding 0.5 and taking the floor
    // would give 1, because the sum itself rounds up to 1.0. 639.5 and 199.5 round to even and so
    // land one past the last column and row, which later tests use as corners off the surface.
    const std::pair<double, int> cases[] = {
        {0.0, 0},   {0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},   {-0.5, 0}, {-1.5, -2},
        {-2.5, -2}, {2.4, 2},   {2.6, 3},    {-2.6, -3},  {319.0, 319}, {99.49999, 99},
        {0.49999999999999994, 0}, {639.5, 640}, {199.5, 200},
    };
    for (auto [value, expected] : cases) EXPECT_EQ(round_coordinate(value), expected) << value;
}

// Out-of-range values must end up far outside the surface, since converting such a double straight
// to int is undefined in C++. The exact limit is left open; a million in the right direction is
// enough to pass.
TEST(RoundCoordinate, WildValuesSaturateFarOffTheSurface) {
    for (double v : {Inf, 1e300, 1e20, 3e9}) EXPECT_GE(round_coordinate(v), 1'000'000) << v;
    for (double v : {-Inf, -1e300, -1e20, -3e9}) EXPECT_LE(round_coordinate(v), -1'000'000) << v;
    // NaN has no direction, so either far side is accepted. What matters is that it can't come out
    // as a coordinate on the surface, such as 0.
    const int n = round_coordinate(NaN);
    EXPECT_TRUE(n >= 1'000'000 || n <= -1'000'000);
}

// ---------------------------------------------------------------------------------------------
// draw_ellipse

TEST_F(Draw, ColonDotOutlineIsExactlyTheKnownPixels) {
    // The outline is built from its rows, for radii 10 and 4: 18 pixels on the two outer rows,
    // then 12, 8, and 6 on the middle three. That makes 44, the count the colour test below relies
    // on.
    const int cx = 100, cy = 50;
    PixelSet expected;
    for (int dy : {-4, 4})
        for (int dx = -4; dx <= 4; ++dx) expected.insert({cx + dx, cy + dy});
    for (int dy : {-3, 3})
        for (int dx : {-7, -6, -5, 5, 6, 7}) expected.insert({cx + dx, cy + dy});
    for (int dy : {-2, 2})
        for (int dx : {-9, -8, 8, 9}) expected.insert({cx + dx, cy + dy});
    for (int dy : {-1, 0, 1})
        for (int dx : {-10, 10}) expected.insert({cx + dx, cy + dy});

    draw_ellipse(screen, cx, cy, 10);
    EXPECT_EQ(lit(surface), expected);
}

// Each omitted argument is checked by changing the matching default on the screen and watching the
// picture follow it, so the defaults have to be read at the time of the call.
TEST_F(Draw, OmittedAspectAndColourComeFromTheScreen) {
    // The default aspect is single precision as given: r 10 gives ry 4 (4.1666669).
    draw_ellipse(screen, 100, 50, 10, std::nullopt, std::nullopt, static_cast<double>(DefaultAspect));
    const PixelSet withDefault = lit(surface);
    clear_screen(screen);
    draw_ellipse(screen, 100, 50, 10);
    EXPECT_EQ(lit(surface), withDefault);

    clear_screen(screen);
    screen.defaultAspect = 0.5f;
    draw_ellipse(screen, 100, 50, 10);
    const Bounds b = bounds(lit(surface));
    EXPECT_EQ(b.bottom - b.top, 10);  // ry = 5

    screen.defaultAspect = DefaultAspect;
    // Drawing in colour 0 would not show on a cleared surface. On a lit one the outline appears as
    // the cleared pixels, which must be the same set as before.
    fill_all(1);
    screen.defaultColour = 0;
    draw_ellipse(screen, 100, 50, 10);
    EXPECT_EQ(lit(surface, 0), withDefault);
}

// rx and ry are the half extents measured on the drawn picture, not the rounded radii. The two
// differ for very flat outlines, where a radius of 10 reaches just 8 columns out.
struct RadiusCase {
    double radius;
    double aspect;
    int rx;
    int ry;
};

TEST_F(Draw, RadiiFollowTheAspectRule) {
    const RadiusCase cases[] = {
        {50, Aspect25_51, 50, 25},
        {50, Aspect5_7, 50, 36},
        {50, Aspect5_14, 50, 18},
        {10, static_cast<double>(DefaultAspect), 10, 4},
        {10, 1.0, 10, 10},        // aspect 1: ry = r, rx = r / 1
        {10, 2.0, 5, 10},         // aspect above 1: ry = r, rx = r / a
        {20, 8.0, 2, 20},         // rx = 2.5, half to even
        {28, 8.0, 4, 28},         // rx = 3.5, half to even
        {5, 0.5, 5, 2},           // ry = 2.5, half to even
        {7, 0.5, 7, 4},           // ry = 3.5, half to even
        {2.5, 0.99, 2, 2},        // rx = 2.5 -> 2, ry = 2.475 -> 2
        // ry rounds to 0 and is used as 1. So flat an outline stops short of rx: it runs along
        // rows -1 and 1 to x = 7 and meets row 0 only at x = 8.
        {10, 0.01, 8, 1},
        {10, 0.0, 8, 1},          // aspect 0 likewise
        {0.2, 0.5, 1, 1},         // both round to 0: used as 1
        {10, 1e30, 1, 10},        // rx rounds to 0: used as 1
        {10, -1.0, 10, 10},       // a negative aspect counts by its magnitude
        {-10, static_cast<double>(DefaultAspect), 10, 4},  // so does a negative radius
    };
    // The centre (320, 100) leaves room for the largest of these outlines, so clipping can't
    // shorten an extent and hide a wrong radius.
    for (const RadiusCase& c : cases) {
        clear_screen(screen);
        draw_ellipse(screen, 320, 100, c.radius, 1, std::nullopt, c.aspect);
        const Bounds b = bounds(lit(surface));
        EXPECT_EQ(b.left, 320 - c.rx) << c.radius << " " << c.aspect;
        EXPECT_EQ(b.right, 320 + c.rx) << c.radius << " " << c.aspect;
        EXPECT_EQ(b.top, 100 - c.ry) << c.radius << " " << c.aspect;
        EXPECT_EQ(b.bottom, 100 + c.ry) << c.radius << " " << c.aspect;
    }
}

// Both centre halves go to the even neighbour: 320.5 down to 320 and 99.5 up to 100. Mirroring
// about that centre maps x to 640 - x and y to 200 - y, and the extremes are 320 - 50 = 270 and
// 100 - 36 = 64.
TEST_F(Draw, OutlineIsSymmetricAndCentreIsRounded) {
    draw_ellipse(screen, 320.5, 99.5, 50, 1, std::nullopt, Aspect5_7);  // centre (320, 100)
    const PixelSet p = lit(surface);
    for (auto [x, y] : p) {
        EXPECT_TRUE(p.count({640 - x, y})) << x << "," << y;
        EXPECT_TRUE(p.count({x, 200 - y})) << x << "," << y;
    }
    const Bounds b = bounds(p);
    EXPECT_EQ(b.left, 270);
    EXPECT_EQ(b.top, 64);
}

// 81 is odd and draws in 1, 10 is even and draws in 0, and -1 has its lowest bit set and draws in
// 1. The 110 cleared pixels are the 10 x 10 box plus the line's 10, which don't overlap.
TEST_F(Draw, ColourCountsByItsLowestBit) {
    draw_ellipse(screen, 100, 50, 10, 81);
    const PixelSet ones = lit(surface);
    EXPECT_EQ(ones.size(), 44u);
    fill_all(1);
    draw_ellipse(screen, 100, 50, 10, 10);
    EXPECT_EQ(lit(surface, 0), ones);
    fill_all(1);
    fill_box(screen, 0, 0, 9, 9, 10);
    draw_line(screen, 20, 0, 29, 0, 10);
    EXPECT_EQ(lit(surface, 0).size(), 110u);
    clear_screen(screen);
    draw_line(screen, 20, 0, 29, 0, -1);
    EXPECT_EQ(lit(surface).size(), 10u);
}

TEST_F(Draw, OutlinePartlyOffTheSurfaceKeepsTheVisiblePixels) {
    draw_ellipse(screen, 320, 100, 50, 1, std::nullopt, Aspect5_7);
    const PixelSet whole = lit(surface);
    // The same outline moved so that its centre sits on the left edge: the visible half stays.
    clear_screen(screen);
    // With the centre at x = 0 the visible half is the uncut outline moved left by 320. Clipping
    // may drop pixels, but it must not shift or reshape those that remain.
    draw_ellipse(screen, 0, 100, 50, 1, std::nullopt, Aspect5_7);
    PixelSet expected;
    for (auto [x, y] : whole)
        if (x - 320 >= 0) expected.insert({x - 320, y});
    EXPECT_EQ(lit(surface), expected);
}

// ---- arcs ----

struct ArcScene : Draw {
    // Clears the screen first, so the surface afterwards holds just this one arc and anything
    // drawn earlier is gone. The defaults give radii 50 and 36 about (320, 100), the numbers the
    // tests below work with.
    PixelSet arc(double start, double end, double radius = 50, double aspect = Aspect5_7) {
        clear_screen(screen);
        draw_ellipse(screen, 320, 100, radius, 1, Arc{start, end}, aspect);
        return lit(surface);
    }
    PixelSet whole(double radius = 50, double aspect = Aspect5_7) {
        clear_screen(screen);
        draw_ellipse(screen, 320, 100, radius, 1, std::nullopt, aspect);
        return lit(surface);
    }
};

// Angles are in radians and grow anticlockwise, while rows grow downwards, so a point at height v
// above the centre is on row 100 - v. 4.7 is just short of 3 pi / 2 = 4.712, the lowest point,
// hence a start at (50 cos 4.7, 36 sin 4.7) = (-0.6, -36).
TEST_F(ArcScene, ArcThroughAngleZeroAndItsComplementCoverTheOutline) {
    const PixelSet outline = whole();
    const PixelSet through0 = arc(4.7, 0.21);
    const PixelSet rest = arc(0.21, 4.7);

    // 4.7 -> 0.21 runs from just left of the lowest point through the rightmost point to a
    // little above it.
    EXPECT_TRUE(through0.count({320, 136}));   // lowest point
    EXPECT_TRUE(through0.count({319, 136}));   // just left of it: the start (-1, -36)
    EXPECT_FALSE(through0.count({318, 136}));
    EXPECT_TRUE(through0.count({370, 100}));   // rightmost point
    EXPECT_FALSE(through0.count({320, 64}));   // top
    EXPECT_FALSE(through0.count({270, 100}));  // leftmost
    EXPECT_TRUE(rest.count({320, 64}));
    EXPECT_TRUE(rest.count({270, 100}));
    EXPECT_FALSE(rest.count({370, 100}));

    // Two arcs with swapped ends must make up the whole outline between them, with no gap and no
    // overlap beyond the ends. Both sets are built in one pass: the union to compare with the
    // outline, the overlap to examine.
    PixelSet both;
    PixelSet either = through0;
    for (const Pixel& p : rest) {
        if (through0.count(p)) both.insert(p);
        either.insert(p);
    }
    EXPECT_EQ(either, outline);
    // Only the end pixels are shared: the start (-1, -36) and, at 0.21, the outline pixels at
    // the position of (49, 8).
    for (const Pixel& p : both) {
        const bool nearStart = p == Pixel{319, 136};
        // The end at 0.21 is at 50 cos 0.21 = 48.9 and 36 sin 0.21 = 7.5, so (49, 8), which is
        // pixel (369, 92). The window leaves a few pixels around it, because several outline
        // pixels there may count as that position.
        const bool nearEnd = p.first >= 367 && p.second >= 91 && p.second <= 93;
        EXPECT_TRUE(nearStart || nearEnd) << p.first << "," << p.second;
    }
    EXPECT_TRUE(both.count({319, 136}));
    EXPECT_GE(both.size(), 2u);
}

// 3.16 is just past pi, so the arc starts at the leftmost point and runs down to 4.7, just left of
// the lowest one. With ry = 50 * 5/14 = 17.86, rounded to 18, the lowest row is 118.
TEST_F(ArcScene, ArcsAreSubsetsOfTheOutlineWithTheirEndsAtTheRightPlaces) {
    const PixelSet outline = whole(50, Aspect5_14);
    const PixelSet a = arc(3.16, 4.7, 50, Aspect5_14);  // left to bottom, the lower-left quarter
    for (const Pixel& p : a) {
        EXPECT_TRUE(outline.count(p));
        EXPECT_LE(p.first, 320);
        EXPECT_GE(p.second, 100);
    }
    EXPECT_TRUE(a.count({270, 100}) || a.count({270, 101}));
    EXPECT_TRUE(a.count({319, 118}));
    EXPECT_FALSE(a.count({321, 118}));
}

// Two angles whose end points fall on the same pixel of the outline. In the table, d stands for
// start minus end.
struct SamePixelCase {
    double start;
    double end;
    bool wholeOutline;  // otherwise just the one pixel at the start point
};

// When both ends share a pixel, the pixels alone can't tell an empty arc from a full turn, so the
// angles decide. 1.0 and 1.001 both land on (27, 30), yet from 1.0 to 1.001 is one pixel, and from
// 1.001 to 1.0 goes all the way round.
TEST_F(ArcScene, EndsOnOnePixelDrawEitherTheWholeOutlineOrThatPixel) {
    const PixelSet outline = whole();
    const SamePixelCase cases[] = {
        {1.0, 1.0, false},                                // d = 0
        {0.0, 2 * std::numbers::pi, true},                // d < 0, end - start > pi
        {2 * std::numbers::pi, 0.0, false},               // d > pi
        {1.0, 1.001, false},                              // d < 0, end - start small
        {1.001, 1.0, true},                               // 0 < d <= pi
    };
    for (const SamePixelCase& c : cases) {
        const PixelSet p = arc(c.start, c.end);
        if (c.wholeOutline) {
            EXPECT_EQ(p, outline) << c.start << " " << c.end;
        } else {
            // The expected pixel is worked out from the start angle alone. lround takes halves
            // away from zero, unlike the drawing code, but no angle in the table gives a half, so
            // the two agree: 1.0 gives 27.01 and 30.29, pixel (347, 70).
            const int u = static_cast<int>(std::lround(50 * std::cos(c.start)));
            const int v = static_cast<int>(std::lround(36 * std::sin(c.start)));
            EXPECT_EQ(p, (PixelSet{{320 + u, 100 - v}})) << c.start << " " << c.end;
        }
    }
}

// The expected pictures are put together from draw_line and a plain arc with positive angles, so
// this also fixes that the radius line has the same pixels as a line drawn from the centre. The
// screen is cleared in between because arc leaves its picture behind.
TEST_F(ArcScene, NegativeAnglesAddARadiusLineToThatEnd) {
    // -0.5 stands for 0.5 and adds a line from the centre to its end point, (44, 17) up:
    // 50 cos 0.5 = 43.9 and 36 sin 0.5 = 17.3.
    const PixelSet negative = arc(-0.5, 2.0);
    clear_screen(screen);
    draw_line(screen, 320, 100, 364, 83);
    draw_ellipse(screen, 320, 100, 50, 1, Arc{0.5, 2.0}, Aspect5_7);
    EXPECT_EQ(negative, lit(surface));
    EXPECT_TRUE(negative.count({320, 100}));
    EXPECT_TRUE(negative.count({342, 91}));  // on the radius line, away from the outline

    // Both ends negative: two radius lines; the second to (-21, 33) up (-20.8, 32.7).
    const PixelSet both = arc(-0.5, -2.0);
    clear_screen(screen);
    draw_line(screen, 320, 100, 364, 83);
    draw_line(screen, 320, 100, 299, 67);
    draw_ellipse(screen, 320, 100, 50, 1, Arc{0.5, 2.0}, Aspect5_7);
    EXPECT_EQ(both, lit(surface));

    // A negative end on the arc that passes angle 0 draws the same outline as its magnitude.
    const PixelSet plain = arc(4.7, 0.21);
    const PixelSet withLine = arc(4.7, -0.21);
    // The picture with the negative end also holds the radius line, so the plain arc must be
    // contained in it rather than equal to it. The centre pixel tells them apart: it belongs to
    // the line alone.
    for (const Pixel& p : plain) EXPECT_TRUE(withLine.count(p));
    EXPECT_TRUE(withLine.count({320, 100}));
    EXPECT_FALSE(plain.count({320, 100}));
}

// ---------------------------------------------------------------------------------------------
// draw_line

// Bresenham's rule stepped literally, from the end with the smaller x, with no clipping.
std::vector<Pixel> reference_line(long long x1, long long y1, long long x2, long long y2) {
    // The direction matters where the ideal line passes exactly between two pixels. From the left,
    // (0, 0) to (2, 1) goes through (1, 1); from the right it would go through (1, 0). Vertical
    // lines are left as given, since they have no ties and the same pixels either way.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const long long dx = x2 - x1, dy = std::llabs(y2 - y1), sy = y2 >= y1 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // The decision value's sign says whether the next step also moves along the minor axis, and a
    // tie at 0 does move. For (0, 0) to (4, 2) it starts at 2 * 2 - 4 = 0, so the line goes
    // straight to (1, 1), then to (2, 1) with the value at -4.
    long long x = x1, y = y1, decision = 2 * minor - major;
    std::vector<Pixel> out;
    for (long long i = 0; i <= major; ++i) {
        // Clamping to one past each edge keeps points outside the surface outside and points on it
        // unchanged, so the long long values can be narrowed to int for the test without wrapping
        // round onto the surface.
        if (Surface::on_surface(static_cast<int>(std::clamp(x, -1LL, 640LL)),
                                static_cast<int>(std::clamp(y, -1LL, 200LL))))
            out.emplace_back(static_cast<int>(x), static_cast<int>(y));
        // The major axis advances each time; the minor one follows when the decision is 0 or more.
        // The whole line is walked even where it is off the surface, so the position and decision
        // on entering are exact, which is what a clipping shortcut has to reproduce.
        if (xMajor) ++x; else y += sy;
        if (decision >= 0) {
            if (xMajor) y += sy; else ++x;
            decision += 2 * minor - 2 * major;
        } else {
            decision += 2 * minor;
        }
    }
    return out;
}

struct LineCase {
    int x1, y1, x2, y2;
    std::vector<Pixel> pixels;
};

TEST_F(Draw, LinePixelsFollowBresenhamFromTheLeftEnd) {
    const LineCase cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {10, 4, 12, 0, {{10, 4}, {11, 3}, {11, 2}, {12, 1}, {12, 0}}},
        {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},          // traced from the right: (1, 0)
        {5, 5, 5, 5, {{5, 5}}},
        {3, 7, 3, 9, {{3, 7}, {3, 8}, {3, 9}}},
        {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {0, 0, 6, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
    };
    for (const LineCase& c : cases) {
        // Drawing with swapped ends must give the same pixels, because the line is traced from the
        // end with the smaller x either way.
        for (bool reversed : {false, true}) {
            clear_screen(screen);
            if (reversed) draw_line(screen, c.x2, c.y2, c.x1, c.y1);
            else draw_line(screen, c.x1, c.y1, c.x2, c.y2);
            EXPECT_EQ(lit(surface), PixelSet(c.pixels.begin(), c.pixels.end()))
                << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << (reversed ? " reversed" : "");
        }
    }
}

// Clipping must not restart the line at the surface edge: a line from the cut point has a
// different slope in whole pixels and would shift some of them. Comparing with the unclipped
// reference shows any such shift.
TEST_F(Draw, ClippedLinesSetExactlyTheVisiblePixelsOfTheWholeLine) {
    struct Ends {
        long long x1, y1, x2, y2;
    };
    std::vector<Ends> ends = {
        {-100, -50, 700, 250}, {-1000, 37, 1500, 160}, {320, -5000, 321, 5000},
        {-3, -3, 3, 3},        {-7, 205, 646, -9},     {639, 199, 700, 260},
        {-640, 100, 1279, 99}, {600, -1000, 650, 1000}, {-5, 0, 5, 0},
        {-3'000'000, -1'000'000, 3'000'000, 1'000'300},
    };
    // The seed is fixed, so a failing line comes back on the next run with the same standard
    // library. The ranges reach 2,000 columns and 1,200 rows beyond the surface, giving a mix of
    // lines that cross it, touch it and miss it.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> xs(-2000, 2640), ys(-1200, 1400);
    for (int i = 0; i < 400; ++i) ends.push_back({xs(rng), ys(rng), xs(rng), ys(rng)});
    for (const Ends& e : ends) {
        clear_screen(screen);
        draw_line(screen, static_cast<double>(e.x1), static_cast<double>(e.y1),
                  static_cast<double>(e.x2), static_cast<double>(e.y2));
        const std::vector<Pixel> ref = reference_line(e.x1, e.y1, e.x2, e.y2);
        EXPECT_EQ(lit(surface), PixelSet(ref.begin(), ref.end()))
            << e.x1 << "," << e.y1 << " " << e.x2 << "," << e.y2;
    }
}

TEST_F(Draw, HugeAndWildLinesDrawOnlyWhatLiesOnTheSurface) {
    draw_line(screen, -1e9, 100, 1e9, 100);
    PixelSet row;
    for (int x = 0; x < ScreenWidth; ++x) row.insert({x, 100});
    EXPECT_EQ(lit(surface), row);

    clear_screen(screen);
    // Both coordinates saturate to the same far values, so the line still runs along y = x and
    // shows as one pixel on each of the 200 rows. Different limits for x and y would tilt it.
    draw_line(screen, -1e300, -1e300, 1e300, 1e300);
    PixelSet diagonal;
    for (int i = 0; i < ScreenHeight; ++i) diagonal.insert({i, i});
    EXPECT_EQ(lit(surface), diagonal);

    clear_screen(screen);
    draw_line(screen, 320, -Inf, 320, Inf);
    EXPECT_EQ(lit(surface).size(), 200u);

    // Wholly outside: nothing, however long.
    clear_screen(screen);
    // These pass above the surface, to its right and below it, and the NaN one shrinks to a point
    // off it. The first two are very long, so walking them pixel by pixel would take far more
    // steps than the lines that are seen.
    draw_line(screen, -1e9, -5, 1e9, -1);
    draw_line(screen, 700, -1e9, 2000, 1e9);
    draw_line(screen, NaN, NaN, NaN, NaN);
    draw_line(screen, -10, 300, 300, 210);
    EXPECT_TRUE(lit(surface).empty());
}

// ---------------------------------------------------------------------------------------------
// draw_box and fill_box

TEST_F(Draw, BoxIsItsFourEdges) {
    for (auto [x1, y1, x2, y2] : {std::array{10, 20, 30, 40}, std::array{30, 40, 10, 20},
                                  std::array{30, 20, 10, 40}}) {
        clear_screen(screen);
        draw_box(screen, x1, y1, x2, y2);
        PixelSet expected;
        // Corner pixels are inserted twice and the set keeps one, as the picture does. The three
        // corner orders must all give the same 80 pixels.
        for (int x = 10; x <= 30; ++x) expected.insert({x, 20}), expected.insert({x, 40});
        for (int y = 20; y <= 40; ++y) expected.insert({10, y}), expected.insert({30, y});
        EXPECT_EQ(lit(surface), expected);
    }
    clear_screen(screen);
    draw_box(screen, -10, -10, 5, 5);
    EXPECT_EQ(lit(surface).size(), 11u);  // the right and bottom edges, 6 pixels each, sharing one
}

// The count equals the area of the expected bounds in each row, for example 640 columns by 184 -
// 15 + 1 = 170 rows. Matching both therefore proves a solid rectangle without listing its pixels.
TEST_F(Draw, FillBoxTakesCornersInAnyOrderAndClips) {
    struct Case {
        double x1, y1, x2, y2;
        Bounds expected;
        std::size_t count;
    };
    const Case cases[] = {
        {0, 15, 639, 184, {0, 15, 639, 184}, 640u * 170u},
        {639, 184, 0, 15, {0, 15, 639, 184}, 640u * 170u},
        {639, 15, 0, 184, {0, 15, 639, 184}, 640u * 170u},
        {0, 184, 639, 15, {0, 15, 639, 184}, 640u * 170u},
        {-10, -10, 5, 5, {0, 0, 5, 5}, 36u},
        {630, 190, 1e9, 1e9, {630, 190, 639, 199}, 100u},
        {-Inf, -Inf, Inf, Inf, {0, 0, 639, 199}, 128000u},
        {7.5, 7.5, 8.5, 8.5, {8, 8, 8, 8}, 1u},
    };
    for (const Case& c : cases) {
        clear_screen(screen);
        fill_box(screen, c.x1, c.y1, c.x2, c.y2);
        const PixelSet p = lit(surface);
        EXPECT_EQ(p.size(), c.count);
        const Bounds b = bounds(p);
        EXPECT_EQ(b.left, c.expected.left);
        EXPECT_EQ(b.top, c.expected.top);
        EXPECT_EQ(b.right, c.expected.right);
        EXPECT_EQ(b.bottom, c.expected.bottom);
    }
    clear_screen(screen);
    fill_box(screen, -100, 50, -1, 60);
    fill_box(screen, 10, 200, 20, 300);
    // All four NaN coordinates saturate to the same far side, so the box must clip to nothing. If
    // the two x values went to opposite sides, it would cover the full width.
    fill_box(screen, NaN, NaN, NaN, NaN);
    EXPECT_TRUE(lit(surface).empty());
}

// ---------------------------------------------------------------------------------------------
// flood_fill

// The pixels of the 4-connected region of non-border pixels around a seed, by breadth-first search.
PixelSet reference_region(const Surface& s, int x, int y, int border) {
    PixelSet seen;
    // The result is empty for a seed off the surface or on the border colour, the cases where a
    // fill has to do nothing. Pixels that already have the fill colour still count as open; only
    // the border colour stops the search.
    if (!Surface::on_surface(x, y) || s.at(x, y) == border) return seen;
    std::deque<Pixel> queue{{x, y}};
    seen.insert({x, y});
    while (!queue.empty()) {
        auto [px, py] = queue.front();
        queue.pop_front();
        for (auto [nx, ny] : {Pixel{px - 1, py}, Pixel{px + 1, py}, Pixel{px, py - 1}, Pixel{px, py + 1}}) {
            // A pixel is marked as seen when it is queued, not when it is taken out, so no pixel
            // enters the queue twice. The diagonal neighbours are left out, so a border joined
            // only at corners still holds.
            if (Surface::on_surface(nx, ny) && s.at(nx, ny) != border && seen.insert({nx, ny}).second)
                queue.emplace_back(nx, ny);
        }
    }
    return seen;
}

TEST_F(Draw, FillInsideAnOutlineFillsExactlyTheEnclosedRegion) {
    draw_ellipse(screen, 320, 100, 50, 1, std::nullopt, Aspect5_7);
    draw_ellipse(screen, 100, 100, 10);
    draw_line(screen, 260, 100, 380, 100);  // splits the big ellipse in two
    const PixelSet before = lit(surface);
    // The region has to be worked out before the fill: afterwards the filled pixels have the
    // border colour and the search would stop at its seed.
    const PixelSet region = reference_region(surface, 320, 90, 1);
    ASSERT_FALSE(region.empty());
    flood_fill(screen, 320, 90);
    PixelSet expected = before;
    expected.insert(region.begin(), region.end());
    EXPECT_EQ(lit(surface), expected);
    EXPECT_EQ(surface.at(320, 110), 0);  // the lower half stays open
    EXPECT_EQ(surface.at(100, 50), 0);   // outside the outline
}

TEST_F(Draw, ColonDotFillsSolidAndEraseClearsItAgain) {
    draw_ellipse(screen, 319, 81, 10);
    flood_fill(screen, 319, 81, 1, 1);
    const PixelSet dot = lit(surface);
    // The solid dot: every pixel between the outline's ends on each row.
    for (int y = 77; y <= 85; ++y) {
        // For each row the leftmost and rightmost lit pixels are found and everything between them
        // must be lit. This shows the dot has no holes without a second drawing of its shape.
        int left = 640, right = -1;
        for (auto [px, py] : dot)
            if (py == y) left = std::min(left, px), right = std::max(right, px);
        for (int x = left; x <= right; ++x) EXPECT_TRUE(dot.count({x, y})) << x << "," << y;
    }
    EXPECT_EQ(bounds(dot).top, 77);
    EXPECT_EQ(bounds(dot).bottom, 85);

    // A separate shape that must survive the erase.
    fill_box(screen, 400, 70, 420, 90);
    // The erase repeats the drawing in colour 0. The outline is cleared first, then the fill
    // starts from the still lit centre and treats 0 as its border, so the lit inside is the open
    // region and the cleared outline closes it.
    draw_ellipse(screen, 319, 81, 10, 0);
    flood_fill(screen, 319, 81, 0, 0);
    PixelSet box;
    for (int y = 70; y <= 90; ++y)
        for (int x = 400; x <= 420; ++x) box.insert({x, y});
    EXPECT_EQ(lit(surface), box);
}

TEST_F(Draw, EraseFillClearsAConnectedSolidShapeAndNothingElse) {
    fill_box(screen, 100, 50, 200, 60);
    fill_box(screen, 150, 60, 160, 150);   // touches the first along a whole edge
    fill_box(screen, 201, 61, 210, 70);    // touches only diagonally: stays
    fill_box(screen, 300, 50, 310, 60);    // apart: stays
    const PixelSet region = reference_region(surface, 155, 100, 0);
    // The region was taken with border 0, so it consists of the lit pixels joined to the seed
    // through their sides. The box starting at (201, 61) meets the corner (200, 60) diagonally and
    // is not part of it.
    flood_fill(screen, 155, 100, 10);      // colour 10 fills in 0, border 0
    PixelSet expected = lit(surface);
    // Despite its name, expected is what remains after the fill. The leftmost remaining column,
    // 201, shows that the first two boxes are gone, and the count is the two untouched ones: 10 x
    // 10 and 11 x 11.
    EXPECT_EQ(bounds(expected).left, 201);
    for (const Pixel& p : region) EXPECT_EQ(surface.at(p.first, p.second), 0);
    EXPECT_EQ(expected.size(), 100u + 121u);
}

TEST_F(Draw, FillReachesTheEdgeColumnsOfTheSurface) {
    draw_line(screen, 20, 0, 20, 199);
    draw_line(screen, 620, 0, 620, 199);
    flood_fill(screen, 5, 100);
    flood_fill(screen, 630, 3);
    for (int y = 0; y < ScreenHeight; ++y) {
        // The walls at 20 and 620 are lit already, so they count with the filled strips, and the
        // middle must stay clear. ASSERT stops at the first wrong pixel instead of reporting up to
        // 128,000 of them.
        for (int x = 0; x <= 20; ++x) ASSERT_EQ(surface.at(x, y), 1) << x << "," << y;
        for (int x = 21; x < 620; ++x) ASSERT_EQ(surface.at(x, y), 0) << x << "," << y;
        for (int x = 620; x < ScreenWidth; ++x) ASSERT_EQ(surface.at(x, y), 1) << x << "," << y;
    }
}

TEST_F(Draw, IrregularRegionMatchesTheConnectedRegion) {
    // A maze-like scene with overhangs and pockets that a span fill must reach from both sides.
    for (int i = 0; i < 12; ++i) {
        // Walls hang from row 20 with lengths that vary by i modulo 3, so the way round them lies
        // at different heights. The next line's walls start at row 40; those with even i reach the
        // bottom edge, and those with odd i stop at row 159 and leave a way beneath.
        draw_line(screen, 20 + 40 * i, 20, 20 + 40 * i, 170 - (i % 3) * 30);
        draw_line(screen, 40 + 40 * i, 199 - (i % 2) * 40, 40 + 40 * i, 40);
    }
    // The arc runs from 0.5 to 5.5 and so leaves its right side open, around angle 0, which gives
    // the fill a pocket to enter. The box is closed and must stay clear.
    draw_ellipse(screen, 300, 100, 30, 1, Arc{0.5, 5.5}, Aspect5_7);
    draw_box(screen, 500, 30, 600, 150);
    const PixelSet before = lit(surface);
    const PixelSet region = reference_region(surface, 30, 100, 1);
    flood_fill(screen, 30, 100);
    PixelSet expected = before;
    expected.insert(region.begin(), region.end());
    EXPECT_EQ(lit(surface), expected);
    EXPECT_EQ(surface.at(550, 90), 0);  // inside the closed box
}

TEST_F(Draw, FillsThatCannotChangeAnythingChangeNothing) {
    draw_ellipse(screen, 320, 100, 50, 1, std::nullopt, Aspect5_7);
    fill_box(screen, 10, 10, 40, 40);
    // One copy of the pixels serves all the cases: none of them may change anything, so the
    // surface needs no reset between them.
    const auto before = surface.pixels;
    struct Case {
        double x, y;
        std::optional<int> colour, border;
    };
    const Case cases[] = {
        {370, 100, 1, 1},           // seed on the border colour
        {20, 20, std::nullopt, std::nullopt},  // inside a solid box, default colour 1
        {320, 100, 1, 0},           // fill 1 inside border 0: every open pixel is already 1
        {320, 100, 0, 1},           // fill 0 inside border 1: every open pixel is already 0
        {20, 20, 0, 1},             // seed on border 1
        {-1, 100, 1, 1},            // seed off the surface
        {640, 100, 1, 1},
        {100, 200, 1, 1},
        {NaN, NaN, 1, 1},
        {Inf, -Inf, 1, 1},
    };
    for (const Case& c : cases) {
        flood_fill(screen, c.x, c.y, c.colour, c.border);
        EXPECT_EQ(surface.pixels, before) << c.x << "," << c.y;
    }
}

TEST_F(Draw, PathologicalFillExhaustsTheSeedStack) {
    // A comb: the row above a long open run alternates open and border pixels, so one span
    // remembers a seed for each of 320 separate openings.
    draw_line(screen, 0, 98, 639, 98);
    // Lighting the even columns of row 99 leaves the 320 odd ones as separate openings above row
    // 100, which is one open run across the full width. The lines on rows 98 and 101 keep the fill
    // within these two rows.
    for (int x = 0; x < ScreenWidth; x += 2) surface.set(x, 99, 1);
    draw_line(screen, 0, 101, 639, 101);
    try {
        flood_fill(screen, 5, 100);
        // Reached only if the fill returns normally. The failure doesn't end the test, so the
        // second scene is still tried.
        ADD_FAILURE() << "no FatalError";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.code, 201);
        EXPECT_EQ(e.place, FailPlace::FloodFillStack);
    }
    // Half as many openings fit.
    clear_screen(screen);
    draw_line(screen, 0, 98, 639, 98);
    // Two lit columns followed by two open ones make 160 openings. Column 2 is the first open one,
    // so it must be filled in the opening and in the run, while row 102, below the lower line,
    // stays clear.
    for (int x = 0; x < ScreenWidth; x += 4) surface.set(x, 99, 1), surface.set(x + 1, 99, 1);
    draw_line(screen, 0, 101, 639, 101);
    EXPECT_NO_THROW(flood_fill(screen, 5, 100));
    EXPECT_EQ(surface.at(2, 99), 1);
    EXPECT_EQ(surface.at(2, 100), 1);
    EXPECT_EQ(surface.at(2, 102), 0);
}

// ---------------------------------------------------------------------------------------------
// capture_image and stamp_image

// A pattern that tells every bit position apart: diagonal stripes and an ellipse.
void draw_pattern(Screen& screen) {
    for (int x = 264; x <= 344; x += 3) draw_line(screen, x, 59, x + 30, 139);
    draw_ellipse(screen, 319, 99, 50, 1, std::nullopt, Aspect5_7);
    fill_box(screen, 300, 90, 340, 110);
}

TEST_F(Draw, CaptureWritesTheImageLayout) {
    fill_all(1);
    ImageStore store;
    // The store is given a marker value first, so a byte written past the end of the image would
    // show.
    store.fill(0xABABABABu);
    auto bytes = store_bytes(store);
    ASSERT_EQ(bytes.size(), 801u * 4u);
    // Both corners are part of the image: 374 - 264 + 1 = 111 pixels by 139 - 59 + 1 = 81 rows. A
    // row takes 14 bytes, 111 / 8 rounded up, so the image is 4 + 81 * 14 = 1,138 bytes with its
    // header.
    capture_image(screen, 264, 59, 374, 139, bytes);
    const DigitImage image{bytes};
    EXPECT_EQ(image.width(), 111);
    EXPECT_EQ(image.height(), 81);
    EXPECT_EQ(image.row_bytes(), 14);
    EXPECT_EQ(bytes[0], 111);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 81);
    EXPECT_EQ(bytes[3], 0);
    for (int row = 0; row < 81; ++row) {
        for (int b = 0; b < 13; ++b) EXPECT_EQ(bytes[4 + row * 14 + b], 0xFF);
        // 13 full bytes hold 104 pixels and the last 7 fill the upper bits of the fourteenth, the
        // leftmost pixel highest. The spare bit must be 0 even though the pixel to the right of
        // the rectangle is lit.
        EXPECT_EQ(bytes[4 + row * 14 + 13], 0xFE) << row;  // 7 pixels and a 0 bit
    }
    EXPECT_EQ(bytes[1138], 0xAB);  // beyond the image: untouched
    EXPECT_EQ(bytes.back(), 0xAB);
}

TEST_F(Draw, CaptureHoldsEveryPixelWithCornersInAnyOrder) {
    draw_pattern(screen);
    ImageStore a{}, b{};
    capture_image(screen, 264, 59, 374, 139, store_bytes(a));
    // The fractions round to the first call's corners, with 263.5 going to the even 264. Both
    // stores start at zero, so comparing them whole also compares the bytes after the image.
    capture_image(screen, 374.4, 139.4, 263.5, 58.6, store_bytes(b));  // rounded to the same
    EXPECT_EQ(a, b);
    const DigitImage image{store_bytes(a)};
    for (int y = 0; y < 81; ++y)
        for (int x = 0; x < 111; ++x) ASSERT_EQ(image.pixel(x, y), surface.at(264 + x, 59 + y)) << x << "," << y;

    // Wide headers use both bytes: the whole surface.
    std::vector<std::uint8_t> whole(image_size(640, 200));
    capture_image(screen, 0, 0, 639, 199, whole);
    // 640 is 0x280, so the low byte is 0x80 and the high byte 0x02. The 111 x 81 image has sizes
    // below 256 and can't show a mistake in the high byte or in the byte order.
    EXPECT_EQ(whole[0], 640 & 0xFF);
    EXPECT_EQ(whole[1], 640 >> 8);
    EXPECT_EQ(DigitImage{whole}.width(), 640);
    EXPECT_EQ(DigitImage{whole}.pixel(300, 95), surface.at(300, 95));
}

TEST_F(Draw, StampReproducesTheCaptureAndASecondStampClearsIt) {
    draw_pattern(screen);
    const auto drawn = surface.pixels;
    ImageStore store{};
    capture_image(screen, 264, 59, 374, 139, store_bytes(store));
    const DigitImage image{store_bytes(store)};

    clear_screen(screen);
    stamp_image(screen, 264, 59, image);
    EXPECT_EQ(surface.pixels, drawn);
    // Exclusive-or with the same image twice gives back what was there, here a cleared surface.
    // Stamping can therefore remove an image without knowing what was beneath it.
    stamp_image(screen, 264, 59, image);
    EXPECT_TRUE(lit(surface).empty());

    // Exclusive-or onto a lit area inverts the image there.
    fill_all(1);
    stamp_image(screen, 264, 59, image);
    for (int y = 0; y < 81; ++y)
        for (int x = 0; x < 111; ++x)
            ASSERT_EQ(surface.at(264 + x, 59 + y), 1 - image.pixel(x, y));
    // The columns on either side of the image keep their colour. At 375 the spare bit of each row
    // would land, so a stamp that worked in whole bytes must leave it without effect.
    EXPECT_EQ(surface.at(263, 59), 1);
    EXPECT_EQ(surface.at(375, 59), 1);
}

TEST_F(Draw, StampMustFitOnTheSurface) {
    ImageStore store{};
    capture_image(screen, 264, 59, 374, 139, store_bytes(store));
    const DigitImage image{store_bytes(store)};
    struct Case {
        double x, y;
        bool fits;
    };
    // The image is 111 x 81, so the last corner that fits is 640 - 111 = 529 across and 200 - 81 =
    // 119 down. A stamp is refused, not clipped, when any part would fall outside.
    const Case cases[] = {
        {529, 61, true},  {530, 61, false}, {0, 0, true},    {0, 119, true},
        {0, 120, false},  {-1, 0, false},   {0, -1, false},
        {529.5, 61, false},  // halves to even: 530
        {528.5, 61, true},   // 528
        {NaN, 0, false},  {Inf, 0, false},  {-1e300, 0, false},
    };
    for (const Case& c : cases) {
        const bool fits = c.fits;
        try {
            stamp_image(screen, c.x, c.y, image);
            EXPECT_TRUE(fits) << c.x << "," << c.y;
        } catch (const FatalError& e) {
            EXPECT_FALSE(fits) << c.x << "," << c.y;
            EXPECT_EQ(e.code, 5);
            EXPECT_EQ(e.place, FailPlace::StampCorner);
        }
    }
}

TEST_F(Draw, CaptureRejectsCornersOffTheSurfaceAndSmallStores) {
    ImageStore store{};
    // Each row has at least one corner off the surface after rounding: -0.51 gives -1, 639.5 gives
    // 640 and 199.5 gives 200. Unlike the boxes, a capture isn't clipped.
    const double corners[][4] = {
        {-1, 0, 10, 10}, {0, 0, 640, 10}, {0, 0, 10, 200}, {10, -1, 0, 0},
        {NaN, 0, 10, 10}, {0, 0, Inf, 10}, {-0.51, 0, 10, 10}, {639.5, 0, 0, 0}, {0, 199.5, 0, 0},
    };
    for (const auto& c : corners) {
        try {
            capture_image(screen, c[0], c[1], c[2], c[3], store_bytes(store));
            ADD_FAILURE() << c[0] << "," << c[1] << " " << c[2] << "," << c[3];
        } catch (const FatalError& e) {
            EXPECT_EQ(e.code, 5);
            EXPECT_EQ(e.place, FailPlace::CaptureCorner);
        }
    }
    // The corners at the very edges are on the surface.
    std::vector<std::uint8_t> whole(image_size(640, 200));
    // The nearest values that still round inwards: -0.5 goes to 0, 639.4 to 639 and 199.4 to 199,
    // so this is the whole surface.
    EXPECT_NO_THROW(capture_image(screen, -0.5, 199.4, 639.4, 0, whole));

    // One byte short of the 1,138 that the 111 x 81 image needs; the same call with exactly 1,138
    // must succeed. A store that is too small is reported with its own place, separate from a bad
    // corner.
    std::vector<std::uint8_t> small(1137, 0x5A);
    try {
        capture_image(screen, 264, 59, 374, 139, small);
        ADD_FAILURE() << "no FatalError";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.code, 5);
        EXPECT_EQ(e.place, FailPlace::CaptureStore);
    }
    std::vector<std::uint8_t> exact(1138);
    EXPECT_NO_THROW(capture_image(screen, 264, 59, 374, 139, exact));
    EXPECT_THROW(capture_image(screen, 0, 0, 0, 0, std::span<std::uint8_t>{}), FatalError);
    std::vector<std::uint8_t> five(5);
    EXPECT_NO_THROW(capture_image(screen, 0, 0, 7, 0, five));  // 1 x 8: 4 + 1 bytes
}

TEST_F(Draw, StampRejectsMalformedImages) {
    ImageStore store{};
    capture_image(screen, 0, 0, 15, 1, store_bytes(store));  // 16 x 2: 4 + 4 bytes
    auto bytes = store_bytes(store);
    // Overwrites just the size fields, low byte first, and leaves the pixel bytes alone, so each
    // case is a valid image whose header or length has been made wrong.
    auto header = [&](int w, int h) {
        bytes[0] = static_cast<std::uint8_t>(w & 0xFF);
        bytes[1] = static_cast<std::uint8_t>(w >> 8);
        bytes[2] = static_cast<std::uint8_t>(h & 0xFF);
        bytes[3] = static_cast<std::uint8_t>(h >> 8);
    };
    struct Case {
        int w, h;
        std::size_t size;
    };
    // The sizes over the limit come with plenty of bytes, 2,000 where 641 x 1 needs 85, so they
    // must be refused for their dimensions and not for their length. 16 x 2 needs 8 bytes: 7 cut
    // off the last pixels, and 3 and 0 don't even hold the header.
    const Case cases[] = {
        {0, 2, 8}, {16, 0, 8}, {641, 1, 2000}, {1, 201, 2000}, {16, 2, 7}, {65535, 65535, bytes.size()},
        {16, 2, 3}, {16, 2, 0},
    };
    for (const Case& c : cases) {
        header(c.w, c.h);
        EXPECT_THROW(stamp_image(screen, 0, 0, DigitImage{bytes.first(c.size)}), FatalError) << c.w << "x" << c.h;
    }
    // The header is restored and the exact length accepted, which shows the refusals above came
    // from the changes made there and not from the image itself.
    header(16, 2);
    EXPECT_NO_THROW(stamp_image(screen, 0, 0, DigitImage{bytes.first(8)}));
    header(640, 200);
    EXPECT_THROW(stamp_image(screen, 0, 0, DigitImage{bytes}), FatalError);  // 16,004 bytes needed
}

// ---------------------------------------------------------------------------------------------
// wild arguments

TEST_F(Draw, WildEllipsesDrawNothingOrStayBounded) {
    struct Case {
        double x, y, r;
        std::optional<Arc> arc;
        std::optional<double> aspect;
        // When this is false the pixels are not examined: the call just has to return, as with
        // arcs whose angles are NaN or unbounded.
        bool drawsNothing;
    };
    const Case cases[] = {
        {320, 100, 1e9, std::nullopt, std::nullopt, true},
        {320, 100, Inf, std::nullopt, std::nullopt, true},
        {320, 100, NaN, std::nullopt, std::nullopt, true},
        {320, 100, 6554, std::nullopt, 1.0, true},              // m above 6,553
        {320, 100, 10, std::nullopt, NaN, true},
        {320, 100, 10, std::nullopt, -1e30, true},              // ry far too large
        {320, 100, 10, std::nullopt, 1e-300, false},            // flat: ry used as 1
        {1e300, 100, 10, std::nullopt, std::nullopt, true},
        {NaN, NaN, 10, std::nullopt, std::nullopt, true},
        {-Inf, 100, 10, Arc{1, 2}, std::nullopt, true},
        {320, 100, 10, Arc{NaN, NaN}, std::nullopt, false},
        {320, 100, 10, Arc{Inf, -Inf}, std::nullopt, false},
        {320, 100, 10, Arc{1e300, -1e300}, std::nullopt, false},
        {320, 100, 6553, Arc{1, 5}, 1e-9, false},               // the largest outline drawn
        {320, 100, 6553, std::nullopt, 1.0, false},
        {320, 100, 6553, std::nullopt, 1e30, false},            // rx 1, ry 6,553: A = K
    };
    for (const Case& c : cases) {
        clear_screen(screen);
        draw_ellipse(screen, c.x, c.y, c.r, 1, c.arc, c.aspect);
        if (c.drawsNothing) {
            EXPECT_TRUE(lit(surface).empty()) << c.x << " " << c.r;
        }
    }
    // At the largest radius the flat outline crosses the surface as two rows near the centre.
    clear_screen(screen);
    // The aspect makes ry far below one half, and it is then used as 1, so the outline lies on
    // rows 99 to 101. The limits below allow one more row on each side.
    draw_ellipse(screen, 320, 100, 6553, 1, std::nullopt, 1e-9);
    const Bounds b = bounds(lit(surface));
    EXPECT_GE(b.top, 98);
    EXPECT_LE(b.bottom, 102);
}

}  // namespace
}  // namespace clx
