// Every drawing operation with arbitrary arguments (NaN, infinities, huge and negative
// positions, radii, angles and aspects, any colour): no undefined behaviour, no access outside
// the surface, bounded time (libFuzzer's -timeout), only the fatal errors the operations
// document, and afterwards every pixel 0 or 1 and nothing of the screen but its pixels changed.
// Every pixel an operation changes lies in the part of the surface it records as written.
//
// The pixels are the first member of the surface, so a write past their end would land in the
// rest of the screen, where ASan cannot see it: the bytes of the screen around the pixels are
// compared with a copy after every input instead. The screen itself lives on the heap, so a
// write before or after it meets ASan's red zones.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "frame/draw.h"
#include "frame/fatal.h"
#include "fuzz/fuzz_support.h"

using namespace clx;

namespace {

struct Fixture {
    QuietPlatform platform;
    std::unique_ptr<Screen> screen = std::make_unique<Screen>(platform);
    std::vector<unsigned char> before;  // the screen's bytes before its pixels
    std::vector<unsigned char> after;   // and after them

    Fixture() {
        open_screen(*screen);
        clear_screen(*screen);
        before = bytes_before();
        after = bytes_after();
    }
    [[nodiscard]] std::size_t pixels_offset() const {
        return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(screen->surface.pixels.data()) -
                                        reinterpret_cast<const unsigned char*>(screen.get()));
    }
    [[nodiscard]] std::vector<unsigned char> bytes_before() const {
        const auto* base = reinterpret_cast<const unsigned char*>(screen.get());
        return {base, base + pixels_offset()};
    }
    [[nodiscard]] std::vector<unsigned char> bytes_after() const {
        const auto* base = reinterpret_cast<const unsigned char*>(screen.get());
        return {base + pixels_offset() + sizeof(screen->surface.pixels), base + sizeof(Screen)};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    Screen& screen = *fixture.screen;
    clear_screen(screen);
    fuzz::ByteReader in(data, size);
    // Two image stores: one filled by the captures, one whose bytes the fuzzer writes, so that
    // stamps see real captures and hostile headers alike.
    static ImageStore captured{};
    static ImageStore forged{};
    int ops = 0;
    static Surface::Pixels previous{};
    while (!in.done() && ops++ < 64) {
        previous = screen.surface.pixels;
        screen.surface.touched = SurfaceRect{};
        try {
            switch (in.byte() % 11) {
                case 0: draw_ellipse(screen, in.real(), in.real(), in.real(), in.maybe_colour()); break;
                case 1: {
                    const double x = in.real();
                    const double y = in.real();
                    const double r = in.real();
                    const std::optional<int> c = in.maybe_colour();
                    const Arc arc{in.real(), in.real()};
                    draw_ellipse(screen, x, y, r, c, arc, in.maybe_real());
                    break;
                }
                case 2: {
                    const double x = in.real();
                    const double y = in.real();
                    const double r = in.real();
                    const std::optional<int> c = in.maybe_colour();
                    draw_ellipse(screen, x, y, r, c, std::nullopt, in.real());
                    break;
                }
                case 3: {
                    const double x1 = in.real(), y1 = in.real(), x2 = in.real(), y2 = in.real();
                    draw_line(screen, x1, y1, x2, y2, in.maybe_colour());
                    break;
                }
                case 4: {
                    const double x1 = in.real(), y1 = in.real(), x2 = in.real(), y2 = in.real();
                    draw_box(screen, x1, y1, x2, y2, in.maybe_colour());
                    break;
                }
                case 5: {
                    const double x1 = in.real(), y1 = in.real(), x2 = in.real(), y2 = in.real();
                    fill_box(screen, x1, y1, x2, y2, in.maybe_colour());
                    break;
                }
                case 6: {
                    const double x = in.real(), y = in.real();
                    const std::optional<int> c = in.maybe_colour();
                    flood_fill(screen, x, y, c, in.maybe_colour());
                    break;
                }
                case 7: {
                    const double x1 = in.real(), y1 = in.real(), x2 = in.real(), y2 = in.real();
                    const auto bytes = store_bytes(captured);
                    const std::size_t room = in.byte() % 2 ? bytes.size() : in.word(2) % bytes.size();
                    capture_image(screen, x1, y1, x2, y2, bytes.first(room));
                    break;
                }
                case 8: {
                    const double x = in.real(), y = in.real();
                    const auto bytes = store_bytes(captured);
                    const std::size_t length = in.byte() % 2 ? bytes.size() : in.word(2) % bytes.size();
                    stamp_image(screen, x, y, DigitImage{bytes.first(length)});
                    break;
                }
                case 9: {
                    // A forged image: a header of the fuzzer's choosing, rows from its bytes.
                    const auto bytes = store_bytes(forged);
                    const std::size_t length = in.word(2) % (bytes.size() + 1);
                    for (std::size_t i = 0; i < 4; ++i) bytes[i] = in.byte();
                    for (std::size_t i = 4; i < bytes.size() && !in.done() && in.byte() % 8 != 0; ++i) {
                        bytes[i] = in.byte();
                    }
                    const double x = in.real(), y = in.real();
                    stamp_image(screen, x, y, DigitImage{bytes.first(length)});
                    break;
                }
                case 10: {
                    // Change the default colour and aspect that omitted arguments use.
                    screen.defaultColour = in.colour();
                    // Kept within float's range (NaN stays NaN) as the field is a float.
                    screen.defaultAspect = static_cast<float>(std::clamp(in.real(), -1e30, 1e30));
                    break;
                }
            }
        } catch (const FatalError& e) {
            CLX_FUZZ_CHECK(e.code == 5 || e.code == 201);
        }
        const SurfaceRect& t = screen.surface.touched;
        for (int y = 0; y < ScreenHeight; ++y) {
            for (int x = 0; x < ScreenWidth; ++x) {
                const auto was = static_cast<int>((previous[Surface::word_index(x, y)] >> (x & 63)) & 1u);
                if (was != screen.surface.at(x, y)) CLX_FUZZ_CHECK(x >= t.x0 && x <= t.x1 && y >= t.y0 && y <= t.y1);
            }
        }
    }
    screen.surface.touched = SurfaceRect::whole();  // as the fixture's clear_screen left it
    screen.defaultColour = 1;
    screen.defaultAspect = DefaultAspect;

    CLX_FUZZ_CHECK(fixture.bytes_before() == fixture.before);
    CLX_FUZZ_CHECK(fixture.bytes_after() == fixture.after);
    return 0;
}
