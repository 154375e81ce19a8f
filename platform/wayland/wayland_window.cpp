// The native Wayland window.
//
// The picture: the 640 x 200 surface is drawn with SharpScaler (platform/fit.h) into wl_shm
// buffers of the window's own, at the output's own pixels (the window's logical size times the
// output's whole scale, or its fractional scale through a viewport where the compositor offers
// wp_fractional_scale_v1). A buffer is only ever changed while the compositor does not hold it
// (after its release); each keeps the surface it shows, so that bringing it up to date draws
// again only the output pixels that changed since it was last drawn, and only the pixels that
// changed since the last commit are damaged (wl_surface.damage_buffer). Up to MaxBuffers are
// made; where all are held, the frame is drawn when one comes back. The colon's dots, once
// their blinking is seen, stand lit on a sub-surface of their own, stacked above the window's
// surface or below it: a colon edge changes no buffer, so the compositor gives none back and
// sends nothing that would wake the wait for keys (show_with_dots).
//
// The waits sleep on the Wayland connection, the signal pipe and a timer on the system clock
// that a setting of the clock cancels (posix::Waiter), reading the connection only when it is
// readable. Keys repeat at the keyboard's own rate and delay (wl_keyboard.repeat_info), timed
// by those same waits.
//
// The window: the first size from the compositor's bounds for it (or the output's size), full
// screen by xdg_toplevel.set_fullscreen (F11, Alt+Enter, a double click), the screensaver held
// off in full screen only (zwp_idle_inhibit_manager_v1, where offered), the pointer hidden when
// still in full screen. The title bar is the compositor's where it draws one
// (zxdg_decoration_manager_v1); elsewhere the window has none, and is moved by dragging it and
// sized by dragging its edges. The icon is the desktop entry's, found by the app id.
//
// A compositor without a seat gives no keys and no pointer; the clock shows and runs, ended by
// a signal or by the compositor.
#include "platform/wayland/wayland_window.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fractional-scale-v1-client.h"
#include "idle-inhibit-unstable-v1-client.h"
#include "frame/timing.h"
#include "platform/end_reasons.h"
#include "platform/fit.h"
#include "platform/posix/posix_time.h"
#include "platform/posix/signals.h"
#include "platform/wayland/dots_layer.h"
#include "platform/wayland/output_scale.h"
#include "platform/wayland/wayland_keys.h"
#include "platform/window/drift.h"
#include "platform/window/keys.h"
#include "platform/window/picture.h"
#include "platform/window/window_policy.h"
#include "viewporter-client.h"
#include "xdg-decoration-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace clx::wayland {

namespace {

// The app id names the desktop entry (chronoluminax.desktop), from which the desktop takes the
// window's icon.
constexpr const char* AppId = "chronoluminax";
// Two clicks closer together than this are a double click (the compositor's clock, ms).
constexpr std::uint32_t DoubleClickMs = 500;
// A press that moves this far (logical units) starts moving the window; one this near an edge
// of a window without a title bar sizes it.
constexpr double DragDistance = 4;
constexpr double EdgeGrip = 8;
// Buffers made at most for one size; two are enough where the compositor gives each back when
// the next is committed.
constexpr std::size_t MaxBuffers = 4;
constexpr int CursorSize = 24;

std::string display_name() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && *name != '\0' ? name : "wayland-0";
}

class WaylandPlatform;

// One shared-memory buffer of the window's size and the surface it shows.
struct ShmBuffer {
    WaylandPlatform* owner = nullptr;
    wl_buffer* buffer = nullptr;
    std::uint32_t* data = nullptr;
    std::size_t bytes = 0;
    int width = 0;
    int height = 0;
    bool busy = false;     // held by the compositor: not to be changed
    bool drawn = false;    // `shown` holds what the pixels show
    bool retired = false;  // of an old size: destroyed when the compositor gives it back
    SurfacePixels shown{};

    ShmBuffer() = default;
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;
    ~ShmBuffer() {
        if (buffer != nullptr) wl_buffer_destroy(buffer);
        if (data != nullptr) ::munmap(data, bytes);
    }
};

class WaylandPlatform final : public Platform {
public:
    explicit WaylandPlatform(const WindowOptions& options) : options_(options) {}
    ~WaylandPlatform() override { close(); }
    WaylandPlatform(const WaylandPlatform&) = delete;
    WaylandPlatform& operator=(const WaylandPlatform&) = delete;

    void open(KeyBuffer& typeAhead) override {
        if (display_ != nullptr) return;
        buffer_ = &typeAhead;
        posix::install_signal_handlers();
        try {
            connect();
            create_window();
        } catch (...) {
            close();
            throw;
        }
        // Without a keyboard (a compositor without a seat, a kiosk without one) nobody can answer
        // the title screen: the clock starts at once, and runs until a signal or the compositor
        // ends it.
        if (keyboard_ == nullptr) typeAhead.push(KeyText::character(' '));
    }

    void close() override {
        repeatAt_ = 0;
        stillness_.stop();
        fullscreen_.reset();
        for (auto& b : buffers_) b.reset();
        buffers_.clear();
        retired_.clear();
        dotsBuffer_.reset();
        if (dotsSub_ != nullptr) wl_subsurface_destroy(dotsSub_);
        dotsSub_ = nullptr;
        if (dotsSurface_ != nullptr) wl_surface_destroy(dotsSurface_);
        dotsSurface_ = nullptr;
        dotsMapped_ = dotsDrawn_ = false;
        if (inhibitor_ != nullptr) zwp_idle_inhibitor_v1_destroy(inhibitor_);
        inhibitor_ = nullptr;
        if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
        fractional_ = nullptr;
        if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
        viewport_ = nullptr;
        if (decoration_ != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration_);
        decoration_ = nullptr;
        if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
        toplevel_ = nullptr;
        if (xdgSurface_ != nullptr) xdg_surface_destroy(xdgSurface_);
        xdgSurface_ = nullptr;
        if (surface_ != nullptr) wl_surface_destroy(surface_);
        surface_ = nullptr;
        if (cursorSurface_ != nullptr) wl_surface_destroy(cursorSurface_);
        cursorSurface_ = nullptr;
        if (cursorTheme_ != nullptr) wl_cursor_theme_destroy(cursorTheme_);
        cursorTheme_ = nullptr;
        if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
        keyboard_ = nullptr;
        if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
        pointer_ = nullptr;
        if (xkbState_ != nullptr) xkb_state_unref(xkbState_);
        xkbState_ = nullptr;
        if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
        keymap_ = nullptr;
        if (xkb_ != nullptr) xkb_context_unref(xkb_);
        xkb_ = nullptr;
        for (auto& o : outputs_) wl_output_destroy(o.output);
        outputs_.clear();
        if (seat_ != nullptr) wl_seat_destroy(seat_);
        seat_ = nullptr;
        if (display_ != nullptr) {
            if (!lost_) {
                destroy_globals();
                wl_display_flush(display_);
            }
            wl_display_disconnect(display_);
        }
        display_ = nullptr;
        registry_ = nullptr;
        compositor_ = nullptr;
        subcompositor_ = nullptr;
        shm_ = nullptr;
        wmBase_ = nullptr;
        decorationManager_ = nullptr;
        inhibitManager_ = nullptr;
        fractionalManager_ = nullptr;
        viewporter_ = nullptr;
        buffer_ = nullptr;
    }

