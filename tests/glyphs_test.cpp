// The start-up build of the ten numeral images: the frame it draws them in (order, clearing,
// capture, stores, frames presented) and what the recipes put on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "frame/draw.h"
#include "frame/screen.h"
#include "glyphs/glyphs.h"
#include "glyphs/recipes.h"
#include "support/null_platform.h"

namespace clx {
namespace {

using testing::TestScreen;

constexpr int C = 319;
constexpr int CaptureLeft = 264;  // c - 55
constexpr int CaptureTop = 59;
constexpr int ImageWidth = 111;
constexpr int ImageHeight = 81;

using Pixels = std::set<std::pair<int, int>>;

Pixels ink_of(const Surface& surface) {
    Pixels ink;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (surface.at(x, y) != 0) ink.insert({x, y});
    return ink;
}

// The image's ink in screen coordinates (image x + 264, image y + 59).
Pixels ink_of(DigitImage image) {
    Pixels ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y)) ink.insert({x + CaptureLeft, y + CaptureTop});
    return ink;
}

struct Extent {
    int left, right, top, bottom;
    friend bool operator==(const Extent&, const Extent&) = default;
};

Extent extent_of(const Pixels& ink) {
    Extent e{ScreenWidth, -1, ScreenHeight, -1};
    for (auto [x, y] : ink) {
        e.left = std::min(e.left, x);
        e.right = std::max(e.right, x);
        e.top = std::min(e.top, y);
        e.bottom = std::max(e.bottom, y);
    }
    return e;
}

std::vector<int> row_of(const Pixels& ink, int y) {
    std::vector<int> xs;
    for (auto [x, py] : ink)
        if (py == y) xs.push_back(x);
    return xs;
}

std::vector<int> span_of(int from, int to) {
    std::vector<int> xs;
    for (int x = from; x <= to; ++x) xs.push_back(x);
    return xs;
}

DigitXTable centred_table() {
    DigitXTable t{};
    t.positionIndex = 5;
    t.x[5] = static_cast<float>(C);
    return t;
}

// Numeral n drawn alone on a freshly opened, blank screen, as the build draws it.
std::unique_ptr<TestScreen> drawn_alone(int n) {
    auto t = std::make_unique<TestScreen>();
    glyphs::draw_numeral(t->screen, n, centred_table());
    return t;
}

// The pixels of one stroke of a recipe table, drawn alone with the given pass values.
Pixels stroke_alone(const glyphs::Stroke& stroke, glyphs::PassValues values) {
    TestScreen t;
    glyphs::draw_stroke(t.screen, stroke, values);
    return ink_of(t.screen.surface);
}

Pixels shared(const Pixels& a, const Pixels& b) {
    Pixels both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(both, both.end()));
    return both;
}

// One build, shared by every test below: the build is deterministic and slow under the
// sanitizers, and the tests only read what it left.
class GlyphBuild : public ::testing::Test {
protected:
    struct Result {
        TestScreen screen;
        DigitImageSet set{};
        DigitXTable xTable{};
        int framesPresented = 0;
    };

    static void SetUpTestSuite() {
        built = new Result;
        // Mark the unused entries, to see that the build leaves them alone.
        for (float& x : built->xTable.x) x = -1.0f;
        built->xTable.positionIndex = 2;
        const int before = built->screen.platform.presents;
        build_digit_images(built->screen.screen, built->set, built->xTable);
        built->framesPresented = built->screen.platform.presents - before;
    }
    static void TearDownTestSuite() {
        delete built;
        built = nullptr;
    }
    static DigitImage image(int n) { return digit_image(built->set, n); }

    static Result* built;
};
GlyphBuild::Result* GlyphBuild::built = nullptr;

