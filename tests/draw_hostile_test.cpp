// Drawing with hostile arguments, the cases the fuzzer found or that sit on a limit of the
// outline arithmetic: a radius that is NaN or unbounded never reaches the whole-number trace
// (whose products would overflow), and the largest outline drawn is still drawn.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "frame/draw.h"
#include "frame/fatal.h"
#include "frame/screen.h"
#include "support/null_platform.h"

namespace clx {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

int lit_count(const Surface& s) {
    int n = 0;
    for (const Surface::Word p : s.pixels) n += std::popcount(p);
    return n;
}

class DrawHostile : public ::testing::Test {
protected:
    testing::TestScreen t;
    Screen& screen = t.screen;
};

// The fuzzer's first finding: a NaN radius with an arc became a radius of minus a billion,
// passed the size limit, and 100 m^2 overflowed. Whatever the arc, the aspect and the sign
// of the angles (a negative one would add a line from the centre), nothing is drawn.
TEST_F(DrawHostile, UnboundedRadiusDrawsNothingWithAnyArcOrAspect) {
    const std::optional<Arc> arcs[] = {std::nullopt, Arc{0.21, 4.7}, Arc{-1, -2}, Arc{NaN, -Inf}};
    const std::optional<double> aspects[] = {std::nullopt, 0.0, 0.5, 1.0, 2.0, -3.0, NaN, Inf};
    for (const double r : {NaN, -NaN, Inf, -Inf, 1e300, -1e300, 1e10}) {
        for (const auto& arc : arcs) {
            for (const auto& aspect : aspects) {
                clear_screen(screen);
                draw_ellipse(screen, 320, 100, r, 1, arc, aspect);
                EXPECT_EQ(lit_count(screen.surface), 0)
                    << "radius " << r << " aspect " << aspect.value_or(-99) << " arc " << arc.has_value();
            }
        }
    }
}

// m = 6,553 is the largest outline traced, 6,554 is refused. Each centre puts a part of the
// outline on the surface (for the round and tall ones its extreme point), so the limit shows
// in pixels.
TEST_F(DrawHostile, LargestOutlineIsDrawnAndOneMoreIsNot) {
    struct Case {
        const char* name;
        double radius;
        double aspect;
        double x, y;      // the centre
        int px, py;       // a point of the outline that lands on the surface (-1: any)
    };
    // Aspect 1: rx = ry = r. Aspect 1e-9: ry = 1, rx = r. Aspect 1e9: rx = 1, ry = r.
    const Case cases[] = {
        {"round, bottom", 6553, 1.0, 320, -6453, 320, 100},
        {"round, left", 6553, 1.0, 6873, 100, 320, 100},
        {"flat, across", 6553, 1e-9, 320, 100, -1, -1},
        {"tall, top", 6553, 1e9, 320, 6653, 320, 100},
    };
    for (const Case& c : cases) {
        clear_screen(screen);
        draw_ellipse(screen, c.x, c.y, c.radius, 1, std::nullopt, c.aspect);
        EXPECT_GT(lit_count(screen.surface), 0) << c.name;
        if (c.px >= 0) {
            EXPECT_EQ(screen.surface.at(c.px, c.py), 1) << c.name;
        }

        // One pixel larger, moved out by one so that the same point would be lit again.
        const double dx = c.x > 320 ? 1 : (c.x < 320 ? -1 : 0);
        const double dy = c.y > 100 ? 1 : (c.y < 100 ? -1 : 0);
        clear_screen(screen);
        draw_ellipse(screen, c.x + dx, c.y + dy, c.radius + 1, 1, std::nullopt, c.aspect);
        EXPECT_EQ(lit_count(screen.surface), 0) << c.name;
    }
}

// Wild positions and radii on every operation: the surface keeps only 0 and 1, the text
// cells and cursor are untouched, and fatal errors are the documented ones only.
TEST_F(DrawHostile, WildArgumentsLeaveTheRestOfTheScreenAlone) {
    const double wild[] = {NaN, Inf, -Inf, 1e300, -1e300, 9.2e18, -9.2e18, 6553.5, -0.5, 639.5, 199.5};
    ImageStore store{};
    for (const double a : wild) {
        for (const double b : wild) {
            draw_ellipse(screen, a, b, b, a > 0 ? 1 : 0, Arc{a, b}, a);
            draw_line(screen, a, b, b, a);
            draw_box(screen, b, a, a, b, 3);
            fill_box(screen, a, 0, 639, b, 0);
            flood_fill(screen, a, b);
            try {
                capture_image(screen, a, b, 0, 0, store_bytes(store));
            } catch (const FatalError& e) {
                EXPECT_EQ(e.code, 5);
            }
        }
    }
    for (const char c : screen.surface.text) ASSERT_EQ(c, 0);
    EXPECT_EQ(screen.cursorRow, 1);
    EXPECT_EQ(screen.cursorColumn, 1);
}

}  // namespace
}  // namespace clx
