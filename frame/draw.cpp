// Drawing and images on the surface. Every rule here works in whole numbers (apart from the
// cosine and sine of arc angles) and every coordinate is checked before a pixel is touched, so
// any input, however wild, draws at most what lies on the surface and returns promptly.
#include "frame/draw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "frame/fatal.h"

namespace clx {

namespace {

using i64 = std::int64_t;

// Far enough off the surface that nothing rounded to it is ever drawn, small enough that the
// line arithmetic below (products of two such distances, doubled) stays inside 64 bits.
constexpr double SaturationLimit = 1'000'000'000.0;

// Nearest whole number, halves to even, without depending on the floating-point rounding mode.
// NaN goes far off to the left and top; values beyond the limit stop at the limit.
i64 round_saturated(double value) {
    if (std::isnan(value)) return -static_cast<i64>(SaturationLimit);
    if (value >= SaturationLimit) return static_cast<i64>(SaturationLimit);
    if (value <= -SaturationLimit) return -static_cast<i64>(SaturationLimit);
    const double below = std::floor(value);
    const double fraction = value - below;  // exact at these magnitudes
    i64 result = static_cast<i64>(below);
    if (fraction > 0.5 || (fraction == 0.5 && (result & 1) != 0)) ++result;
    return result;
}

constexpr bool on_surface(i64 x, i64 y) {
    return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
}

int colour_of(const Screen& screen, std::optional<int> colour) {
    return colour.value_or(screen.defaultColour) & 1;
}

void plot(Screen& screen, i64 x, i64 y, int colour) {
    if (on_surface(x, y)) screen.surface.set(static_cast<int>(x), static_cast<int>(y), colour);
}

// A pixel written without being recorded: the routine that calls this records, once, a
// rectangle that holds every pixel it puts (touch_within).
void put(Surface& surface, i64 x, i64 y, int colour) {
    if (on_surface(x, y)) surface.put(static_cast<int>(x), static_cast<int>(y), colour);
}

// Records the part of the rectangle x0 to x1, y0 to y1 that lies on the surface.
void touch_within(Surface& surface, i64 x0, i64 y0, i64 x1, i64 y1) {
    x0 = std::max<i64>(x0, 0);
    y0 = std::max<i64>(y0, 0);
    x1 = std::min<i64>(x1, ScreenWidth - 1);
    y1 = std::min<i64>(y1, ScreenHeight - 1);
    if (x0 > x1 || y0 > y1) return;
    surface.touch(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1));
}

// ---- lines ----

constexpr i64 ceil_div(i64 numerator, i64 denominator) {  // both positive
    return (numerator + denominator - 1) / denominator;
}

// Bresenham's rule from (x1, y1), the end with the smaller x, to (x2, y2). Only the steps
// whose pixels can lie on the surface are walked: the first of them is found in closed form.
//
// Along the major axis, step k (0 to major) has the minor offset
//   j(k) = floor((2 k minor + major) / (2 major)),
// which is what the decision value 2 minor - major, grown by 2 minor or 2 minor - 2 major,
// produces one step at a time; after step k the decision value is
//   2 minor (k + 1) - major - 2 major j(k).
void draw_clipped_line(Screen& screen, i64 x1, i64 y1, i64 x2, i64 y2, int colour) {
    const i64 dx = x2 - x1;  // >= 0
    const i64 dy = y2 >= y1 ? y2 - y1 : y1 - y2;
    const i64 sy = y2 >= y1 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const i64 major = xMajor ? dx : dy;
    const i64 minor = xMajor ? dy : dx;

    // The surface's bounds along each axis, as offsets from the start: major offsets k and
    // minor offsets j that can be seen.
    i64 kLow = 0;
    i64 kHigh = major;
    i64 jLow = 0;
    i64 jHigh = minor;
    auto limit = [](i64& low, i64& high, i64 start, i64 direction, i64 size) {
        // offsets t with 0 <= start + direction * t < size
        const i64 a = direction > 0 ? -start : start - (size - 1);
        const i64 b = direction > 0 ? size - 1 - start : start;
        low = std::max(low, a);
        high = std::min(high, b);
    };
    if (xMajor) {
        limit(kLow, kHigh, x1, 1, ScreenWidth);
        limit(jLow, jHigh, y1, sy, ScreenHeight);
    } else {
        limit(kLow, kHigh, y1, sy, ScreenHeight);
        limit(jLow, jHigh, x1, 1, ScreenWidth);
    }
    if (kLow > kHigh || jLow > jHigh) return;

    // Turn the visible minor offsets into major steps: j(k) >= jLow from
    // k = ceil((2 major jLow - major) / (2 minor)), and j(k) <= jHigh up to one step before
    // j reaches jHigh + 1.
    if (minor > 0) {
        if (jLow > 0) kLow = std::max(kLow, ceil_div(2 * major * jLow - major, 2 * minor));
        if (jHigh < minor) kHigh = std::min(kHigh, ceil_div(2 * major * (jHigh + 1) - major, 2 * minor) - 1);
    }
    if (kLow > kHigh) return;

    i64 j = major > 0 ? (2 * kLow * minor + major) / (2 * major) : 0;
    // The line runs one way along each axis, so its first and last steps span all it writes.
    const i64 jEnd = major > 0 ? (2 * kHigh * minor + major) / (2 * major) : 0;
    Surface& surface = screen.surface;
    if (xMajor) {
        touch_within(surface, x1 + kLow, std::min(y1 + sy * j, y1 + sy * jEnd), x1 + kHigh,
                     std::max(y1 + sy * j, y1 + sy * jEnd));
    } else {
        touch_within(surface, x1 + j, std::min(y1 + sy * kLow, y1 + sy * kHigh), x1 + jEnd,
                     std::max(y1 + sy * kLow, y1 + sy * kHigh));
    }
    i64 decision = 2 * minor * (kLow + 1) - major - 2 * major * j;
    for (i64 k = kLow; k <= kHigh; ++k) {
        if (xMajor) {
            put(surface, x1 + k, y1 + sy * j, colour);
        } else {
            put(surface, x1 + j, y1 + sy * k, colour);
        }
        if (decision >= 0) {
            ++j;
            decision += 2 * minor - 2 * major;
        } else {
            decision += 2 * minor;
        }
    }
}

void draw_pixel_line(Screen& screen, i64 x1, i64 y1, i64 x2, i64 y2, int colour) {
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    draw_clipped_line(screen, x1, y1, x2, y2, colour);
}

// ---- ellipses ----

// Where an offset from the centre (v counted upwards) lies on the counter-clockwise tour of
// the outline, quadrant by quadrant from the point straight to the right.
constexpr i64 arc_position(i64 u, i64 v) {
    if (u >= 0 && v >= 0) return v - u;
    if (u < 0 && v >= 0) return 2000 - u - v;
    if (u < 0) return 4000 + u - v;
    return 6000 + u + v;
}

// Which outline points an arc draws: all, those within [low, high], or those outside
// (high, low) when the arc passes angle 0.
struct ArcFilter {
    bool whole = true;
    bool wraps = false;
    i64 start = 0;
    i64 end = 0;
    [[nodiscard]] bool takes(i64 u, i64 v) const {
        if (whole) return true;
        const i64 p = arc_position(u, v);
        return wraps ? (p >= start || p <= end) : (p >= start && p <= end);
    }
};

struct Offset {
    i64 u;
    i64 v;  // upwards
};

Offset end_point(i64 rx, i64 ry, double angle) {
    return {round_saturated(static_cast<double>(rx) * std::cos(angle)),
            round_saturated(static_cast<double>(ry) * std::sin(angle))};
}

// A radius as a whole number: its magnitude rounded, saturated, and 0 taken as 1.
i64 whole_radius(double r) {
    const double magnitude = std::fabs(r);
    if (!(magnitude < SaturationLimit)) return static_cast<i64>(SaturationLimit);  // NaN too
    const i64 n = round_saturated(magnitude);
    return n == 0 ? 1 : n;
}

constexpr i64 MaxRadius = 6553;

void trace_outline(Screen& screen, i64 cx, i64 cy, i64 rx, i64 ry, int colour,
                   const ArcFilter& filter) {
    const i64 m = std::max(rx, ry);
    const i64 k = 100 * m * m;
    const i64 a = k / rx / rx;
    const i64 b = k / ry / ry;

    // The four mirror points of (x, y), y counted downwards on the screen; each is judged by
    // its own arc position, with v counted upwards. The pixels are recorded once, after the
    // tour: a whole outline by its box (x only grows from 0 and y only falls from ry, so the
    // last x and y mirrored, with ry, bound every point), an arc by the offsets it drew.
    Surface& surface = screen.surface;
    i64 lastX = 0;
    i64 lastY = ry;
    i64 arcLeft = 0, arcRight = -1, arcTop = 0, arcBottom = -1;  // screen offsets an arc drew
    auto arc_point = [&](i64 u, i64 v, i64 dx, i64 dy) {
        if (!filter.takes(u, v)) return;
        put(surface, cx + dx, cy + dy, colour);
        if (arcRight < arcLeft) {
            arcLeft = arcRight = dx;
            arcTop = arcBottom = dy;
            return;
        }
        arcLeft = std::min(arcLeft, dx);
        arcRight = std::max(arcRight, dx);
        arcTop = std::min(arcTop, dy);
        arcBottom = std::max(arcBottom, dy);
    };
    auto mirror = [&](i64 x, i64 y) {
        lastX = x;
        lastY = y;
        if (filter.whole) {
            put(surface, cx + x, cy + y, colour);
            put(surface, cx + x, cy - y, colour);
            put(surface, cx - x, cy - y, colour);
            put(surface, cx - x, cy + y, colour);
            return;
        }
        arc_point(x, -y, x, y);
        arc_point(x, y, x, -y);
        arc_point(-x, y, -x, -y);
        arc_point(-x, -y, -x, y);
    };

    i64 x = 0;
    i64 y = ry;
    i64 d = b * ry * ry - k;
    i64 sx = 0;
    i64 sy = 2 * b * ry;
    do {
        mirror(x, y);
        const i64 t = sx + a;
        const i64 u = sy - b;
        if (2 * d + 2 * t >= u) {
            --y;
            d -= u;
            sy = u - b;
        }
        ++x;
        d += t;
        sx = t + a;
    } while (sx < sy);
    do {
        mirror(x, y);
        const i64 t = sx + a;
        const i64 u = sy - b;
        if (d + t / 2 <= u) {
            ++x;
            d += t;
            sx = t + a;
        }
        --y;
        d -= u;
        sy = u - b;
    } while (y >= 0);

    if (filter.whole) {
        const i64 height = std::max(ry, -lastY);
        touch_within(surface, cx - lastX, cy - height, cx + lastX, cy + height);
    } else if (arcLeft <= arcRight) {
        touch_within(surface, cx + arcLeft, cy + arcTop, cx + arcRight, cy + arcBottom);
    }
}

// ---- flood fill ----

// Room for the remembered seeds of one fill. The program's own fills (the colon dots and the
// closed parts of the numerals) need a few dozen at most.
constexpr std::size_t FloodStackSize = 256;

struct Seed {
    std::int16_t x;
    std::int16_t y;
};

}  // namespace

