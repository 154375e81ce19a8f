#include "platform/win32/win_window.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/fit.h"
#include "platform/win32/win_keys.h"
#include "platform/win32/win_time.h"

namespace clx::win32 {

namespace {

constexpr std::int64_t NanosPerSecond = 1'000'000'000;
// The start-up build shows its frames at the pace of a 60 Hz display.
constexpr std::int64_t FramePeriod = NanosPerSecond / 60;
// In full screen the pointer hides after this long without moving.
constexpr UINT PointerStillnessMs = 2000;
constexpr UINT_PTR PointerTimer = 1;
// The screensaver ends when the pointer moves further than this from where it first was.
constexpr int ScreensaverMoveSlack = 4;
constexpr wchar_t ClassName[] = L"Chronoluminax";
constexpr wchar_t Title[] = L"Chronoluminax";

// The console's Ctrl+C (or its closing) ends the run from another thread: the reason, and an
// event that every wait also waits on.
std::atomic<const char*> consoleEnd{nullptr};
HANDLE consoleEndEvent() {
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

std::atomic<std::int64_t> wakeupCount{0};

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + " (Windows error " + std::to_string(GetLastError()) + ")");
}

class WindowPlatform final : public Platform {
public:
    explicit WindowPlatform(const WindowOptions& options) : options_(options) {
        const Rgb ink = phosphor_rgb(options.colour);
        const auto channel = [](std::uint8_t c, int level) {
            return (static_cast<std::uint32_t>(c) * static_cast<std::uint32_t>(level) + 128u) / 256u;
        };
        auto& palette = scaler_.palette();
        for (int level = 0; level < BlendLevels; ++level) {
            palette[static_cast<std::size_t>(level)] =
                (channel(ink.r, level) << 16) | (channel(ink.g, level) << 8) | channel(ink.b, level);
        }
    }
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
        if (fullscreen_) SetThreadExecutionState(ES_CONTINUOUS);
        fullscreen_ = false;
        if (hwnd_ != nullptr) {
            closing_ = true;
            DestroyWindow(hwnd_);
            hwnd_ = nullptr;
        }
        if (memDc_ != nullptr) {
            DeleteDC(memDc_);
            memDc_ = nullptr;
        }
        if (dib_ != nullptr) {
            DeleteObject(dib_);
            dib_ = nullptr;
        }
        if (cursorHidden_) {
            ShowCursor(TRUE);
            cursorHidden_ = false;
        }
    }

    void present(const Surface& surface) override {
        if (hwnd_ == nullptr) return;
        if (!haveShown_ || bits_ == nullptr) {
            shown_ = surface.pixels;
            haveShown_ = true;
            redraw_all();
            return;
        }
        const ChangedRects changed = changed_rects(shown_.data(), surface.pixels.data());
        if (changed.count == 0) return;
        shown_ = surface.pixels;
        HDC dc = GetDC(hwnd_);
        for (int i = 0; i < changed.count; ++i) {
            const FitBox part = scaler_.draw_changed(shown_.data(), changed.rects[static_cast<std::size_t>(i)],
                                                     bits_, outW_);
            if (part.width > 0 && part.height > 0)
                BitBlt(dc, part.x, part.y, part.width, part.height, memDc_, part.x, part.y, SRCCOPY);
        }
        ReleaseDC(hwnd_, dc);
        GdiFlush();
    }

    void pump_input() override {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) != 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        check_ended();
    }

    LocalTime now() override { return local_now(); }

    void wait_until(Deadline deadline, bool wakeOnInput) override {
        keyArrived_ = false;
        for (;;) {
            pump_input();
            if (wakeOnInput && (keyArrived_ || !buffer_->empty())) return;
            if (timeChanged_ || timeJumped_) {
                timeChanged_ = false;
                return;
            }
            const HANDLE events[] = {consoleEndEvent()};
            if (waiter_.wait_until(deadline.instant, true, events) == Woke::Deadline) {
                ++wakeupCount;
                pump_input();
                return;
            }
            ++wakeupCount;
        }
    }

    void pause_for(std::int64_t nanoseconds) override { pause_until_steady(monotonic_ns() + nanoseconds); }

    void pause_until(Deadline end) override {
        pause_until_steady(monotonic_ns() + (end.instant - realtime_ns()));
    }

    void pace_frame() override {
        const std::int64_t now = monotonic_ns();
        // After a stall (or at the first frame) the pace starts afresh rather than catching up.
        if (nextFrame_ == 0 || now - nextFrame_ > FramePeriod) nextFrame_ = now;
        nextFrame_ += FramePeriod;
        pause_until_steady(nextFrame_);
    }

    bool take_time_jump() override {
        const bool jumped = timeJumped_;
        timeJumped_ = false;
        return jumped;
    }

