#include "platform/sdl/x11_watch.h"

#if defined(CLX_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#define CLX_WATCH_X11 1
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#ifdef CLX_HAVE_XSS
#include <X11/extensions/scrnsaver.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstring>

// The display's output buffer, for a flush that does not read (after the standard headers:
// it defines min and max as macros).
#include <X11/Xlibint.h>
#undef min
#undef max
#endif

namespace clx::x11 {

#ifdef CLX_WATCH_X11

namespace {

// Xlib calls its handlers without a context, so what they learn is kept here, for the one
// window of the process.
std::atomic<unsigned long> watchedWindow{0};
std::atomic<bool> watchedGone{false};
std::atomic<bool> installed{false};

extern "C" int on_protocol_error(Display*, XErrorEvent* error) {
    const unsigned long watched = watchedWindow.load();
    if (watched != 0 && error->resourceid == watched &&
        (error->error_code == BadWindow || error->error_code == BadDrawable))
        watchedGone = true;
    // Any other refusal is answered where it matters by the result of the call that met it.
    return 0;
}

// Appends text to buf (of size cap, kept terminated) at *used, control characters as \xHH as
// in every message of the program (platform/values.h; this runs where nothing may allocate).
void append(char* buf, std::size_t cap, std::size_t* used, const char* text) {
    constexpr char Hex[] = "0123456789abcdef";
    for (; *text != '\0'; ++text) {
        const auto u = static_cast<unsigned char>(*text);
        const bool control = u < 0x20 || u == 0x7f;
        if (*used + (control ? 4 : 1) >= cap) break;
        if (control) {
            buf[(*used)++] = '\\';
            buf[(*used)++] = 'x';
            buf[(*used)++] = Hex[u >> 4];
            buf[(*used)++] = Hex[u & 0xf];
        } else {
            buf[(*used)++] = *text;
        }
    }
    buf[*used] = '\0';
}

extern "C" int on_connection_lost(Display* display) {
    char line[512];
    std::size_t used = 0;
#ifdef __GLIBC__
    append(line, sizeof line, &used, program_invocation_short_name);
#else
    append(line, sizeof line, &used, "chronoluminax");
#endif
    append(line, sizeof line, &used, ": lost the connection to the X server");
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    if (name != nullptr && *name != '\0') {
        append(line, sizeof line, &used, " ");
        append(line, sizeof line, &used, name);
    }
    line[used++] = '\n';  // room was kept: append stops one short of the end
    ssize_t ignored = ::write(STDERR_FILENO, line, used);
    (void)ignored;
    // Xlib cannot go on from here; the display is gone with the server, so there is nothing to
    // restore, and no file of the program is open for writing inside a call to Xlib.
    ::_exit(DisplayLostStatus);
}

struct WmInfo {
    Display* display = nullptr;
    ::Window window = 0;
};

WmInfo wm_info(SDL_Window* window) {
    if (window == nullptr) return {};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}

// The one WINDOW value of property `name` on `window`, or 0.
::Window window_property(Display* display, ::Window window, Atom name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) != Success)
        return 0;
    ::Window value = 0;
    if (data != nullptr && type == XA_WINDOW && format == 32 && count == 1)
        value = static_cast<::Window>(reinterpret_cast<unsigned long*>(data)[0]);
    if (data != nullptr) XFree(data);
    return value;
}

}  // namespace

void install_error_handlers() {
    XSetErrorHandler(on_protocol_error);
    XSetIOErrorHandler(on_connection_lost);
    installed = true;
}

void remove_error_handlers() {
    if (!installed.exchange(false)) return;
    XSetErrorHandler(nullptr);
    XSetIOErrorHandler(nullptr);
    watch_window(0);
}

std::uint64_t window_id(SDL_Window* window) { return wm_info(window).window; }

void watch_window(std::uint64_t xid) {
    watchedWindow = static_cast<unsigned long>(xid);
    watchedGone = false;
}

bool watched_window_gone() { return watchedGone.load(); }

bool note_event(const SDL_SysWMmsg* message) {
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& e = message->msg.x11.event;
    const unsigned long watched = watchedWindow.load();
    if (e.type != DestroyNotify || watched == 0 || e.xdestroywindow.window != watched) return false;
    watchedGone = true;
    return true;
}

bool select_foreign_window_events(SDL_Window* window) {
    const WmInfo x = wm_info(window);
    if (x.display == nullptr || x.window == 0) return false;
    // Each client has its own selection on a window: this one leaves the owner's untouched.
    XSelectInput(x.display, x.window, StructureNotifyMask | ExposureMask);
    XFlush(x.display);
    return true;
}

void release_screensaver(SDL_Window* window) {
#ifdef CLX_HAVE_XSS
    const WmInfo x = wm_info(window);
    int event = 0, error = 0;
    if (x.display == nullptr || XScreenSaverQueryExtension(x.display, &event, &error) == 0) return;
    // The server counts a client's suspensions; one release for each hold SDL may have made.
    XScreenSaverSuspend(x.display, False);
    XFlush(x.display);
#else
    (void)window;
#endif
}

bool window_manager_does_fullscreen(SDL_Window* window) {
    const WmInfo x = wm_info(window);
    if (x.display == nullptr || x.window == 0) return true;
    Display* d = x.display;
    XWindowAttributes attrs{};
    if (XGetWindowAttributes(d, x.window, &attrs) == 0) return false;
    const ::Window root = attrs.root;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    const Atom supported = XInternAtom(d, "_NET_SUPPORTED", True);
    const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", True);
    if (check == None || supported == None || fullscreen == None) return false;
    // A window manager that has gone leaves its properties on the root behind; its check
    // window is gone with it (an error, answered by the handler above, and no value).
    const ::Window wm = window_property(d, root, check);
    if (wm == 0 || window_property(d, wm, check) != wm) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data) !=
        Success)
        return false;
    bool found = false;
    if (data != nullptr && type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == fullscreen;
    }
    if (data != nullptr) XFree(data);
    return found;
}

Connection connection_of(SDL_Window* window) {
    const WmInfo x = wm_info(window);
    if (x.display == nullptr) return {};
    return {x.display, ConnectionNumber(x.display)};
}

void send_buffered(void* display) {
    auto* d = static_cast<Display*>(display);
    if (d == nullptr) return;
    LockDisplay(d);
    if (d->bufptr != d->buffer) _XSend(d, nullptr, 0);
    UnlockDisplay(d);
}

bool events_read_ahead(const Connection& connection, bool readConnection) {
    // Xlib's own queue; with readConnection also what a wait for a reply left in the queue of
    // the library under it (xcb), which a round trip can fill from the connection while
    // leaving it unreadable, and whatever the connection holds now.
    return connection.display != nullptr &&
           XEventsQueued(static_cast<Display*>(connection.display), readConnection ? QueuedAfterReading : QueuedAlready) > 0;
}

#else

Connection connection_of(SDL_Window*) { return {}; }
void send_buffered(void*) {}
bool events_read_ahead(const Connection&, bool) { return false; }
void install_error_handlers() {}
void remove_error_handlers() {}
std::uint64_t window_id(SDL_Window*) { return 0; }
void watch_window(std::uint64_t) {}
bool watched_window_gone() { return false; }
bool note_event(const SDL_SysWMmsg*) { return false; }
bool select_foreign_window_events(SDL_Window*) { return false; }
void release_screensaver(SDL_Window*) {}
bool window_manager_does_fullscreen(SDL_Window*) { return true; }

#endif

}  // namespace clx::x11