int round_coordinate(double value) { return static_cast<int>(round_saturated(value)); }

std::span<std::uint8_t> store_bytes(ImageStore& store) {
    return {reinterpret_cast<std::uint8_t*>(store.data()), store.size() * sizeof(std::uint32_t)};
}

std::span<const std::uint8_t> store_bytes(const ImageStore& store) {
    return {reinterpret_cast<const std::uint8_t*>(store.data()), store.size() * sizeof(std::uint32_t)};
}

void draw_ellipse(Screen& screen, double x, double y, double radius, std::optional<int> colour,
                  std::optional<Arc> arc, std::optional<double> aspect) {
    const int c = colour_of(screen, colour);
    const double a = aspect.value_or(static_cast<double>(screen.defaultAspect));
    i64 rx = 0;
    i64 ry = 0;
    if (a < 1) {
        rx = whole_radius(radius);
        ry = whole_radius(radius * a);
    } else {  // a >= 1, and NaN, which then makes rx far too large to draw
        ry = whole_radius(radius);
        rx = whole_radius(radius * (1 / a));
    }
    if (std::max(rx, ry) > MaxRadius) return;

    const i64 cx = round_saturated(x);
    const i64 cy = round_saturated(y);

    ArcFilter filter;
    if (arc) {
        // A negative angle means its magnitude, with a line from the centre to its end point.
        const double start = std::fabs(arc->start);
        const double end = std::fabs(arc->end);
        const Offset ps = end_point(rx, ry, start);
        const Offset pe = end_point(rx, ry, end);
        if (arc->start < 0) draw_pixel_line(screen, cx, cy, cx + ps.u, cy - ps.v, c);
        if (arc->end < 0) draw_pixel_line(screen, cx, cy, cx + pe.u, cy - pe.v, c);

        if (ps.u == pe.u && ps.v == pe.v) {
            // Both ends on one pixel: either the whole outline or just that pixel.
            const double diff = start - end;
            const bool whole = (diff < 0 && end - start > std::numbers::pi) ||
                               (diff > 0 && diff <= std::numbers::pi);
            if (!whole) {
                plot(screen, cx + ps.u, cy - ps.v, c);
                return;
            }
        }
        filter.whole = false;
        filter.start = arc_position(ps.u, ps.v);
        filter.end = arc_position(pe.u, pe.v);
        filter.wraps = !(filter.end > filter.start);
    }
    trace_outline(screen, cx, cy, rx, ry, c, filter);
}

