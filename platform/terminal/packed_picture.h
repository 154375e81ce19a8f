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

class PackedPicture {
public:
    static constexpr int WordsPerRow = ScreenWidth / 64;
    static_assert(ScreenWidth % 64 == 0);

    [[nodiscard]] bool at(int x, int y) const { return ((word(x, y) >> (x & 63)) & 1u) != 0; }
    void put(int x, int y, bool on) {
        const std::uint64_t bit = std::uint64_t{1} << (x & 63);
        std::uint64_t& w = words_[index(x, y)];
        w = on ? (w | bit) : (w & ~bit);
    }
    // Pixels x0 to x1 of row y, from a row of surface pixels (one byte each, 0 or 1).
    void copy_row(int y, int x0, int x1, const std::uint8_t* surfaceRow);
    void copy_all(const Surface::Pixels& pixels);
    void clear_span(int y, int x0, int x1);
    void clear() { words_.fill(0); }

    // The pixels of rect as bytes, row by row; whether they are those bytes; the bytes put back.
    void gather(const SurfaceRect& rect, std::vector<std::uint8_t>& out) const;
    [[nodiscard]] bool same(const SurfaceRect& rect, const std::vector<std::uint8_t>& kept) const;
    void scatter(const SurfaceRect& rect, const std::vector<std::uint8_t>& kept);

    // The smallest rectangle within `within` (cut to the surface) that holds every pixel where
    // this picture and `after` differ; empty when they agree there.
    [[nodiscard]] SurfaceRect changed_rect(const Surface::Pixels& after, const SurfaceRect& within) const;

private:
    [[nodiscard]] static std::size_t index(int x, int y) {
        return static_cast<std::size_t>(y) * WordsPerRow + static_cast<std::size_t>(x >> 6);
    }
    [[nodiscard]] std::uint64_t word(int x, int y) const { return words_[index(x, y)]; }
    // Whether row y differs from `row` anywhere in x0..x1, and where first and last.
    [[nodiscard]] bool row_differs(int y, int x0, int x1, const std::uint8_t* row, int& first, int& last) const;

    std::array<std::uint64_t, static_cast<std::size_t>(ScreenHeight) * WordsPerRow> words_{};
};

}  // namespace clx
