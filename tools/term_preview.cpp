// term_preview SET [THIN] [SECONDS]: draws the clock face at 10:48 with the colon lit on this
// terminal in one block set (halfblocks, quadrants, sextants, braille or ascii), with a line of
// printed text under it, and holds it for SECONDS (default 30) so that it can be looked at.
// THIN is the renderer's thin-line share (default 0.5; 0 lights only at half coverage).
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "clock/clock.h"
#include "frame/screen.h"
#include "glyphs/glyphs.h"
#include "platform/quiet_platform.h"
#include "platform/terminal/term_render.h"

namespace {

bool parse_set(std::string_view name, clx::BlockSet& set) {
    if (name == "halfblocks") set = clx::BlockSet::HalfBlocks;
    else if (name == "quadrants") set = clx::BlockSet::Quadrants;
    else if (name == "sextants") set = clx::BlockSet::Sextants;
    else if (name == "braille") set = clx::BlockSet::Braille;
    else if (name == "ascii") set = clx::BlockSet::Ascii;
    else return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    clx::BlockSet set{};
    if (argc < 2 || !parse_set(argv[1], set)) {
        std::fprintf(stderr, "usage: term_preview halfblocks|quadrants|sextants|braille|ascii [THIN] [SECONDS]\n");
        return 2;
    }
    const double thin = argc > 2 ? std::atof(argv[2]) : 0.5;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 30;
    try {
        clx::QuietPlatform platform;
        clx::Screen screen(platform);
        clx::open_screen(screen);
        clx::DigitImageSet images{};
        clx::DigitXTable xTable;
        clx::build_digit_images(screen, images, xTable);
        clx::clear_screen(screen);
        clx::ClockFace face;
        clx::layout_face(clx::digits_of(10, 48), face, xTable);
        clx::redraw_positions(screen, 1, face, xTable, images);
        clx::draw_colon(screen, face.colonX);
        clx::move_cursor(screen, 23, 28);
        clx::print_text(screen, std::string("Blocks: ") + argv[1] + "  thin " + (argc > 2 ? argv[2] : "0.5"));

        clx::TermSize size;
        winsize ws{};
        if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
            size = {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
        }
        clx::TermRenderer renderer(set);
        renderer.set_thin_line(thin);
        renderer.resize(size);
        const std::string_view out = renderer.render(screen.surface);
        std::fwrite("\x1b[?25l\x1b[2J", 1, 10, stdout);
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
        std::fprintf(stderr, "%dx%d cells, %dx%d px, picture %dx%d at %d,%d, text %s\n", size.cols,
                     size.rows, size.pixelWidth, size.pixelHeight, renderer.picture().cols,
                     renderer.picture().rows, renderer.picture().col, renderer.picture().row,
                     renderer.text_grid().cols > 0 ? "one to one" : "fitted");
        ::sleep(static_cast<unsigned>(seconds));
        std::fwrite("\x1b[0m\x1b[?25h", 1, 10, stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "term_preview: %s\n", e.what());
        return 1;
    }
    return 0;
}
