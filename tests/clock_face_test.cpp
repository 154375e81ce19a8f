// The clock face: the two layouts, the full draw, and what each new time redraws.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "clock/clock.h"
#include "frame/draw.h"
#include "support/composed_face.h"
#include "support/null_platform.h"

namespace clx {
namespace {

// The numerals, built once for the whole suite the way start-up builds them.
class ClockFaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        images = std::make_unique<DigitImageSet>();
        clx::testing::TestScreen t;
        DigitXTable table;
        build_digit_images(t.screen, *images, table);
        glyphCentre = table.x[5];
    }
    static void TearDownTestSuite() { images.reset(); }

    static std::unique_ptr<DigitImageSet> images;
    static float glyphCentre;
};
std::unique_ptr<DigitImageSet> ClockFaceTest::images;
float ClockFaceTest::glyphCentre = 0;

struct Time {
    int hour, minute;
};

ClockDigits digits_at(Time t) { return digits_of(t.hour, t.minute); }

using clx::testing::xor_numeral;

struct Layout {
    std::array<int, 4> refs;
    int colonX;
};
Layout expected_layout(const ClockDigits& d) {
    const clx::testing::FaceLayout l = clx::testing::face_layout(d);
    return Layout{l.refs, l.colonX};
}

// The face as a clock start draws it on a cleared screen.
Surface fresh_face(const DigitImageSet& set, const ClockDigits& d) { return clx::testing::composed_face(set, d); }

// A clock start on the screen: lay out, redraw everything.
void start_face(Screen& screen, const ClockDigits& d, ClockFace& face, DigitXTable& table,
                const DigitImageSet& set) {
    layout_face(d, face, table);
    redraw_positions(screen, 1, face, table, set);
}

// The first pixel where two surfaces differ, for a readable failure.
std::optional<std::pair<int, int>> first_difference(const Surface& a, const Surface& b) {
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (a.at(x, y) != b.at(x, y)) return std::pair{x, y};
    return std::nullopt;
}

#define EXPECT_SAME_PIXELS(actual, expected)                                               \
    do {                                                                                   \
        const auto diff = first_difference((actual), (expected));                          \
        EXPECT_FALSE(diff.has_value()) << "first differing pixel at (" << diff->first << ", " \
                                       << diff->second << ")";                              \
    } while (0)

TEST_F(ClockFaceTest, NumeralsAreBuiltAndTheGlyphCentreIsSet) {
    EXPECT_EQ(glyphCentre, 319.0f);
    for (int n = 0; n < 10; ++n) {
        const DigitImage image = digit_image(*images, n);
        EXPECT_EQ(image.width(), 111);
        EXPECT_EQ(image.height(), 81);
    }
}

TEST_F(ClockFaceTest, LayoutFollowsTheHourTensDigit) {
    struct Case {
        Time time;
        std::array<int, 4> refs;
        int colonX;
    };
    const std::vector<Case> cases{
        {{7, 42}, {22, 159, 342, 479}, 250},
        {{1, 0}, {22, 159, 342, 479}, 250},
        {{9, 59}, {22, 159, 342, 479}, 250},
        {{11, 5}, {91, 228, 411, 548}, 319},
        {{10, 0}, {91, 228, 411, 548}, 319},
        {{12, 59}, {91, 228, 411, 548}, 319},
        // Hours of the 24-hour dial: 0-9 one digit, 10-23 two, tens up to 2.
        {{0, 5}, {22, 159, 342, 479}, 250},
        {{0, 0}, {22, 159, 342, 479}, 250},
        {{13, 45}, {91, 228, 411, 548}, 319},
        {{20, 0}, {91, 228, 411, 548}, 319},
        {{23, 59}, {91, 228, 411, 548}, 319},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.time.hour << ":" << c.time.minute);
        DigitXTable table;
        for (std::size_t i = 0; i < table.x.size(); ++i) table.x[i] = -1.0f - static_cast<float>(i);
        table.x[5] = 319.0f;
        ClockFace face;
        layout_face(digits_at(c.time), face, table);
        for (int position = 1; position <= 4; ++position)
            EXPECT_EQ(table.x[static_cast<std::size_t>(position)],
                      static_cast<float>(c.refs[static_cast<std::size_t>(position - 1)]));
        EXPECT_EQ(face.colonX, c.colonX);
        EXPECT_EQ(face.digits, digits_at(c.time));
        EXPECT_EQ(table.x[5], 319.0f) << "the glyph centre is not the face's";
        EXPECT_EQ(table.x[0], -1.0f);
        for (std::size_t i = 6; i < table.x.size(); ++i) EXPECT_EQ(table.x[i], -1.0f - static_cast<float>(i));
    }
}

