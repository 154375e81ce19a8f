// The window backend on Windows: the 640 x 200 surface in a native window (Win32 and GDI), at
// the 4:3 shape the drawings assume, centred on black, kept sharp by the shared sharp scaler
// (platform/fit.h), only the changed part of the window sent after each change. Keys from the
// window's key and character messages; waits on a waitable timer and the message queue.
#pragma once

#include <cstdint>
#include <memory>

#include "frame/screen.h"
#include "platform/phosphor.h"

namespace clx::win32 {

enum class WindowMode {
    Window,       // a window of its own (full screen on F11, Alt+Enter, a double click)
    Screensaver,  // the screensaver running (/s): full screen, the clock at once, ended by any key or pointer move
    Preview,      // the screensaver's preview (/p HWND): a child of that window, ended when it goes
};

struct WindowOptions {
    WindowMode mode = WindowMode::Window;
    bool fullscreen = false;           // start full screen
    Phosphor colour = Phosphor::White;
    std::uintptr_t parent = 0;         // Preview: the window to draw into
    int iconResource = 0;              // the program's icon in its resources; 0: none
};

// The window platform. open() throws std::runtime_error with the reason when no window can be
// made. Closing the window, the end of the session (log-off, shut-down), Ctrl+C or closing
// the console end the run (EndRequest from pump_input or a wait).
std::unique_ptr<Platform> make_window_platform(const WindowOptions& options);

// Ends a run from outside the window's thread (the console's Ctrl+C): the wait in progress
// returns and the run ends as "yes" at the quit prompt does.
void request_end_from_console(const char* reason);

// What the console's Ctrl+C or closing asked (null: nothing yet), and the event every wait of
// the Windows backends also waits on, set when it happens.
const char* console_end_reason();
void* console_end_event();

// The waits that have ended so far (the program's wake-ups, of whichever backend), for the
// figures.
std::int64_t window_wakeups();
void count_wakeup();

}  // namespace clx::win32
