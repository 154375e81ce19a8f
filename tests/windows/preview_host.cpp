// For the Windows end-to-end tests, under Wine: a stand-in for the system's screensaver settings,
// and a camera for the clock's window.
//
//   preview_host preview SCREENSAVER OUT.ppm WAIT_MS SHOTS
//       makes a window of the preview's size (152 x 112), starts "SCREENSAVER /p HWND", waits
//       WAIT_MS after the clock's window appears inside it, then writes SHOTS pictures of that
//       window, 350 ms apart, to OUT.ppm.1 ... (binary PPM), destroys its window and exits with
//       the screensaver's exit status (3 when no window appeared in it).
//   preview_host shoot OUT.ppm
//       writes the client area of the window titled "Chronoluminax" to OUT.ppm; prints its
//       size "W H" and whether it covers its monitor ("full" or "windowed").
//   preview_host close | endsession
//       closes the window titled "Chronoluminax" as its close button does, or tells it that the
//       session ends (WM_QUERYENDSESSION, then WM_ENDSESSION).
//   preview_host monitor
//       prints the primary monitor's size and its usable area: "MW MH WW WH".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool write_ppm(HWND hwnd, const std::string& path, int& w, int& h) {
    RECT r{};
    GetClientRect(hwnd, &r);
    w = r.right;
    h = r.bottom;
    if (w <= 0 || h <= 0) return false;
    HDC dc = GetDC(hwnd);
    HDC mem = CreateCompatibleDC(dc);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    GdiFlush();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok) {
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        const auto* p = static_cast<const unsigned char*>(bits);
        std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const unsigned char* px = p + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
                row[static_cast<std::size_t>(x) * 3] = px[2];
                row[static_cast<std::size_t>(x) * 3 + 1] = px[1];
                row[static_cast<std::size_t>(x) * 3 + 2] = px[0];
            }
            ok = std::fwrite(row.data(), 1, row.size(), f) == row.size() && ok;
        }
        ok = std::fclose(f) == 0 && ok;
    }
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(hwnd, dc);
    return ok;
}

void pump_for(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

int preview(const std::string& screensaver, const std::string& out, DWORD waitMs, int shots) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PreviewHost";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClassW(&wc);
    RECT r{0, 0, 152, 112};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND host = CreateWindowW(L"PreviewHost", L"Preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                              40, 40, r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    std::string command = "\"" + screensaver + "\" /p " + std::to_string(reinterpret_cast<std::uintptr_t>(host));
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "cannot start %s\n", command.c_str());
        return 4;
    }
    HWND clock = nullptr;
    for (int i = 0; i < 100 && clock == nullptr; ++i) {
        pump_for(100);
        clock = FindWindowExW(host, nullptr, L"Chronoluminax", nullptr);
    }
    int status = 3;
    if (clock != nullptr) {
        pump_for(waitMs);
        for (int i = 1; i <= shots; ++i) {
            int w = 0, h = 0;
            write_ppm(clock, out + "." + std::to_string(i), w, h);
            pump_for(350);
        }
    }
    DestroyWindow(host);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 9);
        std::fprintf(stderr, "the preview did not end with its window\n");
        return 5;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return clock != nullptr ? static_cast<int>(code) : status;
}

int shoot(const std::string& out) {
    HWND clock = FindWindowW(L"Chronoluminax", nullptr);
    if (clock == nullptr) {
        std::fprintf(stderr, "no window titled Chronoluminax\n");
        return 3;
    }
    int w = 0, h = 0;
    if (!write_ppm(clock, out, w, h)) return 4;
    RECT wr{};
    GetWindowRect(clock, &wr);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(clock, MONITOR_DEFAULTTONEAREST), &info);
    const bool full = EqualRect(&wr, &info.rcMonitor) != 0;
    std::printf("%d %d %s\n", w, h, full ? "full" : "windowed");
    return 0;
}

// Asks the clock's window to close as its close button does, or tells it that the session ends
// as log-off and shut-down do.
int message(const std::string& what) {
    HWND clock = FindWindowW(L"Chronoluminax", nullptr);
    if (clock == nullptr) {
        std::fprintf(stderr, "no window titled Chronoluminax\n");
        return 3;
    }
    if (what == "close") {
        PostMessageW(clock, WM_CLOSE, 0, 0);
    } else {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(clock, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer);
        SendMessageTimeoutW(clock, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer);
    }
    return 0;
}

// The monitor's bounds and its usable area: "MW MH WW WH".
int monitor() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    std::printf("%ld %ld %ld %ld\n", info.rcMonitor.right - info.rcMonitor.left, info.rcMonitor.bottom - info.rcMonitor.top,
                info.rcWork.right - info.rcWork.left, info.rcWork.bottom - info.rcWork.top);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "preview" && argc == 6) return preview(argv[2], argv[3], static_cast<DWORD>(std::atoi(argv[4])), std::atoi(argv[5]));
    if (mode == "shoot" && argc == 3) return shoot(argv[2]);
    if (mode == "monitor") return monitor();
    if ((mode == "close" || mode == "endsession") && argc == 2) return message(mode);
    std::fprintf(stderr, "usage: preview_host preview SCR OUT.ppm WAIT_MS SHOTS | shoot OUT.ppm\n");
    return 2;
}
