// The window backend on SDL2: the window and its events (keys, text, close, resize, full
// screen), the waits in SDL's event queue, and the choice of how the picture reaches the display.
//
// How the picture reaches the display, tried in this order when the window opens:
//   1. The window has an image of its own in memory (X11 and most desktops): the processor
//      draws into it with SharpScaler (platform/fit.h), and after a change only the output
//      pixels that the changed surface pixels reach are drawn again. No graphics driver (with
//      its threads) is loaded.
//      a. On X11, with a visual that stores pixels as the image does, those pixels go to the
//         server with X11Present (XPutImage and a flush, no round trip per update).
//      b. Otherwise, or once X11Present has failed, SDL sends them (SDL_UpdateWindowSurfaceRects).
//   2. The window has no image of its own (Wayland, a window the desktop scales for HiDPI):
//      an SDL renderer draws the whole window, through an intermediate texture for the
//      whole-factor enlargement.
//
// Waits, on X11: the window sleeps on the X connection itself, with the signal pipe and a timer
// on the system clock that a setting of the clock cancels (posix::Waiter), and asks SDL for
// events only when the connection was readable or events were already read (SDL's own wait
// reads the connection at every look and at every poll for keys, readable or not). So a wait
// costs no read of the connection unless something came, and a solid colon's minute is one
// sleep. Elsewhere (Wayland), waits sleep in SDL's event queue; SignalEvents turns the signal
// pipe and a setting of the clock into wake-up events, so that signals end even a long wait at
// once and a wait needs no cap to see the clock set.
//
// Full screen (--fullscreen, F11, Alt+Enter, a double click) is the desktop's own where a window
// manager keeps it (SDL's desktop full screen); on X11 without such a window manager (a kiosk
// started with xinit) the window moves and sizes itself over the bounds of its display. Either
// way the window comes back to its size and place. Only while full screen is the screensaver
// held off and the pointer hidden after PointerStillness without motion.
//
// X11 errors are answered by x11_watch.h: a window destroyed under the program ends the run as
// closing it does.
#include "platform/sdl/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "frame/timing.h"
#include "platform/end_reasons.h"
#include "platform/fit.h"
#include "platform/posix/posix_time.h"
#include "platform/posix/signals.h"
#include "platform/sdl/signal_events.h"
#include "platform/window/keys.h"
#include "platform/window/picture.h"
#include "platform/window/window_policy.h"
#include "platform/sdl/x11_icon.h"
#include "platform/window/drift.h"
#include "platform/sdl/x11_present.h"
#include "platform/sdl/display_watch.h"
#include "platform/sdl/x11_watch.h"