private:
    void pause_until_steady(std::int64_t end) {
        for (;;) {
            pump_input();
            const std::int64_t left = end - monotonic_ns();
            if (left <= 0) return;
            const HANDLE events[] = {consoleEndEvent()};
            waiter_.wait_for(left, true, events);
            ++wakeupCount;
        }
    }

    void check_ended() {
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
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &WindowPlatform::procedure;
        wc.hInstance = instance_;
        wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        wc.hbrBackground = nullptr;
        wc.lpszClassName = ClassName;
        if (options_.iconResource != 0) {
            wc.hIcon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(options_.iconResource), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
            wc.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(options_.iconResource),
                                                       IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), 0));
        }
        if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            fail("cannot register the window class");
    }

    void create_window() {
        HWND created = nullptr;
        switch (options_.mode) {
            case WindowMode::Preview: {
                const HWND parent = reinterpret_cast<HWND>(options_.parent);
                RECT r{};
                if (IsWindow(parent) == 0 || GetClientRect(parent, &r) == 0)
                    throw std::runtime_error("the preview window " + std::to_string(options_.parent) +
                                             " does not exist");
                created = CreateWindowExW(0, ClassName, Title, WS_CHILD | WS_VISIBLE, 0, 0, r.right - r.left,
                                          r.bottom - r.top, parent, nullptr, instance_, this);
                break;
            }
            case WindowMode::Screensaver: {
                const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
                const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
                const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
                const int h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
                created = CreateWindowExW(WS_EX_TOPMOST, ClassName, Title, WS_POPUP | WS_VISIBLE, x, y, w, h,
                                          nullptr, nullptr, instance_, this);
                if (created != nullptr) {
                    ShowCursor(FALSE);
                    cursorHidden_ = true;
                }
                break;
            }
            case WindowMode::Window: {
                // The first size: about three quarters of the usable area of the monitor under
                // the pointer, exactly 4:3, centred there.
                POINT pointer{};
                GetCursorPos(&pointer);
                MONITORINFO info{};
                info.cbSize = sizeof info;
                GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &info);
                const RECT work = info.rcWork;
                const WindowSize size = first_window_size(0, 0, work.right - work.left, work.bottom - work.top);
                RECT outer{0, 0, size.width, size.height};
                AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
                const int w = outer.right - outer.left;
                const int h = outer.bottom - outer.top;
                const int x = work.left + std::max(0L, ((work.right - work.left) - w) / 2);
                const int y = work.top + std::max(0L, ((work.bottom - work.top) - h) / 2);
                created = CreateWindowExW(0, ClassName, Title, WS_OVERLAPPEDWINDOW, x, y, w, h, nullptr, nullptr,
                                          instance_, this);
                break;
            }
        }
        if (created == nullptr) fail("cannot create the window");
        hwnd_ = created;
        if (options_.mode == WindowMode::Window) {
            if (options_.fullscreen) set_fullscreen(true);
            ShowWindow(hwnd_, SW_SHOW);
            SetForegroundWindow(hwnd_);
        }
        resize_to_client();
    }

    // The picture of the window's client area, laid out for its size.
    void resize_to_client() {
        RECT r{};
        GetClientRect(hwnd_, &r);
        const int w = std::max(1L, r.right - r.left);
        const int h = std::max(1L, r.bottom - r.top);
        if (w == outW_ && h == outH_ && bits_ != nullptr) return;
        if (dib_ != nullptr) DeleteObject(dib_);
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
        bits_ = static_cast<std::uint32_t*>(bits);
        outW_ = w;
        outH_ = h;
        scaler_.lay_out(w, h);
        scaler_.draw_all(shown_.data(), bits_, outW_);
        GdiFlush();
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    void redraw_all() {
        if (bits_ == nullptr) return;
        scaler_.draw_all(shown_.data(), bits_, outW_);
        GdiFlush();
        HDC dc = GetDC(hwnd_);
        BitBlt(dc, 0, 0, outW_, outH_, memDc_, 0, 0, SRCCOPY);
        ReleaseDC(hwnd_, dc);
    }

    void set_fullscreen(bool on) {
        if (options_.mode != WindowMode::Window || on == fullscreen_ || hwnd_ == nullptr) return;
        if (on) {
            placement_.length = sizeof placement_;
            GetWindowPlacement(hwnd_, &placement_);
            MONITORINFO info{};
            info.cbSize = sizeof info;
            GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info);
            const RECT m = info.rcMonitor;
            SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
            SetWindowPos(hwnd_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                         SWP_FRAMECHANGED | SWP_NOOWNERZORDER | SWP_SHOWWINDOW);
            // Only in full screen are the screensaver and the display's sleep held off.
            SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
            fullscreen_ = true;
            pointer_moved();
        } else {
            SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
            SetWindowPlacement(hwnd_, &placement_);
            SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
            SetThreadExecutionState(ES_CONTINUOUS);
            fullscreen_ = false;
            KillTimer(hwnd_, PointerTimer);
            pointerHidden_ = false;
            SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
        }
        resize_to_client();
    }

    // In full screen the pointer shows while it moves and hides after it stays still.
    void pointer_moved() {
        if (!fullscreen_) return;
        if (pointerHidden_) {
            pointerHidden_ = false;
            SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
        }
        SetTimer(hwnd_, PointerTimer, PointerStillnessMs, nullptr);
    }

    void push_key(KeyText key) {
        if (key.empty() || buffer_ == nullptr) return;
        buffer_->push(key);
        keyArrived_ = true;
    }

    void end_screensaver(const char* reason) {
        if (options_.mode == WindowMode::Screensaver && endReason_ == nullptr) endReason_ = reason;
    }

    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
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
                if (wParam != SIZE_MINIMIZED && hwnd_ != nullptr) resize_to_client();
                return 0;
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: {
                PAINTSTRUCT ps;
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
                const auto vk = static_cast<unsigned>(wParam);
                if (options_.mode == WindowMode::Screensaver) {
                    end_screensaver("a key");
                    return 0;
                }
                if (options_.mode == WindowMode::Preview) break;
                const bool alt = (lParam & (1 << 29)) != 0;
                const bool repeat = (lParam & (1 << 30)) != 0;
                if (message == WM_SYSKEYDOWN && vk == VK_F4) break;  // Alt+F4 closes the window
                if (window_key(vk, alt, repeat) == WindowKey::ToggleFullscreen) {
                    set_fullscreen(!fullscreen_);
                    return 0;
                }
                push_key(key_of_virtual_key(vk));
                return 0;
            }
            case WM_CHAR:
                if (options_.mode == WindowMode::Window) push_key(key_of_character(static_cast<std::uint32_t>(wParam)));
                return 0;
            case WM_SYSCHAR: return 0;  // no beep for Alt+Enter
            case WM_LBUTTONDBLCLK:
                if (options_.mode == WindowMode::Window) set_fullscreen(!fullscreen_);
                end_screensaver("a click");
                return 0;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN: end_screensaver("a click"); return 0;
            case WM_MOUSEMOVE: {
                const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                if (!havePointer_) {
                    havePointer_ = true;
                    firstPointer_ = lastPointer_ = p;
                    return 0;
                }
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
                if (wParam == PointerTimer) {
                    KillTimer(hwnd, PointerTimer);
                    if (fullscreen_) {
                        pointerHidden_ = true;
                        SetCursor(nullptr);
                    }
                }
                return 0;
            case WM_SETCURSOR:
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
                if (wParam != FALSE && endReason_ == nullptr) endReason_ = "the session ended";
                return 0;
            case WM_CLOSE:
                DestroyWindow(hwnd);
                return 0;
            case WM_DESTROY:
                if (!closing_ && endReason_ == nullptr) endReason_ = "window closed";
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
    SharpScaler scaler_;
    std::array<std::uint8_t, ScreenWidth * ScreenHeight> shown_{};
    bool haveShown_ = false;
    KeyBuffer* buffer_ = nullptr;
    bool keyArrived_ = false;
    const char* endReason_ = nullptr;
    bool closing_ = false;
    bool timeChanged_ = false;
    bool timeJumped_ = false;
    bool fullscreen_ = false;
    WINDOWPLACEMENT placement_{};
    bool pointerHidden_ = false;
    bool cursorHidden_ = false;
    bool havePointer_ = false;
    POINT firstPointer_{};
    POINT lastPointer_{};
    std::int64_t nextFrame_ = 0;
    Waiter waiter_;
};

}  // namespace

std::unique_ptr<Platform> make_window_platform(const WindowOptions& options) {
    return std::make_unique<WindowPlatform>(options);
}

void request_end_from_console(const char* reason) {
    const char* none = nullptr;
    consoleEnd.compare_exchange_strong(none, reason);
    SetEvent(consoleEndEvent());
}

std::int64_t window_wakeups() { return wakeupCount.load(); }

}  // namespace clx::win32
