#include "platform/sdl/x11_present.h"

#include <algorithm>

#include "platform/sdl/x11_watch.h"

// Sending to X11 directly needs Xlib and an SDL built with its X11 driver.
#if defined(CLX_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#define CLX_SEND_X11 1
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace clx {

#ifdef CLX_SEND_X11

namespace {
// The bits a pixel of this depth takes in an image, or 0 when the server has no such format.
int pixmap_bits(Display* display, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    if (formats == nullptr) return 0;
    int bits = 0;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    XFree(formats);
    return bits;
}
}  // namespace

struct X11Present::Connection {
    Display* display = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    void* imagePixels = nullptr;
    int imageW = 0, imageH = 0, imagePitch = 0;

    ~Connection() {
        drop_image();
        if (gc != nullptr) XFreeGC(display, gc);
    }

    // An XImage over the pixels of `surface`, made again when SDL has made the image again.
    bool image_over(const SDL_Surface& surface) {
        if (image != nullptr && imagePixels == surface.pixels && imageW == surface.w && imageH == surface.h &&
            imagePitch == surface.pitch)
            return true;
        drop_image();
        if (surface.w <= 0 || surface.h <= 0 || surface.pitch < surface.w * 4) return false;
        image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                             static_cast<char*>(surface.pixels), static_cast<unsigned>(surface.w),
                             static_cast<unsigned>(surface.h), 32, surface.pitch);
        if (image == nullptr) return false;
        if (image->bits_per_pixel != 32 || image->bytes_per_line != surface.pitch) {
            drop_image();
            return false;
        }
        // The pixels are in this machine's byte order; Xlib swaps them if the server's differs.
        image->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
        imagePixels = surface.pixels;
        imageW = surface.w;
        imageH = surface.h;
        imagePitch = surface.pitch;
        return true;
    }

    void drop_image() {
        if (image != nullptr) {
            image->data = nullptr;  // the pixels belong to SDL
            XDestroyImage(image);
        }
        image = nullptr;
        imagePixels = nullptr;
        imageW = imageH = imagePitch = 0;
    }
};

bool X11Present::attach(SDL_Window* window, const SDL_Surface& image) {
    detach();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    if (display == nullptr || xwindow == 0) return false;
    XWindowAttributes attrs{};
    if (XGetWindowAttributes(display, xwindow, &attrs) == 0 || attrs.visual == nullptr) return false;
    const Visual& visual = *attrs.visual;
    const SDL_PixelFormat& format = *image.format;
    // DirectColor stores pixels as TrueColor does (Xvfb's usual visual); its colour map then
    // applies to these pixels exactly as to the ones SDL would send.
    const bool decomposed = visual.c_class == TrueColor || visual.c_class == DirectColor;
    if (!decomposed || (attrs.depth != 24 && attrs.depth != 32) || format.BytesPerPixel != 4 ||
        visual.red_mask != format.Rmask || visual.green_mask != format.Gmask || visual.blue_mask != format.Bmask ||
        pixmap_bits(display, attrs.depth) != 32)
        return false;
    GC gc = XCreateGC(display, xwindow, 0, nullptr);
    if (gc == nullptr) return false;
    x_ = std::make_unique<Connection>();
    x_->display = display;
    x_->window = xwindow;
    x_->visual = attrs.visual;
    x_->depth = attrs.depth;
    x_->gc = gc;
    return true;
}

bool X11Present::send(const SDL_Surface& image, const SDL_Rect* rects, int count) {
    if (!attached() || image.pixels == nullptr || image.format->BytesPerPixel != 4) return false;
    if (!x_->image_over(image)) return false;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& rect = rects[i];
        const int x0 = std::max(rect.x, 0);
        const int y0 = std::max(rect.y, 0);
        const int x1 = std::min(rect.x + rect.w, image.w);
        const int y1 = std::min(rect.y + rect.h, image.h);
        if (x1 <= x0 || y1 <= y0) continue;
        XPutImage(x_->display, x_->window, x_->gc, x_->image, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
                  static_cast<unsigned>(y1 - y0));
    }
    // The requests go out now; nothing is read back (XFlush would also read the connection).
    x11::send_buffered(x_->display);
    return true;
}

#else

struct X11Present::Connection {};

bool X11Present::attach(SDL_Window*, const SDL_Surface&) { return false; }
bool X11Present::send(const SDL_Surface&, const SDL_Rect*, int) { return false; }

#endif

X11Present::X11Present() = default;
X11Present::~X11Present() = default;
void X11Present::detach() { x_.reset(); }
bool X11Present::attached() const { return x_ != nullptr; }

}  // namespace clx
