#include "platform/terminal/packed_picture.h"

#include <algorithm>
#include <bit>

#include "platform/fit.h"

namespace clx {

std::uint64_t PackedPicture::span_mask(int w, int x0, int x1) {
    std::uint64_t mask = ~std::uint64_t{0};
    if (w == x0 >> 6) mask &= ~std::uint64_t{0} << (x0 & 63);
    if (w == x1 >> 6 && (x1 & 63) != 63) mask &= (std::uint64_t{1} << ((x1 & 63) + 1)) - 1;
    return mask;
}

void PackedPicture::copy_row(int y, int x0, int x1, const Surface& surface) {
    for (int w = x0 >> 6; w <= x1 >> 6; ++w) {
        const std::uint64_t mask = span_mask(w, x0, x1);
        const std::size_t at = index(w * 64, y);
        words_[at] = (words_[at] & ~mask) | (surface.pixels[at] & mask);
    }
}

void PackedPicture::clear_span(int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) put(x, y, false);
}

std::size_t packed_size(const SurfaceRect& rect) {
    if (rect.empty()) return 0;
    const auto wordsPerRow = static_cast<std::size_t>((rect.x1 - rect.x0 + 64) / 64);
    return wordsPerRow * static_cast<std::size_t>(rect.y1 - rect.y0 + 1);
}

void gather_part(const Surface::Pixels& picture, const SurfaceRect& rect, PackedPart& out) {
    out.clear();
    if (rect.empty()) return;
    for (int y = rect.y0; y <= rect.y1; ++y)
        for (int x = rect.x0; x <= rect.x1; x += 64)
            out.push_back(Surface::row_bits(picture, x, y, std::min(64, rect.x1 - x + 1)));
}

bool part_is(const Surface::Pixels& picture, const SurfaceRect& rect, const PackedPart& kept) {
    if (kept.size() != packed_size(rect)) return false;
    std::size_t i = 0;
    for (int y = rect.y0; y <= rect.y1; ++y)
        for (int x = rect.x0; x <= rect.x1; x += 64)
            if (kept[i++] != Surface::row_bits(picture, x, y, std::min(64, rect.x1 - x + 1))) return false;
    return true;
}

void scatter_part(Surface::Pixels& picture, const SurfaceRect& rect, const PackedPart& kept) {
    std::size_t i = 0;
    for (int y = rect.y0; y <= rect.y1; ++y)
        for (int x = rect.x0; x <= rect.x1; x += 64)
            Surface::put_row_bits(picture, x, y, std::min(64, rect.x1 - x + 1), kept[i++]);
}

bool PackedPicture::row_differs(int y, int x0, int x1, const Surface& surface, int& first, int& last) const {
    // Word by word: the surface's words XORed with this picture's, the span's ends masked off.
    first = -1;
    for (int w = x0 >> 6; w <= x1 >> 6; ++w) {
        const std::size_t at = index(w * 64, y);
        const std::uint64_t diff = (surface.pixels[at] ^ words_[at]) & span_mask(w, x0, x1);
        if (diff == 0) continue;
        if (first < 0) first = w * 64 + std::countr_zero(diff);
        last = w * 64 + 63 - std::countl_zero(diff);
    }
    return first >= 0;
}

SurfaceRect PackedPicture::changed_rect(const Surface& after, const SurfaceRect& within) const {
    const SurfaceRect r = on_surface_part(within);
    if (r.empty()) return {};
    SurfaceRect changed;
    for (int y = r.y0; y <= r.y1; ++y) {
        int first = 0;
        int last = 0;
        if (!row_differs(y, r.x0, r.x1, after, first, last))
            continue;
        changed.add(SurfaceRect{first, y, last, y});
    }
    return changed;
}

}  // namespace clx
