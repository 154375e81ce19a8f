/*
 * Offers the window backend as one constant table behind an exported C function; its two function
 * pointers forward to the window code, and its leading fields describe the layout they expect.
 */
#include "platform/sdl/window_module.h"

#ifndef CLX_VERSION
#define CLX_VERSION "0.0.0"
#endif

namespace {

std::unique_ptr<clx::Platform> make_platform(const clx::WindowOptions& options) {
    return clx::make_window_platform(options);
}

bool display_available() { return clx::window_display_available(); }

constexpr clx::WindowModule Module{clx::WindowModuleAbi, sizeof(clx::WindowOptions), CLX_VERSION,
                                   display_available, make_platform};

}  // namespace

extern "C" __attribute__((visibility("default"))) const clx::WindowModule* clx_window_module() { return &Module; }
