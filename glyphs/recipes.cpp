// The ten numeral recipes. Each table row is one stroke, in drawing order, with the columns
//   #, operation, centre or first point, radius or second point, colour, arc, aspect.
// Horizontal-pass coordinates are written in terms of h, vertical-pass ones in terms of c and
// v; at h = c and v = 99 the two passes draw the same strokes unless a comment says otherwise.
// Every ellipse has radius 50 and colour 1; every line takes the default colour.
#include <array>

#include "glyphs/recipes.h"

namespace clx::glyphs {

namespace {

constexpr Op Ellipse = Op::Ellipse;
constexpr Op Line = Op::Line;
constexpr Op FillBox = Op::FillBox;
constexpr Op FloodFill = Op::FloodFill;

// ---- numeral 0: an oval ring around row 99, 50 across and 36 down ----
constexpr std::array<Stroke, 1> Zero_H{{
    //  #  operation  centre / first   radius / second    colour   arc        aspect
    {1, Ellipse,   {H, 99},         radius(50),        1,       Whole,     Aspect5_7},
}};
constexpr std::array<Stroke, 1> Zero_V{{
    {1, Ellipse,   {C, V},          radius(50),        1,       Whole,     Aspect5_7},
}};

// ---- numeral 1: a stem of nine one-pixel columns on a foot, with a solid flag ----
constexpr std::array<Stroke, 1> One_H{{
    {1, Line,      {H, 71},         Point{H, 135},     Default, None,      None},
}};
constexpr std::array<Stroke, 5> One_Single{{
    {2, FillBox,   {C - 16, 137},   Point{C + 16, 133}, 1,      None,      None},
    {3, Line,      {C - 16, 71},    Point{C + 4, 63},  Default, None,      None},
    {4, Line,      {C - 16, 71},    Point{C, 71},      Default, None,      None},
    {5, Line,      {C + 4, 63},     Point{C + 4, 71},  Default, None,      None},
    {6, FloodFill, {C, 67},         Second{},          Default, None,      None},
}};

// ---- numeral 2: a top bowl, a curve down to the left, a short upright and a foot ----
constexpr std::array<Stroke, 4> Two_H{{
    {1, Ellipse,   {H, 81},         radius(50),        1,       arc(4.6f, 3.0f),  Aspect5_14},
    {2, Ellipse,   {H, 117},        radius(50),        1,       arc(1.5f, 3.1f),  Aspect5_14},
    {3, Line,      {H - 51, 117},   Point{H - 51, 135}, Default, None,     None},
    {4, Line,      {H - 51, 135},   Point{H + 51, 135}, Default, None,     None},
}};
constexpr std::array<Stroke, 4> Two_V{{
    {1, Ellipse,   {C, V - 18},     radius(50),        1,       arc(4.6f, 3.0f),  Aspect5_14},
    {2, Ellipse,   {C, V + 18},     radius(50),        1,       arc(1.5f, 3.1f),  Aspect5_14},
    {3, Line,      {C - 51, V + 18}, Point{C - 51, V + 36}, Default, None, None},
    {4, Line,      {C - 51, V + 36}, Point{C + 51, V + 36}, Default, None, None},
}};

// ---- numeral 3: two flat bowls open to the left, meeting at row 99 ----
constexpr std::array<Stroke, 2> Three_H{{
    {1, Ellipse,   {H, 81},         radius(50),        1,       arc(4.6f, 3.0f),  Aspect5_14},
    {2, Ellipse,   {H, 117},        radius(50),        1,       arc(3.0f, 1.5f),  Aspect5_14},
}};
constexpr std::array<Stroke, 2> Three_V{{
    {1, Ellipse,   {C, V - 18},     radius(50),        1,       arc(4.6f, 3.0f),  Aspect5_14},
    {2, Ellipse,   {C, V + 18},     radius(50),        1,       arc(3.0f, 1.5f),  Aspect5_14},
}};

// ---- numeral 4: a crossbar on row 99, a diagonal up to a thick stem right of the centre ----
// The stem's offsets are 25, 26 and 28 (none at 27); the pass over h closes the gap.
constexpr std::array<Stroke, 5> Four_H{{
    {1, Line,      {H + 50, 99},    Point{H - 50, 99}, Default, None,      None},
    {2, Line,      {H - 50, 99},    Point{H + 27, 63}, Default, None,      None},
    {3, Line,      {H + 25, 63},    Point{H + 25, 135}, Default, None,     None},
    {4, Line,      {H + 26, 63},    Point{H + 26, 135}, Default, None,     None},
    {5, Line,      {H + 28, 63},    Point{H + 28, 135}, Default, None,     None},
}};
constexpr std::array<Stroke, 5> Four_V{{
    {1, Line,      {C + 50, V},     Point{C - 50, V},  Default, None,      None},
    {2, Line,      {C - 50, V},     Point{C + 27, V - 36}, Default, None,  None},
    {3, Line,      {C + 25, V - 36}, Point{C + 25, V + 36}, Default, None, None},
    {4, Line,      {C + 26, V - 36}, Point{C + 26, V + 36}, Default, None, None},
    {5, Line,      {C + 28, V - 36}, Point{C + 28, V + 36}, Default, None, None},
}};

// ---- numeral 5: a top bar, an upright on the left, a bowl open to the left ----
constexpr std::array<Stroke, 4> Five_H{{
    {1, Line,      {H + 50, 63},    Point{H - 49, 63}, Default, None,      None},
    {2, Line,      {H - 49, 63},    Point{H - 49, 99}, Default, None,      None},
    {3, Ellipse,   {H, 106},        radius(50),        1,       arc(1.6f, 2.75f), Aspect5_14},
    {4, Ellipse,   {H, 113},        radius(50),        1,       arc(3.4f, 1.6f),  Aspect25_51},
}};
constexpr std::array<Stroke, 4> Five_V{{
    {1, Line,      {C + 50, V - 36}, Point{C - 49, V - 36}, Default, None, None},
    {2, Line,      {C - 49, V - 36}, Point{C - 49, V}, Default, None,      None},
    {3, Ellipse,   {C, V + 7},      radius(50),        1,       arc(1.6f, 2.75f), Aspect5_14},
    {4, Ellipse,   {C, V + 14},     radius(50),        1,       arc(3.4f, 1.6f),  Aspect25_51},
}};

// ---- numeral 6: a hook over the top into a long back, down into a closed loop ----
// The hook sits on row 80 in the horizontal pass but on v - 18 (row 81 at v = 99) in the
// vertical one.
constexpr std::array<Stroke, 4> Six_H{{
    {1, Ellipse,   {H, 80},         radius(50),        1,       arc(0.2f, 1.5f),  Aspect5_14},
    {2, Ellipse,   {H, 99},         radius(50),        1,       arc(1.5f, 3.35f), Aspect5_7},
    {3, Line,      {H - 50, 105},   Point{H - 50, 110}, Default, None,     None},
    {4, Ellipse,   {H, 113},        radius(50),        1,       Whole,     Aspect25_51},
}};
constexpr std::array<Stroke, 4> Six_V{{
    {1, Ellipse,   {C, V - 18},     radius(50),        1,       arc(0.2f, 1.5f),  Aspect5_14},
    {2, Ellipse,   {C, V},          radius(50),        1,       arc(1.5f, 3.35f), Aspect5_7},
    {3, Line,      {C - 50, V + 6}, Point{C - 50, V + 11}, Default, None,  None},
    {4, Ellipse,   {C, V + 14},     radius(50),        1,       Whole,     Aspect25_51},
}};

// ---- numeral 7: a top bar and a thick diagonal of two lines two pixels apart ----
constexpr std::array<Stroke, 3> Seven_H{{
    {1, Line,      {H - 50, 63},    Point{H + 47, 63}, Default, None,      None},
    {2, Line,      {H + 48, 63},    Point{H - 26, 135}, Default, None,     None},
    {3, Line,      {H + 50, 63},    Point{H - 24, 135}, Default, None,     None},
}};
constexpr std::array<Stroke, 3> Seven_V{{
    {1, Line,      {C - 50, V - 36}, Point{C + 47, V - 36}, Default, None, None},
    {2, Line,      {C + 48, V - 36}, Point{C - 26, V + 36}, Default, None, None},
    {3, Line,      {C + 50, V - 36}, Point{C - 24, V + 36}, Default, None, None},
}};

// ---- numeral 8: two equal flat ovals, one above the other, meeting on row 99 ----
constexpr std::array<Stroke, 2> Eight_H{{
    {1, Ellipse,   {H, 81},         radius(50),        1,       Whole,     Aspect5_14},
    {2, Ellipse,   {H, 117},        radius(50),        1,       Whole,     Aspect5_14},
}};
constexpr std::array<Stroke, 2> Eight_V{{
    {1, Ellipse,   {C, V - 18},     radius(50),        1,       Whole,     Aspect5_14},
    {2, Ellipse,   {C, V + 18},     radius(50),        1,       Whole,     Aspect5_14},
}};

// ---- numeral 9: an upper loop, a short upright on its right, a tail down to the left ----
constexpr std::array<Stroke, 4> Nine_H{{
    {1, Ellipse,   {H, 85},         radius(50),        1,       Whole,     Aspect25_51},
    {2, Line,      {H + 50, 88},    Point{H + 50, 93}, Default, None,      None},
    {3, Ellipse,   {H, 99},         radius(50),        1,       arc(4.7f, 0.21f), Aspect5_7},
    {4, Ellipse,   {H, 117},        radius(50),        1,       arc(3.16f, 4.7f), Aspect5_14},
}};
constexpr std::array<Stroke, 4> Nine_V{{
    {1, Ellipse,   {C, V - 14},     radius(50),        1,       Whole,     Aspect25_51},
    {2, Line,      {C + 50, V - 11}, Point{C + 50, V - 6}, Default, None,  None},
    {3, Ellipse,   {C, V},          radius(50),        1,       arc(4.7f, 0.21f), Aspect5_7},
    {4, Ellipse,   {C, V + 18},     radius(50),        1,       arc(3.16f, 4.7f), Aspect5_14},
}};

// Every numeral but 1: h from c - 2 to c + 2, then v from 97 to 101, no single strokes.
// Numeral 1: h from c - 4 to c + 4, no vertical pass, then its single strokes.
constexpr std::array<Recipe, 10> Recipes{{
    {-2, 2, Zero_H, Zero_V, {}},
    {-4, 4, One_H, {}, One_Single},
    {-2, 2, Two_H, Two_V, {}},
    {-2, 2, Three_H, Three_V, {}},
    {-2, 2, Four_H, Four_V, {}},
    {-2, 2, Five_H, Five_V, {}},
    {-2, 2, Six_H, Six_V, {}},
    {-2, 2, Seven_H, Seven_V, {}},
    {-2, 2, Eight_H, Eight_V, {}},
    {-2, 2, Nine_H, Nine_V, {}},
}};

}  // namespace

const Recipe& recipe(int n) { return Recipes.at(static_cast<std::size_t>(n)); }

void draw_stroke(Screen& screen, const Stroke& s, PassValues p) {
    const double x1 = resolve(s.first.x, p);
    const double y1 = resolve(s.first.y, p);
    switch (s.op) {
        case Op::Ellipse: {
            std::optional<Arc> angles;
            if (s.arcAngles) angles = Arc{s.arcAngles->start, s.arcAngles->end};
            std::optional<double> aspect;
            if (s.aspect) aspect = *s.aspect;
            draw_ellipse(screen, x1, y1, s.second.radius, s.colour, angles, aspect);
            return;
        }
        case Op::Line:
            draw_line(screen, x1, y1, resolve(s.second.point.x, p), resolve(s.second.point.y, p),
                      s.colour);
            return;
        case Op::FillBox:
            fill_box(screen, x1, y1, resolve(s.second.point.x, p), resolve(s.second.point.y, p),
                     s.colour);
            return;
        case Op::FloodFill:
            // The border is the fill colour.
            flood_fill(screen, x1, y1, s.colour, std::nullopt);
            return;
    }
}

void draw_strokes(Screen& screen, std::span<const Stroke> table, PassValues values) {
    for (const Stroke& s : table) draw_stroke(screen, s, values);
}

}  // namespace clx::glyphs
