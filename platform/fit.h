// Where the 640 x 200 surface goes in a window: the arithmetic of the window backend, kept
// apart from SDL so that it can be checked on its own.
//
// The drawings assume a 4:3 screen, so the surface is shown in the largest 4:3 box that fits
// the window's output (each surface pixel 2.4 times as tall as wide), centred, with black bars
// on the other sides. To stay sharp it is first enlarged by whole factors with
// nearest-neighbour sampling to at least the box's size, then smoothly scaled down into it.
#pragma once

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

}  // namespace clx
