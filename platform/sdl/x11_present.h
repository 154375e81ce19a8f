// The window's image sent straight to its X server: XPutImage of the changed rectangles and a
// flush, without the wait for the server's reply that SDL makes after every update (which
// would cost the idle clock a wake-up per colon change) and without the read of the
// connection that XFlush makes.
//
// Provides X11Present, used by the window only where it draws into an image of its own. Needs
// Xlib and an SDL with its X11 driver (CLX_HAVE_X11 and SDL_VIDEO_DRIVER_X11); without them
// attach() always says no and the window sends through SDL.
#pragma once

#include <SDL.h>

#include <memory>

namespace clx {

class X11Present {
public:
    X11Present();
    ~X11Present();
    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;

    // True when `window` is an X11 window and `image` (its image in memory) can be sent as it
    // is: a TrueColor or DirectColor visual of depth 24 or 32, 32 bits a pixel, and the same
    // channel masks. Everything is checked before the first request, so that the server has no
    // reason to refuse one (an error would arrive later, through Xlib's error handler, where it
    // cannot be answered with a fallback).
    bool attach(SDL_Window* window, const SDL_Surface& image);
    void detach();
    [[nodiscard]] bool attached() const;

    // Sends the `count` rectangles `rects` of `image` to the same places in the window, one
    // request each, and nothing else; false when they cannot be sent. XPutImage copies the
    // pixels into the requests, so the image may be drawn into again at once.
    bool send(const SDL_Surface& image, const SDL_Rect* rects, int count);

private:
    struct Connection;  // the display, the window, its visual and a graphics context
    std::unique_ptr<Connection> x_;
};

}  // namespace clx