// A clock start over a screen still full of ink: each cell is cleared (the blank position 1
// too), the numerals are stamped at their places and the colon is drawn; nothing else moves.
TEST_F(ClockFaceTest, FullDrawClearsTheCellsAndStampsTheNumerals) {
    struct Case {
        Time time;
        std::vector<int> cellRefs;        // cells cleared
        std::vector<int> stampLefts;      // left edge of each numeral shown, positions in order
        std::vector<int> shownPositions;
        int colonX;
    };
    const std::vector<Case> cases{
        {{7, 42}, {22, 159, 342, 479}, {109, 292, 429}, {2, 3, 4}, 250},
        {{11, 5}, {91, 228, 411, 548}, {41, 178, 361, 498}, {1, 2, 3, 4}, 319},
        {{0, 5}, {22, 159, 342, 479}, {109, 292, 429}, {2, 3, 4}, 250},
        {{23, 59}, {91, 228, 411, 548}, {41, 178, 361, 498}, {1, 2, 3, 4}, 319},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.time.hour << ":" << c.time.minute);
        clx::testing::TestScreen t;
        t.screen.surface.pixels.fill(~Surface::Word{0});
        Surface expected = t.screen.surface;
        for (int ref : c.cellRefs)
            for (int y = 55; y <= 142; ++y)
                for (int x = std::max(0, ref - 57); x <= ref + 58; ++x) expected.set(x, y, 0);
        const ClockDigits d = digits_at(c.time);
        for (std::size_t i = 0; i < c.stampLefts.size(); ++i)
            xor_numeral(expected, digit_image(*images, d.at(c.shownPositions[i])), c.stampLefts[i]);
        // The colon lies in ink outside every cell, so drawing it leaves the ink as it is.
        ClockFace face;
        DigitXTable table;
        table.x[5] = 319.0f;
        start_face(t.screen, d, face, table, *images);
        EXPECT_SAME_PIXELS(t.screen.surface, expected);
        EXPECT_EQ(face.colonX, c.colonX);
        EXPECT_EQ(table.positionIndex, 5);
        if (d.at(1) == 0) {
            for (int y = 55; y <= 142; ++y)
                for (int x = 0; x <= 80; ++x) ASSERT_EQ(t.screen.surface.at(x, y), 0) << x << "," << y;
        }
    }
}

TEST_F(ClockFaceTest, FullDrawOnAClearedScreenShowsTheFaceAndItsColon) {
    for (Time time : {Time{7, 42}, Time{11, 5}, Time{12, 0}, Time{1, 59}, Time{0, 5}, Time{9, 30},
                      Time{13, 45}, Time{20, 0}, Time{23, 59}}) {
        SCOPED_TRACE(::testing::Message() << time.hour << ":" << time.minute);
        clx::testing::TestScreen t;
        ClockFace face;
        DigitXTable table;
        start_face(t.screen, digits_at(time), face, table, *images);
        EXPECT_SAME_PIXELS(t.screen.surface, fresh_face(*images, digits_at(time)));
        const int colonX = expected_layout(digits_at(time)).colonX;
        EXPECT_EQ(t.screen.surface.at(colonX, 81), 1);
        EXPECT_EQ(t.screen.surface.at(colonX, 117), 1);
    }
}

TEST_F(ClockFaceTest, RedrawFromALaterPositionLeavesTheEarlierOnesAlone) {
    clx::testing::TestScreen t;
    t.screen.surface.pixels.fill(~Surface::Word{0});
    Surface expected = t.screen.surface;
    for (int ref : {411, 548})
        for (int y = 55; y <= 142; ++y)
            for (int x = ref - 57; x <= ref + 58; ++x) expected.set(x, y, 0);
    xor_numeral(expected, digit_image(*images, 0), 361);
    xor_numeral(expected, digit_image(*images, 5), 498);
    ClockFace face;
    DigitXTable table;
    layout_face(digits_at({11, 5}), face, table);
    redraw_positions(t.screen, 3, face, table, *images);
    EXPECT_SAME_PIXELS(t.screen.surface, expected);
    EXPECT_EQ(table.positionIndex, 5);
}

TEST_F(ClockFaceTest, FirstChangedPositionAssumesAOneMinuteStep) {
    struct Case {
        Time time;
        int p;
    };
    for (Case c : {Case{{3, 48}, 4}, Case{{4, 10}, 3}, Case{{4, 0}, 2}, Case{{10, 0}, 1},
                   Case{{1, 0}, 2}, Case{{12, 0}, 2}, Case{{11, 0}, 2}, Case{{9, 50}, 3},
                   Case{{12, 1}, 4}, Case{{0, 0}, 1}, Case{{20, 0}, 1}, Case{{13, 0}, 2},
                   Case{{23, 10}, 3}}) {
        EXPECT_EQ(first_changed_position(digits_at(c.time)), c.p) << c.time.hour << ":" << c.time.minute;
    }
}

