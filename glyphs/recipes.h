// The drawing recipes of the ten numerals, held as data: for each numeral a horizontal pass,
// a vertical pass and single strokes, each a table of strokes read by one drawing routine.
// Private to glyphs/ (and its tests); the rest of the program sees only glyphs.h.
#pragma once

#include <optional>
#include <span>

#include "frame/screen.h"
#include "glyphs/glyphs.h"

namespace clx::glyphs {

// What a coordinate is counted from: the horizontal pass value h, the vertical pass value v,
// the glyph centre c, or nothing (an absolute pixel position).
enum class Base { H, V, C, Const };

// One coordinate of a recipe: base + offset, e.g. h + 50, v - 36, c - 16, or 99.
struct Coord {
    Base base = Base::Const;
    int offset = 0;
    constexpr Coord() = default;
    constexpr Coord(int value) : offset(value) {}  // NOLINT: an absolute position reads as a number
    constexpr Coord(Base b, int off) : base(b), offset(off) {}
};
constexpr Coord operator+(Coord a, int k) { return {a.base, a.offset + k}; }
constexpr Coord operator-(Coord a, int k) { return {a.base, a.offset - k}; }

inline constexpr Coord H{Base::H, 0};
inline constexpr Coord V{Base::V, 0};
inline constexpr Coord C{Base::C, 0};

struct Point {
    Coord x;
    Coord y;
};

// The value of h, v and c during one repetition. A pass value that a table does not use may
// hold anything.
struct PassValues {
    float h = 0;
    float v = 0;
    float c = 0;
};

[[nodiscard]] constexpr float resolve(Coord k, PassValues p) {
    const float offset = static_cast<float>(k.offset);
    switch (k.base) {
        case Base::H: return p.h + offset;
        case Base::V: return p.v + offset;
        case Base::C: return p.c + offset;
        case Base::Const: break;
    }
    return offset;
}

enum class Op { Ellipse, Line, FillBox, FloodFill };

// The "radius or second point" column: a radius for an ellipse, a point for a line or a box,
// nothing for a flood fill.
struct Second {
    Point point{};
    float radius = 0;
    constexpr Second() = default;
    constexpr Second(Point p) : point(p) {}  // NOLINT: a second point reads as a point
    constexpr explicit Second(float r) : radius(r) {}
};
constexpr Second radius(float r) { return Second{r}; }

// An arc in single precision, counter-clockwise from start to end, radians.
struct ArcAngles {
    float start;
    float end;
};
constexpr std::optional<ArcAngles> arc(float start, float end) { return ArcAngles{start, end}; }

// Words for the table columns: "whole" (no angles), "-" (not used), "default" (no colour of
// its own: the screen's default colour).
inline constexpr std::nullopt_t Whole = std::nullopt;
inline constexpr std::nullopt_t None = std::nullopt;
inline constexpr std::nullopt_t Default = std::nullopt;

// The aspects the recipes use, as the divisions the builder performs, in single precision:
// with radius 50 they give vertical radii of 25, 36 and 18.
inline constexpr float Aspect25_51 = 25.0f / 51.0f;
inline constexpr float Aspect5_7 = 5.0f / 7.0f;
inline constexpr float Aspect5_14 = 5.0f / 14.0f;

// One row of a stroke table.
struct Stroke {
    int number;                     // as the stroke is numbered in its recipe
    Op op;
    Point first;                    // centre, first point or seed
    Second second;                  // radius or second point
    std::optional<int> colour;      // a flood fill's border is always its fill colour
    std::optional<ArcAngles> arcAngles;
    std::optional<float> aspect;
};

// One numeral: h runs from c + hFirst to c + hLast and v from VFirst to VLast, step 1.
struct Recipe {
    int hFirst;
    int hLast;
    std::span<const Stroke> horizontal;
    std::span<const Stroke> vertical;  // empty: no vertical pass
    std::span<const Stroke> single;    // drawn once each, after the passes
};

inline constexpr int VFirst = 97;
inline constexpr int VLast = 101;
inline constexpr float GlyphCentre = 319.0f;
inline constexpr int CaptureHalfWidth = 55;
inline constexpr int CaptureTop = 59;
inline constexpr int CaptureBottom = 139;

// The recipe of numeral n, 0-9.
const Recipe& recipe(int n);

// Draws one stroke with the given pass values.
void draw_stroke(Screen& screen, const Stroke& stroke, PassValues values);
// Draws every stroke of a table in order.
void draw_strokes(Screen& screen, std::span<const Stroke> table, PassValues values);

// Draws numeral n on the screen as it stands (no clearing, no capture): the horizontal pass,
// the vertical pass, then the single strokes, presenting a frame after every repetition of a
// pass. Reads c from the entry of xTable that its position index selects.
void draw_numeral(Screen& screen, int n, const DigitXTable& xTable);

}  // namespace clx::glyphs
