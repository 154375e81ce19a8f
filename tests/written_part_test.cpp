// The part of the surface that drawing records as written (Surface::touched): every pixel an
// operation changes lies inside it, it is no larger than what the operation reaches, and
// presenting the screen starts the record afresh. The backends compare only that part, so a
// pixel changed outside it would never reach the display.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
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
            const std::size_t i = Surface::word_index(x, y);
            // The exclusive or leaves a 1 where the two words differ, and the shift brings the
            // pixel's own bit down to bit 0: for x = 70 that is bit 70 & 63 = 6. Each differing
            // pixel is added as a rectangle of one pixel, since both corners belong to a
            // rectangle.
            if (((before[i] ^ after[i]) >> (x & 63) & 1u) != 0) out.add(SurfaceRect{x, y, x, y});
        }
    }
    return out;
}

// The surface a byte a pixel, as a window keeps it.
SurfacePixels bytes_of(const Surface& s) {
    SurfacePixels out{};
    // Unpacks the whole surface, whatever the record says, so that a change the record missed
    // still shows up in the comparisons made with these bytes.
    unpack_pixels(s, SurfaceRect::whole(), out.data());
    return out;
}

// An empty inner rectangle lies inside anything, even an empty outer one, so an operation that
// changes nothing passes with any record. A real change against an empty record fails. The edges
// are inclusive, so equal rectangles count as inside.
bool inside(const SurfaceRect& inner, const SurfaceRect& outer) {
    return inner.empty() || (!outer.empty() && inner.x0 >= outer.x0 && inner.x1 <= outer.x1 &&
                             inner.y0 >= outer.y0 && inner.y1 <= outer.y1);
}

std::string show(const SurfaceRect& r) {
    if (r.empty()) return "empty";
    return std::to_string(r.x0) + "," + std::to_string(r.y0) + " to " + std::to_string(r.x1) + "," +
           std::to_string(r.y1);
}

// One operation with the scene it starts from. The scene runs first and is presented, which
// empties the record; a default SurfaceRect, written {} in the table, stands for an operation that
// must record nothing.
struct Case {
    const char* name;
    std::function<void(Screen&)> before;  // sets the scene; not part of the record
    std::function<void(Screen&)> write;
    SurfaceRect recorded;                 // what the operation must record
};

TEST(WrittenPart, EachOperationRecordsWhatItReachesAndHoldsEveryChange) {
    // Static, so that the lambdas can use it without capturing it. The numeral scene fills it and
    // the stamp case reads it back, so that scene must run before that write.
    static ImageStore store{};
    const auto nothing = [](Screen&) {};
    const auto colon = [](Screen& s) { draw_colon(s, 319); };
    const auto outline = [](Screen& s) { draw_box(s, 100, 50, 140, 90, 1); };
    // Draws an ellipse, captures it and blanks the area again, so only the stored image is left
    // for the stamp. The captured area is 111 x 81 pixels (264 to 374, 59 to 139); stamped at 10,
    // 20 it ends at 10 + 110 = 120 and 20 + 80 = 100.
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
        {"a steep line drawn upwards from below the surface", nothing,
         [](Screen& s) { draw_line(s, 50, 260, 60, 150, 1); }, {56, 150, 60, 199}},
        {"an ellipse partly off the left edge", nothing, [](Screen& s) { draw_ellipse(s, 5, 100, 30, 1); },
         {0, 87, 35, 113}},
        {"an ellipse wider than the surface", nothing,
         [](Screen& s) { draw_ellipse(s, 320, 100, 2000, 1, std::nullopt, 0.002); }, {0, 96, 639, 104}},
        {"an arc", nothing, [](Screen& s) { draw_ellipse(s, 319, 99, 50, 1, Arc{0.5, 2.0}, 5.0 / 7.0); },
         {298, 63, 363, 82}},
        {"an arc across angle 0", nothing,
         [](Screen& s) { draw_ellipse(s, 319, 99, 50, 1, Arc{5.5, 0.7}, 5.0 / 7.0); }, {355, 76, 369, 124}},
        {"an arc with lines from the centre", nothing,
         [](Screen& s) { draw_ellipse(s, 319, 99, 50, 1, Arc{-3.5, -4.4}, 5.0 / 7.0); }, {272, 99, 319, 133}},
        {"an arc partly off the top", nothing,
         [](Screen& s) { draw_ellipse(s, 100, 10, 60, 1, Arc{0.05, 3.0}, 1.0); }, {41, 0, 160, 7}},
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
             // Rows and columns count from 1 and a cell is 8 pixels wide and high: column 5 starts
             // at x = 4 * 8 = 32, row 3 at y = 2 * 8 = 16, and two characters reach x = 47 and y =
             // 23.
             move_cursor(s, 3, 5);
             print_text(s, "AB");
         },
         {32, 16, 47, 23}},
        {"text that scrolls", nothing,
         [](Screen& s) {
             // Printing on row 24 scrolls the text rows, so the record spans the full width of
             // rows 1 to 24 (y from 0 to 191), far more than the one character. The pixel rows
             // below them stay out of it.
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
        // Empties the record, which still holds the scene and, on a new surface, everything.
        // Without this the exact comparison below would see more than the operation under test.
        present_screen(screen);
        EXPECT_TRUE(screen.surface.touched.empty()) << c.name << ": presenting leaves a record";
        // A copy, not a reference: the write changes the surface in place, and the difference
        // needs the pixels from before it.
        const Surface::Pixels was = screen.surface.pixels;
        c.write(screen);
        const SurfaceRect changed = difference(was, screen.surface.pixels);
        // Two separate demands: the record must not be too small, and it must be exactly the
        // expected reach. Drawing the colon over itself changes no pixel, so the first check
        // passes trivially, yet the second still wants 309,77 to 329,121.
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
    // The record is one bounding rectangle, not a list. The colon covers 240 to 260 by 77 to 121
    // and the box 600 to 610 by 5 to 8; together they give 240,5 to 610,121, including the
    // untouched space between them.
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
    // The first picture is taken without a written part and calls for a whole drawing; the frames
    // below then build on it, each starting from what the one before left on the screen.
    ASSERT_EQ(picture.take(bytes_of(screen.surface)), RedrawStep::Whole);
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
        // The record must be handed over before present_screen empties it. Drawing the same colon
        // again gives a record that is not empty but no changed pixel, and the step must still be
        // Nothing.
        EXPECT_EQ(picture.take(bytes_of(screen.surface), screen.surface.touched), f.step) << f.name;
        // Compares the kept picture with the full surface, so a pixel changed outside the part
        // handed over would be found here even when the step is right.
        EXPECT_TRUE(picture.shown() == bytes_of(screen.surface)) << f.name << ": the picture kept is not the surface";
        present_screen(screen);
    }
}

