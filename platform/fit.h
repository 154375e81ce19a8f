// Where the 640 x 200 surface goes on a display, and how it is scaled there: the arithmetic
// of the window and terminal backends, kept apart from SDL and from any terminal so that it
// can be checked on its own. Needs only the surface's size and SurfaceRect from frame/screen.h.
//
// The drawings assume a 4:3 screen, so the surface is shown in the largest 4:3 box that fits
// the output (each surface pixel 2.4 times as tall as wide), centred, with black bars on the
// other sides. An output is counted in units of its own: square pixels in a window, character
// cells of a measured shape in a terminal. In a window the surface is kept sharp by a first
// enlargement by whole factors with nearest-neighbour sampling to at least the box's size,
// then a smooth scale down into it (SharpScaler, below).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/screen.h"

namespace clx {

// The shape of one unit of an output: its width and its height in any common length (a pixel
// is 1 x 1; a terminal cell of 9 x 18 pixels is 9 x 18, or 1 x 2). Both sides at least 1.
struct UnitShape {
    std::int64_t width = 1;
    std::int64_t height = 1;
    friend bool operator==(const UnitShape&, const UnitShape&) = default;
};

// A rectangle in output units.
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

// The largest 4:3 box within an output of outputWidth x outputHeight units of the given shape,
// centred (an odd leftover unit goes to the right or bottom bar). The side that does not fill
// the output is rounded to the nearest whole unit (halves up), is at least one unit and never
// exceeds the output. An empty or negative output, or a unit without area, gives an empty box
// at 0, 0. A unit whose sides (in lowest terms) exceed 2^24 is taken at a coarser scale of
// nearly the same shape.
FitBox fit_box(int outputWidth, int outputHeight, UnitShape unit = {});

// The whole factors that bring the 640 x 200 surface to at least boxWidth x boxHeight:
// ceil(boxWidth / 640) and ceil(boxHeight / 200), each at least 1, and each lowered where
// needed so that the enlarged surface stays within maxWidth x maxHeight (the largest texture
// the renderer takes; 0 or less means no limit).
Prescale prescale_factors(int boxWidth, int boxHeight, int maxWidth = 0, int maxHeight = 0);

// The size of the first window, in the units of the desktop's usable area (usableWidth x
// usableHeight; 0 or less: unknown), which are the window's units too, so that a desktop that
// scales its windows (HiDPI) gets the same share of the screen. Without a preferred size:
// the largest box of exactly 4:3 whose sides are whole multiples of 32 x 24 within three
// quarters of each side of the usable area; 960 x 720 where the area is unknown. A preferred
// size (both sides above 0, as tools ask for one) is used as it is where it fits the usable
// area. Never below 320 x 240.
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

// The bounding rectangle of the pixels in which two 640 x 200 surfaces (one byte a pixel,
// colour in the lowest bit) differ; empty when they are the same.
SurfaceRect changed_rect(const std::uint8_t* before, const std::uint8_t* after);
// The same, looking only within `within` (the part written since `before`): the pixels
// outside it are taken as the same.
SurfaceRect changed_rect(const std::uint8_t* before, const std::uint8_t* after, const SurfaceRect& within);

// A rectangle r of a picture kept row after row, `pitch` elements a row (ScreenWidth for a
// picture of the surface's size): its elements copied out row after row, whether it holds such a copy, and a copy
// put back. What a backend keeps of a change it may meet again (the colon lit and put out).
template <class T>
void copy_part(const T* picture, std::size_t pitch, const SurfaceRect& r, std::vector<T>& out) {
    out.clear();
    for (int y = r.y0; y <= r.y1; ++y) {
        const T* row = picture + static_cast<std::size_t>(y) * pitch;
        out.insert(out.end(), row + r.x0, row + r.x1 + 1);
    }
}
template <class T>
[[nodiscard]] bool part_holds(const T* picture, std::size_t pitch, const SurfaceRect& r, const std::vector<T>& kept) {
    const auto width = static_cast<std::size_t>(r.x1 - r.x0 + 1);
    if (kept.size() != width * static_cast<std::size_t>(r.y1 - r.y0 + 1)) return false;
    const T* k = kept.data();
    for (int y = r.y0; y <= r.y1; ++y, k += width) {
        const T* row = picture + static_cast<std::size_t>(y) * pitch + r.x0;
        if (!std::equal(row, row + width, k)) return false;
    }
    return true;
}
template <class T>
void put_part(T* picture, std::size_t pitch, const SurfaceRect& r, const std::vector<T>& kept) {
    const auto width = static_cast<std::size_t>(r.x1 - r.x0 + 1);
    const T* k = kept.data();
    for (int y = r.y0; y <= r.y1; ++y, k += width)
        std::memcpy(picture + static_cast<std::size_t>(y) * pitch + r.x0, k, width * sizeof(T));
}

// The most rectangles changed_rects gives for one change.
inline constexpr int MaxChangedRects = 8;

struct ChangedRects {
    std::array<SurfaceRect, MaxChangedRects> rects{};
    int count = 0;
};

// The pixels in which two 640 x 200 surfaces differ, as rectangles cut apart wherever a whole
// row or column of unchanged pixels runs between changed parts (the colon's two dots, the
// colon and a new numeral), each tight around the changes it holds. No two rectangles share a
// row and a column, and at least one unchanged row or column lies between any two, so the
// output pixels that they reach through the sharp scale (output_span) never overlap: each is
// drawn and sent once. A change of more parts than MaxChangedRects keeps some parts together
// in one rectangle. None when the surfaces are the same.
ChangedRects changed_rects(const std::uint8_t* before, const std::uint8_t* after);
// The same, looking only within `within`.
ChangedRects changed_rects(const std::uint8_t* before, const std::uint8_t* after, const SurfaceRect& within);

// Number of colour levels of a blended pixel: level 0 is colour 0, level 256 colour 1.
inline constexpr int BlendLevels = 257;

// Draws the output pixels columns x rows of the box from the 640 x 200 `surface`: pixel
// (ox, oy) of the box, blended from the samples cols[ox] and rows[oy], is written as
// palette[level] to box[oy * pitch + ox]. `box` points at the box's top-left pixel, `pitch`
// counts pixels from one row to the next. The spans must lie within cols and rows.
void scale_sharp(const std::uint8_t* surface, const std::vector<AxisSample>& cols,
                 const std::vector<AxisSample>& rows, OutputSpan columns, OutputSpan rowSpan,
                 const std::uint32_t* palette, std::uint32_t* box, std::ptrdiff_t pitch);


// The sharp scale of one output, laid out once for its size and then drawn in whole or in
// part: the box, the samples of its every column and row, and colour 1 blended with black at
// each level. After a change of the surface only the output pixels the changed surface pixels
// reach are drawn again, and they come out exactly as in a drawing of the whole output.
class SharpScaler {
public:
    // Lays the box out for an output of outputWidth x outputHeight pixels.
    void lay_out(int outputWidth, int outputHeight);
    // Lays the box out at `box`, which must lie within the output (a drifting picture).
    void lay_out(int outputWidth, int outputHeight, FitBox box);
    // The pixel values of each blend level, from colour 0 (level 0) to colour 1 (the last);
    // set by the owner in the pixel format of its output.
    std::array<std::uint32_t, BlendLevels>& palette() { return palette_; }
    [[nodiscard]] const FitBox& box() const { return box_; }

    // Draws the whole output: the bars in colour 0 and the box from the 640 x 200 `surface`.
    // `output` is its top-left pixel and `pitch` counts pixels from one row to the next.
    void draw_all(const std::uint8_t* surface, std::uint32_t* output, std::ptrdiff_t pitch) const;
    // Draws again the output pixels that the surface pixels of `changed` reach, from `surface`
    // (which holds the change); returns them as a rectangle of the output, empty when the change
    // reaches none.
    FitBox draw_changed(const std::uint8_t* surface, const SurfaceRect& changed, std::uint32_t* output,
                        std::ptrdiff_t pitch) const;
    // The rectangle of the output that draw_changed would draw for `changed` (empty when none),
    // and in `read` the surface pixels its samples read: the output pixels drawn depend on
    // those alone.
    FitBox reach(const SurfaceRect& changed, SurfaceRect& read) const;

private:
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    FitBox box_;
    std::vector<AxisSample> cols_, rows_;
    std::array<std::uint32_t, BlendLevels> palette_{};
};

}  // namespace clx
