// Screen services: opening and closing, the text grid (cursor, cell replacement, wrap, scroll),
// the type-ahead buffer, the rounded time of day, and the 8 x 8 character set.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/fatal.h"
#include "frame/screen.h"
#include "frame/waits.h"
#include "support/null_platform.h"

namespace clx {
namespace {

using clx::testing::NullPlatform;
using clx::testing::TestScreen;

// The glyph bits of ch as print_text must draw them into a cell.
bool glyph_pixel(char ch, int x, int y) { return (font_row(ch, y) >> (7 - x)) & 1; }

// True when the cell of (row, column) holds exactly the glyph of ch.
::testing::AssertionResult cell_shows(const Surface& s, int row, int column, char ch) {
    for (int y = 0; y < CellSize; ++y)
        for (int x = 0; x < CellSize; ++x) {
            const int px = (column - 1) * CellSize + x;
            const int py = (row - 1) * CellSize + y;
            if (s.at(px, py) != (glyph_pixel(ch, x, y) ? 1 : 0))
                return ::testing::AssertionFailure()
                       << "cell " << row << "," << column << " pixel " << x << "," << y << " is "
                       << s.at(px, py) << ", glyph of '" << ch << "' wants " << glyph_pixel(ch, x, y);
        }
    return ::testing::AssertionSuccess();
}

bool text_row_blank(const Surface& s, int row) {
    for (int y = (row - 1) * CellSize; y < row * CellSize; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (s.at(x, y) != 0) return false;
    for (int c = 1; c <= TextColumns; ++c)
        if (s.text_at(row, c) != '\0') return false;
    return true;
}

// Pixels and recorded characters of one text row.
struct RowCopy {
    std::vector<std::uint8_t> pixels;
    std::string text;
    friend bool operator==(const RowCopy&, const RowCopy&) = default;
};

RowCopy copy_row(const Surface& s, int row) {
    RowCopy r;
    for (int y = (row - 1) * CellSize; y < row * CellSize; ++y)
        for (int x = 0; x < ScreenWidth; ++x) r.pixels.push_back(static_cast<std::uint8_t>(s.at(x, y)));
    for (int c = 1; c <= TextColumns; ++c) r.text.push_back(s.text_at(row, c));
    return r;
}

// Fills every row with its own pattern of pixels and recorded characters, straight into the
// surface, so that a scroll can be told apart row by row.
void fill_all_rows(Screen& screen) {
    Surface& s = screen.surface;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) s.set(x, y, (x * 7 + y * 3 + y / 8) % 5 == 0 ? 1 : 0);
    for (int row = 1; row <= TextRows; ++row)
        for (int column = 1; column <= TextColumns; ++column)
            s.text[static_cast<std::size_t>((row - 1) * TextColumns + column - 1)] =
                static_cast<char>('A' + (row + column) % 26);
}

// The cells from `firstColumn` on are the same in both copies.
bool same_from_column(const RowCopy& now, const RowCopy& old, int firstColumn) {
    for (std::size_t y = 0; y < CellSize; ++y)
        for (std::size_t x = static_cast<std::size_t>((firstColumn - 1) * CellSize); x < ScreenWidth; ++x)
            if (now.pixels[y * ScreenWidth + x] != old.pixels[y * ScreenWidth + x]) return false;
    return now.text.substr(static_cast<std::size_t>(firstColumn - 1)) == old.text.substr(static_cast<std::size_t>(firstColumn - 1));
}

// ---- open and close ----

// The surface's bit operations checked pixel by pixel against a picture of a byte a pixel,
// on spans that start and end on, beside and across the 64-pixel words of a row.
struct SpanCase {
    int x;
    int count;
};
constexpr SpanCase Spans[] = {{0, 1},  {0, 64},  {63, 1},  {63, 2},   {1, 64},  {60, 8},
                              {64, 64}, {100, 23}, {576, 64}, {639, 1}, {600, 40}, {8, 8}};

TEST(SurfaceBits, ReadsAndWritesSpansAsPixelByPixel) {
    std::mt19937 random(3);
    auto s = std::make_unique<Surface>();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(ScreenWidth) * ScreenHeight);
    const auto at = [&](int x, int y) { return static_cast<int>(bytes[static_cast<std::size_t>(y * ScreenWidth + x)]); };
    const auto put = [&](int x, int y, int v) { bytes[static_cast<std::size_t>(y * ScreenWidth + x)] = static_cast<std::uint8_t>(v); };
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const int v = static_cast<int>(random() & 1u);
            s->put(x, y, v);
            put(x, y, v);
        }
    }
    const auto agree = [&] {
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x)
                if (s->at(x, y) != at(x, y)) return false;
        return true;
    };
    for (const SpanCase& c : Spans) {
        const int y = c.x % ScreenHeight;
        Surface::Word want = 0;
        for (int i = 0; i < c.count; ++i) want |= static_cast<Surface::Word>(at(c.x + i, y)) << i;
        EXPECT_EQ(s->row_bits(c.x, y, c.count), want) << c.x << " for " << c.count;
        // Written back inverted (with bits to spare above the span): the span alone changes.
        s->put_row_bits(c.x, y, c.count, ~want);
        for (int i = 0; i < c.count; ++i) put(c.x + i, y, at(c.x + i, y) ^ 1);
        ASSERT_TRUE(agree()) << "put_row_bits " << c.x << " for " << c.count;
        for (const int colour : {1, 0}) {
            s->put_span(y + 1, c.x, c.x + c.count - 1, colour);
            for (int i = 0; i < c.count; ++i) put(c.x + i, y + 1, colour);
            ASSERT_TRUE(agree()) << "put_span " << c.x << " for " << c.count << " in " << colour;
        }
    }
    // A row's span a byte a pixel, exactly the span.
    for (const SpanCase& c : Spans) {
        const int y = (c.x + 7) % ScreenHeight;
        std::vector<std::uint8_t> row(ScreenWidth + 2, 7);
        s->row_bytes(y, c.x, c.x + c.count - 1, row.data() + 1);
        for (int x = -1; x <= ScreenWidth; ++x) {
            const bool inside = x >= c.x && x < c.x + c.count;
            ASSERT_EQ(row[static_cast<std::size_t>(x + 1)], inside ? at(x, y) : 7) << "row_bytes " << c.x << " for " << c.count << " at " << x;
        }
    }
    // A picture's rectangle a byte a pixel, in place, in whole bytes of the surface's rows (the
    // columns widened to 8k .. 8k + 7), and of a rectangle past the edges the part on the surface.
    std::vector<std::uint8_t> unpacked(bytes.size(), 7);
    unpack_pixels(*s, SurfaceRect{-5, 190, 70, 260}, unpacked.data());
    unpack_pixels(*s, SurfaceRect{63, 0, 600, 189}, unpacked.data());
    unpack_pixels(*s, SurfaceRect{700, 0, 800, 10}, unpacked.data());
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const bool inside = (y >= 190 && x <= 71) || (y <= 189 && x >= 56 && x <= 607);
            ASSERT_EQ(unpacked[static_cast<std::size_t>(y * ScreenWidth + x)], inside ? at(x, y) : 7) << x << "," << y;
        }
    }
}

