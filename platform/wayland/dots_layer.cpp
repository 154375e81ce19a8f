#include "platform/wayland/dots_layer.h"

#include <algorithm>
#include <cstring>

namespace clx::wayland {

namespace {

int ink_in(const std::vector<std::uint8_t>& pixels) {
    int n = 0;
    for (const std::uint8_t p : pixels) n += p & 1;
    return n;
}

int floor_to(int v, int step) { return (v >= 0 ? v / step : -((-v + step - 1) / step)) * step; }
int ceil_to(int v, int step) { return -floor_to(-v, step); }

}  // namespace

void Blink::copy_out(const SurfacePixels& from, const SurfaceRect& r, std::vector<std::uint8_t>& to) {
    const int width = r.x1 - r.x0 + 1;
    to.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(r.y1 - r.y0 + 1));
    std::uint8_t* out = to.data();
    for (int y = r.y0; y <= r.y1; ++y, out += width)
        std::memcpy(out, from.data() + y * ScreenWidth + r.x0, static_cast<std::size_t>(width));
}

bool Blink::same(const SurfacePixels& picture, const SurfaceRect& r, const std::vector<std::uint8_t>& kept) {
    const int width = r.x1 - r.x0 + 1;
    if (kept.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(r.y1 - r.y0 + 1)) return false;
    const std::uint8_t* k = kept.data();
    for (int y = r.y0; y <= r.y1; ++y, k += width) {
        if (std::memcmp(k, picture.data() + y * ScreenWidth + r.x0, static_cast<std::size_t>(width)) != 0)
            return false;
    }
    return true;
}

void Blink::observe(const SurfacePixels& before, const SurfacePixels& after) {
    const SurfaceRect u = changed_rect(before.data(), after.data());
    if (u.empty()) return;
    if (u.x1 - u.x0 + 1 > MaxWidth || u.y1 - u.y0 + 1 > MaxHeight) {
        haveLast_ = false;
        return;
    }
    // The change back: what the last change put there goes, what it took away returns.
    if (haveLast_ && u == lastRegion_ && same(after, u, lastBefore_) && same(before, u, lastAfter_)) {
        known_ = true;
        region_ = u;
        copy_out(before, u, out_);
        copy_out(after, u, lit_);
        if (ink_in(out_) > ink_in(lit_)) std::swap(out_, lit_);
        haveLast_ = false;
        return;
    }
    haveLast_ = true;
    lastRegion_ = u;
    copy_out(before, u, lastBefore_);
    copy_out(after, u, lastAfter_);
}

void Blink::forget() {
    known_ = false;
    haveLast_ = false;
}

Blink::State Blink::state_of(const SurfacePixels& picture) const {
    if (!known_) return State::Neither;
    if (same(picture, region_, lit_)) return State::Lit;
    if (same(picture, region_, out_)) return State::Out;
    return State::Neither;
}

void Blink::put_out(const SurfacePixels& picture, SurfacePixels& out) const {
    out = picture;
    if (!known_) return;
    const int width = region_.x1 - region_.x0 + 1;
    const std::uint8_t* from = out_.data();
    for (int y = region_.y0; y <= region_.y1; ++y, from += width)
        std::memcpy(out.data() + y * ScreenWidth + region_.x0, from, static_cast<std::size_t>(width));
}

void BoxSamples::lay_out(const FitBox& box) {
    box_ = box;
    const Prescale f = prescale_factors(box.width, box.height);
    axis_samples(box.width, ScreenWidth, f.x, cols_);
    axis_samples(box.height, ScreenHeight, f.y, rows_);
}

DotsPlace BoxSamples::place_of(const SurfaceRect& region, int scale) const {
    if (region.empty() || scale < 1 || cols_.empty() || rows_.empty()) return {};
    const OutputSpan xs = output_span(cols_, region.x0, region.x1);
    const OutputSpan ys = output_span(rows_, region.y0, region.y1);
    if (xs.begin == xs.end || ys.begin == ys.end) return {};
    const int x0 = floor_to(box_.x + xs.begin, scale);
    const int y0 = floor_to(box_.y + ys.begin, scale);
    const int x1 = ceil_to(box_.x + xs.end, scale);
    const int y1 = ceil_to(box_.y + ys.end, scale);
    if (x0 < box_.x || y0 < box_.y || x1 > box_.x + box_.width || y1 > box_.y + box_.height) return {};
    DotsPlace place;
    place.box = {x0, y0, x1 - x0, y1 - y0};
    const auto first = [](const std::vector<AxisSample>& s, int o) { return s[static_cast<std::size_t>(o)].first; };
    const auto last = [](const std::vector<AxisSample>& s, int o) { return s[static_cast<std::size_t>(o)].second; };
    place.read = {first(cols_, x0 - box_.x), first(rows_, y0 - box_.y), last(cols_, x1 - 1 - box_.x),
                  last(rows_, y1 - 1 - box_.y)};
    return place;
}

void BoxSamples::draw(const std::uint8_t* surface, const DotsPlace& place, const std::uint32_t* palette,
                      std::uint32_t* out, std::ptrdiff_t pitch) {
    if (place.empty()) return;
    const auto part = [](const std::vector<AxisSample>& all, int from, int count, std::vector<AxisSample>& to) {
        to.assign(all.begin() + from, all.begin() + from + count);
    };
    part(cols_, place.box.x - box_.x, place.box.width, partCols_);
    part(rows_, place.box.y - box_.y, place.box.height, partRows_);
    scale_sharp(surface, partCols_, partRows_, {0, place.box.width}, {0, place.box.height}, palette, out, pitch);
}

}  // namespace clx::wayland
