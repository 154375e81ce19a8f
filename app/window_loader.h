// Finds and loads a window module (platform/sdl/window_module.h) the first time a window is
// wanted; terminal, headless and snapshot runs never call it, and so never map a library of
// SDL, X11 or Wayland. There are two: window.so (SDL2, for X11) and wayland.so (the native
// Wayland window).
//
// Where a module is looked for, in this order, relative to the running program (/proc/self/exe):
//   1. the installed place: CLX_WINDOW_MODULE_PATH from the build, bin/../lib/chronoluminax/
//      under the install prefix;
//   2. the build tree: lib/chronoluminax/ beside the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/window_module.h"

namespace clx {

enum class WindowSystem { X11, Wayland };

// The environment variable that picks the window system: "wayland" or "x11".
inline constexpr const char* WindowSystemVariable = "CHRONOLUMINAX_WINDOW";

struct WindowSystemOrder {
    std::vector<WindowSystem> systems;  // to try, in this order
    std::string error;                  // a bad value of WindowSystemVariable, in one line
};

// The window systems to try from the environment's values (null: unset): the one `asked` names,
// alone; otherwise Wayland where WAYLAND_DISPLAY names a compositor, then X11 where DISPLAY
// names a server. A Wayland session sets both (for X11 programs through Xwayland), and the
// native window is then the one that is sharp at the output's own scale and costs least.
WindowSystemOrder window_system_order(const char* waylandDisplay, const char* x11Display, const char* asked);

std::string_view window_system_name(WindowSystem system);

struct WindowModuleLoad {
    const WindowModule* module = nullptr;  // null when it could not be loaded
    std::string error;                     // then why, naming the file: one line
};

// Loads the module of `system` once and keeps it for the life of the process; later calls give
// the same answer. Never throws.
const WindowModuleLoad& load_window_module(WindowSystem system = WindowSystem::X11);

}  // namespace clx
