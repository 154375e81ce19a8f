// test_card [FILE.png]: draws a test card of the drawing operations on a screen in memory and
// writes it with the look of the 4:3 screen (default: test_card.png). Left to right: the
// colon's dots outlined, filled and erased; whole ellipses at the numerals' aspects; arcs,
// one passing angle 0 and one with a radius line; a fan of lines and a box, clipped at the
// right edge; filled boxes; and a numeral-sized capture stamped twice, once over a lit area.
#include <cstdio>
#include <exception>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "frame/draw.h"
#include "frame/screen.h"
#include "app/image_file.h"
#include "platform/quiet_platform.h"

namespace {

constexpr double Aspect25_51 = static_cast<double>(25.0f / 51.0f);
constexpr double Aspect5_7 = static_cast<double>(5.0f / 7.0f);
constexpr double Aspect5_14 = static_cast<double>(5.0f / 14.0f);

void draw_card(clx::Screen& s) {
    using clx::Arc;
    // A frame around the whole surface.
    clx::draw_box(s, 0, 0, 639, 199);

    // Row 1: colon dots — an outline, a filled dot, and a filled dot erased back to nothing
    // (the erase leaves no trace).
    clx::draw_ellipse(s, 30, 25, 10);
    clx::draw_ellipse(s, 60, 25, 10);
    clx::flood_fill(s, 60, 25, 1, 1);
    clx::draw_ellipse(s, 90, 25, 10);
    clx::flood_fill(s, 90, 25, 1, 1);
    clx::draw_ellipse(s, 90, 25, 10, 0);
    clx::flood_fill(s, 90, 25, 0, 0);

    // Whole ellipses of radius 50 at the three aspects of the numerals, and a round circle
    // (radius 20 at the default aspect).
    clx::draw_ellipse(s, 170, 50, 50, 1, std::nullopt, Aspect25_51);
    clx::draw_ellipse(s, 170, 50, 50, 1, std::nullopt, Aspect5_7);
    clx::draw_ellipse(s, 170, 50, 50, 1, std::nullopt, Aspect5_14);
    clx::draw_ellipse(s, 60, 70, 20);

    // Arcs: 4.7 -> 0.21 through angle 0 (the right side), and the upper half with a radius
    // line at each end (negative angles).
    clx::draw_ellipse(s, 290, 50, 50, 1, Arc{4.7, 0.21}, Aspect5_7);
    clx::draw_ellipse(s, 290, 50, 30, 1, Arc{-0.3, -std::numbers::pi + 0.3}, Aspect5_7);

    // A fan of lines from one point, and a box that runs off the right edge.
    for (int i = 0; i <= 12; ++i) clx::draw_line(s, 380, 95, 380 + 10 * i, 10);
    for (int i = 0; i <= 8; ++i) clx::draw_line(s, 380, 95, 500, 10 + 10 * i);
    clx::draw_box(s, 520, 10, 700, 60);
    clx::draw_line(s, 520, 70, 2000, 90);

    // Filled boxes: a solid one, one with a hole punched in colour 0, corners given backwards.
    clx::fill_box(s, 20, 110, 60, 140);
    clx::fill_box(s, 110, 140, 70, 110);
    clx::fill_box(s, 80, 118, 100, 132, 0);

    // A triangle filled by flood fill.
    clx::draw_line(s, 130, 185, 190, 185);
    clx::draw_line(s, 130, 185, 160, 110);
    clx::draw_line(s, 160, 110, 190, 185);
    clx::flood_fill(s, 160, 160);

    // A numeral-sized capture (111 x 81) of a drawing, stamped beside it on black and onto a
    // lit box, where it shows inverted.
    clx::draw_ellipse(s, 265, 150, 40, 1, std::nullopt, Aspect5_7);
    clx::draw_ellipse(s, 265, 150, 20, 1, std::nullopt, Aspect5_7);
    clx::flood_fill(s, 265, 128, 1, 1);  // the ring between the two outlines
    clx::draw_line(s, 210, 110, 320, 190);
    static clx::ImageStore store{};
    clx::capture_image(s, 210, 110, 320, 190, clx::store_bytes(store));
    const clx::DigitImage image{clx::store_bytes(std::as_const(store))};
    clx::stamp_image(s, 390, 112, image);
    clx::fill_box(s, 510, 105, 630, 195);
    clx::stamp_image(s, 515, 110, image);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: test_card [FILE.png]\n");
        return 2;
    }
    const std::string path = argc == 2 ? argv[1] : "test_card.png";
    try {
        clx::QuietPlatform platform;
        auto screen = std::make_unique<clx::Screen>(platform);
        clx::open_screen(*screen);
        draw_card(*screen);
        clx::write_png(path, clx::scaled(clx::to_bitmap(screen->surface), 2, 5));
        std::printf("%s\n", path.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "test_card: %s\n", e.what());
        return 1;
    }
    return 0;
}
