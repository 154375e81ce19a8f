// Finds and loads the window module (platform/sdl/window_module.h) the first time a window is
// wanted; terminal, headless and snapshot runs never call it, and so never map SDL or X11.
//
// Where it is looked for, in this order, relative to the running program (/proc/self/exe):
//   1. the installed place: CLX_WINDOW_MODULE_PATH from the build, bin/../lib/chronoluminax/
//      window.so under the install prefix;
//   2. the build tree: lib/chronoluminax/window.so beside the program.
#pragma once

#include <string>

#include "platform/sdl/window_module.h"

namespace clx {

struct WindowModuleLoad {
    const WindowModule* module = nullptr;  // null when it could not be loaded
    std::string error;                     // then why, naming the file: one line
};

// Loads the module once and keeps it for the life of the process; later calls give the same
// answer. Never throws.
const WindowModuleLoad& load_window_module();

}  // namespace clx
