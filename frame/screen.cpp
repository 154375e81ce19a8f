// The screen services: opening and closing the display, the text grid over the surface, the
// keyboard's type-ahead buffer and the time of day.
#include <algorithm>
#include <cstddef>
#include <exception>

#include "frame/fatal.h"
#include "frame/timing.h"
#include "frame/screen.h"
#include "frame/waits.h"

namespace clx {

namespace {

constexpr std::int32_t HalfSecond = static_cast<std::int32_t>(NanosPerSecond / 2);

// Rows that a move past the bottom scrolls; row 25 lies below them and is left alone.
constexpr int ScrollRows = 24;

std::size_t cell_index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * TextColumns + (column - 1));
}

void clear_surface(Surface& surface) {
    surface.pixels.fill(0);
    surface.text.fill('\0');
    surface.touch_all();
}

bool printable(char ch) { return ch >= 32 && ch <= 126; }

// Replaces the whole cell: glyph pixels 1, every other pixel of the cell 0.
void draw_character(Surface& surface, int row, int column, char ch) {
    const char shown = printable(ch) ? ch : ' ';
    const int left = (column - 1) * CellSize;
    const int top = (row - 1) * CellSize;
    for (int r = 0; r < CellSize; ++r) {
        surface.put_row_bits(left, top + r, CellSize, reversed_bits(font_row(shown, r)));
    }
    surface.text[cell_index(row, column)] = printable(ch) ? ch : '\0';
    surface.touch(left, top, left + CellSize - 1, top + CellSize - 1);
}

// Rows 1 to 24 move up one text row, pixels and recorded characters alike; row 24 becomes
// blank. Row 25 is not part of the scroll.
void scroll_up(Surface& surface) {
    constexpr std::size_t rowWords = static_cast<std::size_t>(CellSize) * Surface::WordsPerRow;
    constexpr std::size_t scrolledWords = rowWords * (ScrollRows - 1);
    auto pixels = surface.pixels.begin();
    std::copy(pixels + rowWords, pixels + rowWords + scrolledWords, pixels);
    std::fill(pixels + scrolledWords, pixels + scrolledWords + rowWords, Surface::Word{0});

    constexpr std::size_t rowCells = TextColumns;
    constexpr std::size_t scrolledCells = rowCells * (ScrollRows - 1);
    auto text = surface.text.begin();
    std::copy(text + rowCells, text + rowCells + scrolledCells, text);
    std::fill(text + scrolledCells, text + scrolledCells + rowCells, '\0');
    surface.touch(0, 0, ScreenWidth - 1, ScrollRows * CellSize - 1);
}

// Column 1 of the next row; from row 24 or 25 the screen scrolls and the cursor stays on 24.
void next_row(Screen& screen) {
    screen.cursorColumn = 1;
    if (screen.cursorRow >= ScrollRows) {
        scroll_up(screen.surface);
        screen.cursorRow = ScrollRows;
    } else {
        ++screen.cursorRow;
    }
}

// Two decimal digits of a value already limited to 0-99.
void put_two_digits(TimeText& text, std::size_t at, int value) {
    text.chars[at] = static_cast<char>('0' + value / 10);
    text.chars[at + 1] = static_cast<char>('0' + value % 10);
}

}  // namespace

void Surface::put_span(int y, int x0, int x1, int colour) {
    for (int w = x0 >> 6; w <= x1 >> 6; ++w) {
        const Word mask = span_mask(w, x0, x1);
        Word& word = pixels[word_index(w * 64, y)];
        word = (colour & 1) != 0 ? (word | mask) : (word & ~mask);
    }
}

void open_screen(Screen& screen) {
    // A display that cannot give the surface is fatal error 5; the platform's own reason goes
    // with it, since that is what the user needs to see to put it right.
    try {
        screen.platform.open(screen.typeAhead);
    } catch (const std::exception& e) {
        throw FatalError{5, FailPlace::OpenScreen, e.what()};
    }
    clear_surface(screen.surface);
    screen.cursorRow = 1;
    screen.cursorColumn = 1;
    screen.defaultColour = 1;
    screen.defaultAspect = DefaultAspect;
    screen.isOpen = true;
}

void close_screen(Screen& screen) {
    screen.platform.close();  // the platform's close is safe twice and without open
    screen.isOpen = false;
}

void clear_screen(Screen& screen) {
    clear_surface(screen.surface);
    screen.cursorRow = 1;
    screen.cursorColumn = 1;
    // A new screen starts no colon at a second that an earlier one waited for.
    screen.hasAwaitedChange = false;
}

void move_cursor(Screen& screen, int row, int column) {
    if (row < 1 || row > TextRows) fatal_error(5, FailPlace::MoveCursorRow);
    if (column < 1 || column > TextColumns) fatal_error(5, FailPlace::MoveCursorColumn);
    screen.cursorRow = row;
    screen.cursorColumn = column;
}

void print_text(Screen& screen, std::string_view text) {
    // A character in column 80 sends the cursor to the next row at once; when it is the last
    // character that move is also the move that ends the text, so a text that fills its row
    // exactly does not leave an empty row behind it.
    bool atRowStart = false;
    for (const char ch : text) {
        draw_character(screen.surface, screen.cursorRow, screen.cursorColumn, ch);
        if (screen.cursorColumn == TextColumns) {
            next_row(screen);
            atRowStart = true;
        } else {
            ++screen.cursorColumn;
            atRowStart = false;
        }
    }
    if (!atRowStart) next_row(screen);
}

KeyText read_key(Screen& screen) {
    screen.platform.pump_input();
    return screen.typeAhead.pop();
}

TimeText read_time(Screen& screen) {
    const LocalTime now = screen.platform.now();
    watch_reading(screen, now);
    screen.lastTimeReadAt = now.instant;
    screen.hasTimeRead = true;
    screen.lastReading = now;
    return format_rounded_time(now);
}

TimeText format_rounded_time(const LocalTime& time) {
    // A broken time source must not give malformed text, so every field is first brought
    // into its range. A leap second (second 60) is the very end of its minute: it rounds up
    // to second 00 of the next minute, as the half second before it already did, so the
    // reading holds at :00 through it and never steps back to :59.
    int hour = std::clamp(time.hour, 0, 23);
    int minute = std::clamp(time.minute, 0, 59);
    int second = std::clamp(time.second, 0, 59);
    const bool leapSecond = time.second == 60;
    // The fraction is the nanosecond; a source that gives only hundredths leaves it 0.
    const bool upper = leapSecond ||
                       (time.nanosecond > 0 ? time.nanosecond >= HalfSecond : time.hundredths >= 50);
    if (upper) {
        if (++second == 60) {
            second = 0;
            if (++minute == 60) {
                minute = 0;
                if (++hour == 24) hour = 0;
            }
        }
    }
    TimeText text;
    put_two_digits(text, 0, hour);
    text.chars[2] = ':';
    put_two_digits(text, 3, minute);
    text.chars[5] = ':';
    put_two_digits(text, 6, second);
    text.chars[8] = '\0';
    return text;
}

}  // namespace clx
