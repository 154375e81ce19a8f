// What the window needs from X11 beyond SDL: the program's own answer to Xlib's errors, the
// watch on the life of the window it draws in, the input it asks for on a window that belongs
// to another program, whether a window manager can make a window full screen, and the
// connection itself, for a wait that sleeps on it.
//
// Xlib's own handlers print the error and end the process with status 1, from deep inside
// whatever call met it. The handlers installed here instead:
//   - protocol errors: none ends the run; an error naming the watched window (BadWindow,
//     BadDrawable: it has been destroyed under the program) marks that window gone, and the
//     window backend then ends the run as closing the window does;
//   - a lost connection (the X server gone, or the program's connection closed by it): one
//     line on standard error, "<program>: lost the connection to the X server <name>", and
//     the process ends at once with DisplayLostStatus. Xlib cannot go on after such an error
//     and the handler must not return into it; nothing of the program is half-written at that
//     moment, since the error can only arise inside a call to Xlib.
//
// Needs Xlib and an SDL with its X11 driver (CLX_HAVE_X11 and SDL_VIDEO_DRIVER_X11); without
// them nothing is installed or watched, no window counts as an X11 window, and full screen is
// left to SDL.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace clx::x11 {

// The exit status after a lost connection: the program's status for a failure.
inline constexpr int DisplayLostStatus = 1;

// The program's handlers in place of Xlib's (for every display of the process). Call before SDL
// starts its video: SDL then keeps this handler as the one its own passes errors on to, and puts
// it back when it closes its displays, so that the errors met while closing (destroying a window
// that is already gone) are answered here too. Safe to call twice.
void install_error_handlers();
// Xlib's own handlers again; call after SDL has closed its display.
void remove_error_handlers();

// The X11 window of an SDL window, or 0 when it is not on X11.
std::uint64_t window_id(SDL_Window* window);

// The window whose end is watched for (0: none), from now on.
void watch_window(std::uint64_t xid);
// True once the watched window has been destroyed: its DestroyNotify was seen, or the server
// answered a request on it with BadWindow or BadDrawable.
bool watched_window_gone();
// Looks at one X event of SDL's window-system events; true when it was the destruction of the
// watched window.
bool note_event(const SDL_SysWMmsg* message);

// For a window of another program (a screensaver's): asks for its changes of size, its
// exposure and its destruction, and for nothing else, so that its keys and pointer stay with
// its owner. False when the window is not on X11.
bool select_foreign_window_events(SDL_Window* window);

// Ends the program's hold on the X server's own screensaver (MIT-SCREEN-SAVER suspension)
// after SDL_EnableScreenSaver, which in SDL 2.26 leaves the suspension of SDL_DisableScreenSaver
// in place on X11. Harmless where nothing is held; needs libXss (CLX_HAVE_XSS).
void release_screensaver(SDL_Window* window);

// True unless the window is on X11 with no window manager that keeps the EWMH full screen
// state (_NET_WM_STATE_FULLSCREEN in _NET_SUPPORTED, a live _NET_SUPPORTING_WM_CHECK window):
// there SDL's full screen does nothing, and the window must cover the display itself.
bool window_manager_does_fullscreen(SDL_Window* window);

// The connection to the X server that a window is on, for waiting on it directly: SDL's own
// wait reads the connection at every look, readable or not.
struct Connection {
    void* display = nullptr;  // Xlib's Display
    int fd = -1;              // its descriptor; -1: the window is not on X11
};
Connection connection_of(SDL_Window* window);
// Sends what Xlib holds in its output buffer, without the read of the connection that XFlush
// adds to every flush; no system call when the buffer is empty.
void send_buffered(void* display);
// True when Xlib holds events that it has already read from the connection, which would not
// make the descriptor readable again; no system call. With readConnection, also the events that
// a wait for a reply has read into the queue of the library under Xlib (xcb), which only a read
// brings to Xlib, and whatever the connection holds now: one read.
bool events_read_ahead(const Connection& connection, bool readConnection = false);

}  // namespace clx::x11