void draw_line(Screen& screen, double x1, double y1, double x2, double y2, std::optional<int> colour) {
    draw_pixel_line(screen, round_saturated(x1), round_saturated(y1), round_saturated(x2),
                    round_saturated(y2), colour_of(screen, colour));
}

void draw_box(Screen& screen, double x1, double y1, double x2, double y2, std::optional<int> colour) {
    const int c = colour_of(screen, colour);
    const i64 left = round_saturated(x1);
    const i64 top = round_saturated(y1);
    const i64 right = round_saturated(x2);
    const i64 bottom = round_saturated(y2);
    draw_pixel_line(screen, left, top, right, top, c);
    draw_pixel_line(screen, right, top, right, bottom, c);
    draw_pixel_line(screen, right, bottom, left, bottom, c);
    draw_pixel_line(screen, left, bottom, left, top, c);
}

void fill_box(Screen& screen, double x1, double y1, double x2, double y2, std::optional<int> colour) {
    const int c = colour_of(screen, colour);
    i64 left = round_saturated(x1);
    i64 right = round_saturated(x2);
    i64 top = round_saturated(y1);
    i64 bottom = round_saturated(y2);
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max<i64>(left, 0);
    top = std::max<i64>(top, 0);
    right = std::min<i64>(right, ScreenWidth - 1);
    bottom = std::min<i64>(bottom, ScreenHeight - 1);
    if (left > right || top > bottom) return;
    for (i64 row = top; row <= bottom; ++row) {
        screen.surface.put_span(static_cast<int>(row), static_cast<int>(left), static_cast<int>(right), c);
    }
    screen.surface.touch(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                         static_cast<int>(bottom));
}