TEST(WindowReplay, ARectangleDrawnBeforeIsCopiedOnlyWhereItsSamplesReadTheSamePixels) {
    // The colon's dots are drawn once a size and copied from then on; after every edge the
    // window's image must be what a whole drawing of the same surface gives, whatever came
    // beside the dots (within a sample of them), and after a new size.
    const auto map = [](Rgb c) { return argb_of(c); };
    // output() points into this image's own vector, so the image must outlive its use. Copying an
    // Image copies the pixels, which keeps the two images compared below independent.
    struct Image {
        int width, height;
        std::vector<std::uint32_t> pixels;
        OutputImage output() { return {pixels.data(), width, width, height, 1}; }
    };
    // These run in order on one screen, and each stays in place for its five edges. The box starts
    // at x = 331, with one blank column after the dots' last, 329; the single pixel lies in row
    // 75, with one blank row before the dots' first, 77.
    const struct {
        const char* name;
        std::function<void(Screen&)> write;
    } between[] = {
        {"nothing", [](Screen&) {}},
        {"a box just right of the dots", [](Screen& s) { fill_box(s, 331, 77, 333, 121, 1); }},
        {"the box gone", [](Screen& s) { fill_box(s, 331, 77, 333, 121, 0); }},
        {"a pixel just above the upper dot", [](Screen& s) { fill_box(s, 319, 75, 319, 75, 1); }},
    };
    for (const auto& size : {std::pair{640, 480}, std::pair{3840, 2160}, std::pair{1000, 700}}) {
        testing::TestScreen t;
        Screen& screen = t.screen;
        WindowPicture picture(Rgb{0xFF, 0xB0, 0x00});
        Image image{size.first, size.second, std::vector<std::uint32_t>(static_cast<std::size_t>(size.first * size.second))};
        Image whole = image;
        ASSERT_EQ(picture.take(bytes_of(screen.surface)), RedrawStep::Whole);
        picture.draw_whole(image.output(), map);
        present_screen(screen);
        for (const auto& b : between) {
            b.write(screen);
            // Edge 0 shows the new surroundings alone, with no colon; edges 1 and 3 draw it, 2 and
            // 4 erase it. Each state thus comes twice beside the same neighbours, and the colon is
            // gone before the next surroundings are written.
            for (int edge = 0; edge < 5; ++edge) {
                if (edge > 0) {
                    if (edge % 2 == 1) draw_colon(screen, 319);
                    else erase_colon(screen, 319);
                }
                // The picture is taken while the record still holds this edge; the screen can be
                // presented before the drawing because draw_changed works from what the picture
                // took.
                const RedrawStep step = picture.take(bytes_of(screen.surface), screen.surface.touched);
                present_screen(screen);
                if (step == RedrawStep::Nothing) continue;
                ASSERT_EQ(step, RedrawStep::Changed) << b.name;
                std::array<FitBox, MaxChangedRects> drawn{};
                picture.draw_changed(image.output(), drawn);
                // A picture with no past has no earlier drawing to copy from, so it serves as the
                // reference. It needs the same ink, or the images would differ in colour alone.
                WindowPicture fresh(Rgb{0xFF, 0xB0, 0x00});
                fresh.take(bytes_of(screen.surface));
                fresh.draw_whole(whole.output(), map);
                // The window's image carries over from edge to edge, so one wrong pixel could
                // spoil later comparisons; the test stops at the first difference.
                ASSERT_TRUE(image.pixels == whole.pixels)
                    << size.first << "x" << size.second << ", " << b.name << ", edge " << edge
                    << ": the image differs from a whole drawing";
            }
        }
    }
}

