#include "app/icon.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "program/driver.h"
#include "platform/quiet_platform.h"

namespace clx {

namespace {

constexpr int MaxIconSize = 4096;

// The body: a rounded screen of 4:3 across nearly the whole side, its rim, and the margin
// between the screen's edge and the numerals; at the smallest sizes the body takes the whole
// width and the rim at least a pixel.
constexpr double BodyInset = 0.04;
constexpr int FullWidthBelow = 32;
constexpr double BodyRadius = 0.10;
constexpr double Rim = 0.045;
constexpr double FaceMargin = 0.05;
// The numerals' strokes are made at least this many icon pixels wide and tall, by widening
// every lit surface pixel (see thicken), so that small icons keep them visible.
constexpr double MinStroke = 0.55;
// The look of a surface pixel: 2.4 times as tall as wide on the 4:3 screen.
constexpr double PixelAspect = 2.4;

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0 to 1
};

constexpr Rgba opaque(int rgb) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0};
}

// Inside the rectangle l..r x t..b with corners rounded to radius rr.
bool in_rounded(double x, double y, double l, double t, double r, double b, double rr) {
    if (x < l || x > r || y < t || y > b) return false;
    const double cx = std::clamp(x, l + rr, r - rr);
    const double cy = std::clamp(y, t + rr, b - rr);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rr * rr;
}

// The colour at one point of the unit square.
Rgba colour_at(double x, double y, const IconLayout& l, const IconFace& face) {
    if (!in_rounded(x, y, l.bodyLeft, l.bodyTop, l.bodyRight, l.bodyBottom, l.bodyRadius)) return {};
    const double inner = l.bodyRadius - l.rim;
    if (!in_rounded(x, y, l.bodyLeft + l.rim, l.bodyTop + l.rim, l.bodyRight - l.rim, l.bodyBottom - l.rim,
                    inner)) {
        // The rim: light at the top, darker at the bottom.
        const double t = (y - l.bodyTop) / (l.bodyBottom - l.bodyTop);
        const Rgba top = opaque(0x8A8A8A);
        const Rgba bottom = opaque(0x3A3A3A);
        return {top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t, 1};
    }
    if (x >= l.faceLeft && x < l.faceRight && y >= l.faceTop && y < l.faceBottom) {
        const int w = face.x1 - face.x0 + 1;
        const int h = face.y1 - face.y0 + 1;
        const int sx = face.x0 + std::min(w - 1, static_cast<int>((x - l.faceLeft) / (l.faceRight - l.faceLeft) * w));
        const int sy = face.y0 + std::min(h - 1, static_cast<int>((y - l.faceTop) / (l.faceBottom - l.faceTop) * h));
        if (face.surface.at(sx, sy) != 0) return opaque(0xFFFFFF);
    }
    return opaque(0x0A0A0A);
}

std::uint32_t straight_argb(const Rgba& sum, int samples) {
    const double a = sum.a / samples;
    if (a <= 0) return 0;
    const auto channel = [&](double premultiplied) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(premultiplied / samples / a, 0.0, 1.0) * 255));
    };
    const auto alpha = static_cast<std::uint32_t>(std::lround(a * 255));
    return alpha << 24 | channel(sum.r) << 16 | channel(sum.g) << 8 | channel(sum.b);
}

}  // namespace

IconFace icon_face() {
    LocalTime t;
    t.hour = IconHour;
    t.minute = IconMinute;
    QuietPlatform platform(t);
    const auto state = std::make_unique<ProgramState>(platform);
    open_screen(state->screen);
    clear_screen(state->screen);
    build_digit_images(state->screen, state->records.images, state->records.xTable);
    draw_clock_start(state->screen, state->records);
    IconFace face;
    face.surface = state->screen.surface;
    close_screen(state->screen);
    face.x0 = ScreenWidth;
    face.y0 = ScreenHeight;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            if (face.surface.at(x, y) == 0) continue;
            face.x0 = std::min(face.x0, x);
            face.y0 = std::min(face.y0, y);
            face.x1 = std::max(face.x1, x);
            face.y1 = std::max(face.y1, y);
        }
    }
    if (face.x1 < face.x0) throw std::logic_error("the icon's face has no lit pixel");
    return face;
}

IconLayout icon_layout(const IconFace& face, int size) {
    IconLayout l{};
    const double pixel = 1.0 / std::max(size, 1);
    l.bodyLeft = size < FullWidthBelow ? 0 : BodyInset;
    l.bodyRight = 1 - l.bodyLeft;
    const double bodyHeight = (l.bodyRight - l.bodyLeft) * 3 / 4;
    l.bodyTop = (1 - bodyHeight) / 2;
    l.bodyBottom = l.bodyTop + bodyHeight;
    l.bodyRadius = std::max(BodyRadius, 2 * pixel);
    l.rim = std::max(Rim, pixel);
    // The band as wide as the screen within its margins allows, at the face's shape.
    const double across = face.x1 - face.x0 + 1;
    const double down = (face.y1 - face.y0 + 1) * PixelAspect;
    const double width = l.bodyRight - l.bodyLeft - 2 * (l.rim + FaceMargin);
    const double height = width * down / across;
    l.faceLeft = 0.5 - width / 2;
    l.faceRight = 0.5 + width / 2;
    l.faceTop = 0.5 - height / 2;
    l.faceBottom = 0.5 + height / 2;
    return l;
}

IconFace thicken(const IconFace& face, int size) {
    const IconLayout l = icon_layout(face, size);
    // Surface pixels per icon pixel, across and down.
    const double perX = (face.x1 - face.x0 + 1) / ((l.faceRight - l.faceLeft) * size);
    const double perY = (face.y1 - face.y0 + 1) / ((l.faceBottom - l.faceTop) * size);
    const int hx = std::max(0, static_cast<int>(std::floor(perX * MinStroke)));
    const int hy = std::max(0, static_cast<int>(std::floor(perY * MinStroke)));
    if (hx == 0 && hy == 0) return face;
    IconFace out = face;
    out.surface.pixels.fill(0);
    for (int y = face.y0; y <= face.y1; ++y) {
        for (int x = face.x0; x <= face.x1; ++x) {
            if (face.surface.at(x, y) == 0) continue;
            // Each lit pixel grows to the right and downwards, so the numerals stay centred
            // within half a pixel.
            for (int dy = 0; dy <= hy && y + dy < ScreenHeight; ++dy)
                for (int dx = 0; dx <= hx && x + dx < ScreenWidth; ++dx) out.surface.set(x + dx, y + dy, 1);
        }
    }
    out.x1 = std::min(ScreenWidth - 1, face.x1 + hx);
    out.y1 = std::min(ScreenHeight - 1, face.y1 + hy);
    return out;
}

IconImage draw_icon(int size) {
    if (size < 1 || size > MaxIconSize) throw std::invalid_argument("icon size must be 1 to 4096");
    const IconFace face = thicken(icon_face(), size);
    const IconLayout layout = icon_layout(face, size);
    // Points per pixel across and down: enough for smooth edges at every size.
    const int n = size <= 64 ? 8 : size <= 256 ? 4 : 2;
    IconImage icon;
    icon.size = size;
    icon.argb.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Rgba sum;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    const double x = (px + (i + 0.5) / n) / size;
                    const double y = (py + (j + 0.5) / n) / size;
                    const Rgba c = colour_at(x, y, layout, face);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                    sum.a += c.a;
                }
            }
            icon.argb[static_cast<std::size_t>(py * size + px)] = straight_argb(sum, n * n);
        }
    }
    return icon;
}

}  // namespace clx
