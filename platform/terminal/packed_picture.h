// A 640 x 200 picture at one bit a pixel: the terminal renderer's own copies of the surface
// (what it last saw, and the surface without the cells shown as text) in an eighth of the
// surface's bytes. Rectangles are in surface pixels, corners included, and lie on the surface.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/screen.h"

namespace clx {

// The pixels of a rectangle of a picture packed as the surface is (rect on the surface), kept
// row after row: each row as the picture's words that the rectangle covers, with the bits of
// pixels outside it 0. What the terminal keeps of a change it may meet again.
using PackedPart = std::vector<std::uint64_t>;
// The words that rect takes.
[[nodiscard]] std::size_t packed_size(const SurfaceRect& rect);
void gather_part(const Surface::Pixels& picture, const SurfaceRect& rect, PackedPart& out);
[[nodiscard]] bool part_is(const Surface::Pixels& picture, const SurfaceRect& rect, const PackedPart& kept);
void scatter_part(Surface::Pixels& picture, const SurfaceRect& rect, const PackedPart& kept);

class PackedPicture {
public:
    static constexpr int WordsPerRow = Surface::WordsPerRow;

    [[nodiscard]] bool at(int x, int y) const { return ((word(x, y) >> (x & 63)) & 1u) != 0; }
    void put(int x, int y, bool on) {
        const std::uint64_t bit = std::uint64_t{1} << (x & 63);
        std::uint64_t& w = words_[index(x, y)];
        w = on ? (w | bit) : (w & ~bit);
    }
    // Pixels x0 to x1 of row y, from the surface (packed as this picture is).
    void copy_row(int y, int x0, int x1, const Surface& surface);
    void copy_all(const Surface& surface) { words_ = surface.pixels; }
    void clear_span(int y, int x0, int x1);
    void clear() { words_.fill(0); }

    // The pixels of rect kept (see PackedPart); whether they are those; the kept ones put back.
    void gather(const SurfaceRect& rect, PackedPart& out) const { gather_part(words_, rect, out); }
    [[nodiscard]] bool same(const SurfaceRect& rect, const PackedPart& kept) const { return part_is(words_, rect, kept); }
    void scatter(const SurfaceRect& rect, const PackedPart& kept) { scatter_part(words_, rect, kept); }

    // The smallest rectangle within `within` (cut to the surface) that holds every pixel where
    // this picture and `after` differ; empty when they agree there.
    [[nodiscard]] SurfaceRect changed_rect(const Surface& after, const SurfaceRect& within) const;

private:
    [[nodiscard]] static std::size_t index(int x, int y) { return Surface::word_index(x, y); }
    [[nodiscard]] std::uint64_t word(int x, int y) const { return words_[index(x, y)]; }
    // Whether row y differs from the surface's anywhere in x0..x1, and where first and last.
    [[nodiscard]] bool row_differs(int y, int x0, int x1, const Surface& surface, int& first, int& last) const;

    Surface::Pixels words_{};
};

}  // namespace clx
