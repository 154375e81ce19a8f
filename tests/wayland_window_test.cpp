// The plain parts of the native Wayland window: what its keyboard's key symbols name in the
// shared key table, the buffer's size at whole and fractional scales, the window system taken
// from the environment, the output pixels a change reaches (what is damaged), and the colon's
// dots on a surface of their own: what blinks, learned from the pictures, and the dots' buffer,
// which laid over the picture with the dots put out gives exactly the picture with them lit.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/window_loader.h"
#include "platform/fit.h"
#include "platform/wayland/dots_layer.h"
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

// ---- the colon's dots on a surface of their own ----

using clx::SurfaceRect;
using clx::wayland::Blink;
using clx::SurfacePixels;

// A picture with the rectangle r filled with `colour`.
SurfacePixels with_rect(SurfacePixels p, const SurfaceRect& r, int colour) {
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) p[static_cast<std::size_t>(y * clx::ScreenWidth + x)] = static_cast<std::uint8_t>(colour);
    return p;
}

SurfacePixels random_picture(std::mt19937& rng) {
    SurfacePixels p{};
    for (auto& v : p) v = static_cast<std::uint8_t>(rng() & 1u);
    return p;
}

TEST(DotsBlink, LearnsAChangeAndItsChangeBack) {
    std::mt19937 rng(7);
    const SurfacePixels face = random_picture(rng);
    const SurfaceRect dots{308, 76, 330, 122};
    const SurfacePixels out = with_rect(face, dots, 0);
    const SurfacePixels lit = with_rect(with_rect(face, dots, 0), {312, 80, 326, 95}, 1);
    const SurfaceRect litPart{312, 80, 326, 95};  // where lit and out differ

    struct Case {
        const char* what;
        std::vector<SurfacePixels> pictures;  // shown one after the other
        bool learned;
    };
    const SurfacePixels other = with_rect(out, {250, 60, 318, 199}, 1);  // a new screen over half the dots
    const SurfacePixels elsewhere = with_rect(lit, {100, 100, 110, 110}, 1);
    const std::vector<Case> cases = {
        {"out, lit, out", {out, lit, out}, true},
        {"lit, out, lit", {lit, out, lit}, true},
        {"one change only", {out, lit}, false},
        {"a large change in between", {out, lit, other, lit}, false},
        {"lit, then something else changes", {out, lit, elsewhere}, false},
        {"a change too large to blink, and back", {out, other, out}, false},
    };
    for (const Case& c : cases) {
        Blink blink;
        for (std::size_t i = 1; i < c.pictures.size(); ++i) blink.observe(c.pictures[i - 1], c.pictures[i]);
        ASSERT_EQ(blink.known(), c.learned) << c.what;
        if (!c.learned) {
            EXPECT_EQ(blink.state_of(lit), Blink::State::Neither) << c.what;
            continue;
        }
        EXPECT_EQ(blink.region(), litPart) << c.what;
        // The state with more ink is the lit one, whichever came first.
        EXPECT_EQ(blink.state_of(lit), Blink::State::Lit) << c.what;
        EXPECT_EQ(blink.state_of(out), Blink::State::Out) << c.what;
        EXPECT_EQ(blink.state_of(other), Blink::State::Neither) << c.what;
        // A new minute beside the dots: still the dots, lit; put out, the rest stays.
        const SurfacePixels newMinute = with_rect(lit, {400, 20, 500, 180}, 1);
        EXPECT_EQ(blink.state_of(newMinute), Blink::State::Lit) << c.what;
        SurfacePixels base{};
        blink.put_out(newMinute, base);
        EXPECT_EQ(base, with_rect(out, {400, 20, 500, 180}, 1)) << c.what;
    }

    // The colon moves (a one-digit hour): the new place is learned in its stead.
    Blink blink;
    blink.observe(out, lit);
    blink.observe(lit, out);
    const SurfacePixels movedOut = with_rect(face, {240, 76, 262, 122}, 0);
    const SurfacePixels movedLit = with_rect(movedOut, {243, 80, 257, 95}, 1);
    ASSERT_EQ(blink.state_of(movedLit), Blink::State::Neither);
    blink.observe(out, movedLit);  // large: the old dots and the new at once
    blink.observe(movedLit, movedOut);
    blink.observe(movedOut, movedLit);
    EXPECT_EQ(blink.region(), (SurfaceRect{243, 80, 257, 95}));
    EXPECT_EQ(blink.state_of(movedLit), Blink::State::Lit);
}