// Marks to show what a minute update clears: a line of ink across row 57 (inside every cell,
// above every numeral and below nothing the face draws), one across row 20 (inside the face
// box, outside every cell) and one across row 190 (outside the face box).
void add_marks(Surface& s, bool row20, bool row57, bool row190) {
    for (int x = 0; x < ScreenWidth; ++x) {
        if (row20) s.set(x, 20, 1);
        if (row57) s.set(x, 57, 1);
        if (row190) s.set(x, 190, 1);
    }
}

TEST_F(ClockFaceTest, MinuteStepsRedrawOnlyWhatTheMinuteChanged) {
    struct Case {
        Time from, to;
        std::vector<int> cellsCleared;  // positions of the old layout
        bool faceBoxCleared;
        int colonFrom, colonTo;
    };
    const std::vector<Case> cases{
        {{3, 47}, {3, 48}, {4}, false, 250, 250},
        {{3, 59}, {4, 0}, {2, 3, 4}, false, 250, 250},
        {{4, 9}, {4, 10}, {3, 4}, false, 250, 250},
        {{9, 59}, {10, 0}, {}, true, 250, 319},
        {{12, 59}, {1, 0}, {}, true, 319, 250},
        {{11, 59}, {12, 0}, {2, 3, 4}, false, 319, 319},
        {{10, 59}, {11, 0}, {2, 3, 4}, false, 319, 319},
        {{12, 9}, {12, 10}, {3, 4}, false, 319, 319},
        // Steps that only the 24-hour dial takes: the layout moves at 0:00 (not at 1:00), and
        // the tens of the hour reach 2.
        {{23, 59}, {0, 0}, {}, true, 319, 250},
        {{0, 0}, {0, 1}, {4}, false, 250, 250},
        {{0, 59}, {1, 0}, {2, 3, 4}, false, 250, 250},
        {{12, 59}, {13, 0}, {2, 3, 4}, false, 319, 319},
        {{19, 59}, {20, 0}, {1, 2, 3, 4}, false, 319, 319},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from.hour << ":" << c.from.minute << " to "
                                          << c.to.hour << ":" << c.to.minute);
        clx::testing::TestScreen t;
        ClockFace face;
        DigitXTable table;
        start_face(t.screen, digits_at(c.from), face, table, *images);
        EXPECT_EQ(face.colonX, c.colonFrom);
        const Layout old = expected_layout(digits_at(c.from));
        add_marks(t.screen.surface, true, true, true);

        update_face(t.screen, digits_at(c.to), face, table, *images);

        Surface expected = fresh_face(*images, digits_at(c.to));
        add_marks(expected, !c.faceBoxCleared, !c.faceBoxCleared, true);
        for (int position : c.cellsCleared) {
            const int ref = old.refs[static_cast<std::size_t>(position - 1)];
            for (int x = std::max(0, ref - 57); x <= ref + 58; ++x) expected.set(x, 57, 0);
        }
        EXPECT_SAME_PIXELS(t.screen.surface, expected);
        EXPECT_EQ(face.colonX, c.colonTo);
        EXPECT_EQ(face.digits, digits_at(c.to));
        EXPECT_EQ(table.positionIndex, 5);
    }
}

// The rule for a one-minute step as first laid down: redraw from first_changed_position,
// clearing the face box at 10:00 and at 1:00.
void one_minute_rule(Screen& screen, const ClockDigits& d, ClockFace& face, DigitXTable& table,
                     const DigitImageSet& set) {
    const int p = first_changed_position(d);
    if (d.at(2) == 0 && d.at(3) == 0 && d.at(4) == 0) fill_box(screen, 0, 15, 639, 184, 0);
    else if (d == ClockDigits{{0, 1, 0, 0}}) fill_box(screen, 0, 15, 639, 184, 0);
    layout_face(d, face, table);
    redraw_positions(screen, p, face, table, set);
}

