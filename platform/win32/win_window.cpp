/*
 * Shows the clock in a Win32 window, as an ordinary window, a screensaver or a preview inside
 * another window. Surfaces become pixels in a memory bitmap, which is then copied to the window,
 * either straight away or when Windows asks for a repaint. Input and system events arrive through
 * the window procedure while messages are pumped; the handlers mostly set flags or push keys, and
 * the waits act on these afterwards. An end, from the window or from the console's thread, is
 * first noted as a reason and then thrown as EndRequest from the pump. open must come before any
 * wait.
 */
#include "platform/win32/win_window.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "frame/timing.h"
#include "platform/end_reasons.h"
#include "platform/fit.h"
#include "platform/win32/win_keys.h"
#include "platform/win32/win_time.h"
#include "platform/window/keys.h"
#include "platform/window/picture.h"
#include "platform/window/window_policy.h"

namespace clx::win32 {

namespace {

// The timer that wakes the window for the still pointer's hiding.
constexpr UINT_PTR PointerTimer = 1;
// The screensaver ends when the pointer moves further than this from where it first was.
constexpr int ScreensaverMoveSlack = 4;
constexpr wchar_t ClassName[] = L"Chronoluminax";

std::wstring title() {
    // Each char is widened by itself, which is right only while the title is plain ASCII.
    const std::string narrow = WindowTitle;
    return std::wstring(narrow.begin(), narrow.end());
}

// The console's Ctrl+C (or its closing) ends the run from another thread: the reason, and an
// event that every wait also waits on.
std::atomic<const char*> consoleEnd{nullptr};
HANDLE consoleEndEvent() {
    // Manual-reset, and nothing here resets it: once the end is asked for, every later wait on it
    // returns at once. The static is made on first use, whichever thread comes first.
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// One count for the process; the headless backend adds to it through count_wakeup.
std::atomic<std::int64_t> wakeupCount{0};

[[noreturn]] void fail(const std::string& what) {
    // The error code is the thread's last one, so call this straight after the failed call, before
    // another Windows call can replace it.
    throw std::runtime_error(what + " (Windows error " + std::to_string(GetLastError()) + ")");
}

class WindowPlatform final : public Platform {
public:
    explicit WindowPlatform(const WindowOptions& options)
        : options_(options), picture_(phosphor_rgb(options.colour)) {}
    ~WindowPlatform() override { close(); }
    WindowPlatform(const WindowPlatform&) = delete;
    WindowPlatform& operator=(const WindowPlatform&) = delete;

    void open(KeyBuffer& typeAhead) override {
        buffer_ = &typeAhead;
        instance_ = GetModuleHandleW(nullptr);
        register_class();
        create_window();
        // Nobody is there to answer the title screen of a screensaver: the clock starts at once.
        if (options_.mode != WindowMode::Window) typeAhead.push(KeyText::character(' '));
    }

    void close() override {
        if (fullscreen_.on()) SetThreadExecutionState(ES_CONTINUOUS);
        fullscreen_.reset();
        pointer_.stop();
        picture_.forget();
        if (hwnd_ != nullptr) {
            // DestroyWindow sends WM_DESTROY before it returns; the flag keeps that handler from
            // recording this as a window closed by the user.
            closing_ = true;
            DestroyWindow(hwnd_);
            hwnd_ = nullptr;
        }
        // The DC goes before the bitmap, because a bitmap cannot be deleted while it is selected
        // into a DC. Each handle is cleared as it goes, so the destructor's own call to close does
        // not free it twice.
        if (memDc_ != nullptr) {
            DeleteDC(memDc_);
            memDc_ = nullptr;
        }
        if (dib_ != nullptr) {
            DeleteObject(dib_);
            dib_ = nullptr;
        }
        if (cursorHidden_) {
            // ShowCursor keeps a count, so the one hiding call in create_window needs exactly one
            // showing call.
            ShowCursor(TRUE);
            cursorHidden_ = false;
        }
    }

    void present(const Surface& surface) override {
        // Only the part of the surface written since the last picture taken can differ from it.
        written_.add(surface.touched);
        unpack_pixels(surface, surface.touched, current_.data());
        if (hwnd_ == nullptr) return;
        switch (picture_.take(current_, std::exchange(written_, SurfaceRect{}))) {
            case RedrawStep::Nothing: break;
            case RedrawStep::Changed:
                // The short way is refused when the image is missing or laid out differently; the
                // whole image is then drawn instead.
                if (!draw_changed()) redraw_all();
                break;
            case RedrawStep::Whole: redraw_all(); break;
        }
    }

    void pump_input() override {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != 0) {
            // Makes the WM_CHAR messages from key presses; without it no printable character would
            // arrive.
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Handlers only note a reason to end, and the throw comes here, after the loop and outside
        // DispatchMessageW.
        check_ended();
    }

    LocalTime now() override { return local_now(); }

    // The picture is drawn into a DIB section of the window's own and put on the window with
    // BitBlt, only the changed parts; the waits sleep on the thread's messages and the timer.
    std::string choices() const override {
        return std::string("backend=window video=win32 route=gdi-dib wait=messages+") +
               (waiter_.high_resolution() ? "waitable-timer-high-resolution" : "waitable-timer") +
               " charset=none colours=rgb888";
    }

    void wait_until(Deadline deadline, bool wakeOnInput) override {
        keyArrived_ = false;
        for (;;) {
            pump_input();
            // Keys from before this wait count too, through the buffer. buffer_ is used unchecked,
            // so open must have run.
            if (wakeOnInput && (keyArrived_ || !buffer_->empty())) return;
            // Both mean that the deadline was worked out from a time that no longer holds, so the
            // caller must look again. timeJumped_ stays set for take_time_jump to collect; until
            // then each further wait returns early as well.
            if (timeChanged_ || timeJumped_) {
                timeChanged_ = false;
                return;
            }
            const HANDLE events[] = {consoleEndEvent()};
            if (waiter_.wait_until(deadline.instant, true, events) == Woke::Deadline) {
                ++wakeupCount;
                // One more pump at the deadline, so that messages already queued, an end among
                // them, are dealt with before the caller goes on.
                pump_input();
                return;
            }
            ++wakeupCount;
        }
    }

    void pause_for(std::int64_t nanoseconds) override { pause_until_steady(monotonic_ns() + nanoseconds); }

    void pause_until(Deadline end) override {
        // Turned into a steady instant once, at the start: a setting of the system clock during
        // the pause does not change its length.
        pause_until_steady(convert_deadline(end.instant, realtime_ns(), monotonic_ns()));
    }

    void pace_frame() override { pause_until_steady(pacer_.next_frame(monotonic_ns())); }

    bool take_time_jump() override {
        const bool jumped = timeJumped_;
        timeJumped_ = false;
        return jumped;
    }

private:
    // Unlike wait_until, a key does not cut this short. Messages wake it, are handled, and the
    // time left is measured again; only the end of the pause or a request to end gets out.
    void pause_until_steady(std::int64_t end) {
        for (;;) {
            pump_input();
            const std::int64_t left = end - monotonic_ns();
            if (pause_is_over(left)) return;
            const HANDLE events[] = {consoleEndEvent()};
            waiter_.wait_for(left, true, events);
            ++wakeupCount;
        }
    }

    void check_ended() {
        // The console's reason is looked at first. Passing through end stores it in endReason_, so
        // every later pump throws it again.
        if (const char* reason = consoleEnd.load(); reason != nullptr) end(reason);
        if (endReason_ != nullptr) end(endReason_);
    }

    [[noreturn]] void end(const char* reason) {
        endReason_ = reason;
        throw EndRequest{reason};
    }

    void register_class() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // Without this style Windows sends a second quick click as a plain button press, and
        // WM_LBUTTONDBLCLK never comes.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &WindowPlatform::procedure;
        wc.hInstance = instance_;
        wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        // No background brush: the image covers the whole client area, and erasing first would
        // flicker.
        wc.hbrBackground = nullptr;
        wc.lpszClassName = ClassName;
        if (options_.iconResource != 0) {
            wc.hIcon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(options_.iconResource), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
            wc.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(options_.iconResource),
                                                       IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), 0));
        }
        // Nothing here unregisters the class, so a later registration in the same process may find
        // it already there, which is fine.
        if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            fail("cannot register the window class");
    }

    void create_window() {
        const std::wstring name = title();
        HWND created = nullptr;
        switch (options_.mode) {
            case WindowMode::Preview: {
                const HWND parent = reinterpret_cast<HWND>(options_.parent);
                RECT r{};
                // The parent's handle comes from the options and may be stale, so it is tested
                // before use. The child takes the size the parent's client area has now.
                if (IsWindow(parent) == 0 || GetClientRect(parent, &r) == 0)
                    throw std::runtime_error("the preview window " + std::to_string(options_.parent) +
                                             " does not exist");
                created = CreateWindowExW(0, ClassName, name.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, r.right - r.left,
                                          r.bottom - r.top, parent, nullptr, instance_, this);
                break;
            }
            case WindowMode::Screensaver: {
                // The virtual screen spans all monitors, and its origin can be negative: a monitor
                // 1920 wide to the left of the primary one gives x = -1920.
                const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
                const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
                const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
                const int h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
                created = CreateWindowExW(WS_EX_TOPMOST, ClassName, name.c_str(), WS_POPUP | WS_VISIBLE, x, y, w, h,
                                          nullptr, nullptr, instance_, this);
                if (created != nullptr) {
                    ShowCursor(FALSE);
                    cursorHidden_ = true;
                }
                break;
            }
            case WindowMode::Window: {
                // The first size and place, in the usable area of the monitor under the pointer.
                POINT pointer{};
                GetCursorPos(&pointer);
                MONITORINFO info{};
                info.cbSize = sizeof info;
                GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &info);
                const RECT& work = info.rcWork;
                const WindowRect client = first_window_rect(
                    0, 0, {work.left, work.top, work.right - work.left, work.bottom - work.top});
                // The size wanted is that of the client area, so the frame is added around it
                // before the window is made.
                const RECT outer = outer_of(client);
                created = CreateWindowExW(0, ClassName, name.c_str(), WS_OVERLAPPEDWINDOW, outer.left, outer.top,
                                          outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                          instance_, this);
                break;
            }
        }
        if (created == nullptr) fail("cannot create the window");
        // Set only now, so a WM_SIZE sent during creation found hwnd_ null and was passed over.
        // The resize at the end of this method makes the first image in its place.
        hwnd_ = created;
        if (options_.mode == WindowMode::Window) {
            // Needs hwnd_ set, and comes after the window has its ordinary place, which
            // set_fullscreen saves for the way back.
            if (options_.fullscreen) set_fullscreen(true);
            ShowWindow(hwnd_, SW_SHOW);
            SetForegroundWindow(hwnd_);
        }
        resize_to_client();
    }

    // The window around a client area.
    static RECT outer_of(const WindowRect& client) {
        // Grows outwards from the client area, so left and top can become negative; callers that
        // want a size must subtract the edges.
        RECT r{client.x, client.y, client.x + client.width, client.y + client.height};
        AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
        return r;
    }

    // At 32 bits a pixel the rows of a DIB have no padding, so the step from row to row is the
    // width itself.
    OutputImage output_image() const { return {bits_, outW_, outW_, outH_, 0}; }

    // The window's image in memory, made again for the size of its client area.
    void resize_to_client() {
        RECT r{};
        GetClientRect(hwnd_, &r);
        // An empty client area still gets an image of 1 by 1, since a bitmap of no size cannot be
        // made.
        const int w = std::max(1L, r.right - r.left);
        const int h = std::max(1L, r.bottom - r.top);
        // Makes repeated calls cheap: set_fullscreen and create_window call this even where
        // WM_SIZE has already done the work.
        if (w == outW_ && h == outH_ && bits_ != nullptr) return;
        if (dib_ != nullptr) DeleteObject(dib_);
        dib_ = nullptr;
        bits_ = nullptr;
        if (memDc_ == nullptr) memDc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;  // top-down rows
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        dib_ = CreateDIBSection(memDc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib_ == nullptr || bits == nullptr) fail("cannot make the window's picture");
        SelectObject(memDc_, dib_);
        // The memory belongs to the bitmap and goes with it, so this pointer must be renewed
        // whenever dib_ is.
        bits_ = static_cast<std::uint32_t*>(bits);
        outW_ = w;
        outH_ = h;
        // The new bitmap holds no picture yet: it is drawn whole, and the whole client area is
        // marked so that WM_PAINT copies it out.
        picture_.invalidate();
        draw_whole_image();
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    // Black bars and the box into the image, from the picture on show.
    void draw_whole_image() {
        picture_.draw_whole(output_image(), [](Rgb c) {
            // Packed as 0x00RRGGBB, the layout of a 32-bit BI_RGB pixel: red 255, green 128, blue
            // 0 gives 0xFF8000.
            return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
        });
        GdiFlush();
    }

    void redraw_all() {
        if (bits_ == nullptr) return;
        draw_whole_image();
        HDC dc = GetDC(hwnd_);
        BitBlt(dc, 0, 0, outW_, outH_, memDc_, 0, 0, SRCCOPY);
        ReleaseDC(hwnd_, dc);
    }

    // Only the changed part of the image drawn again and sent; false when the image must be
    // drawn whole instead.
    bool draw_changed() {
        if (bits_ == nullptr || !picture_.laid_out_for(output_image())) return false;
        std::array<FitBox, MaxChangedRects> drawn{};
        const int count = picture_.draw_changed(output_image(), drawn);
        GdiFlush();
        // Nothing differs on the output, so there is nothing to send; this still counts as done.
        if (count == 0) return true;
        HDC dc = GetDC(hwnd_);
        for (int i = 0; i < count; ++i) {
            const FitBox& part = drawn[static_cast<std::size_t>(i)];
            // The image and the client area have the same size, so the same coordinates serve for
            // both.
            BitBlt(dc, part.x, part.y, part.width, part.height, memDc_, part.x, part.y, SRCCOPY);
        }
        ReleaseDC(hwnd_, dc);
        return true;
    }

    // Full screen: the window without its frame over the whole monitor it is on, and back.
    void set_fullscreen(bool on) {
        // Screensaver and preview windows keep the shape they were made with, and asking for the
        // present state does nothing.
        if (options_.mode != WindowMode::Window || on == fullscreen_.on() || hwnd_ == nullptr) return;
        if (on) {
            RECT r{};
            // Read before the style and size change; afterwards it would give the full-screen
            // rectangle and the way back would be lost.
            GetWindowRect(hwnd_, &r);
            fullscreen_.enter({r.left, r.top, r.right - r.left, r.bottom - r.top}, true);
            MONITORINFO info{};
            info.cbSize = sizeof info;
            GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info);
            // rcMonitor is the whole monitor; the work area used for the first size leaves out the
            // taskbar.
            const RECT m = info.rcMonitor;
            SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
            // Windows keeps the old frame after a change of style until SWP_FRAMECHANGED makes it
            // work the frame out anew.
            SetWindowPos(hwnd_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                         SWP_FRAMECHANGED | SWP_NOOWNERZORDER | SWP_SHOWWINDOW);
            // Starts the watch on the pointer, so that it hides even if it is never moved after
            // this.
            pointer_moved();
        } else {
            const WindowRect back = fullscreen_.leave();
            SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
            // Without a saved size the window keeps its place, and only the frame is brought back.
            if (back.width > 0) {
                SetWindowPos(hwnd_, nullptr, back.x, back.y, back.width, back.height,
                             SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
            } else {
                SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
            }
            pointer_.stop();
            KillTimer(hwnd_, PointerTimer);
            // A pointer hidden in full screen would otherwise stay hidden, since WM_SETCURSOR goes
            // by pointerHidden_.
            show_pointer();
        }
        // Only in full screen are the screensaver and the display's sleep held off.
        SetThreadExecutionState(fullscreen_.holds_screensaver()
                                    ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED
                                    : ES_CONTINUOUS);
        // SetWindowPos normally brings WM_SIZE at once, so this usually finds the size unchanged
        // and returns.
        resize_to_client();
    }

    void show_pointer() {
        if (!pointerHidden_) return;
        pointerHidden_ = false;
        // Set directly, because Windows asks through WM_SETCURSOR only when the mouse does
        // something.
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // IDC_ARROW
    }

    // The timer that wakes the window at the still pointer's hiding moment.
    void arm_pointer_timer() {
        if (!pointer_.watching()) return;
        const std::int64_t left = pointer_.sleep_limit(monotonic_ns(), NanosPerSecond * 60);
        // Setting a timer with the same id replaces the one running, so moving the pointer pushes
        // the moment back and does not pile up timers.
        SetTimer(hwnd_, PointerTimer, static_cast<UINT>(sleep_millis_at_least(left)), nullptr);
    }

    // In full screen the pointer shows while it moves and hides after it stays still.
    void pointer_moved() {
        if (!fullscreen_.hides_still_pointer()) return;
        if (pointer_.moved(monotonic_ns())) show_pointer();
        arm_pointer_timer();
    }

    void pointer_timer() {
        // A window timer repeats until it is killed; it is armed again below only if the pointer
        // is not yet due to hide.
        KillTimer(hwnd_, PointerTimer);
        if (!fullscreen_.hides_still_pointer()) return;
        if (pointer_.take_hide(monotonic_ns())) {
            pointerHidden_ = true;
            SetCursor(nullptr);
        } else {
            arm_pointer_timer();  // woken a little early
        }
    }

    void push_key(KeyText key) {
        if (key.empty() || buffer_ == nullptr) return;
        buffer_->push(key);
        // Lets a wait_until that wakes on input return after the pump that delivered this key.
        keyArrived_ = true;
    }

    void end_screensaver(const char* reason) {
        // The first reason stands. In the other modes this does nothing, so the handlers can call
        // it without testing the mode.
        if (options_.mode == WindowMode::Screensaver && endReason_ == nullptr) endReason_ = reason;
    }

    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            // The object handed to CreateWindowExW is kept with the window from this message on.
            // Messages that come earlier, such as the first WM_GETMINMAXINFO, find no object and
            // get the default handling.
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<WindowPlatform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
        return self->handle(hwnd, message, wParam, lParam);
    }

    LRESULT handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_SIZE:
                // A minimized window has an empty client area; the image is kept for when it is
                // restored.
                if (wParam != SIZE_MINIMIZED && hwnd_ != nullptr) resize_to_client();
                return 0;
            // Claims the erasing as done, so nothing is painted over the picture before the copy.
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: {
                PAINTSTRUCT ps;
                // BeginPaint and EndPaint run even without an image: they mark the area as
                // painted, and without them Windows would send WM_PAINT again and again.
                HDC dc = BeginPaint(hwnd, &ps);
                if (memDc_ != nullptr) {
                    const RECT& r = ps.rcPaint;
                    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memDc_, r.left, r.top, SRCCOPY);
                }
                EndPaint(hwnd, &ps);
                return 0;
            }
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: {
                // Any key ends a screensaver, so this comes before the key is looked up.
                if (options_.mode == WindowMode::Screensaver) {
                    end_screensaver("a key");
                    return 0;
                }
                if (options_.mode == WindowMode::Preview) break;
                const auto vk = static_cast<unsigned>(wParam);
                if (message == WM_SYSKEYDOWN && vk == VK_F4) break;  // Alt+F4 closes the window
                // The low bit is the toggle, which is on while Num Lock is lit; the high bit would
                // say whether the key is held down.
                const bool numLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
                // Printable keys come out of window_key_of as Other; their text follows separately
                // as WM_CHAR.
                const KeyMeaning meaning =
                    key_meaning(window_key_of(vk), key_state_of(static_cast<std::uintptr_t>(lParam), numLock));
                switch (meaning.kind) {
                    case KeyMeaning::Kind::Key: push_key(meaning.key); break;
                    case KeyMeaning::Kind::ToggleFullscreen: set_fullscreen(!fullscreen_.on()); break;
                    case KeyMeaning::Kind::Nothing: break;
                }
                return 0;
            }
            case WM_CHAR:
                // Printable characters only: ESC, Enter, Backspace and Tab came with the key down.
                if (options_.mode == WindowMode::Window) {
                    char text = 0;
                    // For a character outside ASCII the length is 0, and text_keys gets an empty
                    // view.
                    const int length = text_of_character(static_cast<std::uint32_t>(wParam), text);
                    text_keys(std::string_view(&text, static_cast<std::size_t>(length)),
                              [this](KeyText k) { push_key(k); });
                }
                return 0;
            case WM_SYSCHAR: return 0;  // no beep for Alt+Enter
            case WM_LBUTTONDBLCLK:
                // The second click of a quick pair.
                if (click_toggles_fullscreen(true, 2, options_.mode != WindowMode::Window))
                    set_fullscreen(!fullscreen_.on());
                // With CS_DBLCLKS the second press comes as this message instead of
                // WM_LBUTTONDOWN, so it must end a screensaver too.
                end_screensaver("a click");
                return 0;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN: end_screensaver("a click"); return 0;
            case WM_MOUSEMOVE: {
                const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                // The first message may only report where the pointer already was, so it sets the
                // starting point and counts as no movement.
                if (!havePointer_) {
                    havePointer_ = true;
                    firstPointer_ = lastPointer_ = p;
                    return 0;
                }
                // Measured from the first point, not the last, so a slow drift adds up. Starting
                // at x = 100, 104 is still within the slack and 105 ends the run.
                if (options_.mode == WindowMode::Screensaver &&
                    (std::abs(p.x - firstPointer_.x) > ScreensaverMoveSlack ||
                     std::abs(p.y - firstPointer_.y) > ScreensaverMoveSlack))
                    end_screensaver("the pointer moved");
                // Windows also says "moved" when a window changes under a still pointer.
                if (p.x != lastPointer_.x || p.y != lastPointer_.y) pointer_moved();
                lastPointer_ = p;
                return 0;
            }
            case WM_TIMER:
                if (wParam == PointerTimer) pointer_timer();
                return 0;
            case WM_GETMINMAXINFO: {
                // The smallest a user may make the window.
                auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
                // The limit is for the outer size, so the frame is added to the smallest client
                // area.
                const RECT outer = outer_of({0, 0, MinimumWindowSize.width, MinimumWindowSize.height});
                limits->ptMinTrackSize.x = outer.right - outer.left;
                limits->ptMinTrackSize.y = outer.bottom - outer.top;
                return 0;
            }
            case WM_SETCURSOR:
                // Only over the client area; on the frame the default handling still shows the
                // sizing arrows.
                if (LOWORD(lParam) == HTCLIENT && (pointerHidden_ || options_.mode == WindowMode::Screensaver)) {
                    SetCursor(nullptr);
                    return TRUE;
                }
                break;
            case WM_ACTIVATEAPP:
                if (wParam == FALSE) end_screensaver("another program came to the front");
                break;
            case WM_TIMECHANGE: timeChanged_ = true; return 0;
            case WM_POWERBROADCAST:
                // Time went on while the machine slept: what the clock last drew may be old.
                if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) timeJumped_ = true;
                return TRUE;
            case WM_QUERYENDSESSION: return TRUE;
            case WM_ENDSESSION:
                // wParam is FALSE when the session is not ending after all.
                if (wParam != FALSE && endReason_ == nullptr) endReason_ = "the session ended";
                return 0;
            case WM_CLOSE:
                // Only destroys the window: WM_DESTROY then records the reason, and the pump
                // throws it.
                DestroyWindow(hwnd);
                return 0;
            case WM_DESTROY:
                // A reason noted earlier, or a close of the platform's own, takes precedence over
                // the window's going.
                if (!closing_ && endReason_ == nullptr)
                    endReason_ = options_.mode == WindowMode::Preview ? end_reasons::WindowDestroyed
                                                                      : end_reasons::WindowClosed;
                // The handle is dead from here on; with it cleared, present draws nothing and
                // close does not destroy it again.
                if (hwnd == hwnd_) hwnd_ = nullptr;
                return 0;
            default: break;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    WindowOptions options_;
    HINSTANCE instance_ = nullptr;
    HWND hwnd_ = nullptr;
    HDC memDc_ = nullptr;
    HBITMAP dib_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    int outW_ = 0;
    int outH_ = 0;
    WindowPicture picture_;
    SurfacePixels current_{};  // the surface a byte a pixel, as the last frame left it
    SurfaceRect written_ = SurfaceRect::whole();
    KeyBuffer* buffer_ = nullptr;
    bool keyArrived_ = false;
    // Points at text that is not copied, so a reason must last until the run has ended, as a
    // string literal does.
    const char* endReason_ = nullptr;
    bool closing_ = false;
    // Set by the window procedure and acted on in wait_until, which clears this one itself but
    // leaves timeJumped_ to take_time_jump.
    bool timeChanged_ = false;
    bool timeJumped_ = false;
    FullscreenState fullscreen_;
    PointerStillness pointer_;
    FramePacer pacer_;
    bool pointerHidden_ = false;
    bool cursorHidden_ = false;
    bool havePointer_ = false;
    POINT firstPointer_{};
    POINT lastPointer_{};
    Waiter waiter_;
};

}  // namespace

std::unique_ptr<Platform> make_window_platform(const WindowOptions& options) {
    return std::make_unique<WindowPlatform>(options);
}

void request_end_from_console(const char* reason) {
    const char* none = nullptr;
    // Only the first reason is kept. It is stored before the event is set, so a wait woken by the
    // event finds it there.
    consoleEnd.compare_exchange_strong(none, reason);
    SetEvent(consoleEndEvent());
}

std::int64_t window_wakeups() { return wakeupCount.load(); }
void count_wakeup() { ++wakeupCount; }
const char* console_end_reason() { return consoleEnd.load(); }
void* console_end_event() { return consoleEndEvent(); }

}  // namespace clx::win32
