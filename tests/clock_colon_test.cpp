// The colon: its two dots, erasing, flashing with its hold, and the keys of the running clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

#include "clock/clock.h"
#include "frame/draw.h"
#include "support/null_platform.h"

namespace clx {
namespace {

// The extent of the ink in rows y0..y1: every row between them is one unbroken run.
struct Dot {
    // The extent starts inside out, with left and top past the far edges and right and bottom at
    // -1. The first row with ink then sets all four through min and max, and an area without ink
    // is left with right smaller than left.
    int left = ScreenWidth, right = -1, top = ScreenHeight, bottom = -1;
    // Stays true when no ink is found at all, so it means something only together with the extent.
    bool solid = true;
};
// Both rows are included. Each row is reduced to its first and last inked column and a count of
// its pixels.
Dot dot_in_rows(const Surface& s, int y0, int y1) {
    Dot d;
    for (int y = y0; y <= y1; ++y) {
        int first = -1, last = -1, count = 0;
        for (int x = 0; x < ScreenWidth; ++x) {
            if (!s.at(x, y)) continue;
            if (first < 0) first = x;
            last = x;
            ++count;
        }
        // A blank row has to be skipped before the min below, where its first of -1 would become
        // the left edge. It therefore does not clear solid either.
        if (first < 0) continue;
        // A run without gaps has as many pixels as columns: from 309 to 329 that is 21, and a
        // single hole makes it 20.
        if (count != last - first + 1) d.solid = false;
        d.left = std::min(d.left, first);
        d.right = std::max(d.right, last);
        d.top = std::min(d.top, y);
        d.bottom = std::max(d.bottom, y);
    }
    return d;
}

// Pixels are packed into words, so the set bits are counted; where a pixel lies in its word makes
// no difference.
int ink(const Surface& s) {
    int n = 0;
    for (const Surface::Word p : s.pixels) n += std::popcount(p);
    return n;
}

// Each dot is 21 columns by 9 rows. The split at row 100 puts one dot in each half, so stray ink
// in either half would widen that dot's extent and fail the edges.
TEST(ClockColon, TwoSolidDotsCentredOnTheColonX) {
    for (int colonX : {319, 250}) {
        SCOPED_TRACE(colonX);
        clx::testing::TestScreen t;
        draw_colon(t.screen, colonX);
        const Dot upper = dot_in_rows(t.screen.surface, 0, 99);
        const Dot lower = dot_in_rows(t.screen.surface, 100, 199);
        EXPECT_EQ(upper.left, colonX - 10);
        EXPECT_EQ(upper.right, colonX + 10);
        EXPECT_EQ(upper.top, 77);
        EXPECT_EQ(upper.bottom, 85);
        EXPECT_EQ(lower.left, colonX - 10);
        EXPECT_EQ(lower.right, colonX + 10);
        EXPECT_EQ(lower.top, 113);
        EXPECT_EQ(lower.bottom, 121);
        EXPECT_TRUE(upper.solid);
        EXPECT_TRUE(lower.solid);
        // The centre row is filled across the whole width.
        for (int x = colonX - 10; x <= colonX + 10; ++x) {
            EXPECT_EQ(t.screen.surface.at(x, 81), 1) << x;
            EXPECT_EQ(t.screen.surface.at(x, 117), 1) << x;
        }
        // The lower dot is the upper one moved 36 rows down.
        for (int y = 77; y <= 85; ++y)
            for (int x = colonX - 10; x <= colonX + 10; ++x)
                ASSERT_EQ(t.screen.surface.at(x, y), t.screen.surface.at(x, y + 36)) << x << "," << y;
    }
}

// Drawing has to set pixels, not invert them: with inversion the second call would take the colon
// away again.
TEST(ClockColon, DrawingTwiceIsDrawingOnce) {
    clx::testing::TestScreen once, twice;
    draw_colon(once.screen, 250);
    draw_colon(twice.screen, 250);
    draw_colon(twice.screen, 250);
    EXPECT_EQ(once.screen.surface.pixels, twice.screen.surface.pixels);
}

TEST(ClockColon, EraseRestoresTheBackgroundAndLeavesTheRestAlone) {
    clx::testing::TestScreen t;
    // Ink around the colon but not touching it: the erase must not spread into it.
    for (int x = 0; x < ScreenWidth; ++x) {
        t.screen.surface.set(x, 60, 1);
        t.screen.surface.set(x, 140, 1);
    }
    // With the rows above these columns close a frame around the colon, which covers columns 309
    // to 329 and rows 77 to 121. That leaves 18 blank columns on either side.
    for (int y = 60; y <= 140; ++y) {
        t.screen.surface.set(290, y, 1);
        t.screen.surface.set(348, y, 1);
    }
    const Surface before = t.screen.surface;
    draw_colon(t.screen, 319);
    // Without this check the test would also pass if drawing and erasing both did nothing.
    EXPECT_NE(t.screen.surface.pixels, before.pixels);
    erase_colon(t.screen, 319);
    EXPECT_EQ(t.screen.surface.pixels, before.pixels);
    // Erasing where nothing is drawn changes nothing either.
    erase_colon(t.screen, 319);
    EXPECT_EQ(t.screen.surface.pixels, before.pixels);
}

// Records each hold: its length and whether the colon was on the screen during it.
class HoldRecorder : public clx::testing::NullPlatform {
public:
    // Keeps the frame, because a pause is told only its length and has to look here for what was
    // on the screen.
    void present(const Surface& s) override {
        NullPlatform::present(s);
        lastPresented = s;
    }
    void pause_for(std::int64_t nanoseconds) override {
        NullPlatform::pause_for(nanoseconds);
        holds.push_back(nanoseconds);
        // Looks at the centre row of each dot, 81 and 117. A colon drawn but not yet presented
        // counts as off.
        colonOnDuringHold.push_back(lastPresented.at(colonX, 81) == 1 && lastPresented.at(colonX, 117) == 1);
        // The key arrives once the hold has been recorded, and again at each later hold until the
        // field is reset.
        if (typeDuringHold) type(*typeDuringHold);
    }
    // Must be the x given to flash_colon, or the recorder looks beside the colon.
    int colonX = 319;
    Surface lastPresented;
    std::vector<std::int64_t> holds;
    std::vector<bool> colonOnDuringHold;
    std::optional<KeyText> typeDuringHold;
};

// The platform is declared first because members are constructed in that order and the screen is
// built on it.
struct HoldScreen {
    HoldRecorder platform;
    Screen screen{platform};
    HoldScreen() { open_screen(screen); }
};

// Nanoseconds follow from the count in proportion: 1,200,000 is half a second, so 240,000 is a
// fifth of that, 100 milliseconds, and 2,160,000 is nine times as long.
TEST(ClockColon, FlashDrawsHoldsAndErasesUnlessSolid) {
    struct Case {
        ColonBlinker blinker;
        bool staysOn;
        std::int64_t holdNanos;
    };
    const std::vector<Case> cases{
        {ColonBlinker{}, false, 500'000'000},                  // start-up: key 5's half second
        {ColonBlinker{false, 240'000}, false, 100'000'000},    // key 1
        {ColonBlinker{false, 2'160'000}, false, 900'000'000},  // key 9
        {ColonBlinker{true, 1'200'000}, true, 500'000'000},    // solid still holds
    };
    for (const Case& c : cases) {
        // The leading colons are needed: inside clx, plain testing would find clx::testing, not
        // the one of GoogleTest.
        SCOPED_TRACE(::testing::Message() << c.blinker.solid << " " << c.blinker.holdCount);
        HoldScreen h;
        h.platform.colonX = 250;
        clx::testing::TestScreen drawn;
        draw_colon(drawn.screen, 250);

        flash_colon(h.screen, 250, c.blinker);

        // Stops here if the number of holds is wrong, since the lines below index the first one.
        ASSERT_EQ(h.platform.holds.size(), 1u);
        EXPECT_EQ(h.platform.holds[0], c.holdNanos);
        EXPECT_TRUE(h.platform.colonOnDuringHold[0]);
        // A solid colon must match a separately drawn one pixel for pixel; otherwise the whole
        // screen has to be blank.
        if (c.staysOn) EXPECT_EQ(h.screen.surface.pixels, drawn.screen.surface.pixels);
        else EXPECT_EQ(ink(h.screen.surface), 0);
    }
}

TEST(ClockColon, AKeyTypedDuringTheHoldIsReadByTheNextPoll) {
    HoldScreen h;
    h.platform.typeDuringHold = KeyText::character('0');
    ColonBlinker blinker;
    flash_colon(h.screen, 319, blinker);
    EXPECT_FALSE(blinker.solid);
    EXPECT_EQ(ink(h.screen.surface), 0) << "the flash ends erased: the key is not read during it";
    EXPECT_EQ(poll_keys(h.screen, blinker), KeyResult::Continue);
    EXPECT_TRUE(blinker.solid);
    // The next flash now stays on.
    h.platform.typeDuringHold.reset();
    flash_colon(h.screen, 319, blinker);
    EXPECT_EQ(h.screen.surface.at(319, 81), 1);
}

TEST(ClockColon, PollKeysAppliesOneKeyPerPoll) {
    struct Step {
        std::optional<KeyText> key;  // none: nothing typed
        KeyResult result;
        bool solid;
        std::int64_t holdCount;
    };
    // One blinker goes through all the steps, so each expectation builds on the steps before it. A
    // digit from 1 to 9 sets the count to 240,000 times itself, 720,000 for 3, and ends solid; 0
    // sets solid and keeps the count. The characters '/' and ':' lie directly before '0' and after
    // '9' in ASCII and test the ends of the digit range.
    const std::vector<Step> steps{
        {std::nullopt, KeyResult::Continue, false, 1'200'000},
        {KeyText::character('0'), KeyResult::Continue, true, 1'200'000},
        {KeyText::character('0'), KeyResult::Continue, true, 1'200'000},
        {KeyText::character('3'), KeyResult::Continue, false, 720'000},
        {KeyText::character('0'), KeyResult::Continue, true, 720'000},
        {KeyText::character('9'), KeyResult::Continue, false, 2'160'000},
        {KeyText::character('1'), KeyResult::Continue, false, 240'000},
        {KeyText::character('0'), KeyResult::Continue, true, 240'000},
        {KeyText::character('a'), KeyResult::Continue, true, 240'000},
        {KeyText::character('Z'), KeyResult::Continue, true, 240'000},
        {KeyText::character(keys::Enter), KeyResult::Continue, true, 240'000},
        {KeyText::character(' '), KeyResult::Continue, true, 240'000},
        {KeyText::character('5'), KeyResult::Continue, false, 1'200'000},
        {KeyText::character('/'), KeyResult::Continue, false, 1'200'000},
        {KeyText::character(':'), KeyResult::Continue, false, 1'200'000},
        {KeyText::scan(keys::F1), KeyResult::Continue, false, 1'200'000},
        {KeyText::scan(keys::Up), KeyResult::Continue, false, 1'200'000},
        // Two-character keys whose scan code happens to be a digit or ESC are not those keys.
        {KeyText::scan('0'), KeyResult::Continue, false, 1'200'000},
        {KeyText::scan('7'), KeyResult::Continue, false, 1'200'000},
        {KeyText::scan(27), KeyResult::Continue, false, 1'200'000},
        {KeyText::character(keys::Escape), KeyResult::QuitRequested, false, 1'200'000},
        {KeyText::character('0'), KeyResult::Continue, true, 1'200'000},
        {KeyText::character(keys::Escape), KeyResult::QuitRequested, true, 1'200'000},
    };
    clx::testing::TestScreen t;
    ColonBlinker blinker;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].key) t.platform.type(*steps[i].key);
        EXPECT_EQ(poll_keys(t.screen, blinker), steps[i].result);
        EXPECT_EQ(blinker.solid, steps[i].solid);
        EXPECT_EQ(blinker.holdCount, steps[i].holdCount);
    }
    // The screen is checked once after all the steps, so ink left by any of them would show.
    EXPECT_EQ(std::count_if(t.screen.surface.pixels.begin(), t.screen.surface.pixels.end(), [](Surface::Word w) { return w != 0; }), 0)
        << "keys draw nothing";
}

TEST(ClockColon, TypedAheadKeysAreReadOneAPollInOrder) {
    clx::testing::TestScreen t;
    // The third key, \x1b, is ESC, placed in the middle to show what becomes of a key typed after
    // it.
    for (char c : {'0', '3', '\x1b', '9'}) t.platform.type(KeyText::character(c));
    ColonBlinker blinker;
    EXPECT_EQ(poll_keys(t.screen, blinker), KeyResult::Continue);
    EXPECT_TRUE(blinker.solid);
    EXPECT_EQ(poll_keys(t.screen, blinker), KeyResult::Continue);
    EXPECT_FALSE(blinker.solid);
    EXPECT_EQ(blinker.holdCount, 720'000);
    EXPECT_EQ(poll_keys(t.screen, blinker), KeyResult::QuitRequested);
    EXPECT_EQ(blinker.holdCount, 720'000);
    // The request to quit did not discard the queue: the 9 is still there for the next poll.
    EXPECT_EQ(poll_keys(t.screen, blinker), KeyResult::Continue);
    EXPECT_EQ(blinker.holdCount, 2'160'000);
    // The queue is empty by now, and a poll without a key leaves the blinker as it was.
    EXPECT_EQ(poll_keys(t.screen, blinker), KeyResult::Continue);
    EXPECT_EQ(blinker.holdCount, 2'160'000);
}

}  // namespace
}  // namespace clx
