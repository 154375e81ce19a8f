// The size in pixels of the window's buffer on a Wayland output, so that the picture is drawn
// at the output's own pixels: the window's size in the compositor's logical units times the
// output's scale, a whole number (wl_output.scale, wl_surface.set_buffer_scale) or a fraction
// in 120ths (wp_fractional_scale_v1, shown through wp_viewport).
#pragma once

namespace clx::wayland {

// 120ths of a scale: 120 is 1, 180 is 1.5, 240 is 2.
inline constexpr int ScaleDenominator = 120;

struct BufferSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const BufferSize&, const BufferSize&) = default;
};

// A logical size at a scale of scale120 / 120, each side rounded to the nearest pixel (halves
// away from zero, as the fractional-scale protocol asks) and at least 1. No scale (0 or less)
// is a scale of 1; an empty logical size gives an empty buffer.
BufferSize buffer_size(int logicalWidth, int logicalHeight, int scale120);

// The whole scale the window's buffer takes from the scales of the outputs it is on: the
// largest of them, so that the picture is sharp on the finest one (the others scale it down);
// 1 when it is on none yet.
int whole_buffer_scale(const int* outputScales, int count);

}  // namespace clx::wayland