TEST(ScreenOpen, ClearsEverythingAndResetsTheDefaults) {
    NullPlatform platform;
    Screen screen{platform};
    screen.surface.pixels.fill(~Surface::Word{0});
    screen.surface.text.fill('x');
    screen.cursorRow = 7;
    screen.cursorColumn = 9;
    screen.defaultColour = 0;
    screen.defaultAspect = 2.0f;
    open_screen(screen);
    EXPECT_TRUE(platform.opened);
    EXPECT_EQ(platform.buffer, &screen.typeAhead) << "keys must go into the screen's buffer";
    EXPECT_TRUE(screen.isOpen);
    for (const Surface::Word p : screen.surface.pixels) ASSERT_EQ(p, 0u);
    for (char c : screen.surface.text) ASSERT_EQ(c, '\0');
    EXPECT_EQ(screen.cursorRow, 1);
    EXPECT_EQ(screen.cursorColumn, 1);
    EXPECT_EQ(screen.defaultColour, 1);
    EXPECT_EQ(screen.defaultAspect, DefaultAspect);
}

TEST(ScreenOpen, ADisplayThatCannotOpenIsError5WithItsReason) {
    class Refusing : public NullPlatform {
    public:
        void open(KeyBuffer&) override { throw std::runtime_error("no display: DISPLAY is not set"); }
    };
    Refusing platform;
    Screen screen{platform};
    try {
        open_screen(screen);
        FAIL() << "open_screen returned on a display that cannot open";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.code, 5);
        EXPECT_EQ(e.place, FailPlace::OpenScreen);
        EXPECT_EQ(e.detail, "no display: DISPLAY is not set");
        EXPECT_EQ(e.report(), "Error 5 at pgm-ctr: 1001");
    }
    EXPECT_FALSE(screen.isOpen);
}