// The picture with the dots put out, drawn whole, with the dots' buffer laid over it at its
// place, is pixel for pixel the whole drawing of the picture with the dots lit: at whole scales
// 1 to 3, in boxes with bars either way, at odd sizes and drifted boxes. The dots' box stands at
// whole logical units and is whole logical units in size.
TEST(DotsLayer, LaidOverThePictureItIsTheLitPicture) {
    struct Case {
        int width, height, scale;
        bool drifted;
    };
    const std::array<Case, 8> cases = {{{640, 480, 1, false},
                                        {800, 600, 1, false},
                                        {1280, 800, 1, false},
                                        {768, 576, 2, false},
                                        {2560, 1600, 2, false},
                                        {963, 701, 1, false},
                                        {1902, 1206, 3, false},
                                        {1280, 800, 2, true}}};
    std::mt19937 rng(11);
    const SurfaceRect region{308, 80, 330, 118};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.scale);
        clx::SharpScaler scaler;
        const clx::FitBox box = c.drifted ? clx::FitBox{14, 6, 1200, 780} : clx::fit_box(c.width, c.height);
        scaler.lay_out(c.width, c.height, box);
        for (std::size_t i = 0; i < clx::BlendLevels; ++i) scaler.palette()[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 65793u);
        clx::wayland::BoxSamples samples;
        samples.lay_out(scaler.box());
        const SurfacePixels lit = random_picture(rng);
        SurfacePixels out = lit;
        for (int y = region.y0; y <= region.y1; ++y)
            for (int x = region.x0; x <= region.x1; ++x) out[static_cast<std::size_t>(y * clx::ScreenWidth + x)] ^= 1u;

        const auto w = static_cast<std::size_t>(c.width);
        std::vector<std::uint32_t> whole(w * static_cast<std::size_t>(c.height));
        std::vector<std::uint32_t> composed(whole.size());
        scaler.draw_all(lit.data(), whole.data(), c.width);
        scaler.draw_all(out.data(), composed.data(), c.width);

        const clx::wayland::DotsPlace place = samples.place_of(region, c.scale);
        ASSERT_FALSE(place.empty()) << what;
        const clx::FitBox& p = place.box;
        EXPECT_EQ(p.x % c.scale, 0) << what;
        EXPECT_EQ(p.y % c.scale, 0) << what;
        EXPECT_EQ(p.width % c.scale, 0) << what;
        EXPECT_EQ(p.height % c.scale, 0) << what;
        // It holds every pixel the region reaches, and no more than a scale's step beyond.
        SurfaceRect read;
        const clx::FitBox reach = scaler.reach(region, read);
        EXPECT_LE(p.x, reach.x) << what;
        EXPECT_LE(p.y, reach.y) << what;
        EXPECT_GE(p.x + p.width, reach.x + reach.width) << what;
        EXPECT_GE(p.y + p.height, reach.y + reach.height) << what;
        EXPECT_LT(reach.x - p.x, c.scale) << what;
        EXPECT_LT(p.x + p.width - reach.x - reach.width, c.scale) << what;
        // The surface pixels it is drawn from hold the region and those around it read.
        EXPECT_LE(place.read.x0, read.x0) << what;
        EXPECT_GE(place.read.x1, read.x1) << what;

        std::vector<std::uint32_t> dots(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 0x12345678u);
        samples.draw(lit.data(), place, scaler.palette().data(), dots.data(), p.width);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                composed[static_cast<std::size_t>(p.y + y) * w + static_cast<std::size_t>(p.x + x)] =
                    dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)];
        ASSERT_EQ(composed, whole) << what;

        // Drawn from a picture that differs only outside what it reads, it is the same buffer.
        SurfacePixels farAway = lit;
        farAway[static_cast<std::size_t>((place.read.y1 + 1) * clx::ScreenWidth + place.read.x0)] ^= 1u;
        farAway[static_cast<std::size_t>(place.read.y0 * clx::ScreenWidth + place.read.x1 + 1)] ^= 1u;
        std::vector<std::uint32_t> again(dots.size());
        samples.draw(farAway.data(), place, scaler.palette().data(), again.data(), p.width);
        EXPECT_EQ(again, dots) << what;
    }

    // Widened to whole logical units the box would leave the picture's box (a region at its
    // very edge, in a box at an odd place): no place, the picture is shown in the main buffer.
    clx::SharpScaler scaler;
    scaler.lay_out(1281, 800, {1, 0, 1067, 800});
    clx::wayland::BoxSamples samples;
    samples.lay_out(scaler.box());
    EXPECT_TRUE(samples.place_of({0, 10, 5, 20}, 2).empty());
    EXPECT_FALSE(samples.place_of({0, 10, 5, 20}, 1).empty());
    EXPECT_TRUE(samples.place_of(SurfaceRect{}, 1).empty());
}

}  // namespace