// Every one-minute step of a dial, from the face as a clock start draws it with marks added,
// against the same step taken by `rule`: the same pixels, and without the marks exactly the
// face a clock start draws.
template <class Rule>
void check_every_minute_step(const DigitImageSet& images, int hoursOnDial, int firstHour, Rule rule) {
    const int minutes = hoursOnDial * 60;
    const auto time_at = [&](int m) {
        const int h = m / 60;
        return Time{h == 0 && firstHour != 0 ? firstHour : h, m % 60};
    };
    for (int m = 0; m < minutes; ++m) {
        const Time from = time_at(m);
        const Time to = time_at((m + 1) % minutes);
        SCOPED_TRACE(::testing::Message() << from.hour << ":" << from.minute);
        clx::testing::TestScreen mended, ruled;
        ClockFace mendedFace, ruleFace;
        DigitXTable mendedTable, ruleTable;
        start_face(mended.screen, digits_at(from), mendedFace, mendedTable, images);
        start_face(ruled.screen, digits_at(from), ruleFace, ruleTable, images);
        add_marks(mended.screen.surface, true, true, true);
        add_marks(ruled.screen.surface, true, true, true);

        update_face(mended.screen, digits_at(to), mendedFace, mendedTable, images);
        rule(ruled.screen, digits_at(to), ruleFace, ruleTable, images);

        ASSERT_EQ(mended.screen.surface.pixels, ruled.screen.surface.pixels);
        ASSERT_EQ(mendedFace.colonX, ruleFace.colonX);
        // And without the marks, the face is exactly the one a clock start draws.
        Surface withoutMarks = mended.screen.surface;
        for (int x = 0; x < ScreenWidth; ++x) {
            withoutMarks.set(x, 20, 0);
            withoutMarks.set(x, 57, 0);
            withoutMarks.set(x, 190, 0);
        }
        ASSERT_EQ(withoutMarks.pixels, fresh_face(images, digits_at(to)).pixels);
    }
}

TEST_F(ClockFaceTest, EveryMinuteStepOfTheDialGivesThePixelsOfTheOneMinuteRule) {
    // 12:00 to 11:59 and round to 12:00 again.
    check_every_minute_step(*images, 12, 12, one_minute_rule);
}

// The same rule on the 24-hour dial: the layout moves at 10:00 (one digit to two) and at 0:00
// (two to one), and only there is the face box cleared.
void one_minute_rule_24(Screen& screen, const ClockDigits& d, ClockFace& face, DigitXTable& table,
                        const DigitImageSet& set) {
    const int p = first_changed_position(d);
    if (d == ClockDigits{{1, 0, 0, 0}} || d == ClockDigits{{0, 0, 0, 0}}) fill_box(screen, 0, 15, 639, 184, 0);
    layout_face(d, face, table);
    redraw_positions(screen, p, face, table, set);
}

TEST_F(ClockFaceTest, EveryMinuteStepOfTheTwentyFourHourDayGivesThePixelsOfItsRule) {
    // 0:00 to 23:59 and round to 0:00 again.
    check_every_minute_step(*images, 24, 0, one_minute_rule_24);
}

// The time can jump (the system clock set, a resume, a new zone): the face then shows the new
// time exactly, with nothing left of the old digits or the old layout.
TEST_F(ClockFaceTest, AJumpOfTheTimeShowsExactlyTheNewFace) {
    const std::vector<std::pair<Time, Time>> jumps{
        {{3, 47}, {8, 15}}, {{9, 30}, {11, 42}}, {{11, 42}, {2, 7}}, {{12, 0}, {12, 0}},
        {{10, 30}, {12, 0}}, {{5, 55}, {5, 10}}, {{12, 30}, {1, 0}}, {{2, 0}, {10, 0}},
        {{11, 42}, {10, 0}}, {{23, 59}, {0, 5}}, {{0, 5}, {13, 45}}, {{21, 7}, {9, 30}},
        {{19, 0}, {20, 0}},
    };
    for (const auto& [from, to] : jumps) {
        SCOPED_TRACE(::testing::Message() << from.hour << ":" << from.minute << " to " << to.hour
                                          << ":" << to.minute);
        clx::testing::TestScreen t;
        ClockFace face;
        DigitXTable table;
        start_face(t.screen, digits_at(from), face, table, *images);
        update_face(t.screen, digits_at(to), face, table, *images);
        EXPECT_SAME_PIXELS(t.screen.surface, fresh_face(*images, digits_at(to)));
        EXPECT_EQ(face.digits, digits_at(to));
        EXPECT_EQ(face.colonX, expected_layout(digits_at(to)).colonX);
    }
}

TEST_F(ClockFaceTest, JumpsAcrossTheDialShowExactlyTheNewFace) {
    // Times of the 12-hour dial (12:00 to 11:59) and of the 24-hour day (0:00 to 23:59).
    for (const int hours : {12, 24}) {
        const auto time_at = [&](int m) { return Time{hours == 12 && m < 60 ? 12 : m / 60, m % 60}; };
        for (int a = 0; a < hours * 60; a += 37) {
            for (int b = 0; b < hours * 60; b += 53) {
                const Time from = time_at(a), to = time_at(b);
                clx::testing::TestScreen t;
                ClockFace face;
                DigitXTable table;
                start_face(t.screen, digits_at(from), face, table, *images);
                update_face(t.screen, digits_at(to), face, table, *images);
                ASSERT_EQ(t.screen.surface.pixels, fresh_face(*images, digits_at(to)).pixels)
                    << from.hour << ":" << from.minute << " to " << to.hour << ":" << to.minute;
            }
        }
    }
}

}  // namespace
}  // namespace clx
