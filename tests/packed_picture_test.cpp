// The terminal renderer's one-bit copies of the surface: every operation agrees with the same
// operation on a picture of one byte a pixel, at word edges and across them.
#include "platform/terminal/packed_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/fit.h"

namespace clx {
namespace {

// A picture of one byte a pixel: what the packed operations are checked against.
struct Bytes {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(ScreenWidth) * ScreenHeight);
    [[nodiscard]] int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * ScreenWidth + x)]; }
    void put(int x, int y, int v) { pixels[static_cast<std::size_t>(y * ScreenWidth + x)] = static_cast<std::uint8_t>(v & 1); }
};

void randomise(Surface& s, std::mt19937& random) {
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) s.put(x, y, static_cast<int>(random() & 1u));
}

struct Pictures {
    std::unique_ptr<Bytes> bytes = std::make_unique<Bytes>();
    PackedPicture packed;

    void randomise(std::mt19937& random) {
        Surface s;
        clx::randomise(s, random);
        packed.copy_all(s);
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) bytes->put(x, y, s.at(x, y));
    }
    [[nodiscard]] bool agree() const {
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x)
                if (packed.at(x, y) != (bytes->at(x, y) != 0)) return false;
        return true;
    }
};

// Spans that start and end on, beside and between the 64-pixel words of a row.
const SurfaceRect Rects[] = {
    {0, 0, 639, 199},  {0, 0, 0, 0},       {63, 5, 64, 6},     {64, 7, 127, 7},   {1, 9, 126, 12},
    {60, 0, 200, 199}, {575, 190, 639, 199}, {639, 199, 639, 199}, {300, 80, 320, 124}, {128, 3, 191, 3},
};

TEST(PackedPicture, CopiesPutsAndClearsAsTheBytesDo) {
    std::mt19937 random(7);
    Pictures p;
    p.randomise(random);
    ASSERT_TRUE(p.agree());
    // Row copies of spans of another picture, then cleared spans and single pixels.
    Surface other;
    randomise(other, random);
    for (const SurfaceRect& r : Rects) {
        for (int y = r.y0; y <= r.y1; ++y) {
            p.packed.copy_row(y, r.x0, r.x1, other);
            for (int x = r.x0; x <= r.x1; ++x) p.bytes->put(x, y, other.at(x, y));
        }
        ASSERT_TRUE(p.agree()) << "copy_row " << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1;
        p.packed.clear_span(r.y0, r.x0, r.x1);
        for (int x = r.x0; x <= r.x1; ++x) p.bytes->put(x, r.y0, 0);
        ASSERT_TRUE(p.agree()) << "clear_span at row " << r.y0;
        p.packed.put(r.x1, r.y1, true);
        p.bytes->put(r.x1, r.y1, 1);
        ASSERT_TRUE(p.agree());
    }
}

TEST(PackedPicture, GathersComparesAndScattersRectangles) {
    std::mt19937 random(11);
    Pictures p;
    p.randomise(random);
    for (const SurfaceRect& r : Rects) {
        PackedPart got;
        p.packed.gather(r, got);
        // Each row as the words it covers, pixel x at bit x % 64 and nothing outside the rectangle.
        PackedPart want;
        for (int y = r.y0; y <= r.y1; ++y) {
            for (int w = r.x0 / 64; w <= r.x1 / 64; ++w) {
                std::uint64_t word = 0;
                for (int x = std::max(r.x0, w * 64); x <= std::min(r.x1, w * 64 + 63); ++x)
                    word |= static_cast<std::uint64_t>(p.bytes->at(x, y)) << (x % 64);
                want.push_back(word);
            }
        }
        const int lastBit = r.x1 % 64;
        ASSERT_EQ(got, want);
        ASSERT_EQ(got.size(), packed_size(r));
        EXPECT_TRUE(p.packed.same(r, want));
        want.back() ^= std::uint64_t{1} << lastBit;  // the last pixel alone differs
        EXPECT_FALSE(p.packed.same(r, want));
        want.pop_back();  // a size that does not fit the rectangle
        EXPECT_FALSE(p.packed.same(r, want));
        // Scattered back inverted, the rectangle reads inverted and nothing else moved: the
        // bits outside the rectangle are not written.
        for (auto& v : got) v = ~v;
        p.packed.scatter(r, got);
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) p.bytes->put(x, y, p.bytes->at(x, y) ^ 1);
        ASSERT_TRUE(p.agree());
    }
}

TEST(PackedPicture, ChangedRectIsTheBytesChangedRect) {
    std::mt19937 random(5);
    Pictures p;
    p.randomise(random);
    // After: the same picture with a few pixels changed, one at a time and in groups.
    struct Change {
        std::vector<std::pair<int, int>> pixels;
        SurfaceRect within;
    };
    const Change changes[] = {
        {{}, SurfaceRect::whole()},
        {{{0, 0}}, SurfaceRect::whole()},
        {{{639, 199}}, SurfaceRect::whole()},
        {{{63, 10}, {64, 10}}, SurfaceRect::whole()},
        {{{5, 3}, {600, 150}}, SurfaceRect::whole()},
        {{{5, 3}, {600, 150}}, {6, 0, 639, 199}},        // the first change outside what is asked
        {{{100, 100}}, {-20, -20, 700, 300}},            // a record past the surface's edges
        {{{100, 100}}, {101, 0, 639, 199}},
        {{{130, 50}, {20, 60}}, {0, 0, 128, 199}},       // one past the end, in the end's word
        {{{127, 40}, {128, 41}, {191, 42}}, {64, 40, 191, 42}},
    };
    for (const Change& c : changes) {
        Surface after;
        Bytes afterBytes = *p.bytes;
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x) after.put(x, y, p.bytes->at(x, y));
        for (const auto& [x, y] : c.pixels) {
            after.put(x, y, after.at(x, y) ^ 1);
            afterBytes.put(x, y, afterBytes.at(x, y) ^ 1);
        }
        EXPECT_EQ(p.packed.changed_rect(after, c.within),
                  changed_rect(p.bytes->pixels.data(), afterBytes.pixels.data(), c.within))
            << c.pixels.size() << " pixels changed";
        if (c.pixels.empty()) {
            EXPECT_TRUE(p.packed.changed_rect(after, SurfaceRect::whole()).empty());
        }
    }
    Surface same;
    same.pixels.fill(~std::uint64_t{0});
    EXPECT_TRUE(p.packed.changed_rect(same, SurfaceRect{}).empty());
}

}  // namespace
}  // namespace clx
