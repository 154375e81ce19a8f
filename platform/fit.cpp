#include "platform/fit.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "frame/screen.h"

namespace clx {

namespace {
constexpr int MinWindowWidth = 320;
constexpr int MinWindowHeight = 240;
// The first window's size grows in steps of 32 x 24: exactly 4:3 at every step, and 640 x 480,
// 1280 x 960 and 1920 x 1440 (whole multiples of the 4:3 screen) are among the steps.
constexpr int FirstSizeStepWidth = 32;
constexpr int FirstSizeStepHeight = 24;
// Where the desktop's size is unknown.
constexpr int UnknownDesktopWidth = 960;
constexpr int UnknownDesktopHeight = 720;
constexpr std::int64_t MaxUnitSide = std::int64_t{1} << 24;

// length / unit rounded to the nearest whole number of units (halves up), at least 1 and at
// most limit; for a positive length and unit.
int side_in_units(std::int64_t length, std::int64_t unit, int limit) {
    const std::int64_t units = (length * 2 + unit) / (2 * unit);
    return static_cast<int>(std::clamp<std::int64_t>(units, 1, limit));
}

int ceil_div(int a, int b) { return a / b + (a % b != 0 ? 1 : 0); }

// The largest factor f <= wanted with size * f <= limit (at least 1); no limit when limit <= 0.
int limited_factor(int wanted, int size, int limit) {
    if (limit <= 0) return wanted;
    return std::max(1, std::min(wanted, limit / size));
}
}  // namespace

FitBox fit_box(int outputWidth, int outputHeight, UnitShape unit) {
    if (outputWidth <= 0 || outputHeight <= 0 || unit.width <= 0 || unit.height <= 0) return {};
    // Both sides of the unit fit in 24 bits, so that every product below fits in 64.
    const std::int64_t common = std::gcd(unit.width, unit.height);
    unit.width /= common;
    unit.height /= common;
    while (unit.width > MaxUnitSide || unit.height > MaxUnitSide) {
        unit.width = std::max<std::int64_t>(1, unit.width / 2);
        unit.height = std::max<std::int64_t>(1, unit.height / 2);
    }
    // In a common length the output is outputWidth * unit.width across and
    // outputHeight * unit.height down; the box is width-limited when that is 4:3 or narrower.
    const std::int64_t across = static_cast<std::int64_t>(outputWidth) * unit.width;
    const std::int64_t down = static_cast<std::int64_t>(outputHeight) * unit.height;
    FitBox box;
    if (across * BoxAspectHeight <= down * BoxAspectWidth) {
        box.width = outputWidth;
        box.height = side_in_units(across * BoxAspectHeight, BoxAspectWidth * unit.height, outputHeight);
    } else {
        box.height = outputHeight;
        box.width = side_in_units(down * BoxAspectWidth, BoxAspectHeight * unit.width, outputWidth);
    }
    box.x = (outputWidth - box.width) / 2;
    box.y = (outputHeight - box.height) / 2;
    return box;
}

Prescale prescale_factors(int boxWidth, int boxHeight, int maxWidth, int maxHeight) {
    Prescale f;
    f.x = std::max(1, ceil_div(std::max(boxWidth, 0), ScreenWidth));
    f.y = std::max(1, ceil_div(std::max(boxHeight, 0), ScreenHeight));
    f.x = limited_factor(f.x, ScreenWidth, maxWidth);
    f.y = limited_factor(f.y, ScreenHeight, maxHeight);
    return f;
}

WindowSize first_window_size(int preferredWidth, int preferredHeight, int usableWidth,
                             int usableHeight) {
    const bool known = usableWidth > 0 && usableHeight > 0;
    if (preferredWidth > 0 && preferredHeight > 0 &&
        (!known || (preferredWidth <= usableWidth && preferredHeight <= usableHeight))) {
        return {std::max(preferredWidth, MinWindowWidth), std::max(preferredHeight, MinWindowHeight)};
    }
    if (!known) return {UnknownDesktopWidth, UnknownDesktopHeight};
    // The number of 32 x 24 steps that fit in three quarters of each side.
    const std::int64_t steps =
        std::min(std::int64_t{usableWidth} * 3 / 4 / FirstSizeStepWidth,
                 std::int64_t{usableHeight} * 3 / 4 / FirstSizeStepHeight);
    WindowSize size{static_cast<int>(steps * FirstSizeStepWidth), static_cast<int>(steps * FirstSizeStepHeight)};
    size.width = std::max(size.width, MinWindowWidth);
    size.height = std::max(size.height, MinWindowHeight);
    return size;
}

void axis_samples(int boxSize, int surfaceSize, int factor, std::vector<AxisSample>& out) {
    out.clear();
    if (boxSize <= 0 || surfaceSize <= 0) return;
    factor = std::max(factor, 1);
    out.resize(static_cast<std::size_t>(boxSize));
    const std::int64_t enlarged = static_cast<std::int64_t>(surfaceSize) * factor;
    const std::int64_t lastPos = (enlarged - 1) * 256;
    for (int o = 0; o < boxSize; ++o) {
        // The sample position in 256ths of an enlarged pixel, rounded down.
        const std::int64_t num = (2 * static_cast<std::int64_t>(o) + 1) * enlarged - boxSize;
        const std::int64_t pos = num <= 0 ? 0 : std::min(lastPos, num * 256 / (2 * static_cast<std::int64_t>(boxSize)));
        const std::int64_t left = pos / 256;
        const int t = static_cast<int>(pos % 256);
        AxisSample& s = out[static_cast<std::size_t>(o)];
        s.first = static_cast<int>(left / factor);
        s.second = t > 0 ? static_cast<int>((left + 1) / factor) : s.first;
        s.weight = s.second != s.first ? t : 0;
    }
}

OutputSpan output_span(const std::vector<AxisSample>& samples, int first, int last) {
    // Both ends of the samples grow with the output pixel, so the pixels that read the run
    // form one run themselves.
    const auto begin = std::partition_point(samples.begin(), samples.end(),
                                            [first](const AxisSample& s) { return s.second < first; });
    const auto end =
        std::partition_point(begin, samples.end(), [last](const AxisSample& s) { return s.first <= last; });
    if (first > last || begin == end) return {};
    return {static_cast<int>(begin - samples.begin()), static_cast<int>(end - samples.begin())};
}

namespace {
// The changes between two surfaces (by colour bit) within r: the smallest rectangle that holds
// them all, empty when there are none. Rows are compared whole first; within a row that
// differs, eight pixels at a time.
SurfaceRect changed_within(const std::uint8_t* before, const std::uint8_t* after, const SurfaceRect& r) {
    constexpr std::uint64_t ColourBits = 0x0101010101010101ULL;
    const auto eight = [](const std::uint8_t* a, const std::uint8_t* b) {
        std::uint64_t wa = 0, wb = 0;
        std::memcpy(&wa, a, 8);
        std::memcpy(&wb, b, 8);
        return (wa ^ wb) & ColourBits;
    };
    // The first and the last of the eight pixels whose bits are set in d.
    const auto first_of = [](std::uint64_t d) {
        if constexpr (std::endian::native == std::endian::little) return std::countr_zero(d) / 8;
        return std::countl_zero(d) / 8;
    };
    const auto last_of = [](std::uint64_t d) {
        if constexpr (std::endian::native == std::endian::little) return 7 - std::countl_zero(d) / 8;
        return 7 - std::countr_zero(d) / 8;
    };
    SurfaceRect out{ScreenWidth, ScreenHeight, -1, -1};
    if (r.empty()) return {};
    const int width = r.x1 - r.x0 + 1;
    for (int y = r.y0; y <= r.y1; ++y) {
        const std::uint8_t* a = before + static_cast<std::ptrdiff_t>(y) * ScreenWidth;
        const std::uint8_t* b = after + static_cast<std::ptrdiff_t>(y) * ScreenWidth;
        if (std::memcmp(a + r.x0, b + r.x0, static_cast<std::size_t>(width)) == 0) continue;
        // From the left: whole groups of eight while they fit, then one pixel at a time.
        int x0 = r.x0;
        for (; x0 + 8 <= r.x1 + 1; x0 += 8) {
            if (const std::uint64_t d = eight(a + x0, b + x0); d != 0) {
                x0 += first_of(d);
                break;
            }
        }
        while (x0 <= r.x1 && ((a[x0] ^ b[x0]) & 1) == 0) ++x0;
        if (x0 > r.x1) continue;  // only bits above the colour differ
        // From the right, likewise; the row has a change, so this stops at or after x0.
        int x1 = r.x1;
        for (; x1 - 7 >= x0; x1 -= 8) {
            if (const std::uint64_t d = eight(a + x1 - 7, b + x1 - 7); d != 0) {
                x1 = x1 - 7 + last_of(d);
                break;
            }
        }
        while (((a[x1] ^ b[x1]) & 1) == 0) --x1;
        out.x0 = std::min(out.x0, x0);
        out.x1 = std::max(out.x1, x1);
        out.y0 = std::min(out.y0, y);
        out.y1 = y;
    }
    if (out.x1 < 0) return {};
    return out;
}
}  // namespace

SurfaceRect changed_rect(const std::uint8_t* before, const std::uint8_t* after) {
    return changed_within(before, after, SurfaceRect::whole());
}

SurfaceRect changed_rect(const std::uint8_t* before, const std::uint8_t* after, const SurfaceRect& within) {
    return changed_within(before, after, on_surface_part(within));
}

namespace {

// The two surfaces whose differences are cut into rectangles.
struct SurfaceDiff {
    const std::uint8_t* before;
    const std::uint8_t* after;