TEST(ScreenClose, RestoresTheDisplayAndIsSafeTwice) {
    TestScreen t;
    close_screen(t.screen);
    EXPECT_TRUE(t.platform.closed);
    EXPECT_FALSE(t.screen.isOpen);
    close_screen(t.screen);
    EXPECT_FALSE(t.screen.isOpen);
}

TEST(ScreenClear, BlanksPixelsAndTextAndHomesTheCursor) {
    TestScreen t;
    fill_all_rows(t.screen);
    t.screen.surface.set(639, 199, 1);
    move_cursor(t.screen, 20, 30);
    clear_screen(t.screen);
    for (int row = 1; row <= TextRows; ++row) EXPECT_TRUE(text_row_blank(t.screen.surface, row)) << row;
    EXPECT_EQ(t.screen.cursorRow, 1);
    EXPECT_EQ(t.screen.cursorColumn, 1);
}

// ---- move_cursor ----

TEST(MoveCursor, AcceptsTheWholeGrid) {
    struct Case {
        int row, column;
    };
    for (const Case c : {Case{1, 1}, Case{25, 80}, Case{25, 1}, Case{1, 80}, Case{12, 40}}) {
        TestScreen t;
        move_cursor(t.screen, c.row, c.column);
        EXPECT_EQ(t.screen.cursorRow, c.row);
        EXPECT_EQ(t.screen.cursorColumn, c.column);
    }
}

TEST(MoveCursor, OffTheGridIsFatalErrorFiveAtItsPlace) {
    struct Case {
        int row, column;
        FailPlace place;
    };
    const std::vector<Case> cases{
        {0, 1, FailPlace::MoveCursorRow},         {26, 1, FailPlace::MoveCursorRow},
        {-1, 40, FailPlace::MoveCursorRow},       {INT_MAX, 1, FailPlace::MoveCursorRow},
        {0, 0, FailPlace::MoveCursorRow},         {1, 0, FailPlace::MoveCursorColumn},
        {1, 81, FailPlace::MoveCursorColumn},     {25, 81, FailPlace::MoveCursorColumn},
        {12, INT_MIN, FailPlace::MoveCursorColumn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << "," << c.column);
        TestScreen t;
        move_cursor(t.screen, 5, 6);
        try {
            move_cursor(t.screen, c.row, c.column);
            ADD_FAILURE() << "no fatal error";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.code, 5);
            EXPECT_EQ(e.place, c.place);
        }
        EXPECT_EQ(t.screen.cursorRow, 5) << "a refused move leaves the cursor";
        EXPECT_EQ(t.screen.cursorColumn, 6);
    }
}

// ---- print_text ----

TEST(PrintText, ReplacesTheWholeCellAndLeavesItsNeighbours) {
    TestScreen t;
    t.screen.surface.pixels.fill(~Surface::Word{0});
    move_cursor(t.screen, 3, 5);
    print_text(t.screen, "A#g");
    EXPECT_TRUE(cell_shows(t.screen.surface, 3, 5, 'A'));
    EXPECT_TRUE(cell_shows(t.screen.surface, 3, 6, '#'));
    EXPECT_TRUE(cell_shows(t.screen.surface, 3, 7, 'g'));
    // Background pixels inside the cells were cleared: the glyphs leave their gap column 0.
    for (int y = 16; y < 24; ++y) EXPECT_EQ(t.screen.surface.at(4 * 8 + 7, y), 0) << y;
    // Everything around the three cells is as it was.
    for (int x = 0; x < ScreenWidth; ++x) {
        EXPECT_EQ(t.screen.surface.at(x, 15), 1);
        EXPECT_EQ(t.screen.surface.at(x, 24), 1);
    }
    for (int y = 16; y < 24; ++y) {
        EXPECT_EQ(t.screen.surface.at(31, y), 1);
        EXPECT_EQ(t.screen.surface.at(56, y), 1);
    }
}