namespace clx {

namespace {

// Without the signal watcher, signals are looked for at least this often.
constexpr std::int64_t SignalPollSlice = 100 * NanosPerMilli;
// Waits in the event queue that end with neither an event nor their timeout, in a row, before
// the queue is taken as broken.
constexpr int MaxEarlyWakes = 100;

// A call that failed because the window was destroyed under the program is no failure: the
// run ends as closing the window does.
[[noreturn]] void sdl_failure(const char* what) {
    if (x11::watched_window_gone()) throw EndRequest{end_reasons::WindowDestroyed};
    throw std::runtime_error(std::string("window: ") + what + ": " + SDL_GetError());
}

void check(int sdlResult, const char* what) {
    if (sdlResult < 0) sdl_failure(what);
}

// The key that went down, as the shared key table names it (platform/window/keys.h): by its
// meaning first, then the keypad's keys by their place, whatever Num Lock makes of them.
WindowKey window_key_of(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_ESCAPE: return WindowKey::Escape;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return WindowKey::Enter;
        case SDLK_BACKSPACE: return WindowKey::Backspace;
        case SDLK_TAB: return WindowKey::Tab;
        case SDLK_F1: return WindowKey::F1;
        case SDLK_F2: return WindowKey::F2;
        case SDLK_F3: return WindowKey::F3;
        case SDLK_F4: return WindowKey::F4;
        case SDLK_F5: return WindowKey::F5;
        case SDLK_F6: return WindowKey::F6;
        case SDLK_F7: return WindowKey::F7;
        case SDLK_F8: return WindowKey::F8;
        case SDLK_F9: return WindowKey::F9;
        case SDLK_F10: return WindowKey::F10;
        case SDLK_F11: return WindowKey::F11;
        case SDLK_F12: return WindowKey::F12;
        case SDLK_HOME: return WindowKey::Home;
        case SDLK_UP: return WindowKey::Up;
        case SDLK_PAGEUP: return WindowKey::PageUp;
        case SDLK_LEFT: return WindowKey::Left;
        case SDLK_RIGHT: return WindowKey::Right;
        case SDLK_END: return WindowKey::End;
        case SDLK_DOWN: return WindowKey::Down;
        case SDLK_PAGEDOWN: return WindowKey::PageDown;
        case SDLK_INSERT: return WindowKey::Insert;
        case SDLK_DELETE: return WindowKey::Delete;
        default: break;
    }
    switch (key.scancode) {
        case SDL_SCANCODE_KP_0: return WindowKey::Keypad0;
        case SDL_SCANCODE_KP_1: return WindowKey::Keypad1;
        case SDL_SCANCODE_KP_2: return WindowKey::Keypad2;
        case SDL_SCANCODE_KP_3: return WindowKey::Keypad3;
        case SDL_SCANCODE_KP_4: return WindowKey::Keypad4;
        case SDL_SCANCODE_KP_5: return WindowKey::Keypad5;
        case SDL_SCANCODE_KP_6: return WindowKey::Keypad6;
        case SDL_SCANCODE_KP_7: return WindowKey::Keypad7;
        case SDL_SCANCODE_KP_8: return WindowKey::Keypad8;
        case SDL_SCANCODE_KP_9: return WindowKey::Keypad9;
        case SDL_SCANCODE_KP_PERIOD: return WindowKey::KeypadPeriod;
        default: return WindowKey::Other;
    }
}

// What the libraries write on standard error while the display is opened, held in a file in
// memory meanwhile: Xlib writes there, as a line of its own, the X server's reason for refusing
// the connection ("Authorization required, ..."), which belongs in the program's one line of
// failure. take() gives standard error back and returns the text.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        file_ = ::memfd_create("chronoluminax-stderr", MFD_CLOEXEC);
        if (file_ < 0) return;
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (saved_ < 0 || ::dup2(file_, STDERR_FILENO) < 0) {
            if (saved_ >= 0) ::close(saved_);
            ::close(file_);
            file_ = saved_ = -1;
        }
    }
    ~StderrCapture() { (void)take(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string take() {
        if (file_ < 0) return {};
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        std::string text;
        std::array<char, 4096> chunk{};
        for (off_t at = 0; text.size() < MaxText;) {
            const ssize_t n = ::pread(file_, chunk.data(), chunk.size(), at);
            if (n <= 0) break;
            text.append(chunk.data(), static_cast<std::size_t>(n));
            at += n;
        }
        ::close(file_);
        file_ = saved_ = -1;
        return text;
    }

private:
    static constexpr std::size_t MaxText = 64 * 1024;
    int file_ = -1;
    int saved_ = -1;
};

// The first line of a text that is not blank, without the blanks around it.
std::string first_line_of(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.empty()) return std::string(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return {};
}

// Starts SDL's video without SDL's own signal handlers, which would take SIGINT and SIGTERM
// away from the program's, and without SDL's hold on the screensaver.
// A display SDL cannot reach makes it fall back to a driver that shows nothing ("offscreen",
// "dummy"); the clock would then run invisibly, so such a driver counts as no display unless
// the user asked for it by name in SDL_VIDEODRIVER.
bool init_video() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL holds the screensaver off while its video runs; the clock does so only in full screen.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    StderrCapture capture;
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const std::string said = capture.take();
    const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool invisible = driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
                           std::strcmp(driver, "dummy") == 0;
    if (!started || (invisible && (asked == nullptr || driver == nullptr || std::strcmp(asked, driver) != 0))) {
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // An X server that refused the connection said why: that is the reason given.
        const char* x11 = std::getenv("DISPLAY");
        if (const std::string reason = first_line_of(said); !reason.empty() && x11 != nullptr && *x11 != '\0') {
            SDL_SetError("the X server %s refused the connection: %s", x11, reason.c_str());
        } else if (started) {
            SDL_SetError("no display could be reached (DISPLAY or WAYLAND_DISPLAY)");
        }
        return false;
    }
    // Anything else written meanwhile is the libraries' own: given back as it was written.
    if (!said.empty()) std::fwrite(said.data(), 1, said.size(), stderr);
    return true;
}

// How the picture reaches the display (see the top of this file).
enum class Route {
    X11Image,     // drawn into the window's image, sent with X11Present
    WindowImage,  // drawn into the window's image, sent by SDL
    Renderer,     // drawn whole by an SDL renderer
};

class WindowPlatform final : public Platform {
public:
    explicit WindowPlatform(const WindowOptions& options)
        : options_(options), ink_(phosphor_rgb(options.colour)), colour1_(argb_of(ink_)), picture_(ink_) {}
    ~WindowPlatform() override { close(); }
    WindowPlatform(const WindowPlatform&) = delete;
    WindowPlatform& operator=(const WindowPlatform&) = delete;

