// The screensaver's preview (/p HWND) drawn into a window that the test made, in this process
// (Wine shows nothing that one process draws into another's window, so the end-to-end test
// can only see the preview start and end): the picture is the face as the shared sharp scaler
// lays it into the preview's size, after the first drawing and after a change drawn in part;
// the title screen is skipped; the run ends when the window goes. Needs a display.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/fit.h"
#include "platform/window/picture.h"
#include "platform/win32/win_window.h"

namespace clx::win32 {
namespace {

std::vector<std::uint32_t> client_pixels(HWND hwnd, int& w, int& h) {
    RECT r{};
    GetClientRect(hwnd, &r);
    w = r.right;
    h = r.bottom;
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
    const auto* p = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> out(p, p + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (auto& v : out) v &= 0xFFFFFFu;
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(hwnd, dc);
    return out;
}

// What a w x h window shows of the surface.
std::vector<std::uint32_t> expected(const Surface& surface, int w, int h, Rgb ink) {
    SharpScaler scaler;
    for (int level = 0; level < BlendLevels; ++level) {
        const Rgb c = ink_at_level(ink, level);
        scaler.palette()[static_cast<std::size_t>(level)] =
            static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
    }
    scaler.lay_out(w, h);
    SurfacePixels picture{};
    unpack_pixels(surface, SurfaceRect::whole(), picture.data());
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    scaler.draw_all(picture.data(), out.data(), w);
    return out;
}

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(WindowsPreview, DrawsTheFaceIntoTheGivenWindowAndEndsWithIt) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PreviewTestHost";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClassW(&wc);
    RECT r{0, 0, 152, 112};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND host = CreateWindowW(L"PreviewTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 20,
                              20, r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(host, nullptr);
    pump();

    WindowOptions options;
    options.mode = WindowMode::Preview;
    options.parent = reinterpret_cast<std::uintptr_t>(host);
    options.colour = Phosphor::Green;
    auto platform = make_window_platform(options);
    KeyBuffer keys;
    platform->open(keys);
    // Nobody answers a preview's title screen: it is answered for them.
    EXPECT_EQ(keys.pop(), KeyText::character(' '));

    Surface surface;
    for (int y = 40; y < 160; ++y)
        for (int x = 100; x < 540; ++x) surface.set(x, y, ((x / 7 + y / 5) % 3) == 0 ? 1 : 0);
    surface.touch_all();
    platform->present(surface);
    platform->pump_input();

    HWND child = FindWindowExW(host, nullptr, L"Chronoluminax", nullptr);
    ASSERT_NE(child, nullptr) << "no window of the clock inside the given window";
    int w = 0, h = 0;
    const std::vector<std::uint32_t> shown = client_pixels(child, w, h);
    EXPECT_EQ(shown, expected(surface, 152, 112, phosphor_rgb(Phosphor::Green)));
    EXPECT_EQ(w, 152);
    // For a look at it: CLX_PREVIEW_SHOT names a PPM file to write the preview's picture to.
    if (const char* file = std::getenv("CLX_PREVIEW_SHOT"); file != nullptr && *file != '\0') {
        if (std::FILE* f = std::fopen(file, "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", w, h);
            for (const std::uint32_t p : shown) {
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
        }
    }
    EXPECT_EQ(h, 112);

    // A change in a corner: drawn in part, the picture is still the whole drawing of the new surface.
    for (int y = 150; y < 170; ++y)
        for (int x = 500; x < 600; ++x) surface.set(x, y, 1);
    surface.touched = SurfaceRect{500, 150, 599, 169};
    platform->present(surface);
    platform->pump_input();
    EXPECT_EQ(client_pixels(child, w, h), expected(surface, 152, 112, phosphor_rgb(Phosphor::Green)));

    // The window goes: the run ends.
    DestroyWindow(host);
    EXPECT_THROW(platform->pump_input(), EndRequest);
    platform->close();
}

}  // namespace
}  // namespace clx::win32
