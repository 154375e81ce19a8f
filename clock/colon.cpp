// The colon: two filled dots between hours and minutes, flashed once a second, and the keys
// that command it on the running clock.
#include "clock/clock.h"

#include "frame/draw.h"
#include "frame/waits.h"

namespace clx {

namespace {
constexpr double UpperDotY = 81;
constexpr double LowerDotY = 117;
constexpr double DotRadius = 10;
constexpr std::int64_t PassesPerKeyStep = 240'000;

// Both outlines first, then both fills. In colour 1 the fills start on their own border
// colour when the colon is already there, so a second drawing changes nothing; in colour 0
// the outlines fence the fills, which clear the insides back to the background.
void strokes(Screen& screen, int colonX, int colour) {
    const double x = colonX;
    draw_ellipse(screen, x, UpperDotY, DotRadius, colour);
    draw_ellipse(screen, x, LowerDotY, DotRadius, colour);
    flood_fill(screen, x, UpperDotY, colour, colour);
    flood_fill(screen, x, LowerDotY, colour, colour);
}

// The pixels the strokes read and write: each outline is drawn before its fill and closes it,
// so neither fill reaches past its outline's box, here with a pixel to spare around both.
SurfaceRect colon_region(int colonX) {
    return {colonX - static_cast<int>(DotRadius) - 1, static_cast<int>(UpperDotY) - 5,
            colonX + static_cast<int>(DotRadius) + 1, static_cast<int>(LowerDotY) + 5};
}

// The region's pixels of each row: the row's words that the region covers (one or two, as
// it is at most 64 wide), with the bits outside it 0.
struct RegionWords {
    std::size_t first;  // the first word of the region's top row
    bool two;           // whether a row takes two words
    Surface::Word mask0;
    Surface::Word mask1;  // 0 when a row takes one word
    explicit RegionWords(const SurfaceRect& r)
        : first(Surface::word_index(r.x0, r.y0)), two((r.x1 >> 6) != (r.x0 >> 6)),
          mask0(Surface::span_mask(r.x0 >> 6, r.x0, r.x1)), mask1(two ? Surface::span_mask(r.x1 >> 6, r.x0, r.x1) : 0) {}
};

void copy_region(const Surface& s, const SurfaceRect& r, Surface::Word* out) {
    const RegionWords w(r);
    const Surface::Word* row = &s.pixels[w.first];
    for (int y = r.y0; y <= r.y1; ++y, row += Surface::WordsPerRow) {
        *out++ = row[0] & w.mask0;
        if (w.two) *out++ = row[1] & w.mask1;
    }
}

bool same_region(const Surface& s, const SurfaceRect& r, const Surface::Word* kept) {
    const RegionWords w(r);
    const Surface::Word* row = &s.pixels[w.first];
    Surface::Word differ = 0;
    if (w.two) {
        for (int y = r.y0; y <= r.y1; ++y, row += Surface::WordsPerRow, kept += 2)
            differ |= (kept[0] ^ (row[0] & w.mask0)) | (kept[1] ^ (row[1] & w.mask1));
    } else {
        for (int y = r.y0; y <= r.y1; ++y, row += Surface::WordsPerRow) differ |= *kept++ ^ (row[0] & w.mask0);
    }
    return differ == 0;
}

void put_region(Surface& s, const SurfaceRect& r, const Surface::Word* kept) {
    const RegionWords w(r);
    Surface::Word* row = &s.pixels[w.first];
    for (int y = r.y0; y <= r.y1; ++y, row += Surface::WordsPerRow) {
        row[0] = (row[0] & ~w.mask0) | *kept++;
        if (w.two) row[1] = (row[1] & ~w.mask1) | *kept++;
    }
}

// The strokes, or, where the same strokes met the same pixels before, the pixels they left.
void paint_colon(Screen& screen, int colonX, int colour) {
    const SurfaceRect region = colon_region(colonX);
    Surface& s = screen.surface;
    const bool fits = region.x0 >= 0 && region.x1 < ScreenWidth && region.y0 >= 0 && region.y1 < ScreenHeight &&
                      region.x1 - region.x0 + 1 <= DrawingMemo::MaxWidth &&
                      region.y1 - region.y0 + 1 <= DrawingMemo::MaxHeight;
    if (!fits) return strokes(screen, colonX, colour);
    DrawingMemo& memo = screen.memo;
    const int key = colonX * 2 + colour;
    DrawingMemo::Entry* slot = &memo.entries[0];
    for (DrawingMemo::Entry& e : memo.entries) {
        if (e.key == key && e.aspect == screen.defaultAspect && e.region == region && same_region(s, region, e.before.data())) {
            put_region(s, region, e.after.data());
            s.touched.add(e.wrote);
            e.lastUse = ++memo.uses;
            return;
        }
        if (e.lastUse < slot->lastUse) slot = &e;
    }
    slot->key = -1;
    copy_region(s, region, slot->before.data());
    const SurfaceRect earlier = s.touched;
    s.touched = SurfaceRect{};
    strokes(screen, colonX, colour);
    const SurfaceRect wrote = s.touched;
    s.touched = earlier;
    s.touched.add(wrote);
    // Kept only when the strokes stayed inside the region, as they do.
    if (!wrote.empty() && (wrote.x0 < region.x0 || wrote.x1 > region.x1 || wrote.y0 < region.y0 || wrote.y1 > region.y1))
        return;
    copy_region(s, region, slot->after.data());
    slot->key = key;
    slot->aspect = screen.defaultAspect;
    slot->region = region;
    slot->wrote = wrote;
    slot->lastUse = ++memo.uses;
}
}  // namespace

void draw_colon(Screen& screen, int colonX) { paint_colon(screen, colonX, 1); }

void erase_colon(Screen& screen, int colonX) { paint_colon(screen, colonX, 0); }

void flash_colon(Screen& screen, int colonX, const ColonBlinker& blinker) {
    draw_colon(screen, colonX);
    // The on-time is holdCount passes of fixed real length; no key is read meanwhile, keys
    // typed during it wait in the type-ahead buffer.
    hold_passes(screen, blinker.holdCount);
    if (!blinker.solid) erase_colon(screen, colonX);
}

KeyResult poll_keys(Screen& screen, ColonBlinker& blinker) {
    const KeyText key = read_key(screen);
    if (key.empty()) return KeyResult::Continue;
    if (key.is(keys::Escape)) return KeyResult::QuitRequested;
    if (key.is('0')) {
        blinker.solid = true;
        return KeyResult::Continue;
    }
    if (key.length == 1 && key.chars[0] >= '1' && key.chars[0] <= '9') {
        blinker.solid = false;
        blinker.holdCount = PassesPerKeyStep * (key.chars[0] - '0');
    }
    return KeyResult::Continue;  // any other key, two-character keys included, does nothing
}

}  // namespace clx
