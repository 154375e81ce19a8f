// Tries the window backend by hand: shows a test pattern (a frame round the surface edge, a
// circle that is round only at the right aspect, a square, one-pixel checks and lines) and
// writes every key it reads on standard output as "key" and its character codes.
//
//   window_demo [--fullscreen] [--color COLOUR] [--size WxH]   (COLOUR as for chronoluminax)
//
// ESC or q ends it, and so do closing the window, SIGINT, SIGTERM and SIGHUP.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string_view>

#include "frame/screen.h"

#ifdef CLX_HAVE_SDL
#include "platform/sdl/window.h"
#include "platform/values.h"
#endif

namespace {

#ifdef CLX_HAVE_SDL
void draw_pattern(clx::Surface& s) {
    s.pixels.fill(0);
    for (int x = 0; x < clx::ScreenWidth; ++x) {
        s.set(x, 0, 1);
        s.set(x, clx::ScreenHeight - 1, 1);
    }
    for (int y = 0; y < clx::ScreenHeight; ++y) {
        s.set(0, y, 1);
        s.set(clx::ScreenWidth - 1, y, 1);
    }
    // A circle 160 pixels across: 160 / 2.4 rows tall, round on a 4:3 screen.
    const double cx = 320;
    const double cy = 100;
    const double r = 80;
    for (int y = 0; y < clx::ScreenHeight; ++y) {
        for (int x = 0; x < clx::ScreenWidth; ++x) {
            const double dx = (x - cx) / r;
            const double dy = (y - cy) * 2.4 / r;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (std::fabs(d - 1.0) < 0.02) s.set(x, y, 1);
        }
    }
    // One-pixel checks, and single lines one and two pixels apart.
    for (int y = 20; y < 60; ++y) {
        for (int x = 20; x < 100; ++x) s.set(x, y, (x + y) & 1);
    }
    for (int x = 20; x < 100; x += 2) {
        for (int y = 80; y < 120; ++y) s.set(x, y, 1);
    }
    for (int y = 140; y < 180; y += 2) {
        for (int x = 20; x < 100; ++x) s.set(x, y, 1);
    }
    // A filled square of 60 x 25 pixels: square on a 4:3 screen.
    for (int y = 30; y < 55; ++y) {
        for (int x = 540; x < 600; ++x) s.set(x, y, 1);
    }
}

int run_pattern(clx::Platform& platform) {
    clx::KeyBuffer keys;
    clx::Surface surface;
    draw_pattern(surface);
    platform.open(keys);
    try {
        for (;;) {
            platform.pump_input();
            while (!keys.empty()) {
                const clx::KeyText k = keys.pop();
                std::printf("key");
                for (int i = 0; i < k.length; ++i) {
                    std::printf(" %d", static_cast<unsigned char>(k.chars[static_cast<std::size_t>(i)]));
                }
                std::printf("\n");
                std::fflush(stdout);
                if (k.is(clx::keys::Escape) || k.is('q')) {
                    platform.close();
                    return 0;
                }
            }
            platform.present(surface);
            const clx::LocalTime t = platform.now();
            platform.wait_until(clx::Deadline{t.instant + 1'000'000'000}, true);
        }
    } catch (const clx::EndRequest& e) {
        std::printf("end: %s\n", e.reason);
        platform.close();
        return 0;
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifndef CLX_HAVE_SDL
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "window_demo: built without the window backend\n");
    return 2;
#else
    clx::WindowOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--fullscreen") {
            options.fullscreen = true;
        } else if (a == "--color" && i + 1 < argc) {
            const std::optional<clx::Phosphor> colour = clx::phosphor_named(argv[++i]);
            if (!colour) {
                std::fprintf(stderr, "window_demo: unknown colour; use %s\n", clx::colour_choices().c_str());
                return 2;
            }
            options.colour = *colour;
        } else if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2) {
                std::fprintf(stderr, "window_demo: --size wants WxH\n");
                return 2;
            }
        } else {
            std::fprintf(stderr,
                         "usage: window_demo [--fullscreen] [--color COLOUR] [--size WxH]\n");
            return 2;
        }
    }
    if (!clx::window_display_available()) {
        std::fprintf(stderr, "window_demo: no display to open a window on\n");
        return 1;
    }
    try {
        const std::unique_ptr<clx::Platform> platform = clx::make_window_platform(options);
        return run_pattern(*platform);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_demo: %s\n", e.what());
        return 1;
    }
#endif
}