    void present(const Surface& surface) override {
        unpack_pixels(surface, surface.touched, current_.data());
        if (display_ == nullptr || lost_) return;
        // A drifting picture moves each minute: every buffer is drawn anew at the new place.
        if (options_.drift && bufferW_ > 0) {
            const std::int64_t step = drift_step_at(posix::realtime_ns());
            if (step != driftStep_) {
                driftStep_ = step;
                lay_out_scaler();
                for (auto& b : buffers_) b->drawn = false;
                fullDamage_ = true;
                shown_ = current_;
                havePicture_ = true;
                show_picture();
                return;
            }
        }
        if (havePicture_ && current_ == shown_) return;
        // What blinks is learned from the pictures presented.
        if (havePicture_ && blink_.state_of(current_) == Blink::State::Neither) blink_.observe(shown_, current_);
        shown_ = current_;
        havePicture_ = true;
        show_picture();
    }

    void pump_input() override {
        check_ended();
        dispatch_pending();
        after_events();
    }

    LocalTime now() override { return posix::local_now(); }

    // A continue after a stop, or a new zone: the time of day moved under the face.
    bool take_time_jump() override { return std::exchange(timeJumped_, false) | posix::take_zone_change(); }

    void wait_until(Deadline deadline, bool wakeOnInput) override {
        keyArrived_ = false;
        clockSet_ = false;
        continued_ = false;
        pump_input();
        for (;;) {
            // A setting of the clock, or a continue after a stop, ends the wait: the caller
            // reads the time afresh.
            if ((wakeOnInput && keyArrived_) || clockSet_ || continued_) return;
            if (deadline.instant <= posix::realtime_ns()) return;
            sleep_on_connection(deadline.instant);
        }
    }

    void pause_for(std::int64_t nanoseconds) override { pause_until_monotonic(posix::Stretch(nanoseconds)); }

    void pause_until(Deadline end) override {
        pause_until_monotonic(posix::Stretch(end.instant - posix::realtime_ns()));
    }

    void pace_frame() override {
        const std::int64_t now = posix::monotonic_ns();
        pause_until_monotonic(posix::Stretch(pacer_.next_frame(now) - now));
    }

    std::string choices() const override {
        if (display_ == nullptr) return {};
        std::string route = "wayland-shm";
        if (viewport_ != nullptr && scale120_ > 0) {
            route += ":scale=" + std::to_string(scale120_) + "/120";
        } else {
            route += ":scale=" + std::to_string(bufferScale_);
        }
        return "backend=window video=wayland route=" + route + " wait=wayland-connection+" + waiter_.mode() +
               " charset=none colours=xrgb8888" + (keyboard_ == nullptr ? " seat=none" : "") +
               (decoration_ != nullptr ? " title-bar=compositor" : " title-bar=none");
    }

private:
    // ---- the connection ----

