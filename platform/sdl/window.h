// The window backend: the 640 x 200 surface in a resizable desktop window (SDL2), shown at
// the 4:3 shape the drawings assume (each pixel 2.4 times as tall as wide), centred with
// black bars in any window shape, kept sharp by a whole-number nearest-neighbour pre-scale
// followed by a smooth scale. Keys come from the window's key and text events.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/screen.h"
#include "platform/phosphor.h"

namespace clx {

struct WindowOptions {
    bool fullscreen = false;        // start full screen (Alt+Enter, F11 or a double click toggles)
    Phosphor colour = Phosphor::White;
    // The window's first size in screen coordinates; 0: a size that suits the display
    // (first_window_size in platform/fit.h).
    int width = 0;
    int height = 0;
    // The window's icon: iconSize x iconSize pixels, row by row, each 0xAARRGGBB with straight
    // (not premultiplied) alpha; none when empty.
    int iconSize = 0;
    std::vector<std::uint32_t> iconArgb;
    // An existing X11 window of another program (a screensaver's) to draw into instead of a
    // window of our own; 0: none. Its keys and pointer are left to its owner, the clock starts
    // without waiting at the title screen, and the run ends when that window is destroyed.
    std::uint64_t foreignWindow = 0;
};

// Both functions exist only in a build with SDL2, which defines CLX_HAVE_SDL; callers guard
// their use with #ifdef CLX_HAVE_SDL.

// A platform on a new window (or on options.foreignWindow). open() throws std::runtime_error
// with the reason when no window can be made or the foreign window does not exist. Closing the
// window, its destruction by another program, SIGINT, SIGTERM and SIGHUP end the run
// (EndRequest from pump_input or a wait). A lost connection to the X server ends the process
// with one line on standard error and status 1 (platform/sdl/x11_watch.h).
std::unique_ptr<Platform> make_window_platform(const WindowOptions& options = {});

// True when a desktop display is there to open a window on: DISPLAY or WAYLAND_DISPLAY is
// set and the video system starts.
bool window_display_available();

}  // namespace clx
