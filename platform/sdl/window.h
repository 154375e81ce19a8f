// The window backend: the 640 x 200 surface in a resizable desktop window (SDL2), shown at
// the 4:3 shape the drawings assume (each pixel 2.4 times as tall as wide), centred with
// black bars in any window shape, kept sharp by a whole-number nearest-neighbour pre-scale
// followed by a smooth scale. Keys come from the window's key and text events.
#pragma once

#include <memory>

#include "frame/screen.h"
#include "platform/phosphor.h"

namespace clx {

struct WindowOptions {
    bool fullscreen = false;        // start in desktop full screen (Alt+Enter or F11 toggles)
    Phosphor colour = Phosphor::White;
    int width = 960;                // the window's first size in screen coordinates
    int height = 720;
};

// Both functions exist only in a build with SDL2, which defines CLX_HAVE_SDL; callers guard
// their use with #ifdef CLX_HAVE_SDL.

// A platform on a new window. open() throws std::runtime_error with SDL's reason when no
// window can be made. Closing the window, SIGINT, SIGTERM and SIGHUP end the run (EndRequest
// from pump_input or a wait).
std::unique_ptr<Platform> make_window_platform(const WindowOptions& options = {});

// True when a desktop display is there to open a window on: DISPLAY or WAYLAND_DISPLAY is
// set and the video system starts.
bool window_display_available();

}  // namespace clx
