// The part of the picture that turns between two states and back again, over and over (the
// colon's dots, lit and put out every second), found from the pictures presented, and what
// the window needs to show it on a sub-surface of its own: the picture's main buffer then holds
// the part put out, and a small buffer above it holds the part lit, drawn once, shown and
// hidden by the sub-surface's stacking alone. No buffer changes hands at a colon edge, so the
// compositor sends nothing back (a buffer given back is a message on the connection the keys
// come on, and would wake the wait for them).
//
// Plain code over the 640 x 200 surface and the sharp scale (platform/fit.h), without any
// Wayland library, so that it can be checked on its own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frame/screen.h"
#include "platform/fit.h"

namespace clx::wayland {

// The two-state part, learned from the changes of the picture: a change confined to a small
// rectangle, followed by the change back to exactly what was there before. The state with more
// ink is "lit".
class Blink {
public:
    // A blinking part is at most this many surface pixels across and down (the colon's dots are
    // 23 x 46): a larger change (a new numeral, another screen) is not one.
    static constexpr int MaxWidth = 64;
    static constexpr int MaxHeight = 64;

    enum class State : std::uint8_t {
        Neither,  // the picture shows something else there (or nothing is learned)
        Out,
        Lit,
    };

    // The picture on show went from `before` to `after`.
    void observe(const SurfacePixels& before, const SurfacePixels& after);
    // Forgets what was learned.
    void forget();

    [[nodiscard]] bool known() const { return known_; }
    // The rectangle of the surface that blinks (valid when known).
    [[nodiscard]] const SurfaceRect& region() const { return region_; }
    // What `picture` shows in the region.
    [[nodiscard]] State state_of(const SurfacePixels& picture) const;
    // `picture` with the region put out.
    void put_out(const SurfacePixels& picture, SurfacePixels& out) const;

private:
    bool known_ = false;
    SurfaceRect region_;
    std::vector<std::uint8_t> lit_;
    std::vector<std::uint8_t> out_;
    // The last small change, waiting for its change back.
    bool haveLast_ = false;
    SurfaceRect lastRegion_;
    std::vector<std::uint8_t> lastBefore_;
    std::vector<std::uint8_t> lastAfter_;
};

// Where the lit part goes in the output, at the sharp scale laid out for it: the output pixels
// the region reaches, widened to whole multiples of `scale` (the buffer's scale: the sub-surface
// stands at whole logical units and its buffer is whole logical units in size), and the surface
// pixels those output pixels read. Empty (box of no size) when the widened box would leave the
// picture's box, or the region reaches no pixel.
struct DotsPlace {
    FitBox box;        // in output pixels
    SurfaceRect read;  // the surface pixels the box's pixels are drawn from
    [[nodiscard]] bool empty() const { return box.width <= 0 || box.height <= 0; }
};

// The sharp scale's samples of a laid-out box, computed as SharpScaler computes them, so that a
// part of the output can be drawn into a buffer of that part's own size.
class BoxSamples {
public:
    void lay_out(const FitBox& box);
    [[nodiscard]] const FitBox& box() const { return box_; }
    // The place of the lit part of `region` at `scale` (see DotsPlace).
    [[nodiscard]] DotsPlace place_of(const SurfaceRect& region, int scale) const;
    // Draws the output pixels of `place.box` from `surface` into `out` (the box's top-left pixel,
    // `pitch` pixels a row), exactly as a drawing of the whole output gives them.
    void draw(const std::uint8_t* surface, const DotsPlace& place, const std::uint32_t* palette, std::uint32_t* out,
              std::ptrdiff_t pitch);

private:
    FitBox box_;
    std::vector<AxisSample> cols_, rows_;
    std::vector<AxisSample> partCols_, partRows_;
};

}  // namespace clx::wayland