TEST(PrintText, RecordsEachCharacterInTheTextGrid) {
    TestScreen t;
    move_cursor(t.screen, 2, 10);
    print_text(t.screen, std::string("a ~\t\x7f") + '\x80' + "z");
    const Surface& s = t.screen.surface;
    EXPECT_EQ(s.text_at(2, 10), 'a');
    EXPECT_EQ(s.text_at(2, 11), ' ');
    EXPECT_EQ(s.text_at(2, 12), '~');
    // Characters outside 32-126 draw a blank cell and record nothing.
    for (int column : {13, 14, 15}) {
        EXPECT_EQ(s.text_at(2, column), '\0') << column;
        EXPECT_TRUE(cell_shows(s, 2, column, ' ')) << column;
    }
    EXPECT_EQ(s.text_at(2, 16), 'z');
    EXPECT_EQ(s.text_at(2, 9), '\0');
    EXPECT_EQ(s.text_at(2, 17), '\0');
}

TEST(PrintText, OverprintingBlankReplacesTheRecordedCharacter) {
    TestScreen t;
    move_cursor(t.screen, 4, 1);
    print_text(t.screen, "WW");
    move_cursor(t.screen, 4, 1);
    print_text(t.screen, std::string(" ") + '\x01');
    EXPECT_EQ(t.screen.surface.text_at(4, 1), ' ');
    EXPECT_EQ(t.screen.surface.text_at(4, 2), '\0');
    EXPECT_TRUE(cell_shows(t.screen.surface, 4, 1, ' '));
    EXPECT_TRUE(cell_shows(t.screen.surface, 4, 2, ' '));
}

TEST(PrintText, CursorGoesToTheNextRowAndWrapsAfterColumnEighty) {
    struct Case {
        int row, column;
        std::string text;
        int endRow, endColumn;
    };
    const std::vector<Case> cases{
        {3, 5, "abc", 4, 1},
        {3, 5, "", 4, 1},        // an empty text still ends the row
        {2, 79, "XYZ", 4, 1},    // X at 79, Y at 80, Z at row 3 column 1
        {2, 78, "abc", 3, 1},    // ends exactly at column 80: one move to the next row
        {1, 80, "Q", 2, 1},
        {1, 1, std::string(160, 'k'), 3, 1},
        {1, 1, std::string(161, 'k'), 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << "," << c.column << " length " << c.text.size());
        TestScreen t;
        move_cursor(t.screen, c.row, c.column);
        print_text(t.screen, c.text);
        EXPECT_EQ(t.screen.cursorRow, c.endRow);
        EXPECT_EQ(t.screen.cursorColumn, c.endColumn);
    }
}

TEST(PrintText, WrappedCharactersLandAtColumnOneOfTheNextRow) {
    TestScreen t;
    move_cursor(t.screen, 2, 79);
    print_text(t.screen, "XYZ");
    const Surface& s = t.screen.surface;
    EXPECT_EQ(s.text_at(2, 79), 'X');
    EXPECT_EQ(s.text_at(2, 80), 'Y');
    EXPECT_EQ(s.text_at(3, 1), 'Z');
    EXPECT_TRUE(cell_shows(s, 2, 80, 'Y'));
    EXPECT_TRUE(cell_shows(s, 3, 1, 'Z'));
}

// The scroll moves rows 2-24 to rows 1-23 and blanks row 24; row 25 is not part of it.
class PrintScroll : public ::testing::Test {
protected:
    void SetUp() override {
        fill_all_rows(t.screen);
        for (int row = 1; row <= TextRows; ++row) before.push_back(copy_row(t.screen.surface, row));
    }
    // Row r now holds what row r + 1 held before, for rows 1 to `upTo`.
    void expect_shifted(int upTo) {
        for (int row = 1; row <= upTo; ++row)
            EXPECT_TRUE(copy_row(t.screen.surface, row) == before[static_cast<std::size_t>(row)]) << "row " << row;
    }
    TestScreen t;
    std::vector<RowCopy> before;  // index row - 1
};