    void connect() {
        display_ = wl_display_connect(nullptr);
        if (display_ == nullptr)
            throw std::runtime_error("window: cannot reach the Wayland compositor " + display_name() + ": " +
                                     std::strerror(errno != 0 ? errno : ECONNREFUSED));
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &RegistryListener, this);
        // The globals, then what the first requests on them bring (the outputs' scales, the
        // seat's devices).
        roundtrip();
        if (compositor_ == nullptr || shm_ == nullptr || wmBase_ == nullptr)
            throw std::runtime_error("window: the Wayland compositor " + display_name() +
                                     " offers no desktop windows (wl_compositor 4, wl_shm and xdg_wm_base)");
        roundtrip();
    }

    void roundtrip() {
        if (wl_display_roundtrip(display_) < 0) lost();
    }

    void destroy_globals() {
        if (decorationManager_ != nullptr) zxdg_decoration_manager_v1_destroy(decorationManager_);
        if (inhibitManager_ != nullptr) zwp_idle_inhibit_manager_v1_destroy(inhibitManager_);
        if (fractionalManager_ != nullptr) wp_fractional_scale_manager_v1_destroy(fractionalManager_);
        if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
        if (wmBase_ != nullptr) xdg_wm_base_destroy(wmBase_);
        if (shm_ != nullptr) wl_shm_destroy(shm_);
        if (subcompositor_ != nullptr) wl_subcompositor_destroy(subcompositor_);
        if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
        if (registry_ != nullptr) wl_registry_destroy(registry_);
    }

    // The compositor is gone (or ended the connection): nothing more can be shown, and the run
    // ends with one line.
    [[noreturn]] void lost() {
        const int error = display_ != nullptr ? wl_display_get_error(display_) : 0;
        lost_ = true;
        std::string line = "lost the connection to the Wayland compositor " + display_name();
        if (error == EPROTO) {
            const wl_interface* where = nullptr;
            const std::uint32_t code = wl_display_get_protocol_error(display_, &where, nullptr);
            line += " (it refused a request: " + std::string(where != nullptr ? where->name : "?") + " error " +
                    std::to_string(code) + ")";
        }
        throw std::runtime_error(line);
    }

    void flush() {
        for (;;) {
            if (wl_display_flush(display_) >= 0) return;
            if (errno != EAGAIN) lost();
            // The socket is full: wait until the compositor has read some.
            pollfd out{wl_display_get_fd(display_), POLLOUT, 0};
            if (::poll(&out, 1, 1000) < 0 && errno != EINTR) lost();
        }
    }

    void dispatch_pending() {
        if (display_ == nullptr) return;
        if (wl_display_dispatch_pending(display_) < 0) lost();
    }

    // Reads what the compositor has sent, without waiting, and handles it.
    void read_available() {
        if (display_ == nullptr || lost_) return;
        if (wl_display_prepare_read(display_) != 0) {
            dispatch_pending();
            return;
        }
        pollfd in{wl_display_get_fd(display_), POLLIN, 0};
        if (::poll(&in, 1, 0) > 0) {
            if (wl_display_read_events(display_) < 0) lost();
        } else {
            wl_display_cancel_read(display_);
        }
        dispatch_pending();
    }

    // Sleeps on the connection, the signal pipe and a timer to `instant` on the system clock,
    // or to an earlier moment of the window's own (a key's repeat, the pointer's hiding), and
    // handles what woke it. Without `watchConnection` (a pause, whose end no key changes) the
    // connection is not watched: what the compositor sends meanwhile (the buffer it gives back
    // after each commit, keys typed during the colon's hold) is read when the pause ends,
    // rather than costing a wake-up each.
    void sleep_on_connection(std::int64_t instant, bool watchConnection = true) {
        if (display_ == nullptr || !watchConnection) {
            flush_if_connected();
            const std::int64_t mono = posix::monotonic_ns();
            const std::int64_t real = posix::realtime_ns();
            std::int64_t target = real + stillness_.sleep_limit(mono, instant - real);
            if (repeatAt_ != 0) target = std::min(target, real + std::max<std::int64_t>(0, repeatAt_ - mono));
            if (waiter_.wait_until(target, {}) == posix::Woke::ClockSet) clockSet_ = true;
            repeat_due_keys();
            check_ended();
            after_events();
            return;
        }
        // Events already read are handled first: they would not wake the sleep.
        if (wl_display_prepare_read(display_) != 0) {
            pump_input();
            return;
        }
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            lost();
        }
        // The moments of the window's own, on the monotonic clock, as instants of the system clock.
        const std::int64_t mono = posix::monotonic_ns();
        const std::int64_t real = posix::realtime_ns();
        std::int64_t target = real + stillness_.sleep_limit(mono, instant - real);
        if (repeatAt_ != 0) target = std::min(target, real + std::max<std::int64_t>(0, repeatAt_ - mono));
        const std::array<int, 1> fds = {wl_display_get_fd(display_)};
        const posix::Woke woke = waiter_.wait_until(target, fds);
        if (woke == posix::Woke::Input) {
            if (wl_display_read_events(display_) < 0) lost();
        } else {
            wl_display_cancel_read(display_);
        }
        if (woke == posix::Woke::ClockSet) clockSet_ = true;
        repeat_due_keys();
        pump_input();
    }

    // A pause (the colon's hold, a frame of the build) sleeps to its end on the monotonic clock;
    // keys typed meanwhile go into the buffer. The system clock stands in over one stretch; a
    // setting of it wakes the sleep and the rest is measured again.
    void pause_until_monotonic(posix::Stretch pause) {
        pump_input();
        for (;;) {
            const std::int64_t left = pause.left();
            if (left <= 0) break;
            sleep_on_connection(posix::realtime_ns() + left, false);
            clockSet_ = false;
        }
        // What came during the pause, now that it is over.
        read_available();
        check_ended();
        after_events();
    }

    void flush_if_connected() {
        if (display_ != nullptr && !lost_) flush();
    }

    void check_ended() {
        posix::drain_signal_pipe();
        if (closeRequested_) throw EndRequest{end_reasons::WindowClosed};
        if (const int sig = posix::pending_termination(); sig != 0) throw EndRequest{end_reasons::of_signal(sig)};
        // Continued after a stop: time went on while nothing was drawn.
        if (posix::take_continue()) timeJumped_ = continued_ = true;
    }

    // After a batch of events: a new size or scale is laid out and drawn, a frame that found
    // every buffer held is drawn now that one may be free, the still pointer hides.
    void after_events() {
        if (display_ == nullptr || lost_) return;
        hide_pointer_when_still();
        if (configurePending_) apply_configure();
        if (layoutChanged_) relayout();
        if (framePending_) show_picture();
    }

    // ---- the window ----

    void create_window() {
        surface_ = wl_compositor_create_surface(compositor_);
        wl_surface_add_listener(surface_, &SurfaceListener, this);
        if (fractionalManager_ != nullptr && viewporter_ != nullptr) {
            viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
            fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(fractionalManager_, surface_);
            wp_fractional_scale_v1_add_listener(fractional_, &FractionalListener, this);
        }
        xdgSurface_ = xdg_wm_base_get_xdg_surface(wmBase_, surface_);
        xdg_surface_add_listener(xdgSurface_, &XdgSurfaceListener, this);
        toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
        xdg_toplevel_add_listener(toplevel_, &ToplevelListener, this);
        xdg_toplevel_set_title(toplevel_, WindowTitle);
        xdg_toplevel_set_app_id(toplevel_, AppId);
        xdg_toplevel_set_min_size(toplevel_, MinimumWindowSize.width, MinimumWindowSize.height);
        if (decorationManager_ != nullptr) {
            decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(decorationManager_, toplevel_);
            zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        }
        if (options_.fullscreen) xdg_toplevel_set_fullscreen(toplevel_, nullptr);
        // The first commit carries no buffer; the compositor answers with the first configure.
        wl_surface_commit(surface_);
        while (!configured_) {
            if (wl_display_dispatch(display_) < 0) lost();
            check_ended();
            if (configurePending_) apply_configure();
        }
        relayout();
        // Some compositors (cage) take full screen only from a window on show: asked again once
        // the first picture is committed.
        if (options_.fullscreen && !pendingFullscreen_) {
            xdg_toplevel_set_fullscreen(toplevel_, nullptr);
            flush();
        }
    }

    // The size when the compositor leaves it to the window: the first window's size within the
    // compositor's bounds for it, or within the output's logical size.
    WindowSize first_size() const {
        int usableW = boundsW_;
        int usableH = boundsH_;
        if (usableW <= 0 || usableH <= 0) {
            for (const auto& o : outputs_) {
                if (o.modeW > 0 && o.modeH > 0) {
                    usableW = o.modeW / std::max(1, o.scale);
                    usableH = o.modeH / std::max(1, o.scale);
                    break;
                }
            }
        }
        return first_window_size(options_.width, options_.height, usableW, usableH);
    }

    // The compositor's size and state for the window. Full screen is the compositor's: the
    // window asks for it and follows what it is told; a size left to the window (0 x 0) is the
    // first size, or, on leaving full screen, the size it had before.
    void apply_configure() {
        configurePending_ = false;
        const bool wasFullscreen = fullscreen_.on();
        if (pendingFullscreen_ && !wasFullscreen) {
            fullscreen_.enter({0, 0, logicalW_, logicalH_}, false);
        } else if (!pendingFullscreen_ && wasFullscreen) {
            const WindowRect back = fullscreen_.leave();
            if (back.width > 0 && back.height > 0) {
                windowedW_ = back.width;
                windowedH_ = back.height;
            }
        }
        int w = pendingW_;
        int h = pendingH_;
        if (w <= 0 || h <= 0) {
            if (windowedW_ <= 0 || windowedH_ <= 0) {
                const WindowSize first = first_size();
                windowedW_ = first.width;
                windowedH_ = first.height;
            }
            w = windowedW_;
            h = windowedH_;
        } else if (!pendingFullscreen_ && !pendingMaximized_) {
            windowedW_ = w;
            windowedH_ = h;
        }
        if (w != logicalW_ || h != logicalH_) {
            logicalW_ = w;
            logicalH_ = h;
            layoutChanged_ = true;
        }
        if (fullscreen_.on() != wasFullscreen) fullscreen_changed();
        configured_ = true;
        // A configure that changes nothing drawn is answered by a commit of its own.
        if (!layoutChanged_ && surface_ != nullptr && !buffers_.empty()) wl_surface_commit(surface_);
    }

    void fullscreen_changed() {
        // The screensaver is held off while full screen, where the compositor offers it.
        if (fullscreen_.holds_screensaver()) {
            if (inhibitManager_ != nullptr && inhibitor_ == nullptr)
                inhibitor_ = zwp_idle_inhibit_manager_v1_create_inhibitor(inhibitManager_, surface_);
        } else if (inhibitor_ != nullptr) {
            zwp_idle_inhibitor_v1_destroy(inhibitor_);
            inhibitor_ = nullptr;
        }
        if (fullscreen_.hides_still_pointer()) {
            pointer_moved();
        } else {
            stillness_.stop();
            if (pointerHidden_) show_pointer();
        }
    }

    void toggle_fullscreen() {
        if (fullscreen_.on()) {
            xdg_toplevel_unset_fullscreen(toplevel_);
        } else {
            xdg_toplevel_set_fullscreen(toplevel_, nullptr);
        }
        flush();
    }

    // The buffer's scale and size for the window's size now.
    void relayout() {
        layoutChanged_ = false;
        BufferSize size;
        int bufferScale = 1;
        if (viewport_ != nullptr && scale120_ > 0) {
            size = buffer_size(logicalW_, logicalH_, scale120_);
            wp_viewport_set_destination(viewport_, logicalW_, logicalH_);
        } else {
            std::vector<int> scales;
            for (const auto& o : outputs_) {
                if (o.entered) scales.push_back(o.scale);
            }
            // Before the window is on an output, the finest output stands in.
            if (scales.empty()) {
                for (const auto& o : outputs_) scales.push_back(o.scale);
            }
            bufferScale = whole_buffer_scale(scales.data(), static_cast<int>(scales.size()));
            size = buffer_size(logicalW_, logicalH_, bufferScale * ScaleDenominator);
        }
        if (bufferScale != bufferScale_) {
            bufferScale_ = bufferScale;
            wl_surface_set_buffer_scale(surface_, bufferScale);
            // The new scale takes effect with the next buffer, which must be drawn in full.
            retire_buffers();
            unmap_dots();
        }
        if (size.width == bufferW_ && size.height == bufferH_ && !buffers_.empty()) return;
        bufferW_ = size.width;
        bufferH_ = size.height;
        retire_buffers();
        lay_out_scaler();
        set_palette();
        fullDamage_ = true;
        show_picture();
    }

    // The picture's box in the buffer: the largest 4:3 box, or, drifting, the drift's.
    void lay_out_scaler() {
        if (options_.drift) {
            if (driftStep_ == 0) driftStep_ = drift_step_at(posix::realtime_ns());
            scaler_.lay_out(bufferW_, bufferH_, drifted_box(bufferW_, bufferH_, driftStep_));
        } else {
            scaler_.lay_out(bufferW_, bufferH_);
        }
        samples_.lay_out(scaler_.box());
        // The dots stood where the old layout had them: taken off until drawn for the new one.
        unmap_dots();
    }

    // The ink's blend levels as XRGB8888 pixels.
    void set_palette() {
        const Rgb ink = phosphor_rgb(options_.colour);
        auto& palette = scaler_.palette();
        for (int level = 0; level < BlendLevels; ++level)
            palette[static_cast<std::size_t>(level)] = argb_of(ink_at_level(ink, level));
    }

    // ---- the buffers ----

    void retire_buffers() {
        for (auto& b : buffers_) {
            if (b->busy) {
                b->retired = true;
                retired_.push_back(std::move(b));
            }
        }
        buffers_.clear();
    }

    ShmBuffer* released_buffer() {
        for (auto& b : buffers_) {
            if (!b->busy) return b.get();
        }
        return nullptr;
    }

    // A buffer the compositor does not hold: one it gave back, if need be after reading what
    // came meanwhile (a pause does not read the connection), else a new one.
    ShmBuffer* free_buffer() {
        if (ShmBuffer* b = released_buffer()) return b;
        read_available();
        if (ShmBuffer* b = released_buffer()) return b;
        if (buffers_.size() >= MaxBuffers) return nullptr;
        buffers_.push_back(make_buffer());
        return buffers_.back().get();
    }

    std::unique_ptr<ShmBuffer> make_buffer() { return make_buffer(bufferW_, bufferH_); }

    std::unique_ptr<ShmBuffer> make_buffer(int width, int height) {
        auto b = std::make_unique<ShmBuffer>();
        b->owner = this;
        b->width = width;
        b->height = height;
        const int stride = width * 4;
        b->bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
        const int fd = ::memfd_create("chronoluminax-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd < 0) throw std::runtime_error(std::string("window: cannot make a buffer: ") + std::strerror(errno));
        if (::ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
            const int e = errno;
            ::close(fd);
            throw std::runtime_error(std::string("window: cannot make a buffer: ") + std::strerror(e));
        }
        void* data = ::mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            const int e = errno;
            ::close(fd);
            throw std::runtime_error(std::string("window: cannot map a buffer: ") + std::strerror(e));
        }
        b->data = static_cast<std::uint32_t*>(data);
        // The buffer's size stays what the compositor was told.
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(b->bytes));
        b->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        ::close(fd);
        wl_buffer_add_listener(b->buffer, &BufferListener, b.get());
        return b;
    }

    // Shows the picture presented: through the dots' surface where the change is the blinking
    // part alone, else in the main buffer with the dots' surface below it.
    void show_picture() {
        framePending_ = false;
        if (!configured_ || bufferW_ <= 0 || bufferH_ <= 0 || surface_ == nullptr) return;
        if (show_with_dots()) return;
        commit_picture(shown_, false);
    }

    // The colon's dots on a sub-surface of their own. The main buffer holds the picture with
    // the dots put out; a small buffer of the lit dots (drawn once for a layout, exactly as the
    // whole picture's drawing gives those pixels) stands on the dots' surface, stacked above
    // the main surface while they are lit and below it (hidden: the main surface is opaque and
    // covers it) while they are out. A colon edge is then a commit of the main surface with a
    // new stacking and no buffer: nothing changes hands, and the compositor sends nothing back
    // (a buffer given back would wake the wait for keys). The main buffer changes only when
    // the rest of the picture does (a minute turning, a new size). False where the picture
    // shows anything else there, or the dots cannot stand on whole logical units (a fractional
    // scale through a viewport): the main buffer then shows it all.
    bool show_with_dots() {
        if (subcompositor_ == nullptr || (viewport_ != nullptr && scale120_ > 0)) return false;
        const Blink::State state = blink_.state_of(shown_);
        if (state == Blink::State::Neither) return false;
        const bool lit = state == Blink::State::Lit;
        if (lit && !dots_ready()) return false;
        blink_.put_out(shown_, base_);
        if (fullDamage_ || !haveCommitted_ || base_ != committed_) {
            commit_picture(base_, lit);
            return true;
        }
        // A new stacking, or a dots' buffer drawn just now (which shows with the main surface's
        // commit), is one commit of the main surface without a buffer.
        if (stack_dots(lit) || dotsPending_) {
            wl_surface_commit(surface_);
            dotsPending_ = false;
            flush();
        }
        return true;
    }

    // The lit dots' buffer is drawn for the layout now and from the pixels around them now
    // (its edge pixels blend in their neighbours); drawn again where not.
    bool dots_ready() {
        const int scale = std::max(1, bufferScale_);
        if (!dotsDrawn_ || dotsRegion_ != blink_.region() || dotsScale_ != scale) {
            const DotsPlace place = samples_.place_of(blink_.region(), scale);
            if (place.empty()) return false;
            dotsPlace_ = place;
            dotsRegion_ = blink_.region();
            dotsScale_ = scale;
            dotsDrawn_ = false;
        } else if (!same_source(shown_)) {
            dotsDrawn_ = false;
        }
        if (!dotsDrawn_) draw_dots(shown_);
        return dotsDrawn_;
    }

    bool same_source(const SurfacePixels& picture) const {
        return part_holds(picture.data(), ScreenWidth, dotsPlace_.read, dotsSource_);
    }

    // Draws the lit dots of `picture` into a buffer of their own and commits it to the dots'
    // surface (a synchronized sub-surface: it takes effect with the main surface's next commit).
    void draw_dots(const SurfacePixels& picture) {
        if (dotsSurface_ == nullptr) {
            dotsSurface_ = wl_compositor_create_surface(compositor_);
            // Pointer and touch go through to the main surface.
            wl_region* none = wl_compositor_create_region(compositor_);
            wl_surface_set_input_region(dotsSurface_, none);
            wl_region_destroy(none);
            dotsSub_ = wl_subcompositor_get_subsurface(subcompositor_, dotsSurface_, surface_);
            dotsAbove_ = true;
        }
        const FitBox& box = dotsPlace_.box;
        if (dotsBuffer_ != nullptr && (dotsBuffer_->busy || dotsBuffer_->width != box.width ||
                                       dotsBuffer_->height != box.height)) {
            retire(std::move(dotsBuffer_));
        }
        if (dotsBuffer_ == nullptr) dotsBuffer_ = make_buffer(box.width, box.height);
        samples_.draw(picture.data(), dotsPlace_, scaler_.palette().data(), dotsBuffer_->data, dotsBuffer_->width);
        copy_part(picture.data(), ScreenWidth, dotsPlace_.read, dotsSource_);
        wl_surface_set_buffer_scale(dotsSurface_, dotsScale_);
        wl_subsurface_set_position(dotsSub_, box.x / dotsScale_, box.y / dotsScale_);
        wl_surface_attach(dotsSurface_, dotsBuffer_->buffer, 0, 0);
        wl_surface_damage_buffer(dotsSurface_, 0, 0, box.width, box.height);
        wl_surface_commit(dotsSurface_);
        dotsBuffer_->busy = true;
        dotsDrawn_ = true;
        dotsMapped_ = true;
        dotsPending_ = true;
    }

    // Takes the dots' buffer off (a new layout puts them elsewhere); with the main surface's
    // next commit.
    void unmap_dots() {
        dotsDrawn_ = false;
        if (!dotsMapped_ || dotsSurface_ == nullptr) return;
        wl_surface_attach(dotsSurface_, nullptr, 0, 0);
        wl_surface_commit(dotsSurface_);
        dotsMapped_ = false;
        dotsPending_ = true;
        if (dotsBuffer_ != nullptr) retire(std::move(dotsBuffer_));
    }

    // Asks for the dots' surface above (lit) or below the main surface; true when that is a
    // change, which the main surface's next commit makes.
    bool stack_dots(bool lit) {
        if (dotsSub_ == nullptr || !dotsMapped_ || lit == dotsAbove_) return false;
        if (lit) {
            wl_subsurface_place_above(dotsSub_, surface_);
        } else {
            wl_subsurface_place_below(dotsSub_, surface_);
        }
        dotsAbove_ = lit;
        return true;
    }

    // A buffer the compositor may still hold: destroyed when it gives it back.
    void retire(std::unique_ptr<ShmBuffer> b) {
        if (b->busy) {
            b->retired = true;
            retired_.push_back(std::move(b));
        }
    }

    // Brings a free buffer up to `picture`, damages what changed since the last commit and
    // commits it, with the dots' surface above the main surface or below it. Where every
    // buffer is held, the frame waits for one to come back.
    void commit_picture(const SurfacePixels& picture, bool dotsLit) {
        ShmBuffer* b = free_buffer();
        if (b == nullptr) {
            framePending_ = true;
            return;
        }
        const std::ptrdiff_t pitch = b->width;
        if (!b->drawn) {
            scaler_.draw_all(picture.data(), b->data, pitch);
            b->drawn = true;
        } else {
            const ChangedRects stale = changed_rects(b->shown.data(), picture.data());
            for (int i = 0; i < stale.count; ++i)
                scaler_.draw_changed(picture.data(), stale.rects[static_cast<std::size_t>(i)], b->data, pitch);
        }
        b->shown = picture;
        wl_surface_attach(surface_, b->buffer, 0, 0);
        if (fullDamage_ || !haveCommitted_) {
            wl_surface_damage_buffer(surface_, 0, 0, bufferW_, bufferH_);
        } else {
            const ChangedRects changed = changed_rects(committed_.data(), picture.data());
            for (int i = 0; i < changed.count; ++i) {
                SurfaceRect read;
                const FitBox r = scaler_.reach(changed.rects[static_cast<std::size_t>(i)], read);
                if (r.width > 0 && r.height > 0) wl_surface_damage_buffer(surface_, r.x, r.y, r.width, r.height);
            }
        }
        stack_dots(dotsLit);
        wl_surface_commit(surface_);
        dotsPending_ = false;
        b->busy = true;
        committed_ = picture;
        haveCommitted_ = true;
        fullDamage_ = false;
        flush();
    }

    void buffer_released(ShmBuffer* b) {
        b->busy = false;
        if (b->retired) {
            std::erase_if(retired_, [b](const std::unique_ptr<ShmBuffer>& r) { return r.get() == b; });
        }
    }

    // ---- the pointer ----

    void pointer_moved() {
        if (!fullscreen_.hides_still_pointer()) return;
        if (stillness_.moved(posix::monotonic_ns()) && pointerHidden_) show_pointer();
    }

    void hide_pointer_when_still() {
        if (!stillness_.take_hide(posix::monotonic_ns())) return;
        pointerHidden_ = true;
        if (pointer_ != nullptr && pointerInside_) {
            wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
            flush();
        }
    }

    void show_pointer() {
        pointerHidden_ = false;
        if (pointer_ == nullptr || !pointerInside_) return;
        if (cursorSurface_ == nullptr && !load_cursor()) return;
        wl_pointer_set_cursor(pointer_, pointerSerial_, cursorSurface_, cursorHotX_, cursorHotY_);
        flush();
    }

    // The arrow of the cursor theme (XCURSOR_THEME, XCURSOR_SIZE; the library's own without a
    // theme), at the window's scale.
    bool load_cursor() {
        int size = CursorSize;
        if (const char* s = std::getenv("XCURSOR_SIZE"); s != nullptr && std::atoi(s) > 0) size = std::atoi(s);
        const int scale = std::max(1, bufferScale_);
        cursorTheme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size * scale, shm_);
        if (cursorTheme_ == nullptr) return false;
        wl_cursor* cursor = wl_cursor_theme_get_cursor(cursorTheme_, "left_ptr");
        if (cursor == nullptr) cursor = wl_cursor_theme_get_cursor(cursorTheme_, "default");
        if (cursor == nullptr || cursor->image_count == 0) return false;
        wl_cursor_image* image = cursor->images[0];
        wl_buffer* buffer = wl_cursor_image_get_buffer(image);
        if (buffer == nullptr) return false;
        const int imageScale = (image->width % scale == 0 && image->height % scale == 0) ? scale : 1;
        cursorSurface_ = wl_compositor_create_surface(compositor_);
        wl_surface_set_buffer_scale(cursorSurface_, imageScale);
        wl_surface_attach(cursorSurface_, buffer, 0, 0);
        wl_surface_damage_buffer(cursorSurface_, 0, 0, static_cast<int>(image->width), static_cast<int>(image->height));
        wl_surface_commit(cursorSurface_);
        cursorHotX_ = static_cast<int>(image->hotspot_x) / imageScale;
        cursorHotY_ = static_cast<int>(image->hotspot_y) / imageScale;
        return true;
    }

    void pointer_button(std::uint32_t serial, std::uint32_t time, std::uint32_t button, bool pressed) {
        if (button != BTN_LEFT) {
            if (pressed) clicks_ = 0;
            return;
        }
        if (!pressed) {
            dragging_ = false;
            return;
        }
        clicks_ = (clicks_ > 0 && time - lastClick_ <= DoubleClickMs) ? clicks_ + 1 : 1;
        lastClick_ = time;
        if (click_toggles_fullscreen(true, clicks_, false)) {
            dragging_ = false;
            toggle_fullscreen();
            return;
        }
        if (fullscreen_.on() || seat_ == nullptr) return;
        // A window without the compositor's title bar is moved and sized by hand.
        if (decoration_ == nullptr) {
            std::uint32_t edges = 0;
            if (pointerX_ < EdgeGrip) edges |= XDG_TOPLEVEL_RESIZE_EDGE_LEFT;
            if (pointerX_ > logicalW_ - EdgeGrip) edges |= XDG_TOPLEVEL_RESIZE_EDGE_RIGHT;
            if (pointerY_ < EdgeGrip) edges |= XDG_TOPLEVEL_RESIZE_EDGE_TOP;
            if (pointerY_ > logicalH_ - EdgeGrip) edges |= XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM;
            if (edges != 0) {
                xdg_toplevel_resize(toplevel_, seat_, serial, edges);
                flush();
                return;
            }
        }
        dragging_ = true;
        pressSerial_ = serial;
        pressX_ = pointerX_;
        pressY_ = pointerY_;
    }

    void pointer_motion(double x, double y) {
        pointerX_ = x;
        pointerY_ = y;
        pointer_moved();
        if (dragging_ && (std::abs(x - pressX_) > DragDistance || std::abs(y - pressY_) > DragDistance)) {
            dragging_ = false;
            clicks_ = 0;
            xdg_toplevel_move(toplevel_, seat_, pressSerial_);
            flush();
        }
    }

    // ---- the keyboard ----

    void keymap(std::uint32_t format, int fd, std::uint32_t size) {
        if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
            ::close(fd);
            return;
        }
        void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (text == MAP_FAILED) return;
        if (xkb_ == nullptr) xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_keymap* map = xkb_ == nullptr ? nullptr
                                          : xkb_keymap_new_from_buffer(xkb_, static_cast<const char*>(text),
                                                                       strnlen(static_cast<const char*>(text), size),
                                                                       XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                       XKB_KEYMAP_COMPILE_NO_FLAGS);
        ::munmap(text, size);
        if (map == nullptr) return;
        if (xkbState_ != nullptr) xkb_state_unref(xkbState_);
        if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
        keymap_ = map;
        xkbState_ = xkb_state_new(keymap_);
    }

    void key(std::uint32_t key, bool pressed) {
        if (xkbState_ == nullptr) return;
        const xkb_keycode_t code = key + 8;
        if (!pressed) {
            if (code == repeatCode_) repeatAt_ = 0;
            return;
        }
        repeatAt_ = 0;
        type_key(code, false);
        if (repeatRate_ > 0 && xkb_keymap_key_repeats(keymap_, code) != 0) {
            repeatCode_ = code;
            repeatAt_ = posix::monotonic_ns() + static_cast<std::int64_t>(repeatDelay_) * NanosPerMilli;
        }
    }

    // What a key gives, through the shared key table, and the characters it types (as the layout
    // and the modifiers held make them).
    void type_key(xkb_keycode_t code, bool repeat) {
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(xkbState_, code);
        KeyState state;
        state.alt = xkb_state_mod_name_is_active(xkbState_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
        state.numLock = xkb_state_mod_name_is_active(xkbState_, XKB_MOD_NAME_NUM, XKB_STATE_MODS_EFFECTIVE) > 0;
        state.repeat = repeat;
        const KeyMeaning meaning = key_meaning(wayland::window_key_of_keysym(sym), state);
        switch (meaning.kind) {
            case KeyMeaning::Kind::ToggleFullscreen: toggle_fullscreen(); return;
            case KeyMeaning::Kind::Key: push_key(meaning.key); return;
            case KeyMeaning::Kind::Nothing: break;
        }
        std::array<char, 64> text{};
        const int n = xkb_state_key_get_utf8(xkbState_, code, text.data(), text.size());
        if (n > 0) {
            text_keys(std::string_view(text.data(), std::min<std::size_t>(static_cast<std::size_t>(n), text.size() - 1)),
                      [this](KeyText k) { push_key(k); });
        }
    }

    // The held key's repeats that are due, each at its own moment. The key may have been let
    // go while its release waited unread (a pause does not read the connection, and a release
    // may come with the timer): what the compositor has sent is read first, so that a key let
    // go never repeats.
    void repeat_due_keys() {
        if (repeatAt_ == 0 || xkbState_ == nullptr) return;
        if (repeatAt_ > posix::monotonic_ns()) return;
        read_available();
        if (repeatAt_ == 0) return;
        const std::int64_t now = posix::monotonic_ns();
        const std::int64_t period = NanosPerSecond / std::max(1, repeatRate_);
        while (repeatAt_ != 0 && repeatAt_ <= now) {
            type_key(repeatCode_, true);
            repeatAt_ += period;
        }
    }

    void push_key(KeyText key) {
        if (buffer_ != nullptr) buffer_->push(key);
        keyArrived_ = true;
    }

    void seat_capabilities(std::uint32_t caps) {
        const bool keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
        const bool pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
        if (keyboard && keyboard_ == nullptr) {
            keyboard_ = wl_seat_get_keyboard(seat_);
            wl_keyboard_add_listener(keyboard_, &KeyboardListener, this);
        } else if (!keyboard && keyboard_ != nullptr) {
            wl_keyboard_release(keyboard_);
            keyboard_ = nullptr;
            repeatAt_ = 0;
        }
        if (pointer && pointer_ == nullptr) {
            pointer_ = wl_seat_get_pointer(seat_);
            wl_pointer_add_listener(pointer_, &PointerListener, this);
        } else if (!pointer && pointer_ != nullptr) {
            wl_pointer_release(pointer_);
            pointer_ = nullptr;
            pointerInside_ = false;
        }
    }

    // ---- the outputs ----

    struct Output {
        wl_output* output = nullptr;
        std::uint32_t name = 0;
        int scale = 1;
        int modeW = 0;
        int modeH = 0;
        bool entered = false;
    };

    Output* output_of(wl_output* o) {
        for (auto& out : outputs_) {
            if (out.output == o) return &out;
        }
        return nullptr;
    }

    void global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        const auto is = [interface](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
        const auto bind = [&](const wl_interface& i, std::uint32_t want) {
            return wl_registry_bind(registry, name, &i, std::min(version, want));
        };
        if (is(wl_compositor_interface) && version >= 4) {
            compositor_ = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
        } else if (is(wl_subcompositor_interface)) {
            subcompositor_ = static_cast<wl_subcompositor*>(bind(wl_subcompositor_interface, 1));
        } else if (is(wl_shm_interface)) {
            shm_ = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
        } else if (is(xdg_wm_base_interface)) {
            wmBase_ = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 4));
            xdg_wm_base_add_listener(wmBase_, &WmBaseListener, this);
        } else if (is(wl_seat_interface) && seat_ == nullptr) {
            seat_ = static_cast<wl_seat*>(bind(wl_seat_interface, 4));
            wl_seat_add_listener(seat_, &SeatListener, this);
        } else if (is(wl_output_interface)) {
            Output out;
            out.output = static_cast<wl_output*>(bind(wl_output_interface, 2));
            out.name = name;
            outputs_.push_back(out);
            wl_output_add_listener(out.output, &OutputListener, this);
        } else if (is(zxdg_decoration_manager_v1_interface)) {
            decorationManager_ = static_cast<zxdg_decoration_manager_v1*>(bind(zxdg_decoration_manager_v1_interface, 1));
        } else if (is(zwp_idle_inhibit_manager_v1_interface)) {
            inhibitManager_ = static_cast<zwp_idle_inhibit_manager_v1*>(bind(zwp_idle_inhibit_manager_v1_interface, 1));
        } else if (is(wp_fractional_scale_manager_v1_interface)) {
            fractionalManager_ =
                static_cast<wp_fractional_scale_manager_v1*>(bind(wp_fractional_scale_manager_v1_interface, 1));
        } else if (is(wp_viewporter_interface)) {
            viewporter_ = static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1));
        }
    }

    void global_removed(std::uint32_t name) {
        for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
            if (it->name == name) {
                wl_output_destroy(it->output);
                outputs_.erase(it);
                layoutChanged_ = true;
                return;
            }
        }
    }

    // ---- the listeners ----

    static WaylandPlatform* self(void* data) { return static_cast<WaylandPlatform*>(data); }

    static const wl_registry_listener RegistryListener;
    static const xdg_wm_base_listener WmBaseListener;
    static const xdg_surface_listener XdgSurfaceListener;
    static const xdg_toplevel_listener ToplevelListener;
    static const wl_buffer_listener BufferListener;
    static const wl_surface_listener SurfaceListener;
    static const wp_fractional_scale_v1_listener FractionalListener;
    static const wl_output_listener OutputListener;
    static const wl_seat_listener SeatListener;
    static const wl_keyboard_listener KeyboardListener;
    static const wl_pointer_listener PointerListener;

    WindowOptions options_;
    KeyBuffer* buffer_ = nullptr;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_subcompositor* subcompositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    wl_seat* seat_ = nullptr;
    zxdg_decoration_manager_v1* decorationManager_ = nullptr;
    zwp_idle_inhibit_manager_v1* inhibitManager_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalManager_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    std::vector<Output> outputs_;

    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    zxdg_toplevel_decoration_v1* decoration_ = nullptr;
    zwp_idle_inhibitor_v1* inhibitor_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    bool lost_ = false;

    // The configure being received, and the state applied.
    int pendingW_ = 0, pendingH_ = 0;
    bool pendingFullscreen_ = false, pendingMaximized_ = false;
    bool configurePending_ = false;
    bool configured_ = false;
    bool closeRequested_ = false;
    int boundsW_ = 0, boundsH_ = 0;
    int logicalW_ = 0, logicalH_ = 0;
    int windowedW_ = 0, windowedH_ = 0;
    FullscreenState fullscreen_;
    bool layoutChanged_ = false;
    int scale120_ = 0;  // the fractional scale offered, in 120ths; 0: none
    int bufferScale_ = 1;
    int bufferW_ = 0, bufferH_ = 0;

    // The picture: the surface last presented, the one last committed, the buffers.
    SurfacePixels current_{};  // the surface a byte a pixel, as the last frame left it
    SurfacePixels shown_{};
    SurfacePixels committed_{};
    bool havePicture_ = false;
    bool haveCommitted_ = false;
    bool fullDamage_ = true;
    bool framePending_ = false;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
    std::vector<std::unique_ptr<ShmBuffer>> retired_;
    SharpScaler scaler_;

    // The colon's dots on a sub-surface of their own (see show_with_dots): what blinks, the
    // main buffer's picture being made, and the dots' surface, buffer and place.
    Blink blink_;
    BoxSamples samples_;
    SurfacePixels base_{};
    wl_surface* dotsSurface_ = nullptr;
    wl_subsurface* dotsSub_ = nullptr;
    std::unique_ptr<ShmBuffer> dotsBuffer_;
    DotsPlace dotsPlace_;
    SurfaceRect dotsRegion_;
    std::vector<std::uint8_t> dotsSource_;  // the surface pixels (dotsPlace_.read) the buffer was drawn from
    int dotsScale_ = 1;
    bool dotsDrawn_ = false;   // the buffer holds the lit dots for the layout now
    bool dotsMapped_ = false;  // a buffer is attached to the dots' surface
    bool dotsAbove_ = true;    // stacked above the main surface (a new sub-surface is the top-most)
    bool dotsPending_ = false; // the dots' surface has a commit that the main surface's next commit applies

    // Input.
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* xkbState_ = nullptr;
    int repeatRate_ = 25;
    int repeatDelay_ = 600;
    xkb_keycode_t repeatCode_ = 0;
    std::int64_t repeatAt_ = 0;  // monotonic instant of the held key's next repeat; 0: none
    bool keyArrived_ = false;
    std::uint32_t pointerSerial_ = 0;
    bool pointerInside_ = false;
    bool pointerHidden_ = false;
    PointerStillness stillness_;
    double pointerX_ = 0, pointerY_ = 0;
    wl_cursor_theme* cursorTheme_ = nullptr;
    wl_surface* cursorSurface_ = nullptr;
    int cursorHotX_ = 0, cursorHotY_ = 0;
    int clicks_ = 0;
    std::uint32_t lastClick_ = 0;
    bool dragging_ = false;
    std::uint32_t pressSerial_ = 0;
    double pressX_ = 0, pressY_ = 0;

    // Waits.
    posix::Waiter waiter_;
    bool clockSet_ = false;
    bool timeJumped_ = false;  // continued after a stop, and the clock not yet told
    bool continued_ = false;   // continued after a stop during the wait in progress
    FramePacer pacer_;
    std::int64_t driftStep_ = 0;  // the drift's step the picture is laid out for (0: none yet)

};