TEST_F(GlyphBuild, EveryImageIs111By81AndHoldsItsOwnNumeralInItsOwnStore) {
    for (int n = 0; n <= 9; ++n) {
        SCOPED_TRACE(n);
        const DigitImage img = image(n);
        EXPECT_EQ(img.width(), ImageWidth);
        EXPECT_EQ(img.height(), ImageHeight);
        EXPECT_EQ(img.bytes.size(), image_size(ImageWidth, ImageHeight));
        EXPECT_EQ(img.bytes.data(), store_bytes(built->set[static_cast<std::size_t>(n)]).data());

        // The same numeral drawn alone on a blank screen and captured gives the same bytes:
        // nothing of the numeral built before it (n + 1) is left in the image.
        auto alone = drawn_alone(n);
        ImageStore store{};
        capture_image(alone->screen, CaptureLeft, CaptureTop, CaptureLeft + ImageWidth - 1,
                      CaptureTop + ImageHeight - 1, store_bytes(store));
        const DigitImage expected{std::span<const std::uint8_t>(store_bytes(store))
                                      .first(image_size(ImageWidth, ImageHeight))};
        EXPECT_TRUE(std::ranges::equal(img.bytes, expected.bytes));
        // The store holds nothing beyond the image.
        const auto rest = store_bytes(built->set[static_cast<std::size_t>(n)])
                              .subspan(image_size(ImageWidth, ImageHeight));
        EXPECT_TRUE(std::ranges::all_of(rest, [](std::uint8_t b) { return b == 0; }));
    }
}

TEST_F(GlyphBuild, NoImageHoldsPixelsOfTheNumeralBuiltBeforeIt) {
    // 9 is built first, on the start-up's blank screen; every later one after a clear.
    for (int n = 0; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const Pixels own = ink_of(drawn_alone(n)->screen.surface);
        const Pixels before = ink_of(image(n + 1));
        for (const auto& p : ink_of(image(n))) EXPECT_TRUE(own.contains(p));
        bool foreign = false;  // the previous numeral has ink the current one lacks
        for (const auto& p : before) foreign = foreign || !own.contains(p);
        EXPECT_TRUE(foreign) << "the check would not see a left-over";
    }
}

// The ink of every image, in screen coordinates. 0 to 4 as the numerals' descriptions give
// them; 5 to 9 as the recipes draw them, cut to the capture's rows 59-139.
TEST_F(GlyphBuild, InkExtents) {
    const std::array<Extent, 10> expected{{
        {267, 371, 61, 137},  // 0
        {303, 335, 63, 137},  // 1
        {266, 372, 61, 137},  // 2
        {267, 371, 61, 137},  // 3
        {267, 371, 61, 137},  // 4
        {268, 371, 61, 139},  // 5: the bowl reaches row 140, below the capture
        {267, 371, 61, 139},  // 6: the loop reaches row 140, below the capture
        {267, 371, 61, 137},  // 7
        {267, 371, 61, 137},  // 8
        {267, 371, 59, 137},  // 9: the loop reaches row 58, above the capture
    }};
    for (int n = 0; n <= 9; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(extent_of(ink_of(image(n))), expected[static_cast<std::size_t>(n)]);
    }
}

TEST_F(GlyphBuild, TheTwoOutermostColumnsOfEveryImageAreBlank) {
    for (int n = 0; n <= 9; ++n) {
        const DigitImage img = image(n);
        for (int y = 0; y < img.height(); ++y)
            for (int x : {0, 1, ImageWidth - 2, ImageWidth - 1})
                EXPECT_FALSE(img.pixel(x, y)) << "numeral " << n << " at " << x << "," << y;
    }
}

TEST_F(GlyphBuild, LeavesNumeralZeroOnTheScreenAndTheCentreSelected) {
    EXPECT_EQ(built->screen.screen.surface.pixels, drawn_alone(0)->screen.surface.pixels);
    EXPECT_EQ(built->xTable.positionIndex, 5);
    for (std::size_t i = 0; i < built->xTable.x.size(); ++i)
        EXPECT_EQ(built->xTable.x[i], i == 5 ? 319.0f : -1.0f) << "entry " << i;
}

