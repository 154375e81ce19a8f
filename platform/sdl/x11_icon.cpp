#include "platform/sdl/x11_icon.h"

#include <vector>

#if defined(CLX_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace clx::x11 {

#if defined(CLX_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)

bool set_window_icons(SDL_Window* window, std::span<const WindowIcon> icons) {
    if (window == nullptr) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    // The property is CARDINALs: for each icon its width, its height and its pixels as ARGB,
    // row by row. Xlib takes 32-bit property items as longs, whatever their size.
    std::vector<long> data;
    for (const WindowIcon& icon : icons) {
        const auto pixels = static_cast<std::size_t>(icon.size) * static_cast<std::size_t>(icon.size);
        if (icon.size <= 0 || icon.argb.size() != pixels) continue;
        data.push_back(icon.size);
        data.push_back(icon.size);
        for (const std::uint32_t p : icon.argb) data.push_back(static_cast<long>(p));
    }
    if (data.empty()) return false;
    Display* display = info.info.x11.display;
    const Atom netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, info.info.x11.window, netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(display);
    return true;
}

#else

bool set_window_icons(SDL_Window*, std::span<const WindowIcon>) { return false; }

#endif

}  // namespace clx::x11
