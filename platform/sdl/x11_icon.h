// The window's icon at several sizes, as the X11 window's _NET_WM_ICON: a taskbar or a task
// switcher then picks the size it shows instead of scaling one. (SDL sets one size only.)
#pragma once

#include <SDL.h>

#include <span>

#include "platform/window/window_options.h"

namespace clx::x11 {

// Sets _NET_WM_ICON of `window`, when it is an X11 window, to every icon of `icons` in order;
// false when it is not an X11 window or there is no icon. Needs Xlib and SDL's X11 driver
// (CLX_HAVE_X11 and SDL_VIDEO_DRIVER_X11); without them, false.
bool set_window_icons(SDL_Window* window, std::span<const WindowIcon> icons);

}  // namespace clx::x11
