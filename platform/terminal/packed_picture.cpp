#include "platform/terminal/packed_picture.h"

#include <bit>

#include "platform/fit.h"

namespace clx {

namespace {
// 64 surface pixels (one byte each, the colour in the lowest bit) as one word, the first in
// the lowest bit.
std::uint64_t pack_word(const std::uint8_t* pixels) {
    std::uint64_t w = 0;
    for (int b = 0; b < 64; ++b) w |= static_cast<std::uint64_t>(pixels[b] & 1u) << b;
    return w;
}
}  // namespace

void PackedPicture::copy_row(int y, int x0, int x1, const std::uint8_t* surfaceRow) {
    for (int x = x0; x <= x1;) {
        // A whole word at a time where the span covers it.
        if ((x & 63) == 0 && x + 63 <= x1) {
            words_[index(x, y)] = pack_word(surfaceRow + x);
            x += 64;
            continue;
        }
        put(x, y, (surfaceRow[x] & 1u) != 0);
        ++x;
    }
}

void PackedPicture::copy_all(const Surface::Pixels& pixels) {
    for (int y = 0; y < ScreenHeight; ++y)
        copy_row(y, 0, ScreenWidth - 1, pixels.data() + static_cast<std::size_t>(y) * ScreenWidth);
}

void PackedPicture::clear_span(int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) put(x, y, false);
}

void PackedPicture::gather(const SurfaceRect& rect, std::vector<std::uint8_t>& out) const {
    out.clear();
    for (int y = rect.y0; y <= rect.y1; ++y)
        for (int x = rect.x0; x <= rect.x1; ++x) out.push_back(at(x, y) ? 1 : 0);
}

bool PackedPicture::same(const SurfaceRect& rect, const std::vector<std::uint8_t>& kept) const {
    const auto width = static_cast<std::size_t>(rect.x1 - rect.x0 + 1);
    if (kept.size() != width * static_cast<std::size_t>(rect.y1 - rect.y0 + 1)) return false;
    std::size_t i = 0;
    for (int y = rect.y0; y <= rect.y1; ++y)
        for (int x = rect.x0; x <= rect.x1; ++x, ++i)
            if (at(x, y) != (kept[i] != 0)) return false;
    return true;
}

void PackedPicture::scatter(const SurfaceRect& rect, const std::vector<std::uint8_t>& kept) {
    std::size_t i = 0;
    for (int y = rect.y0; y <= rect.y1; ++y)
        for (int x = rect.x0; x <= rect.x1; ++x, ++i) put(x, y, kept[i] != 0);
}

bool PackedPicture::row_differs(int y, int x0, int x1, const std::uint8_t* row, int& first, int& last) const {
    // Word by word: the surface's 64 pixels packed as this picture packs them, XORed with it,
    // and the span's ends masked off.
    first = -1;
    for (int w = x0 >> 6; w <= x1 >> 6; ++w) {
        std::uint64_t diff = pack_word(row + w * 64) ^ words_[index(w * 64, y)];
        if (w == x0 >> 6) diff &= ~std::uint64_t{0} << (x0 & 63);
        if (w == x1 >> 6 && (x1 & 63) != 63) diff &= (std::uint64_t{1} << ((x1 & 63) + 1)) - 1;
        if (diff == 0) continue;
        if (first < 0) first = w * 64 + std::countr_zero(diff);
        last = w * 64 + 63 - std::countl_zero(diff);
    }
    return first >= 0;
}

SurfaceRect PackedPicture::changed_rect(const Surface::Pixels& after, const SurfaceRect& within) const {
    const SurfaceRect r = on_surface_part(within);
    if (r.empty()) return {};
    SurfaceRect changed;
    for (int y = r.y0; y <= r.y1; ++y) {
        int first = 0;
        int last = 0;
        if (!row_differs(y, r.x0, r.x1, after.data() + static_cast<std::size_t>(y) * ScreenWidth, first, last))
            continue;
        changed.add(SurfaceRect{first, y, last, y});
    }
    return changed;
}

}  // namespace clx