    void open(KeyBuffer& typeAhead) override {
        if (videoStarted_) return;
        buffer_ = &typeAhead;
        // The program's own handlers for SIGINT, SIGTERM and SIGHUP end the run cleanly.
        posix::install_signal_handlers();
        // Xlib's errors are answered by the program from before SDL opens its display until
        // after it has closed it (SDL's own handler passes them on, and gives this one back when
        // it closes the display).
        x11::install_error_handlers();
        if (!init_video()) {
            x11::remove_error_handlers();
            sdl_failure("cannot start the video system");
        }
        videoStarted_ = true;
        // From here a call may wait on the display: one that does not answer ends the run.
        // Once the run is ending (endReason_ set) every call counts as one of the ending.
        const char* video = SDL_GetCurrentVideoDriver();
        const std::string display = display_name();
        watch_ = std::make_unique<DisplayWatch>(
            video != nullptr && std::string_view(video) == "x11" && !display.empty()
                ? "chronoluminax: the X server " + display + " does not answer (waited 3 seconds)"
                : std::string("chronoluminax: the display does not answer (waited 3 seconds)"));
        // X11's own events come too, for the destruction of the window.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        try {
            // Making the window waits on the display for many replies.
            DisplayWatch::Call call(*watch_, false);
            if (options_.foreignWindow != 0) {
                adopt_foreign_window();
            } else {
                create_window();
            }
        } catch (...) {
            close();
            throw;
        }
        // In another program's window nobody answers the title screen: the clock starts at once.
        if (foreign_) typeAhead.push(KeyText::character(' '));
    }

    void close() override {
        std::optional<DisplayWatch::Call> call;
        if (watch_ != nullptr) call.emplace(*watch_, true);
        signalEvents_.reset();
        wakeEvent_ = 0;
        connection_ = {};
        connectionReadable_ = false;
        x11_.detach();
        destroy_textures();
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        window_ = nullptr;
        route_ = Route::Renderer;
        picture_.forget_format();
        fullscreen_.reset();
        pointer_.stop();
        if (videoStarted_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
            // The display is closed: Xlib's own handlers again.
            x11::remove_error_handlers();
        }
        videoStarted_ = false;
        foreign_ = false;
        buffer_ = nullptr;
        call.reset();
        watch_.reset();
    }

    void present(const Surface& surface) override {
        // Only the part of the surface written since the last picture taken can differ from it.
        written_.add(surface.touched);
        unpack_pixels(surface, surface.touched, current_.data());
        // A destroyed window shows nothing more; the run ends at the next look at the events.
        if (window_ == nullptr || window_gone()) return;
        std::optional<DisplayWatch::Call> call;
        if (watch_ != nullptr) call.emplace(*watch_, endReason_ != nullptr);
        // A screensaver's picture (or one asked to) moves a little each minute.
        if (drifts_) picture_.set_drift(drift_step_at(posix::realtime_ns()));
        if (route_ != Route::Renderer) return present_direct(current_);
        const bool changed = picture_.replace(current_, std::exchange(written_, SurfaceRect{}));
        if (changed) {
            upload();
            picture_.invalidate();
        }
        if (picture_.dirty()) redraw();
    }

    void pump_input() override {
        check_ended();
        std::optional<DisplayWatch::Call> call;
        if (watch_ != nullptr) call.emplace(*watch_, endReason_ != nullptr);
        // On the X connection, SDL is asked only when there can be something: each look of
        // SDL's reads the connection.
        if (!waits_on_connection() || connectionReadable_ || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE ||
            x11::events_read_ahead(connection_, roundTripsSinceSleep_)) {
            connectionReadable_ = false;
            SDL_Event e;
            while (SDL_PollEvent(&e) == 1) {
                // Handling an event may wait for replies (moving the window, full screen),
                // which can read further events off the connection.
                roundTripsSinceSleep_ = true;
                handle(e);
            }
        }
        after_events();
    }

    LocalTime now() override { return posix::local_now(); }

    // A continue after a stop, or a new zone: the time of day moved under the face.
    bool take_time_jump() override { return std::exchange(timeJumped_, false) | posix::take_zone_change(); }

    std::string choices() const override {
        if (window_ == nullptr) return {};
        const char* video = SDL_GetCurrentVideoDriver();
        std::string route;
        std::string colours;
        switch (route_) {
            case Route::X11Image: route = "x11-image"; break;
            case Route::WindowImage: route = "window-image"; break;
            case Route::Renderer: route = "renderer:" + rendererName_; break;
        }
        if (route_ == Route::Renderer) {
            colours = SDL_GetPixelFormatName(SDL_PIXELFORMAT_ARGB8888);
        } else {
            const SDL_Surface* image = SDL_GetWindowSurface(window_);
            colours = SDL_GetPixelFormatName(image != nullptr ? image->format->format : static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN));
        }
        if (colours.rfind("SDL_PIXELFORMAT_", 0) == 0) colours.erase(0, 16);
        for (char& c : colours) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        const std::string wait = waits_on_connection() ? std::string("x11-connection+") + waiter_.mode()
                                 : signalEvents_ != nullptr && signalEvents_->sees_clock_set() ? "sdl-queue+clock-events"
                                                                                               : "sdl-queue+capped";
        return "backend=window video=" + std::string(video != nullptr ? video : "none") + " route=" + route +
               " wait=" + wait + " charset=none colours=" + colours + (foreign_ ? " window=foreign" : "");
    }

    void wait_until(Deadline deadline, bool wakeOnInput) override {
        // Without a way to see a setting of the clock, a wait is cut short to look again.
        const bool capped = !waits_on_connection() && (signalEvents_ == nullptr || !signalEvents_->sees_clock_set());
        ends_.begin(posix::monotonic_ns(), capped);
        // Events are looked at once before the wait; a sleep handles what wakes it, so a sleep
        // that ran to its end needs no further look, and each deadline costs one sleep.
        pump_input();
        for (;;) {
            // A setting of the clock, or a continue after a stop, ends the wait: the caller
            // reads the time afresh.
            const std::int64_t left = ends_.left(deadline.instant, wakeOnInput, posix::realtime_ns(), posix::monotonic_ns());
            if (left <= 0) return;
            if (waits_on_connection()) {
                sleep_on_connection(deadline.instant);
            } else {
                sleep_in_queue(left);
                after_events();
            }
        }
    }

    void pause_for(std::int64_t nanoseconds) override {
        pause_until_monotonic(posix::Stretch(nanoseconds));
    }

    void pause_until(Deadline end) override {
        pause_until_monotonic(posix::Stretch(end.instant - posix::realtime_ns()));
    }

    void pace_frame() override {
        const std::int64_t now = posix::monotonic_ns();
        pause_until_monotonic(posix::Stretch(pacer_.next_frame(now) - now));
    }