void flood_fill(Screen& screen, double x, double y, std::optional<int> colour, std::optional<int> border) {
    const int fill = colour_of(screen, colour);
    const int edge = border.value_or(fill) & 1;
    const i64 sx = round_saturated(x);
    const i64 sy = round_saturated(y);
    if (!on_surface(sx, sy)) return;
    Surface& s = screen.surface;
    if (s.at(static_cast<int>(sx), static_cast<int>(sy)) == edge) return;
    // With two colours, a pixel that is not of the border colour already has a fill colour
    // that differs from the border: the fill would change nothing.
    if (fill != edge) return;
    const int open = 1 - edge;  // the colour of every fillable pixel

    std::array<Seed, FloodStackSize> stack;
    std::size_t top = 0;
    auto remember = [&](int px, int py) {
        if (top == stack.size()) fatal_error(201, FailPlace::FloodFillStack);
        stack[top++] = Seed{static_cast<std::int16_t>(px), static_cast<std::int16_t>(py)};
    };
    // Seeds at the start of each fillable run of row `row` within columns left to right.
    auto scan = [&](int row, int left, int right) {
        if (row < 0 || row >= ScreenHeight) return;
        bool inRun = false;
        for (int col = left; col <= right; ++col) {
            const bool fillable = s.at(col, row) == open;
            if (fillable && !inRun) remember(col, row);
            inRun = fillable;
        }
    };

    // The rows and columns the fill reached, for the surface's record of what was written.
    SurfaceRect filled;
    remember(static_cast<int>(sx), static_cast<int>(sy));
    while (top > 0) {
        const Seed seed = stack[--top];
        const int row = seed.y;
        if (s.at(seed.x, row) != open) continue;  // filled since it was remembered
        int left = seed.x;
        int right = seed.x;
        while (left > 0 && s.at(left - 1, row) == open) --left;
        while (right < ScreenWidth - 1 && s.at(right + 1, row) == open) ++right;
        s.put_span(row, left, right, fill);
        filled.add(SurfaceRect{left, row, right, row});
        scan(row - 1, left, right);
        scan(row + 1, left, right);
    }
    s.touched.add(filled);
}

