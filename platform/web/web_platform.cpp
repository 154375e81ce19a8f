#include "platform/web/web_platform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <emscripten.h>

#include "frame/timing.h"
#include "platform/fit.h"
#include "platform/window/keys.h"

// The page side, in page_library.js.
extern "C" {
int clx_page_open(int red, int green, int blue, const char* keyTable);
void clx_page_close();
void clx_page_present(const std::uint8_t* pixels, const char* text, int x0, int y0, int x1, int y1);
int clx_page_next_key();
double clx_page_now(int* fields);
void clx_page_wait(double deadlineMs, int wakeOnInput);
void clx_page_pause(double ms);
void clx_page_frame();
}

namespace clx {

namespace {

constexpr double MilliNanos = static_cast<double>(NanosPerMilli);

// Brings the text records of the cells of `within` in `shown` up to those of `now`; true when
// one differed. Text is recorded only where pixels are written, so no other cell can differ.
bool take_text(decltype(Surface::text)& shown, const Surface& now, const SurfaceRect& within) {
    if (within.empty()) return false;
    bool changed = false;
    const int rowLast = std::min(within.y1, ScreenHeight - 1) / CellSize;
    const int columnLast = std::min(within.x1, ScreenWidth - 1) / CellSize;
    for (int r = std::max(within.y0, 0) / CellSize; r <= rowLast; ++r) {
        for (int c = std::max(within.x0, 0) / CellSize; c <= columnLast; ++c) {
            const std::size_t i = static_cast<std::size_t>(r * TextColumns + c);
            changed = changed || shown[i] != now.text[i];
            shown[i] = now.text[i];
        }
    }
    return changed;
}

void open_page(Phosphor ink) {
    const Rgb rgb = phosphor_rgb(ink);
    // The page reads the keys by the window's own table.
    static const std::string keyTable = browser_key_table();
    switch (clx_page_open(rgb.r, rgb.g, rgb.b, keyTable.c_str())) {
        case 0: return;
        case 1: throw std::runtime_error("page: no canvas with the id \"screen\" to draw on");
        default: throw std::runtime_error("page: the browser gives no 2D canvas to draw on");
    }
}

class WebPlatform final : public Platform {
public:
    explicit WebPlatform(Phosphor ink) : ink_(ink) {}
    ~WebPlatform() override { close(); }
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    void open(KeyBuffer& typeAhead) override {
        open_page(ink_);
        buffer_ = &typeAhead;
        open_ = true;
        havePicture_ = false;
    }

    void close() override {
        if (!open_) return;
        clx_page_close();
        open_ = false;
        buffer_ = nullptr;
    }

    // The page is drawn again only where the picture changed: the clock presents the same
    // picture before every wait, and a flash of the colon changes 21 x 45 pixels.
    void present(const Surface& surface) override {
        written_.add(surface.touched);
        unpack_pixels(surface, surface.touched, current_.data());
        if (!open_) return;
        SurfaceRect c;
        if (havePicture_) {
            // Only the part written since the last picture can differ from it.
            c = changed_rect(shownPixels_.data(), current_.data(), written_);
            const bool textChanged = take_text(shownText_, surface, written_);
            written_ = SurfaceRect{};
            if (c.empty() && !textChanged) return;
            for (int y = c.y0; y <= c.y1; ++y) {
                const std::size_t at = static_cast<std::size_t>(y * ScreenWidth + c.x0);
                std::memcpy(&shownPixels_[at], &current_[at], static_cast<std::size_t>(c.x1 - c.x0 + 1));
            }
        } else {
            c = SurfaceRect::whole();
            shownPixels_ = current_;
            shownText_ = surface.text;
            written_ = SurfaceRect{};
        }
        havePicture_ = true;
        clx_page_present(shownPixels_.data(), shownText_.data(), c.x0, c.y0, c.x1, c.y1);
    }

    void pump_input() override {
        if (!open_) return;
        for (int code = clx_page_next_key(); code >= 0; code = clx_page_next_key()) {
            const KeyText key = key_of_code(code);
            if (key.empty()) continue;
            buffer_->push(key);
            keyArrived_ = true;
        }
    }

    LocalTime now() override {
        const double wallMs = clx_page_now(fields_.data());
        LocalTime t;
        t.hour = fields_[0];
        t.minute = fields_[1];
        t.second = fields_[2];
        t.nanosecond = fields_[3];
        t.hundredths = t.nanosecond / 10'000'000;
        t.instant = static_cast<std::int64_t>(std::llround(wallMs * MilliNanos));
        // A page has no clock that counts a suspend and that no setting moves; the wall clock
        // stands in, so a wake-up later than its wait was to end by more than a second (a
        // frozen tab, a machine that slept, a clock set forward) shows the face afresh.
        t.steady = t.instant;
        return t;
    }

    // The instant of a deadline is on the clock of LocalTime::instant: the wall clock.
    void wait_until(Deadline deadline, bool wakeOnInput) override {
        keyArrived_ = false;
        pump_input();
        if (wakeOnInput && keyArrived_) return;
        // A browser's timers do not see a setting of the clock: no wait lasts longer than the cap.
        const std::int64_t until = std::min(deadline.instant, saturating_add(now().instant, WaitCap));
        clx_page_wait(static_cast<double>(until) / MilliNanos, wakeOnInput ? 1 : 0);
        pump_input();
    }

    void pause_for(std::int64_t nanoseconds) override {
        clx_page_pause(static_cast<double>(nanoseconds) / MilliNanos);
    }

    void pace_frame() override { clx_page_frame(); }

private:
    Phosphor ink_;
    bool open_ = false;
    bool havePicture_ = false;
    bool keyArrived_ = false;
    KeyBuffer* buffer_ = nullptr;
    // The surface a byte a pixel as the last frame left it, and as the page shows it, with the
    // text records the page shows.
    SurfacePixels current_{};
    SurfacePixels shownPixels_{};
    decltype(Surface::text) shownText_{};
    SurfaceRect written_;  // the part of the surface written since the page was brought up to date
    std::array<int, 4> fields_{};
};

}  // namespace

std::unique_ptr<Platform> make_web_platform(Phosphor ink) { return std::make_unique<WebPlatform>(ink); }

void show_on_page(const Surface& surface, Phosphor ink) {
    open_page(ink);
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(ScreenWidth) * ScreenHeight);
    unpack_pixels(surface, SurfaceRect::whole(), picture.data());
    clx_page_present(picture.data(), surface.text.data(), 0, 0, ScreenWidth - 1, ScreenHeight - 1);
}

}  // namespace clx

// The page's fit of the picture on a canvas of width x height device pixels, by the window's
// rules (platform/fit.h): the box x, y, width, height and the whole enlargement factors across
// and down, in six integers that stay valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const int* clx_page_fit(int width, int height) {
    static std::array<int, 6> fit{};
    const clx::FitBox box = clx::fit_box(width, height);
    const clx::Prescale f = clx::prescale_factors(box.width, box.height);
    fit = {box.x, box.y, box.width, box.height, f.x, f.y};
    return fit.data();
}