TEST(ColonMemo, TheColonDrawnAgainOnTheSamePixelsGivesWhatItsStrokesGive) {
    // The colon's strokes as they are: both outlines, then both fills.
    const auto strokes = [](Screen& s, int x, int colour) {
        draw_ellipse(s, x, 81, 10, colour);
        draw_ellipse(s, x, 117, 10, colour);
        flood_fill(s, x, 81, colour, colour);
        flood_fill(s, x, 117, colour, colour);
    };
    // Scenes where a remembered colon could be wrong. The box covers row 81, where the upper dot's
    // fill starts: in colour 1 that fill begins on a border pixel and does nothing, so the first
    // drawing must leave the rest of that dot unfilled.
    const struct {
        const char* name;
        std::function<void(Screen&)> scene;
    } scenes[] = {
        {"a blank screen", [](Screen&) {}},
        {"a box through the upper dot", [](Screen& s) { fill_box(s, 300, 79, 340, 82, 1); }},
        {"a pixel inside the lower dot", [](Screen& s) { fill_box(s, 322, 117, 322, 117, 1); }},
        {"a lit band above and below", [](Screen& s) {
             // The bands touch the dots without covering them: the upper one ends at row 76, just
             // above the first dot row, 77, and the lower one begins at row 122, just below the
             // last, 121.
             fill_box(s, 290, 60, 350, 76, 1);
             fill_box(s, 290, 122, 350, 140, 1);
         }},
        {"another aspect", [](Screen& s) { s.defaultAspect = 0.8f; }},
    };
    // Pairs of x and colour, 1 to draw and 0 to erase. They include a drawing over a colon already
    // there, a move to x = 250 and back, and a last colon left on the screen.
    const std::vector<std::pair<int, int>> edges = {{319, 1}, {319, 0}, {319, 1}, {319, 1}, {319, 0},
                                                    {250, 1}, {250, 0}, {319, 1}, {319, 0}, {250, 1}};
    testing::TestScreen warm;  // its memo is kept over every scene and edge
    for (const auto& scene : scenes) {
        // The second round repeats the scene when the warm screen has already met all its edges,
        // while the cold screen is new again and is drawn by plain strokes alone.
        for (int round = 0; round < 2; ++round) {
            testing::TestScreen cold;
            clear_screen(warm.screen);
            // Puts back the aspect a scene may have changed, so that the warm screen starts each
            // round as the new cold one does.
            warm.screen.defaultAspect = DefaultAspect;
            scene.scene(warm.screen);
            scene.scene(cold.screen);
            for (const auto& [x, colour] : edges) {
                // Empties the record before each edge, so the last check judges this edge alone.
                // The cold screen needs no present, as only its pixels are compared.
                present_screen(warm.screen);
                const Surface::Pixels was = warm.screen.surface.pixels;
                if (colour == 1) draw_colon(warm.screen, x);
                else erase_colon(warm.screen, x);
                strokes(cold.screen, x, colour);
                ASSERT_TRUE(warm.screen.surface.pixels == cold.screen.surface.pixels)
                    << scene.name << ", round " << round << ", colon at " << x << " in colour " << colour;
                // Right pixels are not enough: a colon drawn from the memo must also record its
                // changes, or a window that compares only the written part would miss them.
                EXPECT_TRUE(inside(difference(was, warm.screen.surface.pixels), warm.screen.surface.touched))
                    << scene.name << ": a change outside the part recorded as written";
            }
        }
    }
}

}  // namespace
}  // namespace clx
