// The window backend for Wayland compositors, native: the 640 x 200 surface drawn with the
// sharp scaler into shared-memory buffers of the window's own, in a window of the xdg-shell,
// keys read through the keyboard's own layout (xkbcommon). Built as the module wayland.so
// (wayland_module.cpp), which the program loads only when a window opens on a compositor.
#pragma once

#include <memory>

#include "frame/screen.h"
#include "platform/window/window_options.h"

namespace clx::wayland {

// A platform on a new window of the compositor that WAYLAND_DISPLAY names. open() throws
// std::runtime_error with the reason when the compositor cannot be reached or lacks what a
// window needs (wl_compositor 4, wl_shm, xdg_wm_base). Closing the window and the ending
// signals end the run (EndRequest); a lost connection to the compositor ends it with a
// std::runtime_error that says so in one line.
std::unique_ptr<Platform> make_platform(const WindowOptions& options);

// True when the compositor named by WAYLAND_DISPLAY answers and offers what a window needs.
bool display_available();

}  // namespace clx::wayland
