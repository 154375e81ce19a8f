// x11_probe: what the end-to-end scripts need to ask an X server that the stock tools do not
// answer, and a window that stands for a screensaver's.
//
//   x11_probe window W H    makes a W x H window, maps it and prints its id (0x...); prints
//                           "key N" for each key pressed in it (as a screensaver hears them)
//                           and ends with status 0 when the window is destroyed
//   x11_probe screensaver   prints the screensaver's state: on, off or disabled
//   x11_probe cursor        prints "hidden" when the pointer's image is wholly transparent,
//                           "visible" otherwise
//
// Status 1 with a message when the display cannot be opened or asked.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int fail(const char* why) {
    std::fprintf(stderr, "x11_probe: %s\n", why);
    return 1;
}

int make_window(Display* d, int w, int h) {
    const int screen = DefaultScreen(d);
    const Window win = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(w),
                                           static_cast<unsigned>(h), 0, BlackPixel(d, screen),
                                           BlackPixel(d, screen));
    XStoreName(d, win, "x11_probe window");
    // What a screensaver asks of its window: the keys and buttons that end it, and its life.
    XSelectInput(d, win, StructureNotifyMask | KeyPressMask | ButtonPressMask);
    XMapWindow(d, win);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify) break;
    }
    std::printf("0x%lx\n", win);
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == KeyPress) {
            std::printf("key %u\n", e.xkey.keycode);
            std::fflush(stdout);
        } else if (e.type == DestroyNotify && e.xdestroywindow.window == win) {
            XCloseDisplay(d);
            return 0;
        }
    }
}

int screensaver_state(Display* d) {
    int event = 0, error = 0;
    if (XScreenSaverQueryExtension(d, &event, &error) == 0) return fail("the server has no screensaver extension");
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr || XScreenSaverQueryInfo(d, DefaultRootWindow(d), info) == 0)
        return fail("cannot read the screensaver's state");
    const char* state = info->state == ScreenSaverOn ? "on" : info->state == ScreenSaverOff ? "off" : "disabled";
    std::printf("%s\n", state);
    XFree(info);
    XCloseDisplay(d);
    return 0;
}

int cursor_state(Display* d) {
    int event = 0, error = 0;
    if (XFixesQueryExtension(d, &event, &error) == 0) return fail("the server has no XFIXES extension");
    XFixesCursorImage* image = XFixesGetCursorImage(d);
    if (image == nullptr) return fail("cannot read the pointer's image");
    bool visible = false;
    const std::size_t n = static_cast<std::size_t>(image->width) * image->height;
    for (std::size_t i = 0; i < n && !visible; ++i) visible = (image->pixels[i] >> 24) != 0;
    std::printf("%s\n", visible ? "visible" : "hidden");
    XFree(image);
    XCloseDisplay(d);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fail("usage: x11_probe window W H | screensaver | cursor");
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return fail("cannot open the display");
    if (std::strcmp(argv[1], "window") == 0 && argc == 4) return make_window(d, std::atoi(argv[2]), std::atoi(argv[3]));
    if (std::strcmp(argv[1], "screensaver") == 0) return screensaver_state(d);
    if (std::strcmp(argv[1], "cursor") == 0) return cursor_state(d);
    return fail("usage: x11_probe window W H | screensaver | cursor");
}
