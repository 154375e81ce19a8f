// The window backend as a module of its own: a shared object that the program loads only when
// a window is to be opened, so that terminal and headless runs map none of the libraries of
// SDL and X11. This header is the whole meeting point of the two: the module offers one C
// function, clx_window_module(), which gives the table below.
//
// The module calls back into the program for what must be one for the whole process (the
// signal handlers and their pipe, the waits, the clock, the type-ahead buffer): the program
// exports those symbols (platform/sdl/host-symbols.list) and the module leaves them undefined.
// Everything else it uses is its own.
#pragma once

#include <cstdint>
#include <memory>

#include "frame/screen.h"
#include "platform/sdl/window.h"

namespace clx {

// Changes whenever the table or the types it passes change; a module of another layout is
// refused with a message rather than called.
inline constexpr std::uint32_t WindowModuleAbi = 2;

struct WindowModule {
    std::uint32_t abi;                 // WindowModuleAbi of the module's build
    std::uint32_t optionsSize;         // sizeof(WindowOptions) in the module's build
    const char* version;               // the program version the module was built with
    bool (*display_available)();       // window_display_available()
    std::unique_ptr<Platform> (*make_platform)(const WindowOptions& options);  // make_window_platform()
};

}  // namespace clx

// The module's one entry point, found with dlsym under this name.
inline constexpr const char* WindowModuleEntry = "clx_window_module";
extern "C" const clx::WindowModule* clx_window_module();