TEST_F(GlyphBuild, PresentsAFrameAfterEveryRepetitionOfAPass) {
    // Five horizontal and five vertical repetitions for nine numerals, nine horizontal ones
    // for numeral 1 and one frame after its single strokes.
    EXPECT_EQ(built->framesPresented, 9 * 10 + 9 + 1);
    for (int n = 0; n <= 9; ++n) {
        TestScreen t;
        const int before = t.platform.presents;
        glyphs::draw_numeral(t.screen, n, centred_table());
        EXPECT_EQ(t.platform.presents - before, 10) << "numeral " << n;
    }
}

// A few pixels per numeral that its shape fixes: where ink must be and where it must not.
TEST_F(GlyphBuild, ShapeLandmarks) {
    struct Landmark {
        int n, x, y;
        bool ink;
        const char* what;
    };
    const Landmark marks[] = {
        {0, 319, 99, false, "inside the ring"},
        {0, 267, 99, true, "left of the ring"},
        {0, 371, 99, true, "right of the ring"},
        {1, 319, 100, true, "stem"},
        {1, 314, 100, false, "left of the stem"},
        {1, 324, 100, false, "right of the stem"},
        {1, 303, 137, true, "foot, lower left"},
        {1, 302, 137, false, "left of the foot"},
        {1, 336, 133, false, "right of the foot"},
        {2, 279, 92, false, "top bowl open at its lower left"},
        {2, 370, 81, true, "top bowl's right end"},
        {2, 268, 125, true, "upright at c - 51"},
        {2, 266, 135, true, "foot's left end"},
        {2, 372, 135, true, "foot's right end"},
        {3, 279, 92, false, "top bowl open at its lower left"},
        {3, 279, 106, false, "bottom bowl open at its upper left"},
        {3, 279, 128, true, "bottom bowl's lower left"},
        {3, 370, 117, true, "bottom bowl's right end"},
        {4, 319, 99, true, "crossbar"},
        {4, 371, 99, true, "crossbar's right end"},
        {4, 342, 120, true, "stem's left side, c + 23"},
        {4, 349, 120, true, "stem's right side, c + 30"},
        {4, 341, 120, false, "left of the stem"},
        {4, 350, 120, false, "right of the stem"},
        {4, 319, 120, false, "below the crossbar"},
        {5, 369, 63, true, "top bar"},
        {5, 268, 80, true, "upright"},
        {5, 371, 113, true, "bowl's right end"},
        {5, 269, 113, false, "bowl open at its left end"},
        {5, 290, 125, false, "inside the bowl"},
        {6, 368, 76, true, "hook's start, above the right end"},
        {6, 369, 82, false, "hook ends above its ellipse's right end"},
        {6, 269, 99, true, "back"},
        {6, 369, 99, false, "no right side in the middle"},
        {6, 270, 113, true, "loop's left end"},
        {6, 368, 113, true, "loop's right end"},
        {7, 319, 63, true, "bar"},
        {7, 329, 100, true, "diagonal"},
        {7, 319, 100, false, "left of the diagonal"},
        {8, 279, 92, true, "upper oval's lower left"},
        {8, 279, 106, true, "lower oval's upper left"},
        {8, 319, 90, false, "inside the upper oval"},
        {8, 319, 108, false, "inside the lower oval"},
        {9, 319, 85, false, "inside the loop"},
        {9, 269, 85, true, "loop's left end"},
        {9, 369, 90, true, "upright right of the loop"},
        {9, 369, 99, true, "tail's right end"},
        {9, 269, 105, false, "open between the loop and the tail"},
        {9, 269, 117, true, "tail's left end"},
    };
    for (const Landmark& m : marks) {
        EXPECT_EQ(image(m.n).pixel(m.x - CaptureLeft, m.y - CaptureTop), m.ink)
            << "numeral " << m.n << " at " << m.x << "," << m.y << ": " << m.what;
    }
}

