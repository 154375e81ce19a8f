// Where the 640 x 200 surface goes in a window: the arithmetic of the window backend, kept
// apart from SDL so that it can be checked on its own.
//
// The drawings assume a 4:3 screen, so the surface is shown in the largest 4:3 box that fits
// the window's output (each surface pixel 2.4 times as tall as wide), centred, with black bars
// on the other sides. To stay sharp it is first enlarged by whole factors with
// nearest-neighbour sampling to at least the box's size, then smoothly scaled down into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace clx {

// A rectangle in output pixels.
struct FitBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const FitBox&, const FitBox&) = default;
};

// Whole enlargement factors across and down.
struct Prescale {
    int x = 1;
    int y = 1;
    friend bool operator==(const Prescale&, const Prescale&) = default;
};

// The logical shape of the box: 4:3, the 640 x 480 of a 4:3 screen.
inline constexpr int BoxAspectWidth = 4;
inline constexpr int BoxAspectHeight = 3;

// The largest 4:3 box within an output of outputWidth x outputHeight pixels, centred (an odd
// leftover pixel goes to the right or bottom bar). Its sides are rounded to the nearest whole
// pixel and never exceed the output. An empty or negative output gives an empty box at 0, 0.
FitBox fit_box(int outputWidth, int outputHeight);

// The whole factors that bring the 640 x 200 surface to at least boxWidth x boxHeight:
// ceil(boxWidth / 640) and ceil(boxHeight / 200), each at least 1, and each lowered where
// needed so that the enlarged surface stays within maxWidth x maxHeight (the largest texture
// the renderer takes; 0 or less means no limit).
Prescale prescale_factors(int boxWidth, int boxHeight, int maxWidth = 0, int maxHeight = 0);

// The size of the first window: the preferred size where it fits within the usable part of
// the desktop (usableWidth x usableHeight, 0 or less: unknown), otherwise the largest 4:3
// size within nine tenths of it; never below 320 x 240. A preferred size with a side of 0 or
// less stands for 640 x 480.
struct WindowSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
WindowSize first_window_size(int preferredWidth, int preferredHeight, int usableWidth,
                             int usableHeight);

// ---- The sharp scale, pixel by pixel ----
// The window shows the surface enlarged by whole factors (nearest neighbour) and then scaled
// linearly into the box. Both steps together give each output pixel as a blend of at most
// two surface pixels across and two down; the arithmetic below computes that blend directly,
// so that any part of the box can be drawn again on its own and come out exactly as it does
// in a drawing of the whole box.

// Where one output pixel of a box side samples: the surface pixels `first` and `second`
// (second = first or first + 1) and the weight of `second` in 256ths (0 to 255).
struct AxisSample {
    int first = 0;
    int second = 0;
    int weight = 0;
    friend bool operator==(const AxisSample&, const AxisSample&) = default;
};

// The samples of the boxSize output pixels along one side, for a surface side of
// surfaceSize pixels enlarged `factor` times: output pixel o samples the enlarged picture at
// (o + 1/2) * surfaceSize * factor / boxSize - 1/2, clamped to its edge pixels. Fills `out`
// with boxSize entries (none when boxSize <= 0 or surfaceSize <= 0); factor is at least 1.
void axis_samples(int boxSize, int surfaceSize, int factor, std::vector<AxisSample>& out);

// A run of output pixels [begin, end) along one side of the box; empty when begin == end.
struct OutputSpan {
    int begin = 0;
    int end = 0;
    friend bool operator==(const OutputSpan&, const OutputSpan&) = default;
};

// The output pixels whose samples read any of the surface pixels first to last: every
// output pixel that changes when only those surface pixels change. Empty when none does.
OutputSpan output_span(const std::vector<AxisSample>& samples, int first, int last);

// A rectangle of surface pixels, corners included: x0 to x1, y0 to y1; empty when x1 < x0.
struct SurfaceRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;
    int y1 = -1;
    [[nodiscard]] bool empty() const { return x1 < x0 || y1 < y0; }
    friend bool operator==(const SurfaceRect&, const SurfaceRect&) = default;
};

// The bounding rectangle of the pixels in which two 640 x 200 surfaces (one byte a pixel,
// colour in the lowest bit) differ; empty when they are the same.
SurfaceRect changed_rect(const std::uint8_t* before, const std::uint8_t* after);

// Number of colour levels of a blended pixel: level 0 is colour 0, level 256 colour 1.
inline constexpr int BlendLevels = 257;

// Draws the output pixels columns x rows of the box from the 640 x 200 `surface`: pixel
// (ox, oy) of the box, blended from the samples cols[ox] and rows[oy], is written as
// palette[level] to box[oy * pitch + ox]. `box` points at the box's top-left pixel, `pitch`
// counts pixels from one row to the next. The spans must lie within cols and rows.
void scale_sharp(const std::uint8_t* surface, const std::vector<AxisSample>& cols,
                 const std::vector<AxisSample>& rows, OutputSpan columns, OutputSpan rowSpan,
                 const std::uint32_t* palette, std::uint32_t* box, std::ptrdiff_t pitch);

}  // namespace clx