private:
    void create_window() {
        // The display the window opens on: the one under the pointer, else the first.
        const int display = pointer_display();
        SDL_Rect usable{};
        int usableW = 0;
        int usableH = 0;
        if (SDL_GetDisplayUsableBounds(display, &usable) == 0) {
            usableW = usable.w;
            usableH = usable.h;
        }
        const WindowSize size = first_window_size(options_.width, options_.height, usableW, usableH);
        const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
        window_ = SDL_CreateWindow(WindowTitle, centred, centred, size.width, size.height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_ == nullptr) sdl_failure("cannot open a window");
        x11::watch_window(x11::window_id(window_));
        SDL_SetWindowMinimumSize(window_, MinimumWindowSize.width, MinimumWindowSize.height);
        set_icon();
        start_drawing();
        SDL_StartTextInput();
        if (options_.fullscreen) set_fullscreen(true);
        // Show black at once rather than whatever the window held.
        redraw();
    }

    // Draws into the window of another program. Keys and pointer there are its owner's: the
    // window is asked only for its changes of size, exposure and destruction.
    void adopt_foreign_window() {
        x11::watch_window(options_.foreignWindow);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): SDL takes the X11 window id as a pointer.
        window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(options_.foreignWindow)));
        if (window_ == nullptr || x11::watched_window_gone()) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(options_.foreignWindow));
            throw std::runtime_error(std::string("window: there is no window ") + id + " on the display " +
                                     display_name());
        }
        foreign_ = true;
        drifts_ = true;
        if (!x11::select_foreign_window_events(window_))
            throw std::runtime_error("window: drawing into another program's window needs an X11 display");
        SDL_StopTextInput();
        start_drawing();
        redraw();
    }

    void start_drawing() {
        route_ = choose_route();
        if (route_ == Route::Renderer) create_renderer();
        picture_.forget();
        connection_ = x11::connection_of(window_);
        connectionReadable_ = false;
        if (!waits_on_connection()) {
            wakeEvent_ = SDL_RegisterEvents(1);
            signalEvents_ = std::make_unique<SignalEvents>(wakeEvent_);
        }
    }

    bool waits_on_connection() const { return connection_.fd >= 0; }

    // Sleeps on the X connection, the signal pipe and a timer to `instant` on the system
    // clock, and handles what woke it. What SDL or Xlib still hold is handled first: it would
    // not wake the sleep.
    void sleep_on_connection(std::int64_t instant) {
        {
            std::optional<DisplayWatch::Call> call;
            if (watch_ != nullptr) call.emplace(*watch_, endReason_ != nullptr);
            x11::send_buffered(connection_.display);
        }
        // Events read off the connection by a wait for a reply leave it unreadable: after any
        // handling, they are looked for (one read) before the sleep, which would miss them.
        const bool readAhead = x11::events_read_ahead(connection_, roundTripsSinceSleep_);
        roundTripsSinceSleep_ = false;
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE || readAhead) {
            pump_input();
            return;
        }
        std::int64_t target = instant;
        // The pointer's hiding is a moment of its own to wake at.
        if (pointer_.watching()) {
            const std::int64_t untilHiding = pointer_.sleep_limit(posix::monotonic_ns(), std::numeric_limits<std::int64_t>::max());
            target = std::min(target, saturating_add(posix::realtime_ns(), untilHiding));
        }
        const std::array<int, 1> fds = {connection_.fd};
        switch (waiter_.wait_until(target, fds)) {
            case posix::Woke::Input: connectionReadable_ = true; break;
            case posix::Woke::ClockSet: ends_.clock_set(); break;
            default: break;
        }
        pump_input();
    }

    static std::string display_name() {
        const char* name = std::getenv("DISPLAY");
        return name != nullptr ? name : "";
    }

    static int pointer_display() {
        int x = 0;
        int y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        const SDL_Point at{x, y};
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect bounds{};
            if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&at, &bounds)) return i;
        }
        return 0;
    }

    // SDL sets one size (the main one, or the largest below it); on X11 every size follows.
    void set_icon() {
        WindowIcon* main = nullptr;
        for (WindowIcon& icon : options_.icons) {
            const auto pixels = static_cast<std::size_t>(icon.size) * static_cast<std::size_t>(icon.size);
            if (icon.size > 0 && icon.argb.size() == pixels && icon.size <= WindowIconMainSize) main = &icon;
        }
        if (main == nullptr) return;
        const int n = main->size;
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(main->argb.data(), n, n, 32, n * 4,
                                                               SDL_PIXELFORMAT_ARGB8888);
        // Without an icon the window is still a window.
        if (icon == nullptr) return;
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
        (void)x11::set_window_icons(window_, options_.icons);
    }

    // The fallback rules of the top of this file, in their order.
    Route choose_route() {
        // The window's own image in memory, never one emulated with a graphics driver. Where
        // the desktop scales windows (HiDPI) that image has fewer pixels than the display
        // shows, so a renderer, which draws at the display's pixels, is used instead.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const SDL_Surface* own = scaled_by_desktop() ? nullptr : SDL_GetWindowSurface(window_);
        if (own == nullptr || own->format->BytesPerPixel != 4) return Route::Renderer;
        return x11_.attach(window_, *own) ? Route::X11Image : Route::WindowImage;
    }

    bool scaled_by_desktop() const {
#if SDL_VERSION_ATLEAST(2, 26, 0)
        int w = 0, h = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(window_, &w, &h);
        SDL_GetWindowSizeInPixels(window_, &pw, &ph);
        return pw > w || ph > h;
#else
        return false;
#endif
    }

    void create_renderer() {
        // The processor's renderer first (it draws into the window's image where there is one),
        // except where that image is smaller than the display's pixels; then whatever the
        // system offers.
        if (!scaled_by_desktop())
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        if (renderer_ == nullptr)
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ == nullptr) sdl_failure("cannot draw in the window");
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer_, &info) == 0) {
            rendererName_ = info.name != nullptr ? info.name : "";
            maxTextureWidth_ = info.max_texture_width;
            maxTextureHeight_ = info.max_texture_height;
        }
        argb_.assign(static_cast<std::size_t>(ScreenWidth * ScreenHeight), ArgbBlack);
        create_source();
    }

    // ---- drawing into the window's own image ----

    void present_direct(const SurfacePixels& pixels) {
        switch (picture_.take(pixels, std::exchange(written_, SurfaceRect{}))) {
            case RedrawStep::Nothing: return;
            case RedrawStep::Changed:
                if (draw_changed()) return;
                break;
            case RedrawStep::Whole: break;
        }
        redraw();
    }

    // The window's image as the picture can draw into it.
    static OutputImage output_image(SDL_Surface& image) {
        return {static_cast<std::uint32_t*>(image.pixels), image.pitch / 4, image.w, image.h, image.format->format};
    }

    // Draws again the output pixels that the changed surface pixels reach, one rectangle of the
    // output for each rectangle of the change (which never overlap), and sends just them to
    // the display. False when the window must be drawn in full instead (a new size or pixel
    // format since the last full drawing).
    bool draw_changed() {
        SDL_Surface* image = SDL_GetWindowSurface(window_);
        if (image == nullptr || !picture_.laid_out_for(output_image(*image))) return false;
        const bool lock = SDL_MUSTLOCK(image);
        if (lock) check(SDL_LockSurface(image), "cannot draw in the window");
        std::array<FitBox, MaxChangedRects> drawn{};
        const int count = picture_.draw_changed(output_image(*image), drawn);
        if (lock) SDL_UnlockSurface(image);
        std::array<SDL_Rect, MaxChangedRects> rects{};
        for (int i = 0; i < count; ++i) {
            const FitBox& b = drawn[static_cast<std::size_t>(i)];
            rects[static_cast<std::size_t>(i)] = SDL_Rect{b.x, b.y, b.width, b.height};
        }
        if (count > 0) show(*image, rects.data(), count);
        return true;
    }

    // Sends `count` rectangles of the window's image (all of it when rects is null) to the
    // display.
    void show(const SDL_Surface& image, const SDL_Rect* rects, int count) {
        const SDL_Rect all{0, 0, image.w, image.h};
        if (rects == nullptr) {
            rects = &all;
            count = 1;
        }
        if (route_ == Route::X11Image) {
            if (x11_.send(image, rects, count)) return;
            // Whatever stands in the way now stands in the way for good: SDL sends from now on.
            route_ = Route::WindowImage;
            x11_.detach();
        }
        if (rects != &all) {
            check(SDL_UpdateWindowSurfaceRects(window_, rects, count), "cannot show the window");
        } else {
            check(SDL_UpdateWindowSurface(window_), "cannot show the window");
        }
    }

    // The whole window: black bars and the box, laid out for the window's size now.
    void redraw_direct() {
        SDL_Surface* image = SDL_GetWindowSurface(window_);
        if (image == nullptr || image->pixels == nullptr) sdl_failure("cannot draw in the window");
        if (image->format->BytesPerPixel != 4) sdl_failure("the window's pixel format changed");
        const bool lock = SDL_MUSTLOCK(image);
        if (lock) check(SDL_LockSurface(image), "cannot draw in the window");
        picture_.draw_whole(output_image(*image), [image](Rgb c) { return SDL_MapRGB(image->format, c.r, c.g, c.b); });
        if (lock) SDL_UnlockSurface(image);
        show(*image, nullptr, 0);
    }

    // ---- drawing with a renderer ----

    void create_source() {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    ScreenWidth, ScreenHeight);
        if (source_ == nullptr) sdl_failure("cannot make the surface texture");
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        upload_argb();
    }

    void destroy_textures() {
        if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
        prescaled_ = nullptr;
        prescaledFactors_ = {0, 0};
        if (source_ != nullptr) SDL_DestroyTexture(source_);
        source_ = nullptr;
    }

    // The intermediate texture for these factors; null where the renderer has no render
    // targets, and the surface is then scaled straight into the box.
    SDL_Texture* prescaled_for(Prescale f) {
        if (prescaled_ != nullptr && prescaledFactors_ == f) return prescaled_;
        if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
        prescaled_ = nullptr;
        prescaledFactors_ = f;
        if (SDL_RenderTargetSupported(renderer_) != SDL_TRUE) return nullptr;
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       ScreenWidth * f.x, ScreenHeight * f.y);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
        return prescaled_;
    }

    void upload() {
        const SurfacePixels& shown = picture_.shown();
        for (std::size_t i = 0; i < shown.size(); ++i) argb_[i] = shown[i] != 0 ? colour1_ : ArgbBlack;
        upload_argb();
    }

    void upload_argb() {
        check(SDL_UpdateTexture(source_, nullptr, argb_.data(), ScreenWidth * 4), "cannot update the surface texture");
    }

    void redraw() {
        picture_.drawn_whole();
        if (window_gone()) return;
        if (route_ != Route::Renderer) return redraw_direct();
        int outW = 0;
        int outH = 0;
        check(SDL_GetRendererOutputSize(renderer_, &outW, &outH), "cannot read the window size");
        const FitBox box = picture_.box_for(outW, outH);
        SDL_Texture* scaled = nullptr;
        if (box.width > 0 && box.height > 0) {
            scaled = prescaled_for(prescale_factors(box.width, box.height, maxTextureWidth_, maxTextureHeight_));
            if (scaled != nullptr) {
                check(SDL_SetRenderTarget(renderer_, scaled), "cannot draw into the scaling texture");
                check(SDL_RenderCopy(renderer_, source_, nullptr, nullptr), "cannot scale the surface");
            }
        }
        check(SDL_SetRenderTarget(renderer_, nullptr), "cannot draw in the window");
        check(SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255), "cannot set the bar colour");
        check(SDL_RenderClear(renderer_), "cannot clear the window");
        if (box.width > 0 && box.height > 0) {
            const SDL_Rect dst{box.x, box.y, box.width, box.height};
            check(SDL_RenderCopy(renderer_, scaled != nullptr ? scaled : source_, nullptr, &dst),
                  "cannot show the surface");
        }
        SDL_RenderPresent(renderer_);
    }

    // Full screen on or off, and back to the window's size and place. The desktop's full screen
    // where a window manager keeps it; otherwise the window covers its display's bounds itself.
    void set_fullscreen(bool on) {
        if (foreign_ || on == fullscreen_.on()) return;
        if (on) {
            WindowRect windowed;
            SDL_GetWindowSize(window_, &windowed.width, &windowed.height);
            SDL_GetWindowPosition(window_, &windowed.x, &windowed.y);
            fullscreen_.enter(windowed, !x11::window_manager_does_fullscreen(window_));
            if (fullscreen_.by_hand()) {
                SDL_Rect bounds{};
                const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
                check(SDL_GetDisplayBounds(display, &bounds), "cannot read the display's bounds");
                SDL_SetWindowPosition(window_, bounds.x, bounds.y);
                SDL_SetWindowSize(window_, bounds.w, bounds.h);
                SDL_RaiseWindow(window_);
            } else {
                check(SDL_SetWindowFullscreen(window_, static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP)),
                      "cannot switch full screen");
            }
            if (fullscreen_.holds_screensaver()) SDL_DisableScreenSaver();
            pointer_moved();
        } else {
            if (!fullscreen_.by_hand()) check(SDL_SetWindowFullscreen(window_, 0u), "cannot switch full screen");
            const WindowRect back = fullscreen_.leave();
            if (back.width > 0) {
                SDL_SetWindowSize(window_, back.width, back.height);
                SDL_SetWindowPosition(window_, back.x, back.y);
            }
            SDL_EnableScreenSaver();
            x11::release_screensaver(window_);
            pointer_.stop();
            SDL_ShowCursor(SDL_ENABLE);
        }
        picture_.invalidate();
    }

    void toggle_fullscreen() { set_fullscreen(!fullscreen_.on()); }

    // The pointer shows while it moves and hides after PointerStillness::Stillness in full screen.
    void pointer_moved() {
        if (!fullscreen_.hides_still_pointer()) return;
        if (pointer_.moved(posix::monotonic_ns())) SDL_ShowCursor(SDL_ENABLE);
    }

    void hide_pointer_when_still() {
        if (pointer_.take_hide(posix::monotonic_ns())) SDL_ShowCursor(SDL_DISABLE);
    }

    bool window_gone() const { return x11::watched_window_gone(); }

    void push_key(KeyText key) {
        if (buffer_ != nullptr) buffer_->push(key);
        ends_.key_arrived();
    }

    void handle(const SDL_Event& e) {
        if (wakeEvent_ != 0 && e.type == wakeEvent_) {
            if (e.user.code == SignalEvents::ClockSetCode) ends_.clock_set();
            return;
        }
        switch (e.type) {
            case SDL_QUIT: end(end_reasons::WindowClosed);
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: end(end_reasons::WindowClosed);
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESIZED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_RESTORED:
                        picture_.invalidate();
                        break;
                    default: break;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
                picture_.invalidate();
                break;
            case SDL_RENDER_DEVICE_RESET:
                if (renderer_ == nullptr) break;
                // Every texture is gone: make them again and upload the surface afresh.
                destroy_textures();
                create_source();
                picture_.invalidate();
                break;
            case SDL_SYSWMEVENT:
                if (x11::note_event(e.syswm.msg)) end(end_reasons::WindowDestroyed);
                break;
            case SDL_MOUSEMOTION: pointer_moved(); break;
            case SDL_MOUSEBUTTONDOWN:
                pointer_moved();
                if (click_toggles_fullscreen(e.button.button == SDL_BUTTON_LEFT, e.button.clicks, foreign_))
                    toggle_fullscreen();
                break;
            case SDL_KEYDOWN: key_down(e.key); break;
            case SDL_TEXTINPUT:
                text_keys(e.text.text, [this](KeyText key) { push_key(key); });
                break;
            default: break;
        }
    }

    // Printable keys arrive as text input only.
    void key_down(const SDL_KeyboardEvent& k) {
        const KeyState state{(k.keysym.mod & KMOD_ALT) != 0, (k.keysym.mod & KMOD_NUM) != 0, k.repeat != 0};
        const KeyMeaning meaning = key_meaning(window_key_of(k.keysym), state);
        switch (meaning.kind) {
            case KeyMeaning::Kind::Key: push_key(meaning.key); break;
            case KeyMeaning::Kind::ToggleFullscreen: toggle_fullscreen(); break;
            case KeyMeaning::Kind::Nothing: break;
        }
    }

    [[noreturn]] void end(const char* reason) {
        endReason_ = reason;
        throw EndRequest{reason};
    }

    void check_ended() {
        if (endReason_ != nullptr) throw EndRequest{endReason_};
        // On the X connection the waits watch the signal pipe themselves (elsewhere
        // SignalEvents empties it).
        if (waits_on_connection()) posix::drain_signal_pipe();
        if (window_gone()) end(end_reasons::WindowDestroyed);
        if (const int sig = posix::pending_termination(); sig != 0) end(end_reasons::of_signal(sig));
        // Continued after a stop: time went on while the window could not be drawn.
        if (posix::take_continue()) {
            timeJumped_ = true;
            ends_.continued();
        }
    }

    // After a batch of events: a window that was uncovered or resized is drawn again from the
    // picture last presented.
    void after_events() {
        hide_pointer_when_still();
        if (picture_.dirty() && window_ != nullptr && !window_gone()) redraw();
    }

    // Sleeps in the event queue for at most `nanoseconds` and handles what arrives.
    void sleep_in_queue(std::int64_t nanoseconds, bool roundUp = true) {
        std::int64_t slice = nanoseconds;
        if (signalEvents_ == nullptr || !signalEvents_->running()) slice = std::min(slice, SignalPollSlice);
        // The pointer's hiding is a moment of its own to wake at.
        if (pointer_.watching()) slice = std::max(NanosPerMilli, pointer_.sleep_limit(posix::monotonic_ns(), slice));
        if (window_ == nullptr) {
            // Not open: there is no event queue to sleep in.
            std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(slice, SignalPollSlice)));
            check_ended();
            return;
        }
        const std::int64_t wholeMs = roundUp ? sleep_millis_at_least(slice) : std::max<std::int64_t>(1, slice / NanosPerMilli);
        const int ms = static_cast<int>(std::min<std::int64_t>(wholeMs, std::numeric_limits<int>::max()));
        const std::int64_t started = posix::monotonic_ns();
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms) == 1) {
            earlyWakes_ = 0;
            handle(e);
            while (SDL_PollEvent(&e) == 1) handle(e);
        } else if (ms >= 10 && posix::monotonic_ns() - started < slice / 2) {
            // Neither an event nor the timeout: the queue has failed. A few such wake-ups can
            // be chance; a run of them would turn every wait into a busy loop.
            if (++earlyWakes_ > MaxEarlyWakes) sdl_failure("the window's event queue no longer waits");
        } else {
            earlyWakes_ = 0;
        }
        check_ended();
    }

    // A pause (the colon's hold, a frame of the build) ends on time to within a millisecond
    // either way: the queue sleeps in whole milliseconds, each sleep aimed a little early by
    // the rule of frame/timing.h (pause_sleep_millis, pause_is_over).
    //
    // On the X connection the timer is exact to the nanosecond, and the pause sleeps to its end.
    void pause_until_monotonic(posix::Stretch pause) {
        pump_input();
        for (;;) {
            const std::int64_t left = pause.left();
            if (waits_on_connection()) {
                if (left <= 0) return;
                // The system clock stands in for the monotonic one over this stretch only; a
                // setting of the clock wakes it and the rest is measured again.
                sleep_on_connection(posix::realtime_ns() + left);
                ends_.take_clock_set();
                continue;
            }
            if (pause_is_over(left)) return;
            sleep_in_queue(pause_sleep_millis(left) * NanosPerMilli, false);
            after_events();
        }
    }

    WindowOptions options_;
    Rgb ink_;
    std::uint32_t colour1_;
    KeyBuffer* buffer_ = nullptr;
    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* source_ = nullptr;
    SDL_Texture* prescaled_ = nullptr;
    Prescale prescaledFactors_{0, 0};
    int maxTextureWidth_ = 0;
    int maxTextureHeight_ = 0;
    std::vector<std::uint32_t> argb_;
    std::string rendererName_;
    SurfaceRect written_;  // the part of the surface written since the last picture taken
    SurfacePixels current_{};  // the surface a byte a pixel, as the last frame left it
    const char* endReason_ = nullptr;
    bool timeJumped_ = false;  // continued after a stop, and the clock not yet told
    bool foreign_ = false;         // drawing into another program's window
    FullscreenState fullscreen_;
    PointerStillness pointer_;
    FramePacer pacer_;
    int earlyWakes_ = 0;
    std::uint32_t wakeEvent_ = 0;
    std::unique_ptr<SignalEvents> signalEvents_;
    // Ends the run when a call waits on a display that does not answer (display_watch.h).
    std::unique_ptr<DisplayWatch> watch_;
    // The X connection the waits sleep on (fd -1: none, SDL's queue instead), whether it was
    // found readable since SDL last read it, and whether the clock was set during a wait.
    x11::Connection connection_;
    bool connectionReadable_ = false;
    // Events were handled since the last sleep on the connection (and so, perhaps, replies
    // waited for, which read events into a queue that the connection's readiness does not show).
    bool roundTripsSinceSleep_ = true;
    WaitEnds ends_;  // what has ended, or will end, the wait in progress
    posix::Waiter waiter_;
    // How the picture reaches the display; for the window's own image, its layout at the last
    // full drawing and the scaler laid out for it.
    Route route_ = Route::Renderer;
    WindowPicture picture_;
    // The picture drifts (platform/window/drift.h): in a screensaver's window, or when asked.
    bool drifts_ = options_.drift;
    X11Present x11_;
};

}  // namespace

std::unique_ptr<Platform> make_window_platform(const WindowOptions& options) {
    return std::make_unique<WindowPlatform>(options);
}

bool window_display_available() {
    if (!display_named()) return false;
    if (!init_video()) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    return true;
}

}  // namespace clx