TEST(GlyphBuildOrder, NumeralNineIsDrawnOnTheScreenAsItStandsAndEveryLaterOneAfterAClear) {
    // A mark inside the capture, where no numeral has ink: numeral 9 takes the screen as the
    // start-up left it, so the mark shows in its image; the clears remove it from all others.
    auto t = std::make_unique<TestScreen>();
    constexpr int MarkX = CaptureLeft + 2;
    constexpr int MarkY = CaptureTop + 1;
    t->screen.surface.set(MarkX, MarkY, 1);
    auto set = std::make_unique<DigitImageSet>();
    DigitXTable xTable{};
    build_digit_images(t->screen, *set, xTable);
    EXPECT_TRUE(digit_image(*set, 9).pixel(2, 1));
    for (int n = 0; n <= 8; ++n) EXPECT_FALSE(digit_image(*set, n).pixel(2, 1)) << n;
    EXPECT_EQ(t->screen.surface.at(MarkX, MarkY), 0);
}

// ---- what single numerals and strokes draw, outside the shared build ----

TEST(GlyphStrokes, RowsOutsideTheCaptureAreDrawnButNotCaptured) {
    struct Case {
        int n;
        int row;      // drawn on the screen, outside the capture
        int beyond;   // the next row out: blank
        int kept;     // the capture's edge row
    };
    for (const Case& k : {Case{9, 58, 57, 59}, Case{5, 140, 141, 139}, Case{6, 140, 141, 139}}) {
        SCOPED_TRACE(k.n);
        auto t = drawn_alone(k.n);
        const Pixels ink = ink_of(t->screen.surface);
        // The loop of 9 at v = 97 and the bowl of 5 / loop of 6 at v = 101: a flat run of
        // 19 pixels centred on c.
        EXPECT_EQ(row_of(ink, k.row), span_of(C - 9, C + 9));
        EXPECT_TRUE(row_of(ink, k.beyond).empty());
        EXPECT_FALSE(row_of(ink, k.kept).empty());
        ImageStore store{};
        capture_image(t->screen, CaptureLeft, CaptureTop, CaptureLeft + ImageWidth - 1,
                      CaptureTop + ImageHeight - 1, store_bytes(store));
        const Pixels captured = ink_of(DigitImage{store_bytes(store)});
        for (const auto& p : ink) {
            const bool inside = p.first >= CaptureLeft && p.first < CaptureLeft + ImageWidth &&
                                p.second >= CaptureTop && p.second < CaptureTop + ImageHeight;
            EXPECT_EQ(captured.contains(p), inside);
        }
    }
}

TEST(GlyphStrokes, NumeralOneFillStaysInsideTheFlagAndLeavesItSolid) {
    // The slanted edge alone, as the recipe draws it: from (c - 16, 71) up to (c + 4, 63).
    TestScreen edge;
    draw_line(edge.screen, C - 16, 71, C + 4, 63);
    const Pixels slant = ink_of(edge.screen.surface);

    const Pixels ink = ink_of(drawn_alone(1)->screen.surface);
    for (int y = 56; y <= 71; ++y) {
        SCOPED_TRACE(y);
        const std::vector<int> edgeRow = row_of(slant, y);
        if (edgeRow.empty()) {
            EXPECT_TRUE(row_of(ink, y).empty()) << "ink above the flag";
            continue;
        }
        // From the slanted edge's leftmost pixel on this row to x 323, every pixel and nothing
        // else: solid, nothing left of or above the edge, nothing right of 323.
        EXPECT_EQ(row_of(ink, y), span_of(edgeRow.front(), C + 4));
    }
    // Below the flag only the stem remains, until the foot.
    EXPECT_EQ(row_of(ink, 72), span_of(C - 4, C + 4));
}

TEST(GlyphStrokes, NumeralEightsOvalsShareARunOnTheRowWhereTheyMeet) {
    // In every repetition the bottom of the upper oval and the top of the lower one lie on the
    // same row, each a flat run of 23 pixels, so the ovals share all 23, not a single point.
    const glyphs::Recipe& eight = glyphs::recipe(8);
    for (float h : {317.0f, 319.0f, 321.0f}) {
        const glyphs::PassValues p{h, 0.0f, static_cast<float>(C)};
        const Pixels both =
            shared(stroke_alone(eight.horizontal[0], p), stroke_alone(eight.horizontal[1], p));
        const int hx = static_cast<int>(h);
        Pixels run;
        for (int x = hx - 11; x <= hx + 11; ++x) run.insert({x, 99});
        EXPECT_EQ(both, run) << "h = " << h;
    }
    for (float v : {97.0f, 99.0f, 101.0f}) {
        const glyphs::PassValues p{0.0f, v, static_cast<float>(C)};
        const Pixels both =
            shared(stroke_alone(eight.vertical[0], p), stroke_alone(eight.vertical[1], p));
        const int vy = static_cast<int>(v);
        Pixels run;
        for (int x = C - 11; x <= C + 11; ++x) run.insert({x, vy});
        EXPECT_EQ(both, run) << "v = " << v;
    }
}