const wl_registry_listener WaylandPlatform::RegistryListener{
    [](void* d, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t version) {
        self(d)->global(r, name, interface, version);
    },
    [](void* d, wl_registry*, std::uint32_t name) { self(d)->global_removed(name); },
};

const xdg_wm_base_listener WaylandPlatform::WmBaseListener{
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const xdg_surface_listener WaylandPlatform::XdgSurfaceListener{
    [](void* d, xdg_surface* s, std::uint32_t serial) {
        xdg_surface_ack_configure(s, serial);
        self(d)->configurePending_ = true;
    },
};

const xdg_toplevel_listener WaylandPlatform::ToplevelListener{
    [](void* d, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array* states) {
        WaylandPlatform* p = self(d);
        p->pendingW_ = width;
        p->pendingH_ = height;
        p->pendingFullscreen_ = false;
        p->pendingMaximized_ = false;
        const auto* state = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
            if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) p->pendingFullscreen_ = true;
            if (state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED) p->pendingMaximized_ = true;
        }
    },
    [](void* d, xdg_toplevel*) { self(d)->closeRequested_ = true; },
    [](void* d, xdg_toplevel*, std::int32_t width, std::int32_t height) {
        self(d)->boundsW_ = width;
        self(d)->boundsH_ = height;
    },
    [](void*, xdg_toplevel*, wl_array*) {},
};