TEST_F(PrintScroll, FromRowTwentyFour) {
    move_cursor(t.screen, 24, 1);
    print_text(t.screen, "new");
    // "new" was written on row 24, then the move to the next row scrolled it up to row 23.
    expect_shifted(22);
    EXPECT_EQ(copy_row(t.screen.surface, 23).text.substr(0, 3), "new");
    EXPECT_TRUE(cell_shows(t.screen.surface, 23, 1, 'n'));
    EXPECT_TRUE(same_from_column(copy_row(t.screen.surface, 23), before[23], 4))
        << "the rest of old row 24 moved with it";
    EXPECT_TRUE(text_row_blank(t.screen.surface, 24));
    EXPECT_TRUE(copy_row(t.screen.surface, 25) == before[24]) << "row 25 stays";
    EXPECT_EQ(t.screen.cursorRow, 24);
    EXPECT_EQ(t.screen.cursorColumn, 1);
}

TEST_F(PrintScroll, FromRowTwentyFive) {
    move_cursor(t.screen, 25, 1);
    print_text(t.screen, "Z");
    expect_shifted(23);
    EXPECT_TRUE(text_row_blank(t.screen.surface, 24));
    // The character stays where it was written: row 25 does not scroll.
    EXPECT_EQ(t.screen.surface.text_at(25, 1), 'Z');
    EXPECT_TRUE(cell_shows(t.screen.surface, 25, 1, 'Z'));
    EXPECT_TRUE(same_from_column(copy_row(t.screen.surface, 25), before[24], 2)) << "the rest of row 25 stays";
    EXPECT_EQ(t.screen.cursorRow, 24);
    EXPECT_EQ(t.screen.cursorColumn, 1);
}

TEST_F(PrintScroll, AWrapOnRowTwentyFourScrollsInTheMiddleOfTheText) {
    move_cursor(t.screen, 24, 79);
    print_text(t.screen, "abcd");
    // a, b on row 24 at 79-80; the wrap scrolls them to row 23; c, d go on row 24; the end of
    // the text scrolls once more, so a, b end on row 22 and c, d on row 23.
    const Surface& s = t.screen.surface;
    EXPECT_EQ(s.text_at(22, 79), 'a');
    EXPECT_EQ(s.text_at(22, 80), 'b');
    EXPECT_EQ(s.text_at(23, 1), 'c');
    EXPECT_EQ(s.text_at(23, 2), 'd');
    EXPECT_TRUE(cell_shows(s, 23, 2, 'd'));
    EXPECT_TRUE(copy_row(s, 21) == before[22]) << "old row 23 went up two rows";
    EXPECT_TRUE(text_row_blank(s, 24));
    EXPECT_TRUE(copy_row(s, 25) == before[24]);
    EXPECT_EQ(t.screen.cursorRow, 24);
    EXPECT_EQ(t.screen.cursorColumn, 1);
}

TEST_F(PrintScroll, RowTwentyThreeDoesNotScroll) {
    move_cursor(t.screen, 23, 1);
    print_text(t.screen, "last");
    EXPECT_TRUE(copy_row(t.screen.surface, 1) == before[0]);
    EXPECT_EQ(t.screen.cursorRow, 24);
    EXPECT_EQ(t.screen.cursorColumn, 1);
}

// ---- read_key ----

TEST(ReadKey, GivesNothingWithoutWaiting) {
    TestScreen t;
    EXPECT_TRUE(read_key(t.screen).empty());
    EXPECT_EQ(read_key(t.screen).view(), "");
    EXPECT_EQ(t.platform.waits, 0);
    EXPECT_EQ(t.platform.pauses, 0);
}

TEST(ReadKey, TakesTypedKeysOldestFirst) {
    TestScreen t;
    t.platform.type(KeyText::character(keys::Escape));
    KeyText k = read_key(t.screen);
    EXPECT_EQ(k.view(), std::string_view("\x1b", 1));

    t.platform.type(KeyText::character('a'));
    t.platform.type(KeyText::scan(keys::Up));
    t.platform.type(KeyText::character(keys::Enter));
    EXPECT_EQ(read_key(t.screen).view(), "a");
    k = read_key(t.screen);
    EXPECT_EQ(k.length, 2);
    EXPECT_EQ(k.chars[0], '\0');
    EXPECT_EQ(static_cast<std::uint8_t>(k.chars[1]), keys::Up);
    EXPECT_TRUE(read_key(t.screen).is(keys::Enter));
    EXPECT_TRUE(read_key(t.screen).empty());
}

