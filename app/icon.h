// The program's icon, drawn from its own numerals: a dark rounded screen with the clock face
// across it, as the clock shows it at 10:08, cut to the numerals and kept at the 4:3 look
// (each surface pixel 2.4 times as tall as wide). The numerals are the images the program
// builds at start-up, so the icon always matches them; the build writes it as PNG files for
// the desktop (tools/make_icons.cpp) and the window sets it as its own icon.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/screen.h"

namespace clx {

// The time on the icon's face: 10:08.
inline constexpr int IconHour = 10;
inline constexpr int IconMinute = 8;

// A square picture: size x size pixels, row by row from the top, each 0xAARRGGBB with straight
// (not premultiplied) alpha.
struct IconImage {
    int size = 0;
    std::vector<std::uint32_t> argb;
    [[nodiscard]] std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y * size + x)]; }
};

// Where the parts of the icon lie, as fractions of its side (0 to 1, from the top left).
struct IconLayout {
    double bodyLeft, bodyTop, bodyRight, bodyBottom, bodyRadius;  // the rounded screen with its rim
    double rim;                                                   // the rim's width
    double faceLeft, faceTop, faceRight, faceBottom;              // the numerals' band
};

// The lit bounding box of the face at IconHour:IconMinute, in surface pixels, corners included, with the
// surface it was cut from.
struct IconFace {
    Surface surface;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};
IconFace icon_face();

// The layout of an icon of size x size pixels for this face: its band is as wide as the screen
// allows, at the face's 4:3 shape.
IconLayout icon_layout(const IconFace& face, int size);

// The face with its strokes widened so that each is at least about half an icon pixel wide and
// tall at this size (small icons); the face itself where they already are.
IconFace thicken(const IconFace& face, int size);

// The icon at size x size pixels (size 1 to 4096), smoothed by sampling every pixel at
// several points. Throws std::invalid_argument for another size.
IconImage draw_icon(int size);

}  // namespace clx