const wl_buffer_listener WaylandPlatform::BufferListener{
    [](void* d, wl_buffer*) {
        auto* b = static_cast<ShmBuffer*>(d);
        b->owner->buffer_released(b);
    },
};

const wl_surface_listener WaylandPlatform::SurfaceListener{
    [](void* d, wl_surface*, wl_output* o) {
        if (Output* out = self(d)->output_of(o)) out->entered = true;
        self(d)->layoutChanged_ = true;
    },
    [](void* d, wl_surface*, wl_output* o) {
        if (Output* out = self(d)->output_of(o)) out->entered = false;
        self(d)->layoutChanged_ = true;
    },
};

const wp_fractional_scale_v1_listener WaylandPlatform::FractionalListener{
    [](void* d, wp_fractional_scale_v1*, std::uint32_t scale) {
        self(d)->scale120_ = static_cast<int>(scale);
        self(d)->layoutChanged_ = true;
    },
};

const wl_output_listener WaylandPlatform::OutputListener{
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
       const char*, std::int32_t) {},
    [](void* d, wl_output* o, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
        if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
        if (Output* out = self(d)->output_of(o)) {
            out->modeW = width;
            out->modeH = height;
        }
    },
    [](void* d, wl_output*) {
        if (self(d)->configured_) self(d)->layoutChanged_ = true;
    },
    [](void* d, wl_output* o, std::int32_t factor) {
        if (Output* out = self(d)->output_of(o)) out->scale = std::max(1, factor);
    },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const wl_seat_listener WaylandPlatform::SeatListener{
    [](void* d, wl_seat*, std::uint32_t caps) { self(d)->seat_capabilities(caps); },
    [](void*, wl_seat*, const char*) {},
};

