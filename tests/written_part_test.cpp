// The part of the surface that drawing records as written (Surface::touched): every pixel an
// operation changes lies inside it, it is no larger than what the operation reaches, and
// presenting the screen starts the record afresh. The backends compare only that part, so a
// pixel changed outside it would never reach the display.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "frame/draw.h"
#include "frame/screen.h"
#include "frame/waits.h"
#include "platform/window/picture.h"
#include "support/null_platform.h"

namespace clx {
namespace {

// The bounding rectangle of the pixels in which two surfaces differ; empty when none.
SurfaceRect difference(const Surface::Pixels& before, const Surface::Pixels& after) {
    SurfaceRect out;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * ScreenWidth + x);
            if (before[i] != after[i]) out.add(SurfaceRect{x, y, x, y});
        }
    }
    return out;
}

bool inside(const SurfaceRect& inner, const SurfaceRect& outer) {
    return inner.empty() || (!outer.empty() && inner.x0 >= outer.x0 && inner.x1 <= outer.x1 &&
                             inner.y0 >= outer.y0 && inner.y1 <= outer.y1);
}

std::string show(const SurfaceRect& r) {
    if (r.empty()) return "empty";
    return std::to_string(r.x0) + "," + std::to_string(r.y0) + " to " + std::to_string(r.x1) + "," +
           std::to_string(r.y1);
}

struct Case {
    const char* name;
    std::function<void(Screen&)> before;  // sets the scene; not part of the record
    std::function<void(Screen&)> write;
    SurfaceRect recorded;                 // what the operation must record
};

TEST(WrittenPart, EachOperationRecordsWhatItReachesAndHoldsEveryChange) {
    static ImageStore store{};
    const auto nothing = [](Screen&) {};
    const auto colon = [](Screen& s) { draw_colon(s, 319); };
    const auto outline = [](Screen& s) { draw_box(s, 100, 50, 140, 90, 1); };
    const auto numeral = [](Screen& s) {
        fill_box(s, 264, 59, 374, 139, 0);
        draw_ellipse(s, 319, 99, 40, 1);
        capture_image(s, 264, 59, 374, 139, store_bytes(store));
        fill_box(s, 264, 59, 374, 139, 0);
    };
    const std::vector<Case> cases = {
        // The colon's two dots, x - 10 to x + 10, rows 77 to 85 and 113 to 121.
        {"draw the colon", nothing, colon, {309, 77, 329, 121}},
        {"erase the colon", colon, [](Screen& s) { erase_colon(s, 319); }, {309, 77, 329, 121}},
        {"draw the colon where it is (changes nothing)", colon, colon, {309, 77, 329, 121}},
        {"the one-digit colon", nothing, [](Screen& s) { draw_colon(s, 250); }, {240, 77, 260, 121}},
        {"a line partly off the surface", nothing, [](Screen& s) { draw_line(s, -20, 10, 30, 10, 1); },
         {0, 10, 30, 10}},
        {"a line wholly off the surface", nothing, [](Screen& s) { draw_line(s, -20, -5, -1, -30, 1); }, {}},
        {"a box outline", nothing, outline, {100, 50, 140, 90}},
        {"a filled box, clipped", nothing, [](Screen& s) { fill_box(s, 630, 190, 700, 300, 1); },
         {630, 190, 639, 199}},
        {"a flood fill inside an outline", outline, [](Screen& s) { flood_fill(s, 120, 70, 1, 1); },
         {101, 51, 139, 89}},
        {"a flood fill from a border pixel (nothing)", outline, [](Screen& s) { flood_fill(s, 100, 50, 1, 1); }, {}},
        {"a stamp", numeral, [](Screen& s) { stamp_image(s, 10, 20, DigitImage{store_bytes(store)}); },
         {10, 20, 120, 100}},
        {"text at row 3, column 5", nothing,
         [](Screen& s) {
             move_cursor(s, 3, 5);
             print_text(s, "AB");
         },
         {32, 16, 47, 23}},
        {"text that scrolls", nothing,
         [](Screen& s) {
             move_cursor(s, 24, 1);
             print_text(s, "X");
         },
         {0, 0, ScreenWidth - 1, 24 * CellSize - 1}},
        {"clear the screen", colon, [](Screen& s) { clear_screen(s); }, SurfaceRect::whole()},
    };
    for (const Case& c : cases) {
        testing::TestScreen t;
        Screen& screen = t.screen;
        c.before(screen);
        present_screen(screen);
        EXPECT_TRUE(screen.surface.touched.empty()) << c.name << ": presenting leaves a record";
        const Surface::Pixels was = screen.surface.pixels;
        c.write(screen);
        const SurfaceRect changed = difference(was, screen.surface.pixels);
        EXPECT_TRUE(inside(changed, screen.surface.touched))
            << c.name << ": changed " << show(changed) << " outside the record " << show(screen.surface.touched);
        EXPECT_EQ(screen.surface.touched, c.recorded)
            << c.name << ": recorded " << show(screen.surface.touched) << ", expected " << show(c.recorded);
    }
}

TEST(WrittenPart, TheRecordGathersEverythingWrittenBetweenTwoPresents) {
    testing::TestScreen t;
    Screen& screen = t.screen;
    present_screen(screen);
    draw_colon(screen, 250);
    fill_box(screen, 600, 5, 610, 8, 1);
    EXPECT_EQ(screen.surface.touched, (SurfaceRect{240, 5, 610, 121}));
    present_screen(screen);
    EXPECT_TRUE(screen.surface.touched.empty());
    // A surface made afresh has been written all over, as far as anyone showing it can tell.
    EXPECT_EQ(Surface{}.touched, SurfaceRect::whole());
}

TEST(WrittenPart, AWindowTakesTheChangesOfThePartWrittenAndNothingElse) {
    testing::TestScreen t;
    Screen& screen = t.screen;
    WindowPicture picture;
    ASSERT_EQ(picture.take(screen.surface.pixels), RedrawStep::Whole);
    picture.draw_whole(OutputImage{nullptr, 0, 640, 480, 1}, [](Rgb) { return 0u; });
    const struct {
        const char* name;
        std::function<void(Screen&)> write;
        RedrawStep step;
    } frames[] = {
        {"the colon drawn", [](Screen& s) { draw_colon(s, 319); }, RedrawStep::Changed},
        {"nothing written", [](Screen&) {}, RedrawStep::Nothing},
        {"the colon drawn again (no change)", [](Screen& s) { draw_colon(s, 319); }, RedrawStep::Nothing},
        {"the colon erased", [](Screen& s) { erase_colon(s, 319); }, RedrawStep::Changed},
        {"a box far from the colon", [](Screen& s) { fill_box(s, 0, 0, 3, 3, 1); }, RedrawStep::Changed},
    };
    for (const auto& f : frames) {
        f.write(screen);
        EXPECT_EQ(picture.take(screen.surface.pixels, screen.surface.touched), f.step) << f.name;
        EXPECT_TRUE(picture.shown() == screen.surface.pixels) << f.name << ": the picture kept is not the surface";
        present_screen(screen);
    }
}

}  // namespace
}  // namespace clx
