// The ten large numerals, drawn once from strokes at start-up and captured as images.
#pragma once

#include <array>

#include "frame/draw.h"
#include "frame/screen.h"

namespace clx {

// Screen x positions: entries 1-4 the face positions, entry 5 the glyph centre (319).
// positionIndex selects the entry in use.
struct DigitXTable {
    std::array<float, 11> x{};
    int positionIndex = 0;
};

// The ten numeral images, numeral n in store n, each a store of 801 four-byte words.
using DigitImageSet = std::array<ImageStore, 10>;

// The image of numeral n (0-9) held in its store.
DigitImage digit_image(const DigitImageSet& set, int n);

// Draws and captures all ten numerals, 9 first and 0 last; numeral 0 stays on the screen.
// Expects a blank screen. Presents a frame after every repetition of a pass.
void build_digit_images(Screen& screen, DigitImageSet& set, DigitXTable& xTable);

}  // namespace clx
