// Drawing and images on the surface: ellipses and arcs, lines, boxes, flood fills, and the
// capture and exclusive-or stamp of rectangular one-bit images. Pixel-exact; any input is safe
// (NaN, infinities and huge values draw what lies on the surface, often nothing).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "frame/screen.h"

namespace clx {

// An arc runs counter-clockwise from start to end, in radians (0 right, pi/2 up).
struct Arc {
    double start;
    double end;
};

// Omitted colour: the screen's default colour (1). Omitted aspect: the screen's default aspect.
void draw_ellipse(Screen& screen, double x, double y, double radius,
                  std::optional<int> colour = std::nullopt, std::optional<Arc> arc = std::nullopt,
                  std::optional<double> aspect = std::nullopt);
void draw_line(Screen& screen, double x1, double y1, double x2, double y2,
               std::optional<int> colour = std::nullopt);
void draw_box(Screen& screen, double x1, double y1, double x2, double y2,
              std::optional<int> colour = std::nullopt);
void fill_box(Screen& screen, double x1, double y1, double x2, double y2,
              std::optional<int> colour = std::nullopt);
// Omitted border colour: the fill colour.
void flood_fill(Screen& screen, double x, double y, std::optional<int> colour = std::nullopt,
                std::optional<int> border = std::nullopt);

// Rounds a real number to a whole pixel, to the nearest with halves to even, saturating far
// outside the surface so that NaN, infinities and huge values stay harmless (NaN maps far off).
int round_coordinate(double value);

// ---- images ----
// The byte layout: width (2 bytes, little-endian), height (2 bytes), then height rows of
// ceil(width / 8) bytes, pixel 0 in the most significant bit, unused low bits 0.
inline constexpr std::size_t ImageStoreWords = 801;
using ImageStore = std::array<std::uint32_t, ImageStoreWords>;

[[nodiscard]] constexpr std::size_t image_size(int width, int height) {
    return 4 + static_cast<std::size_t>(height) * static_cast<std::size_t>((width + 7) / 8);
}
std::span<std::uint8_t> store_bytes(ImageStore& store);
std::span<const std::uint8_t> store_bytes(const ImageStore& store);

// A read-only view of a DigitImage held in a byte store.
struct DigitImage {
    std::span<const std::uint8_t> bytes;
    [[nodiscard]] int width() const { return bytes[0] | (bytes[1] << 8); }
    [[nodiscard]] int height() const { return bytes[2] | (bytes[3] << 8); }
    [[nodiscard]] int row_bytes() const { return (width() + 7) / 8; }
    [[nodiscard]] bool pixel(int x, int y) const {
        return (bytes[4 + static_cast<std::size_t>(y * row_bytes() + x / 8)] >> (7 - x % 8)) & 1;
    }
};

// Copies the rectangle between two corners (any order, both included) into store.
// Fatal error 5 when a corner is off the surface or the store is too small.
void capture_image(Screen& screen, double x1, double y1, double x2, double y2,
                   std::span<std::uint8_t> store);
// Exclusive-ors the image onto the surface with its top-left pixel at (x, y).
// Fatal error 5 when its top-left or bottom-right corner is off the surface.
void stamp_image(Screen& screen, double x, double y, DigitImage image);

}  // namespace clx
