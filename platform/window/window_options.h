// What the program asks of a window, whichever backend opens it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/phosphor.h"

namespace clx {

// One size of the window's icon: size x size pixels, row by row, each 0xAARRGGBB with straight
// (not premultiplied) alpha.
struct WindowIcon {
    int size = 0;
    std::vector<std::uint32_t> argb;
};

// The sizes of the window's icon, for the desktop to pick from (a taskbar, a task switcher).
inline constexpr int WindowIconSizes[] = {16, 32, 48, 64, 128, 256};
// The size set where a desktop takes one only.
inline constexpr int WindowIconMainSize = 64;

struct WindowOptions {
    bool fullscreen = false;        // start full screen (Alt+Enter, F11 or a double click toggles)
    Phosphor colour = Phosphor::White;
    // The window's first size in screen coordinates; 0: a size that suits the display
    // (first_window_size in platform/fit.h).
    int width = 0;
    int height = 0;
    // The window's icon at each of its sizes, smallest first; none when empty.
    std::vector<WindowIcon> icons;
    // An existing X11 window of another program (a screensaver's) to draw into instead of a
    // window of our own; 0: none. Its keys and pointer are left to its owner, the clock starts
    // without waiting at the title screen, and the run ends when that window is destroyed.
    std::uint64_t foreignWindow = 0;
    // The picture a little smaller than the window, moved a little every minute
    // (platform/window/drift.h), as it always is in a screensaver's window.
    bool drift = false;
};

// True when the environment names a desktop display to open a window on: DISPLAY or
// WAYLAND_DISPLAY is set and not empty. (Whether it can be reached is the backend's to say.)
bool display_named();

}  // namespace clx
