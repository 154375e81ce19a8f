// The window backend: the 640 x 200 surface in a resizable desktop window (SDL2), shown at
// the 4:3 shape the drawings assume (each pixel 2.4 times as tall as wide), centred with
// black bars in any window shape, kept sharp by a whole-number nearest-neighbour pre-scale
// followed by a smooth scale. Keys come from the window's key and text events.
#pragma once

#include <memory>

#include "frame/screen.h"
#include "platform/window/window_options.h"

namespace clx {

// Both functions exist only in a build with SDL2, which defines CLX_HAVE_SDL; callers guard
// their use with #ifdef CLX_HAVE_SDL.

// A platform on a new window (or on options.foreignWindow). open() throws std::runtime_error
// with the reason when no window can be made or the foreign window does not exist. Closing the
// window, its destruction by another program, SIGINT, SIGTERM and SIGHUP end the run
// (EndRequest from pump_input or a wait). A lost connection to the X server ends the process
// with one line on standard error and status 1 (platform/sdl/x11_watch.h).
std::unique_ptr<Platform> make_window_platform(const WindowOptions& options = {});

// True when a desktop display is there to open a window on: one is named (display_named) and
// the video system starts.
bool window_display_available();

}  // namespace clx
