// The native Wayland window as a module (platform/sdl/window_module.h has the table it offers).
#include "platform/sdl/window_module.h"
#include "platform/wayland/wayland_window.h"

#ifndef CLX_VERSION
#define CLX_VERSION "0.0.0"
#endif

namespace {

constexpr clx::WindowModule Module{clx::WindowModuleAbi, sizeof(clx::WindowOptions), CLX_VERSION,
                                   clx::wayland::display_available, clx::wayland::make_platform};

}  // namespace

extern "C" __attribute__((visibility("default"))) const clx::WindowModule* clx_window_module() { return &Module; }
