// The plain parts of the native Wayland window: what its keyboard's key symbols name in the
// shared key table, the buffer's size at whole and fractional scales, the window system taken
// from the environment, and the output pixels a change reaches (what is damaged).
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/window_loader.h"
#include "platform/fit.h"
#include "platform/wayland/output_scale.h"
#include "platform/wayland/wayland_keys.h"
#include "platform/window/keys.h"

namespace {

using clx::WindowKey;
using clx::wayland::window_key_of_keysym;

TEST(WaylandKeys, KeySymbolsNameTheirKeys) {
    struct Case {
        std::uint32_t keysym;
        WindowKey key;
    };
    const Case cases[] = {
        {XKB_KEY_Escape, WindowKey::Escape},     {XKB_KEY_Return, WindowKey::Enter},
        {XKB_KEY_KP_Enter, WindowKey::Enter},    {XKB_KEY_BackSpace, WindowKey::Backspace},
        {XKB_KEY_Tab, WindowKey::Tab},           {XKB_KEY_ISO_Left_Tab, WindowKey::Tab},
        {XKB_KEY_F1, WindowKey::F1},             {XKB_KEY_F10, WindowKey::F10},
        {XKB_KEY_F11, WindowKey::F11},           {XKB_KEY_F12, WindowKey::F12},
        {XKB_KEY_Home, WindowKey::Home},         {XKB_KEY_Prior, WindowKey::PageUp},
        {XKB_KEY_Next, WindowKey::PageDown},     {XKB_KEY_Delete, WindowKey::Delete},
        // The keypad with Num Lock off, as the layout gives it: the cursor keys.
        {XKB_KEY_KP_Home, WindowKey::Home},      {XKB_KEY_KP_Up, WindowKey::Up},
        {XKB_KEY_KP_Next, WindowKey::PageDown},  {XKB_KEY_KP_Insert, WindowKey::Insert},
        {XKB_KEY_KP_Delete, WindowKey::Delete},
        // With it on: the keypad's digits, which type through the text.
        {XKB_KEY_KP_0, WindowKey::Keypad0},      {XKB_KEY_KP_7, WindowKey::Keypad7},
        {XKB_KEY_KP_9, WindowKey::Keypad9},      {XKB_KEY_KP_Decimal, WindowKey::KeypadPeriod},
        // Keys that type characters, and modifiers, are none of the table's.
        {XKB_KEY_y, WindowKey::Other},           {XKB_KEY_0, WindowKey::Other},
        {XKB_KEY_space, WindowKey::Other},       {XKB_KEY_Shift_L, WindowKey::Other},
        {XKB_KEY_F13, WindowKey::Other},         {XKB_KEY_dead_acute, WindowKey::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(window_key_of_keysym(c.keysym), c.key) << "keysym 0x" << std::hex << c.keysym;
}

TEST(WaylandKeys, TheTableGivesWhatTheWindowTypes) {
    // The keysyms through the shared table: ESC and Enter their characters, F11 and Alt+Enter
    // the toggle (a held F11 does not toggle again), the keypad by Num Lock.
    struct Case {
        std::uint32_t keysym;
        clx::KeyState state;
        clx::KeyMeaning want;
    };
    using Kind = clx::KeyMeaning::Kind;
    const Case cases[] = {
        {XKB_KEY_Escape, {}, {Kind::Key, clx::KeyText::character(clx::keys::Escape)}},
        {XKB_KEY_Return, {}, {Kind::Key, clx::KeyText::character(clx::keys::Enter)}},
        {XKB_KEY_Return, {.alt = true}, {Kind::ToggleFullscreen, {}}},
        {XKB_KEY_F11, {}, {Kind::ToggleFullscreen, {}}},
        {XKB_KEY_F11, {.repeat = true}, {Kind::Nothing, {}}},
        {XKB_KEY_KP_Home, {}, {Kind::Key, clx::KeyText::scan(clx::keys::Home)}},
        {XKB_KEY_KP_7, {.numLock = true}, {Kind::Nothing, {}}},
        {XKB_KEY_F5, {}, {Kind::Key, clx::KeyText::scan(clx::keys::F1 + 4)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clx::key_meaning(window_key_of_keysym(c.keysym), c.state), c.want) << "keysym 0x" << std::hex << c.keysym;
    }
}

TEST(WaylandScale, BufferAtTheOutputsOwnPixels) {
    using clx::wayland::buffer_size;
    using clx::wayland::BufferSize;
    struct Case {
        int w, h, scale120;
        BufferSize want;
    };
    const Case cases[] = {
        {800, 600, 120, {800, 600}},    // scale 1
        {384, 288, 240, {768, 576}},    // scale 2: every logical unit two pixels each way
        {640, 480, 360, {1920, 1440}},  // scale 3
        {800, 600, 180, {1200, 900}},   // 1.5
        {801, 601, 150, {1001, 751}},   // 1.25: 1001.25 and 751.25 to the nearest
        {3, 5, 180, {5, 8}},            // 4.5 and 7.5: halves away from zero
        {100, 100, 0, {100, 100}},      // no scale given: 1
        {0, 600, 240, {0, 0}},          // no size yet: no buffer
        {1, 1, 1, {1, 1}},              // never below a pixel
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buffer_size(c.w, c.h, c.scale120), c.want) << c.w << "x" << c.h << " at " << c.scale120 << "/120";
    }
}

TEST(WaylandScale, TheFinestOutputTheWindowIsOn) {
    using clx::wayland::whole_buffer_scale;
    const std::vector<int> none, one{1}, mixed{1, 2}, high{3, 2, 1};
    EXPECT_EQ(whole_buffer_scale(none.data(), 0), 1);
    EXPECT_EQ(whole_buffer_scale(one.data(), 1), 1);
    EXPECT_EQ(whole_buffer_scale(mixed.data(), 2), 2);
    EXPECT_EQ(whole_buffer_scale(high.data(), 3), 3);
}

TEST(WindowSystem, TheOrderFromTheEnvironment) {
    using clx::WindowSystem;
    struct Case {
        const char* wayland;
        const char* x11;
        const char* asked;
        std::vector<WindowSystem> want;
        std::string error;
    };
    const std::vector<Case> cases = {
        // A Wayland session names both: the native window first, X11 where it cannot be had.
        {"wayland-0", ":0", nullptr, {WindowSystem::Wayland, WindowSystem::X11}, ""},
        {"wayland-0", nullptr, nullptr, {WindowSystem::Wayland}, ""},
        {nullptr, ":0", nullptr, {WindowSystem::X11}, ""},
        {"", ":1", nullptr, {WindowSystem::X11}, ""},
        {nullptr, nullptr, nullptr, {}, ""},
        {"", "", "", {}, ""},
        // Asked for: that one alone, whatever is named.
        {"wayland-0", ":0", "x11", {WindowSystem::X11}, ""},
        {nullptr, ":0", "wayland", {WindowSystem::Wayland}, ""},
        {"wayland-0", ":0", "Wayland", {}, "CHRONOLUMINAX_WINDOW is 'Wayland'; it can be wayland or x11"},
        {"wayland-0", ":0", "sdl", {}, "CHRONOLUMINAX_WINDOW is 'sdl'; it can be wayland or x11"},
    };
    for (const Case& c : cases) {
        const clx::WindowSystemOrder order = clx::window_system_order(c.wayland, c.x11, c.asked);
        EXPECT_EQ(order.systems, c.want) << (c.wayland ? c.wayland : "-") << " " << (c.x11 ? c.x11 : "-") << " "
                                         << (c.asked ? c.asked : "-");
        EXPECT_EQ(order.error, c.error);
    }
}

// What a display that keeps the last picture is told changed: exactly the output pixels that
// a drawing of the change writes, for the colon's dot and a change at the surface's corners.
TEST(SharpScalerReach, TheOutputPixelsTheChangeDraws) {
    const std::array<std::pair<int, int>, 3> outputs = {{{800, 600}, {1280, 800}, {961, 703}}};
    const std::array<clx::SurfaceRect, 4> changes = {{{310, 80, 327, 95}, {0, 0, 0, 0}, {639, 199, 639, 199}, {100, 20, 500, 180}}};
    std::array<std::uint8_t, clx::ScreenWidth * clx::ScreenHeight> surface{};
    for (const auto& [w, h] : outputs) {
        clx::SharpScaler scaler;
        scaler.lay_out(w, h);
        for (std::size_t i = 0; i < clx::BlendLevels; ++i) scaler.palette()[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
        for (const clx::SurfaceRect& change : changes) {
            std::vector<std::uint32_t> image(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0x12345678u);
            const clx::FitBox drawn = scaler.draw_changed(surface.data(), change, image.data(), w);
            clx::SurfaceRect read;
            EXPECT_EQ(scaler.reach(change, read), drawn) << w << "x" << h;
            // Every pixel written lies in the rectangle, and the rectangle is all written.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool inside = x >= drawn.x && x < drawn.x + drawn.width && y >= drawn.y && y < drawn.y + drawn.height;
                    ASSERT_EQ(image[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] != 0x12345678u, inside)
                        << w << "x" << h << " at " << x << "," << y;
                }
        }
    }
    clx::SharpScaler scaler;
    scaler.lay_out(800, 600);
    clx::SurfaceRect read;
    EXPECT_EQ(scaler.reach(clx::SurfaceRect{}, read), clx::FitBox{});
}

}  // namespace
