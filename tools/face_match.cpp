// Checks a screenshot of the window against the clock face that --snapshot writes: the face is
// scaled as the window scales it (the 4:3 box, the whole-factor enlargement and the smooth scale
// of platform/fit.h) to the size of the window in the screenshot, and every pixel must be the
// same, bars included.
//
//   face_match SHOT.png FACE.pbm [X Y W H] [--color NAME]
//
// The window is W x H pixels at X, Y of the screenshot; without them, the bounding box of the
// rows and columns with many pixels unlike the screenshot's top-left one (the desktop behind
// the window; a pointer parked in a corner does not count). Prints
// "match W H X Y" and exits 0, or says where the first difference lies and exits 1.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/image_file.h"
#include "platform/fit.h"
#include "platform/phosphor.h"
#include "platform/values.h"

namespace {

// The fewest pixels unlike the desktop that make a row or column part of the window.
constexpr int MinCrossing = 32;

int fail(const std::string& why) {
    std::fprintf(stderr, "face_match: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    clx::Phosphor ink = clx::Phosphor::White;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--color") {
            const auto named = clx::phosphor_named(args[i + 1]);
            if (!named) return fail("unknown colour");
            ink = *named;
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            break;
        }
    }
    if (args.size() != 2 && args.size() != 6) return fail("usage: face_match SHOT.png FACE.pbm [X Y W H] [--color NAME]");
    try {
        int sw = 0, sh = 0;
        const std::vector<std::uint32_t> shot = clx::read_argb_png(std::string(args[0]), sw, sh);
        const std::string facePath(args[1]);
        const clx::Bitmap face = facePath.ends_with(".pbm") ? clx::read_pbm(facePath) : clx::read_png(facePath);
        if (face.width != clx::ScreenWidth || face.height != clx::ScreenHeight) return fail("the face is not 640 x 200");
        const auto at = [&](int x, int y) { return shot[static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(x)] & 0xFFFFFFu; };
        int x = 0, y = 0, w = sw, h = sh;
        if (args.size() == 6) {
            x = std::atoi(std::string(args[2]).c_str());
            y = std::atoi(std::string(args[3]).c_str());
            w = std::atoi(std::string(args[4]).c_str());
            h = std::atoi(std::string(args[5]).c_str());
        } else {
            // Rows and columns that cross the window hold many pixels unlike the desktop; the
            // pointer, parked in a corner, only a few.
            const std::uint32_t desk = at(0, 0);
            std::vector<int> rows(static_cast<std::size_t>(sh)), cols(static_cast<std::size_t>(sw));
            for (int yy = 0; yy < sh; ++yy)
                for (int xx = 0; xx < sw; ++xx) {
                    if (at(xx, yy) == desk) continue;
                    ++rows[static_cast<std::size_t>(yy)];
                    ++cols[static_cast<std::size_t>(xx)];
                }
            int x0 = sw, y0 = sh, x1 = -1, y1 = -1;
            for (int yy = 0; yy < sh; ++yy) {
                if (rows[static_cast<std::size_t>(yy)] < MinCrossing) continue;
                y0 = std::min(y0, yy);
                y1 = yy;
            }
            for (int xx = 0; xx < sw; ++xx) {
                if (cols[static_cast<std::size_t>(xx)] < MinCrossing) continue;
                x0 = std::min(x0, xx);
                x1 = xx;
            }
            if (x1 < 0) return fail("no window in the screenshot");
            x = x0;
            y = y0;
            w = x1 - x0 + 1;
            h = y1 - y0 + 1;
        }
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > sw || y + h > sh) return fail("the window lies outside the screenshot");
        clx::SharpScaler scaler;
        scaler.lay_out(w, h);
        const clx::Rgb c = clx::phosphor_rgb(ink);
        for (int level = 0; level < clx::BlendLevels; ++level) {
            const auto ch = [level](int v) { return static_cast<std::uint32_t>((v * level + 128) / 256); };
            scaler.palette()[static_cast<std::size_t>(level)] = ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
        }
        std::vector<std::uint32_t> want(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        scaler.draw_all(face.pixels.data(), want.data(), w);
        long differing = 0;
        int fx = -1, fy = -1;
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx) {
                if (at(x + xx, y + yy) == (want[static_cast<std::size_t>(yy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(xx)] & 0xFFFFFFu)) continue;
                if (differing++ == 0) {
                    fx = xx;
                    fy = yy;
                }
            }
        if (differing == 0) {
            std::printf("match %d %d %d %d\n", w, h, x, y);
            return 0;
        }
        std::printf("the %dx%d window at %d,%d differs from the face in %ld of its %ld pixels, first at %d,%d: #%06x, not #%06x\n",
                    w, h, x, y, differing, static_cast<long>(w) * h, fx, fy, at(x + fx, y + fy),
                    want[static_cast<std::size_t>(fy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(fx)] & 0xFFFFFFu);
        return 1;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