TEST(GlyphStrokes, NumeralNinesTailArcsShareOnePixelLeftOfTheBottom) {
    // 50 cos 4.7 rounds to -1: both arcs end (and begin) one column left of the bottom point.
    const glyphs::Recipe& nine = glyphs::recipe(9);
    for (float h : {317.0f, 319.0f, 321.0f}) {
        const glyphs::PassValues p{h, 0.0f, static_cast<float>(C)};
        const Pixels both =
            shared(stroke_alone(nine.horizontal[2], p), stroke_alone(nine.horizontal[3], p));
        EXPECT_EQ(both, (Pixels{{static_cast<int>(h) - 1, 135}})) << "h = " << h;
    }
    for (float v : {97.0f, 99.0f, 101.0f}) {
        const glyphs::PassValues p{0.0f, v, static_cast<float>(C)};
        const Pixels both =
            shared(stroke_alone(nine.vertical[2], p), stroke_alone(nine.vertical[3], p));
        EXPECT_EQ(both, (Pixels{{C - 1, static_cast<int>(v) + 36}})) << "v = " << v;
    }
}

TEST(GlyphStrokes, NumeralSevensVerticalPassMovesTheBarAndDiagonalsDownRowByRow) {
    const Pixels ink = ink_of(drawn_alone(7)->screen.surface);
    // Rows 61-65 hold the vertical pass's bar, x 269 to 366; only row 63, the row of the
    // horizontal pass, reaches further left (267).
    for (int y = 61; y <= 65; ++y) {
        SCOPED_TRACE(y);
        const std::vector<int> row = row_of(ink, y);
        ASSERT_FALSE(row.empty());
        EXPECT_EQ(row.front(), y == 63 ? 267 : 269);
        for (int x = 269; x <= 366; ++x) EXPECT_EQ(std::ranges::count(row, x), 1) << x;
    }
    EXPECT_TRUE(row_of(ink, 60).empty());
    // Each repetition's diagonals end on row v + 36, at c - 26 and c - 24.
    for (int y = 133; y <= 137; ++y) {
        EXPECT_TRUE(ink.contains({C - 26, y})) << y;
        EXPECT_TRUE(ink.contains({C - 24, y})) << y;
    }
    EXPECT_EQ(row_of(ink, 137), (std::vector<int>{C - 26, C - 24}));
    EXPECT_TRUE(row_of(ink, 138).empty());
}

TEST(GlyphStrokes, NumeralSixsHookSitsOnRow80AcrossTheHorizontalPass) {
    // Row 80 in all five horizontal repetitions, v - 18 (79 to 83) in the vertical ones: the
    // hook's top is on row 62 (80 - 18) for the horizontal pass alone.
    const glyphs::Recipe& six = glyphs::recipe(6);
    for (float h = 317.0f; h <= 321.0f; h += 1.0f) {
        const Pixels hook = stroke_alone(six.horizontal[0], {h, 0.0f, static_cast<float>(C)});
        EXPECT_EQ(extent_of(hook).top, 62) << "h = " << h;
    }
    for (float v = 97.0f; v <= 101.0f; v += 1.0f) {
        const Pixels hook = stroke_alone(six.vertical[0], {0.0f, v, static_cast<float>(C)});
        EXPECT_EQ(extent_of(hook).top, static_cast<int>(v) - 18 - 18) << "v = " << v;
    }
}

}  // namespace
}  // namespace clx