const wl_keyboard_listener WaylandPlatform::KeyboardListener{
    [](void* d, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
        self(d)->keymap(format, fd, size);
    },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    [](void* d, wl_keyboard*, std::uint32_t, wl_surface*) { self(d)->repeatAt_ = 0; },
    [](void* d, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
        self(d)->key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    [](void* d, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
       std::uint32_t group) {
        if (self(d)->xkbState_ != nullptr)
            xkb_state_update_mask(self(d)->xkbState_, depressed, latched, locked, 0, 0, group);
    },
    [](void* d, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        self(d)->repeatRate_ = std::max(0, rate);
        self(d)->repeatDelay_ = std::max(0, delay);
    },
};

const wl_pointer_listener WaylandPlatform::PointerListener{
    [](void* d, wl_pointer*, std::uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
        WaylandPlatform* p = self(d);
        p->pointerSerial_ = serial;
        p->pointerInside_ = true;
        p->pointerX_ = wl_fixed_to_double(x);
        p->pointerY_ = wl_fixed_to_double(y);
        // Every entry sets the pointer's image: the compositor leaves it undefined.
        if (p->pointerHidden_) {
            wl_pointer_set_cursor(p->pointer_, serial, nullptr, 0, 0);
        } else {
            p->show_pointer();
        }
        p->pointer_moved();
    },
    [](void* d, wl_pointer*, std::uint32_t, wl_surface*) {
        self(d)->pointerInside_ = false;
        self(d)->dragging_ = false;
    },
    [](void* d, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        self(d)->pointer_motion(wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    [](void* d, wl_pointer*, std::uint32_t serial, std::uint32_t time, std::uint32_t button, std::uint32_t state) {
        self(d)->pointer_button(serial, time, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

}  // namespace

std::unique_ptr<Platform> make_platform(const WindowOptions& options) {
    return std::make_unique<WaylandPlatform>(options);
}

bool display_available() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') return false;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return false;
    struct Found {
        bool compositor = false, shm = false, wmBase = false;
    } found;
    static constexpr wl_registry_listener Listener{
        [](void* d, wl_registry*, std::uint32_t, const char* interface, std::uint32_t version) {
            auto* f = static_cast<Found*>(d);
            if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) f->compositor = true;
            if (std::strcmp(interface, wl_shm_interface.name) == 0) f->shm = true;
            if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) f->wmBase = true;
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &Listener, &found);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && found.compositor && found.shm && found.wmBase;
}

}  // namespace clx::wayland
