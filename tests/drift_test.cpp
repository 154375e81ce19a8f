// The screensaver's drift: over a day of minutes the picture moves every minute, always lies
// inside the output, reaches every edge of its room, and is the same picture wherever it is,
// drawn whole or in part.
#include "platform/window/drift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "app/icon.h"
#include "platform/window/picture.h"

namespace clx {
namespace {

constexpr std::int64_t MinutesADay = 24 * 60;

struct Size {
    int width, height;
};
// Wide, exactly 4:3 (no room without the drift's margin), tall, 4K, tiny.
const Size Sizes[] = {{1920, 1080}, {1024, 768}, {768, 1024}, {3840, 2160}, {320, 240}, {7, 5}};

TEST(Drift, MovesEveryMinuteInsideTheOutputAcrossItsRoom) {
    for (const Size s : Sizes) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
        const FitBox full = fit_box(s.width, s.height);
        // A day from an arbitrary minute (and across the epoch's zero).
        for (const std::int64_t start : {std::int64_t{0}, std::int64_t{29'412'345}, std::int64_t{-700}}) {
            FitBox previous = drifted_box(s.width, s.height, start - 1);
            int leftmost = s.width, rightmost = -1, topmost = s.height, bottommost = -1;
            for (std::int64_t m = start; m < start + MinutesADay; ++m) {
                const FitBox b = drifted_box(s.width, s.height, m);
                // The same size all day: the face is moved, never scaled anew.
                ASSERT_EQ(b.width, std::max(1, full.width * DriftBoxPercent / 100)) << "minute " << m;
                ASSERT_EQ(b.height, std::max(1, full.height * DriftBoxPercent / 100)) << "minute " << m;
                ASSERT_GE(b.x, 0);
                ASSERT_GE(b.y, 0);
                ASSERT_LE(b.x + b.width, s.width) << "minute " << m;
                ASSERT_LE(b.y + b.height, s.height) << "minute " << m;
                ASSERT_TRUE(b.x != previous.x || b.y != previous.y) << "the picture stayed at minute " << m;
                // A little: at most a crossing of the room in its number of minutes.
                ASSERT_LE(std::abs(b.x - previous.x), (s.width - b.width + DriftMinutesAcross - 1) / DriftMinutesAcross + 1);
                ASSERT_LE(std::abs(b.y - previous.y), (s.height - b.height + DriftMinutesDown - 1) / DriftMinutesDown + 1);
                leftmost = std::min(leftmost, b.x);
                rightmost = std::max(rightmost, b.x + b.width);
                topmost = std::min(topmost, b.y);
                bottommost = std::max(bottommost, b.y + b.height);
                previous = b;
            }
            // Over the day it reaches every edge of the output.
            EXPECT_EQ(leftmost, 0);
            EXPECT_EQ(topmost, 0);
            EXPECT_EQ(rightmost, s.width);
            EXPECT_EQ(bottommost, s.height);
        }
    }
    // No output, no box.
    EXPECT_EQ(drifted_box(0, 600, 5), FitBox{});
}

TEST(Drift, TheStepOfAMomentIsItsMinute) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0}, {59'999'999'999, 0}, {60'000'000'000, 1}, {-1, -1}, {-60'000'000'000, -1}, {-60'000'000'001, -2}};
    for (const auto& [ns, step] : cases) EXPECT_EQ(drift_step_at(ns), step) << ns;
}

// An image of 32-bit pixels.
struct Image {
    Image(int w, int h) : width(w), height(h), words(static_cast<std::size_t>(w * h), 0x12345678u) {}
    OutputImage output() { return {words.data(), width, width, height, 1}; }
    std::uint32_t at(int x, int y) const { return words[static_cast<std::size_t>(y * width + x)]; }
    int width, height;
    std::vector<std::uint32_t> words;
};

SurfacePixels face_pixels() {
    SurfacePixels p{};
    const Surface face = icon_face().surface;
    unpack_pixels(face, SurfaceRect::whole(), p.data());
    return p;
}

std::uint32_t map_argb(Rgb c) { return argb_of(c); }

// The picture drawn at each minute's place is the picture drawn alone in a box of its size,
// pixel for pixel, with black around it; and the colon drawn in part at a drifted place is
// the same as drawn whole there.
TEST(Drift, ThePictureIsTheSameWhereverItIs) {
    const Rgb amber{0xFF, 0xB0, 0x00};
    const SurfacePixels face = face_pixels();
    SurfacePixels withColon = face;
    for (int y = 80; y < 90; ++y)
        for (int x = 316; x < 324; ++x) withColon[static_cast<std::size_t>(y * ScreenWidth + x)] = 1;
    for (const Size s : {Size{1280, 800}, Size{800, 600}}) {
        const FitBox first = drifted_box(s.width, s.height, 0);
        // The face alone, in a box of the drifted size.
        WindowPicture alone(amber);
        Image reference(first.width, first.height);
        alone.take(face);
        alone.draw_whole(reference.output(), map_argb);

        WindowPicture picture(amber);
        std::set<std::pair<int, int>> places;
        for (std::int64_t m = 1000; m < 1000 + 40; m += 3) {
            SCOPED_TRACE(testing::Message() << s.width << " x " << s.height << ", minute " << m);
            picture.set_drift(m);
            const FitBox b = drifted_box(s.width, s.height, m);
            ASSERT_EQ(picture.box_for(s.width, s.height), b);
            places.insert({b.x, b.y});
            Image image(s.width, s.height);
            ASSERT_EQ(picture.take(face), RedrawStep::Whole) << "a new place is drawn whole";
            picture.draw_whole(image.output(), map_argb);
            for (int y = 0; y < s.height; ++y) {
                for (int x = 0; x < s.width; ++x) {
                    const bool inside = x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
                    const std::uint32_t want = inside ? reference.at(x - b.x, y - b.y) : ArgbBlack;
                    ASSERT_EQ(image.at(x, y), want) << "pixel " << x << "," << y;
                }
            }
            // The colon lights: drawn in part at this place, as a whole drawing there has it.
            ASSERT_EQ(picture.take(withColon), RedrawStep::Changed);
            std::array<FitBox, MaxChangedRects> drawn{};
            ASSERT_GT(picture.draw_changed(image.output(), drawn), 0);
            WindowPicture fresh(amber);
            fresh.set_drift(m);
            Image whole(s.width, s.height);
            fresh.take(withColon);
            fresh.draw_whole(whole.output(), map_argb);
            ASSERT_EQ(image.words, whole.words);
            picture.take(face);
            picture.draw_changed(image.output(), drawn);
        }
        EXPECT_GT(places.size(), 10u) << "the picture did not move";
        // Back without the drift: where it fits, as a window without it shows it.
        picture.set_drift(std::nullopt);
        EXPECT_EQ(picture.box_for(s.width, s.height), fit_box(s.width, s.height));
    }
}

}  // namespace
}  // namespace clx
