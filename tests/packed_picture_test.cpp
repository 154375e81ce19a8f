// The terminal renderer's one-bit copies of the surface: every operation agrees with the same
// operation on a picture of one byte a pixel, at word edges and across them.
#include "platform/terminal/packed_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/fit.h"

namespace clx {
namespace {

struct Pictures {
    std::unique_ptr<Surface> bytes = std::make_unique<Surface>();
    PackedPicture packed;

    void randomise(std::mt19937& random) {
        for (auto& p : bytes->pixels) p = static_cast<std::uint8_t>(random() & 1u);
        packed.copy_all(bytes->pixels);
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
    for (auto& px : other.pixels) px = static_cast<std::uint8_t>(random() & 1u);
    for (const SurfaceRect& r : Rects) {
        for (int y = r.y0; y <= r.y1; ++y) {
            const std::uint8_t* row = other.pixels.data() + static_cast<std::size_t>(y) * ScreenWidth;
            p.packed.copy_row(y, r.x0, r.x1, row);
            for (int x = r.x0; x <= r.x1; ++x) p.bytes->put(x, y, row[x]);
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
        std::vector<std::uint8_t> got;
        p.packed.gather(r, got);
        std::vector<std::uint8_t> want;
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) want.push_back(static_cast<std::uint8_t>(p.bytes->at(x, y)));
        ASSERT_EQ(got, want);
        EXPECT_TRUE(p.packed.same(r, want));
        want.back() ^= 1u;  // the last pixel alone differs
        EXPECT_FALSE(p.packed.same(r, want));
        want.pop_back();  // a size that does not fit the rectangle
        EXPECT_FALSE(p.packed.same(r, want));
        // Scattered back inverted, the rectangle reads inverted and nothing else moved.
        for (auto& v : got) v ^= 1u;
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
        Surface after = *p.bytes;
        for (const auto& [x, y] : c.pixels) after.put(x, y, after.at(x, y) ^ 1);
        EXPECT_EQ(p.packed.changed_rect(after.pixels, c.within),
                  changed_rect(p.bytes->pixels.data(), after.pixels.data(), c.within))
            << c.pixels.size() << " pixels changed";
    }
    EXPECT_TRUE(p.packed.changed_rect(p.bytes->pixels, SurfaceRect{}).empty());
}

}  // namespace
}  // namespace clx