    [[nodiscard]] bool at(int x, int y) const {
        const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(y) * ScreenWidth + x;
        return ((before[i] ^ after[i]) & 1) != 0;
    }
    [[nodiscard]] bool row(int y, int x0, int x1) const {
        const std::ptrdiff_t at0 = static_cast<std::ptrdiff_t>(y) * ScreenWidth + x0;
        if (std::memcmp(before + at0, after + at0, static_cast<std::size_t>(x1 - x0 + 1)) == 0) return false;
        for (int x = x0; x <= x1; ++x) {
            if (at(x, y)) return true;
        }
        return false;
    }
    [[nodiscard]] bool column(int x, int y0, int y1) const {
        for (int y = y0; y <= y1; ++y) {
            if (at(x, y)) return true;
        }
        return false;
    }

    // The smallest rectangle within r that holds all of r's changes; empty when it has none.
    [[nodiscard]] SurfaceRect tighten(SurfaceRect r) const { return changed_within(before, after, r); }

    // Cuts the changes of r into rectangles, first across rows (or columns), then the other
    // way in each part, and so on while cuts are found; out.count stays within limit, which
    // leaves room for the parts still to come after this one. Parts beyond the room left are
    // kept together with the last one that fits.
    void cut(SurfaceRect r, bool rowsFirst, ChangedRects& out, int limit) const {
        r = tighten(r);
        if (r.empty()) return;
        const int room = std::min(MaxChangedRects, limit - out.count);
        for (int pass = 0; pass < 2 && room > 1; ++pass) {
            const bool byRows = (pass == 0) == rowsFirst;
            const int lo = byRows ? r.y0 : r.x0;
            const int hi = byRows ? r.y1 : r.x1;
            std::array<int, MaxChangedRects * 2> runs{};  // first and last line of each part
            int parts = 0;
            int start = -1;
            for (int v = lo; v <= hi + 1; ++v) {
                const bool changed = v <= hi && (byRows ? row(v, r.x0, r.x1) : column(v, r.y0, r.y1));
                if (changed && start < 0) start = v;
                if (!changed && start >= 0) {
                    if (parts < room) {
                        runs[static_cast<std::size_t>(2 * parts)] = start;
                        ++parts;
                    }
                    runs[static_cast<std::size_t>(2 * parts - 1)] = v - 1;
                    start = -1;
                }
            }
            if (parts <= 1) continue;
            for (int i = 0; i < parts; ++i) {
                const int first = runs[static_cast<std::size_t>(2 * i)];
                const int last = runs[static_cast<std::size_t>(2 * i + 1)];
                const SurfaceRect part = byRows ? SurfaceRect{r.x0, first, r.x1, last} : SurfaceRect{first, r.y0, last, r.y1};
                cut(part, !byRows, out, limit - (parts - 1 - i));
            }
            return;
        }
        out.rects[static_cast<std::size_t>(out.count++)] = r;
    }
};

}  // namespace

ChangedRects changed_rects(const std::uint8_t* before, const std::uint8_t* after) {
    return changed_rects(before, after, SurfaceRect::whole());
}

ChangedRects changed_rects(const std::uint8_t* before, const std::uint8_t* after, const SurfaceRect& within) {
    ChangedRects out;
    const SurfaceRect r = on_surface_part(within);
    if (r.empty()) return out;
    const SurfaceDiff diff{before, after};
    diff.cut(r, true, out, MaxChangedRects);
    return out;
}

void scale_sharp(const std::uint8_t* surface, const std::vector<AxisSample>& cols,
                 const std::vector<AxisSample>& rows, OutputSpan columns, OutputSpan rowSpan,
                 const std::uint32_t* palette, std::uint32_t* box, std::ptrdiff_t pitch) {
    for (int oy = rowSpan.begin; oy < rowSpan.end; ++oy) {
        const AxisSample& r = rows[static_cast<std::size_t>(oy)];
        const std::uint8_t* upper = surface + static_cast<std::ptrdiff_t>(r.first) * ScreenWidth;
        const std::uint8_t* lower = surface + static_cast<std::ptrdiff_t>(r.second) * ScreenWidth;
        const int wy = r.weight;
        std::uint32_t* out = box + static_cast<std::ptrdiff_t>(oy) * pitch;
        for (int ox = columns.begin; ox < columns.end; ++ox) {
            const AxisSample& c = cols[static_cast<std::size_t>(ox)];
            const int wx = c.weight;
            const int top = (upper[c.first] & 1) * (256 - wx) + (upper[c.second] & 1) * wx;
            const int bottom = (lower[c.first] & 1) * (256 - wx) + (lower[c.second] & 1) * wx;
            const int level = (top * (256 - wy) + bottom * wy + 128) >> 8;
            out[ox] = palette[level];
        }
    }
}

void SharpScaler::lay_out(int outputWidth, int outputHeight) {
    lay_out(outputWidth, outputHeight, fit_box(outputWidth, outputHeight));
}

void SharpScaler::lay_out(int outputWidth, int outputHeight, FitBox box) {
    outputWidth_ = std::max(outputWidth, 0);
    outputHeight_ = std::max(outputHeight, 0);
    box_ = box;
    const Prescale f = prescale_factors(box_.width, box_.height);
    axis_samples(box_.width, ScreenWidth, f.x, cols_);
    axis_samples(box_.height, ScreenHeight, f.y, rows_);
}

void SharpScaler::draw_all(const std::uint8_t* surface, std::uint32_t* output, std::ptrdiff_t pitch) const {
    for (int y = 0; y < outputHeight_; ++y) {
        std::uint32_t* row = output + static_cast<std::ptrdiff_t>(y) * pitch;
        std::fill(row, row + outputWidth_, palette_[0]);
    }
    if (box_.width <= 0 || box_.height <= 0) return;
    scale_sharp(surface, cols_, rows_, {0, box_.width}, {0, box_.height}, palette_.data(),
                output + static_cast<std::ptrdiff_t>(box_.y) * pitch + box_.x, pitch);
}

FitBox SharpScaler::draw_changed(const std::uint8_t* surface, const SurfaceRect& changed, std::uint32_t* output,
                                 std::ptrdiff_t pitch) const {
    if (changed.empty()) return {};
    const OutputSpan xs = output_span(cols_, changed.x0, changed.x1);
    const OutputSpan ys = output_span(rows_, changed.y0, changed.y1);
    if (xs.begin == xs.end || ys.begin == ys.end) return {};
    scale_sharp(surface, cols_, rows_, xs, ys, palette_.data(),
                output + static_cast<std::ptrdiff_t>(box_.y) * pitch + box_.x, pitch);
    return {box_.x + xs.begin, box_.y + ys.begin, xs.end - xs.begin, ys.end - ys.begin};
}

FitBox SharpScaler::reach(const SurfaceRect& changed, SurfaceRect& read) const {
    read = {};
    if (changed.empty()) return {};
    const OutputSpan xs = output_span(cols_, changed.x0, changed.x1);
    const OutputSpan ys = output_span(rows_, changed.y0, changed.y1);
    if (xs.begin == xs.end || ys.begin == ys.end) return {};
    const auto lowest = [](const std::vector<AxisSample>& s, OutputSpan span) {
        return s[static_cast<std::size_t>(span.begin)].first;
    };
    const auto highest = [](const std::vector<AxisSample>& s, OutputSpan span) {
        return s[static_cast<std::size_t>(span.end - 1)].second;
    };
    read = SurfaceRect{lowest(cols_, xs), lowest(rows_, ys), highest(cols_, xs), highest(rows_, ys)};
    return {box_.x + xs.begin, box_.y + ys.begin, xs.end - xs.begin, ys.end - ys.begin};
}

}  // namespace clx