TEST(ReadKey, AFullBufferDropsTheNewestKey) {
    TestScreen t;
    const int typed = static_cast<int>(KeyBuffer::Capacity) + 3;
    for (int i = 0; i < typed; ++i) t.platform.type(KeyText::character(static_cast<char>('A' + i)));
    for (int i = 0; i < static_cast<int>(KeyBuffer::Capacity); ++i)
        EXPECT_TRUE(read_key(t.screen).is(static_cast<char>('A' + i))) << i;
    EXPECT_TRUE(read_key(t.screen).empty()) << "the keys beyond the buffer were dropped";
    EXPECT_EQ(t.screen.typeAhead.dropped(), 3u);
}

// ---- read_time ----

TEST(ReadTime, RoundsToTheNearestSecond) {
    struct Case {
        int hour, minute, second, hundredths;
        const char* text;
    };
    const std::vector<Case> cases{
        {12, 34, 56, 49, "12:34:56"}, {12, 34, 56, 50, "12:34:57"}, {9, 5, 59, 73, "09:06:00"},
        {23, 59, 59, 50, "00:00:00"}, {23, 59, 59, 49, "23:59:59"}, {0, 0, 0, 0, "00:00:00"},
        {7, 59, 59, 99, "08:00:00"},  {10, 9, 8, 0, "10:09:08"},    {22, 59, 30, 50, "22:59:31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestScreen t;
        t.platform.time = LocalTime{c.hour, c.minute, c.second, c.hundredths, c.hundredths * 10'000'000, 0};
        EXPECT_EQ(read_time(t.screen).view(), c.text);
        EXPECT_EQ(read_time(t.screen).chars[8], '\0');
    }
}

TEST(ReadTime, TheNanosecondDecidesWithinAHundredth) {
    LocalTime t{12, 0, 0, 49, 499'999'999, 0};
    EXPECT_EQ(format_rounded_time(t).view(), "12:00:00");
    t = LocalTime{12, 0, 0, 50, 500'000'000, 0};
    EXPECT_EQ(format_rounded_time(t).view(), "12:00:01");
    // A source that gives only hundredths leaves the nanosecond 0.
    t = LocalTime{12, 0, 0, 50, 0, 0};
    EXPECT_EQ(format_rounded_time(t).view(), "12:00:01");
}

// A leap second is the very end of its minute: it reads as second 00 of the next minute, as
// the half second before it did, and never steps back to :59.
TEST(ReadTime, ALeapSecondReadsAsTheEndOfItsMinute) {
    EXPECT_EQ(format_rounded_time(LocalTime{23, 59, 60, 20, 200'000'000, 0}).view(), "00:00:00");
    EXPECT_EQ(format_rounded_time(LocalTime{23, 59, 60, 70, 700'000'000, 0}).view(), "00:00:00");
    EXPECT_EQ(format_rounded_time(LocalTime{11, 30, 60, 0, 0, 0}).view(), "11:31:00");
}

TEST(ReadTime, ABrokenTimeSourceStillGivesWellFormedText) {
    const std::vector<int> values{INT_MIN, -100, -1, 0, 9, 23, 24, 59, 60, 61, 99, 100, INT_MAX};
    const std::vector<std::int32_t> fractions{INT32_MIN, -1, 0, 499'999'999, 500'000'000, 999'999'999, INT32_MAX};
    for (int h : values)
        for (int m : values)
            for (int s : values)
                for (std::int32_t ns : fractions) {
                    const TimeText text = format_rounded_time(LocalTime{h, m, s, ns / 10'000'000, ns, 0});
                    const std::string_view v = text.view();
                    ASSERT_EQ(v[2], ':');
                    ASSERT_EQ(v[5], ':');
                    const int hh = text.digit(1) * 10 + text.digit(2);
                    const int mm = text.digit(4) * 10 + text.digit(5);
                    const int ss = text.digit(7) * 10 + text.digit(8);
                    for (int p : {1, 2, 4, 5, 7, 8}) ASSERT_TRUE(text.digit(p) >= 0 && text.digit(p) <= 9) << v;
                    ASSERT_LE(hh, 23) << v;
                    ASSERT_LE(mm, 59) << v;
                    ASSERT_LE(ss, 59) << v;
                }
    EXPECT_EQ(format_rounded_time(LocalTime{25, 61, -4, 0, 0, 0}).view(), "23:59:00");
    EXPECT_EQ(format_rounded_time(LocalTime{-1, -1, 75, 0, 0, 0}).view(), "00:00:59");
}

// ---- the character set ----

TEST(Font, EveryGlyphKeepsItsGapColumnAndOnlyDescendersUseTheLastRow) {
    const std::string descenders = "gjpqy_";
    for (int code = 32; code <= 126; ++code) {
        const char ch = static_cast<char>(code);
        for (int row = 0; row < CellSize; ++row) EXPECT_EQ(font_row(ch, row) & 1, 0) << ch << " row " << row;
        if (descenders.find(ch) == std::string::npos) {
            EXPECT_EQ(font_row(ch, 7), 0) << ch;
        }
    }
    for (char ch : descenders) EXPECT_NE(font_row(ch, 7), 0) << ch;
}

TEST(Font, PrintableGlyphsAreDrawnAndAllDifferent) {
    std::set<std::vector<std::uint8_t>> seen;
    for (int code = 33; code <= 126; ++code) {
        std::vector<std::uint8_t> rows;
        for (int row = 0; row < CellSize; ++row) rows.push_back(font_row(static_cast<char>(code), row));
        EXPECT_NE(rows, std::vector<std::uint8_t>(CellSize, 0)) << static_cast<char>(code) << " is blank";
        EXPECT_TRUE(seen.insert(rows).second) << static_cast<char>(code) << " looks like another glyph";
    }
}

TEST(Font, SpaceAndCharactersOutsideTheSetAreBlank) {
    for (char ch : {' ', '\0', '\t', '\n', '\x1f', '\x7f', '\x80', '\xff'})
        for (int row = 0; row < CellSize; ++row) EXPECT_EQ(font_row(ch, row), 0) << int(ch);
    EXPECT_EQ(font_row('A', -1), 0);
    EXPECT_EQ(font_row('A', 8), 0);
}

// A second that changes between the loop's reading of the time and the wait that follows it
// must not be waited past: the wait returns at once, and only once.
TEST(WaitForChange, ASecondThatChangedSinceTheLastReadingIsNotWaitedFor) {
    TestScreen t;
    auto at = [](int second, std::int32_t nanosecond, std::int64_t instant) {
        LocalTime time;
        time.hour = 12;
        time.minute = 34;
        time.second = second;
        time.nanosecond = nanosecond;
        time.hundredths = nanosecond / 10'000'000;
        time.instant = instant;
        return time;
    };
    t.platform.time = at(56, 499'990'000, 1'000'000'000);
    EXPECT_EQ(read_time(t.screen).view(), "12:34:56");
    t.platform.time = at(56, 500'010'000, 1'000'020'000);  // 20 us later: the reading is now :57
    wait_for_change(t.screen);
    EXPECT_EQ(t.platform.waits, 0) << "waited a whole second past the change";
    wait_for_change(t.screen);
    EXPECT_EQ(t.platform.waits, 1) << "returned early again with nothing new";

    // Seconds later (a loop that reads no time, such as the title screen): the second has
    // changed since, so no wait; the next wait is a wait again.
    t.platform.time = at(10, 100'000'000, 9'000'000'000);
    wait_for_change(t.screen);
    EXPECT_EQ(t.platform.waits, 1);
    wait_for_change(t.screen);
    EXPECT_EQ(t.platform.waits, 2);
    // The second read, then the wait within that same second: a wait.
    t.platform.time = at(10, 300'000'000, 9'200'000'000);
    EXPECT_EQ(read_time(t.screen).view(), "12:34:10");
    t.platform.time = at(10, 300'050'000, 9'200'050'000);
    wait_for_change(t.screen);
    EXPECT_EQ(t.platform.waits, 3);
}

}  // namespace
}  // namespace clx
