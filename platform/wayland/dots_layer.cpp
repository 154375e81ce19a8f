/*
 * Learns which small rectangle of the picture flips between two states, and works out how to draw
 * that rectangle alone at the output's scale. Successive pictures go through observe until one
 * change exactly undoes the one before; from then on state_of classifies a picture and put_out
 * copies it with the region in its unlit state. For the drawing, lay_out must come before
 * place_of, and draw needs a place computed from the same layout.
 */
#include "platform/wayland/dots_layer.h"

#include <algorithm>

namespace clx::wayland {

namespace {

int ink_in(const std::vector<std::uint8_t>& pixels) {
    int n = 0;
    for (const std::uint8_t p : pixels) n += p & 1;
    return n;
}

// Integer division truncates toward zero, so negative values are rounded by hand: floor_to(-5, 2)
// is -6, not -4. ceil_to mirrors it: 5 gives 6.
int floor_to(int v, int step) { return (v >= 0 ? v / step : -((-v + step - 1) / step)) * step; }
int ceil_to(int v, int step) { return -floor_to(-v, step); }

}  // namespace

void Blink::observe(const SurfacePixels& before, const SurfacePixels& after) {
    const SurfaceRect u = changed_rect(before.data(), after.data());
    if (u.empty()) return;
    // The corners are inclusive, hence the + 1. A large change drops the half-seen pair but keeps
    // a part already learned.
    if (u.x1 - u.x0 + 1 > MaxWidth || u.y1 - u.y0 + 1 > MaxHeight) {
        haveLast_ = false;
        return;
    }
    // The change back: what the last change put there goes, what it took away returns.
    if (haveLast_ && u == lastRegion_ && part_holds(after.data(), ScreenWidth, u, lastBefore_) &&
        part_holds(before.data(), ScreenWidth, u, lastAfter_)) {
        known_ = true;
        region_ = u;
        copy_part(before.data(), ScreenWidth, u, out_);
        copy_part(after.data(), ScreenWidth, u, lit_);
        // Either state may have come first, so the ink count decides which is lit; on a tie
        // `before` stays the unlit one.
        if (ink_in(out_) > ink_in(lit_)) std::swap(out_, lit_);
        haveLast_ = false;
        return;
    }
    haveLast_ = true;
    lastRegion_ = u;
    copy_part(before.data(), ScreenWidth, u, lastBefore_);
    copy_part(after.data(), ScreenWidth, u, lastAfter_);
}

void Blink::forget() {
    known_ = false;
    haveLast_ = false;
}

Blink::State Blink::state_of(const SurfacePixels& picture) const {
    if (!known_) return State::Neither;
    if (part_holds(picture.data(), ScreenWidth, region_, lit_)) return State::Lit;
    if (part_holds(picture.data(), ScreenWidth, region_, out_)) return State::Out;
    return State::Neither;
}

void Blink::put_out(const SurfacePixels& picture, SurfacePixels& out) const {
    out = picture;
    if (known_) put_part(out.data(), ScreenWidth, region_, out_);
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
    // Rounding is done in output coordinates, not within the box: with box_.x 10, a span of 3 to 9
    // and scale 2, 13 goes down to 12 and 19 up to 20.
    const int x0 = floor_to(box_.x + xs.begin, scale);
    const int y0 = floor_to(box_.y + ys.begin, scale);
    const int x1 = ceil_to(box_.x + xs.end, scale);
    const int y1 = ceil_to(box_.y + ys.end, scale);
    if (x0 < box_.x || y0 < box_.y || x1 > box_.x + box_.width || y1 > box_.y + box_.height) return {};
    DotsPlace place;
    place.box = {x0, y0, x1 - x0, y1 - y0};
    const auto first = [](const std::vector<AxisSample>& s, int o) { return s[static_cast<std::size_t>(o)].first; };
    const auto last = [](const std::vector<AxisSample>& s, int o) { return s[static_cast<std::size_t>(o)].second; };
    // Samples are indexed from the box's corner. x1 and y1 are exclusive, so the last pixel is one
    // less, while the corners of `read` are inclusive.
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
    // The slices start at the place's own corner, so the ranges given to scale_sharp start at 0.
    part(cols_, place.box.x - box_.x, place.box.width, partCols_);
    part(rows_, place.box.y - box_.y, place.box.height, partRows_);
    scale_sharp(surface, partCols_, partRows_, {0, place.box.width}, {0, place.box.height}, palette, out, pitch);
}

}  // namespace clx::wayland