void capture_image(Screen& screen, double x1, double y1, double x2, double y2, std::span<std::uint8_t> store) {
    const i64 ax = round_saturated(x1);
    const i64 ay = round_saturated(y1);
    const i64 bx = round_saturated(x2);
    const i64 by = round_saturated(y2);
    if (!on_surface(ax, ay) || !on_surface(bx, by)) fatal_error(5, FailPlace::CaptureCorner);
    const int left = static_cast<int>(std::min(ax, bx));
    const int top = static_cast<int>(std::min(ay, by));
    const int width = static_cast<int>(std::max(ax, bx)) - left + 1;
    const int height = static_cast<int>(std::max(ay, by)) - top + 1;
    if (store.size() < image_size(width, height)) fatal_error(5, FailPlace::CaptureStore);

    store[0] = static_cast<std::uint8_t>(width & 0xFF);
    store[1] = static_cast<std::uint8_t>(width >> 8);
    store[2] = static_cast<std::uint8_t>(height & 0xFF);
    store[3] = static_cast<std::uint8_t>(height >> 8);
    const int rowBytes = (width + 7) / 8;
    const Surface& s = screen.surface;
    std::size_t out = 4;
    for (int row = 0; row < height; ++row) {
        for (int byte = 0; byte < rowBytes; ++byte) {
            const int first = byte * 8;
            const int count = std::min(8, width - first);
            const auto eight = static_cast<std::uint8_t>(s.row_bits(left + first, top + row, count));
            store[out++] = reversed_bits(eight);  // the leftmost pixel in the highest bit
        }
    }
}

void stamp_image(Screen& screen, double x, double y, DigitImage image) {
    // A header that cannot describe an image on this surface, or bytes too few for the rows it
    // promises, is refused like a corner off the surface.
    if (image.bytes.size() < 4) fatal_error(5, FailPlace::StampCorner);
    const int width = image.width();
    const int height = image.height();
    if (width < 1 || width > ScreenWidth || height < 1 || height > ScreenHeight ||
        image.bytes.size() < image_size(width, height)) {
        fatal_error(5, FailPlace::StampCorner);
    }
    const i64 left = round_saturated(x);
    const i64 top = round_saturated(y);
    if (!on_surface(left, top) || !on_surface(left + width - 1, top + height - 1)) {
        fatal_error(5, FailPlace::StampCorner);
    }
    const int rowBytes = (width + 7) / 8;
    Surface& s = screen.surface;
    s.touch(static_cast<int>(left), static_cast<int>(top), static_cast<int>(left) + width - 1,
            static_cast<int>(top) + height - 1);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* bits = image.bytes.data() + 4 + static_cast<std::size_t>(row * rowBytes);
        const int py = static_cast<int>(top) + row;
        for (int byte = 0; byte < rowBytes; ++byte) {
            if (bits[byte] == 0) continue;  // most of a numeral is background
            const int px = static_cast<int>(left) + byte * 8;
            const int count = std::min(8, width - byte * 8);
            // Bits past the image's width in its last byte are not the image's.
            const Surface::Word eight = reversed_bits(bits[byte]) & Surface::low_bits(count);
            s.put_row_bits(px, py, count, s.row_bits(px, py, count) ^ eight);
        }
    }
}

}  // namespace clx
