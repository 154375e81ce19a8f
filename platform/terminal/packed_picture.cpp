/*
 * Copies, compares and restores rectangles of a one-bit-a-pixel picture by whole 64-bit words,
 * with masks for the pixels at a rectangle's sides. The three part functions share PartWords, so a
 * part gathered from a rectangle is compared and put back in the same word order. Those functions
 * work on bare pixels, so the same code serves a PackedPicture and a Surface. changed_rect asks
 * row_differs about each row and joins the spans it finds.
 */
#include "platform/terminal/packed_picture.h"

#include <array>
#include <bit>

#include "platform/fit.h"

namespace clx {

void PackedPicture::copy_row(int y, int x0, int x1, const Surface& surface) {
    for (int w = x0 >> 6; w <= x1 >> 6; ++w) {
        const std::uint64_t mask = Surface::span_mask(w, x0, x1);
        const std::size_t at = index(w * 64, y);
        // The mask keeps the bits outside x0 to x1 as they were, since the end words also hold
        // neighbouring pixels.
        words_[at] = (words_[at] & ~mask) | (surface.pixels[at] & mask);
    }
}

void PackedPicture::clear_span(int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) put(x, y, false);
}

// Counts words touched, not pixels: x 60 to 130 touches words 0, 1 and 2, so two such rows take 6
// words.
std::size_t packed_size(const SurfaceRect& rect) {
    if (rect.empty()) return 0;
    const auto wordsPerRow = static_cast<std::size_t>((rect.x1 >> 6) - (rect.x0 >> 6) + 1);
    return wordsPerRow * static_cast<std::size_t>(rect.y1 - rect.y0 + 1);
}

namespace {
// The words of rect's rows: the first of its top row, how many a row, and the bits of each
// that lie in the rectangle.
struct PartWords {
    std::size_t first = 0;
    int count = 0;
    std::array<Surface::Word, Surface::WordsPerRow> masks{};
    // Needs a rectangle that is not empty and lies on the surface; the callers return early on an
    // empty one. The masks are worked out once because they are the same for every row.
    explicit PartWords(const SurfaceRect& r) : first(Surface::word_index(r.x0, r.y0)), count((r.x1 >> 6) - (r.x0 >> 6) + 1) {
        for (int i = 0; i < count; ++i) masks[static_cast<std::size_t>(i)] = Surface::span_mask((r.x0 >> 6) + i, r.x0, r.x1);
    }
};
}  // namespace

// Bits outside the rectangle are stored as 0, so two parts of the same rectangle can be compared
// word for word.
void gather_part(const Surface::Pixels& picture, const SurfaceRect& rect, PackedPart& out) {
    out.clear();
    if (rect.empty()) return;
    const PartWords w(rect);
    const Surface::Word* row = &picture[w.first];
    for (int y = rect.y0; y <= rect.y1; ++y, row += Surface::WordsPerRow)
        for (int i = 0; i < w.count; ++i) out.push_back(row[i] & w.masks[static_cast<std::size_t>(i)]);
}

bool part_is(const Surface::Pixels& picture, const SurfaceRect& rect, const PackedPart& kept) {
    // Checked first, so that the loop below cannot read past the end of kept.
    if (kept.size() != packed_size(rect)) return false;
    if (rect.empty()) return true;
    const PartWords w(rect);
    const Surface::Word* row = &picture[w.first];
    const Surface::Word* k = kept.data();
    for (int y = rect.y0; y <= rect.y1; ++y, row += Surface::WordsPerRow)
        for (int i = 0; i < w.count; ++i)
            if (*k++ != (row[i] & w.masks[static_cast<std::size_t>(i)])) return false;
    return true;
}

// kept must come from a rectangle of the same place and size: its length is not checked here.
void scatter_part(Surface::Pixels& picture, const SurfaceRect& rect, const PackedPart& kept) {
    if (rect.empty()) return;
    const PartWords w(rect);
    Surface::Word* row = &picture[w.first];
    const Surface::Word* k = kept.data();
    for (int y = rect.y0; y <= rect.y1; ++y, row += Surface::WordsPerRow) {
        for (int i = 0; i < w.count; ++i) {
            const Surface::Word mask = w.masks[static_cast<std::size_t>(i)];
            row[i] = (row[i] & ~mask) | (*k++ & mask);
        }
    }
}

bool PackedPicture::row_differs(int y, int x0, int x1, const Surface& surface, int& first, int& last) const {
    // Word by word: the surface's words XORed with this picture's, the span's ends masked off.
    first = -1;
    for (int w = x0 >> 6; w <= x1 >> 6; ++w) {
        const std::size_t at = index(w * 64, y);
        const std::uint64_t diff = (surface.pixels[at] ^ words_[at]) & Surface::span_mask(w, x0, x1);
        if (diff == 0) continue;
        // Bit 0 is the leftmost pixel of a word. With bits 3 and 10 set in word 1, first is 64 + 3
        // = 67 and last is 64 + 63 - 53 = 74.
        if (first < 0) first = w * 64 + std::countr_zero(diff);
        // Overwritten by each later word that differs, so it ends at the rightmost difference; it
        // is left unset when the row agrees.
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
