// Chronoluminax screen services: the 640 x 200 one-bit surface with its 80 x 25 text grid,
// the type-ahead buffer, the time of day, and the seam to the machine (Platform).
// Everything above this header draws, writes and reads through it and through draw.h.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace clx {

inline constexpr int ScreenWidth = 640;
inline constexpr int ScreenHeight = 200;
inline constexpr int TextRows = 25;
inline constexpr int TextColumns = 80;
inline constexpr int CellSize = 8;

// The single-precision default ellipse aspect, bit pattern 3ED55556, a hair above 5/12.
inline constexpr float DefaultAspect = 0.41666669f;

// A rectangle of surface pixels, corners included: x0 to x1, y0 to y1; empty when x1 < x0.
struct SurfaceRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;
    int y1 = -1;
    [[nodiscard]] bool empty() const { return x1 < x0 || y1 < y0; }
    // Grows to hold `other` as well.
    void add(const SurfaceRect& other) {
        if (other.empty()) return;
        if (empty()) {
            *this = other;
            return;
        }
        x0 = x0 < other.x0 ? x0 : other.x0;
        y0 = y0 < other.y0 ? y0 : other.y0;
        x1 = x1 > other.x1 ? x1 : other.x1;
        y1 = y1 > other.y1 ? y1 : other.y1;
    }
    [[nodiscard]] static constexpr SurfaceRect whole() { return {0, 0, ScreenWidth - 1, ScreenHeight - 1}; }
    friend bool operator==(const SurfaceRect&, const SurfaceRect&) = default;
};

// Each of the 256 rows of eight pixels (the first in the lowest bit) as eight bytes of 0 or 1,
// the first pixel's byte the lowest: as they lie in memory on a little-endian machine.
inline constexpr std::array<std::uint64_t, 256> spread_bits = [] {
    std::array<std::uint64_t, 256> table{};
    for (std::size_t v = 0; v < table.size(); ++v)
        for (unsigned k = 0; k < 8; ++k)
            if (((v >> k) & 1u) != 0) table[v] |= std::uint64_t{1} << (8 * k);
    return table;
}();

// The drawing surface: one bit per pixel, each row ten 64-bit words with the leftmost pixel
// of each word in its lowest bit. Beside the pixels it remembers which character print_text
// last wrote into each text cell (0: none), so that a backend can show text as text; the
// pixels are the truth, and a backend checks them before trusting a cell.
//
// The surface also knows where it was written: `touched` holds every pixel and text cell
// written since the screen was last presented (it may hold more than what changed, never less).
// A backend compares and draws again only that part. Whatever writes `pixels` or `text` other
// than through set() records it with touch(); a surface made afresh counts as written all over.
struct Surface {
    static constexpr int WordsPerRow = ScreenWidth / 64;
    static_assert(ScreenWidth % 64 == 0);
    using Word = std::uint64_t;
    using Pixels = std::array<Word, static_cast<std::size_t>(ScreenHeight) * WordsPerRow>;
    Pixels pixels{};
    std::array<char, TextRows * TextColumns> text{};
    SurfaceRect touched = SurfaceRect::whole();

    // Records a write of the pixels x0 to x1, y0 to y1 (already on the surface).
    void touch(int x0, int y0, int x1, int y1) { touched.add(SurfaceRect{x0, y0, x1, y1}); }
    void touch_all() { touched = SurfaceRect::whole(); }

    [[nodiscard]] static constexpr bool on_surface(int x, int y) {
        return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
    }
    [[nodiscard]] static constexpr std::size_t word_index(int x, int y) {
        return static_cast<std::size_t>(y) * WordsPerRow + static_cast<std::size_t>(x >> 6);
    }
    // The bits of word w of a row (0 to 9) that hold pixels x0 to x1 (x0 <= x1).
    [[nodiscard]] static constexpr Word span_mask(int w, int x0, int x1) {
        Word mask = ~Word{0};
        if (w == x0 >> 6) mask &= ~Word{0} << (x0 & 63);
        if (w == x1 >> 6 && (x1 & 63) != 63) mask &= (Word{1} << ((x1 & 63) + 1)) - 1;
        return mask;
    }
    [[nodiscard]] int at(int x, int y) const { return static_cast<int>((pixels[word_index(x, y)] >> (x & 63)) & 1u); }
    void set(int x, int y, int colour) {
        put(x, y, colour);
        if (touched.empty()) {
            touched = SurfaceRect{x, y, x, y};
            return;
        }
        if (x < touched.x0) touched.x0 = x;
        if (x > touched.x1) touched.x1 = x;
        if (y < touched.y0) touched.y0 = y;
        if (y > touched.y1) touched.y1 = y;
    }
    // The lowest count bits of a word (count 0 to 64).
    [[nodiscard]] static constexpr Word low_bits(int count) {
        return count >= 64 ? ~Word{0} : (Word{1} << count) - 1;
    }
    // Writes a pixel without recording it: for drawing routines that record the rectangle of
    // all they write with one touch(), so that their inner loops do not grow `touched` pixel by
    // pixel. The caller's touch must hold every pixel put.
    void put(int x, int y, int colour) {
        const Word bit = Word{1} << (x & 63);
        Word& w = pixels[word_index(x, y)];
        w = (colour & 1) != 0 ? (w | bit) : (w & ~bit);
    }
    // Pixels x0 to x1 of row y (on the surface) set to colour, without recording it.
    void put_span(int y, int x0, int x1, int colour);
    // Up to 64 pixels of row y from x on (count of them, all on the surface), the pixel at x in
    // the lowest bit; and the same pixels written from such a word, without recording it.
    [[nodiscard]] Word row_bits(int x, int y, int count) const {
        const std::size_t at = word_index(x, y);
        const int shift = x & 63;
        Word bits = pixels[at] >> shift;
        if (shift + count > 64) bits |= pixels[at + 1] << (64 - shift);
        return bits & low_bits(count);
    }
    void put_row_bits(int x, int y, int count, Word bits) {
        const std::size_t at = word_index(x, y);
        const int shift = x & 63;
        const int here = count < 64 - shift ? count : 64 - shift;
        const Word low = low_bits(here) << shift;
        pixels[at] = (pixels[at] & ~low) | ((bits << shift) & low);
        if (here < count) {
            const Word high = low_bits(count - here);
            pixels[at + 1] = (pixels[at + 1] & ~high) | ((bits >> here) & high);
        }
    }
    // The pixels of row y as one byte each (0 or 1), x0 to x1, into out[x0] to out[x1].
    void row_bytes(int y, int x0, int x1, std::uint8_t* out) const {
        int x = x0;
        if constexpr (std::endian::native == std::endian::little) {
            // Up to a whole byte of the row one by one, then eight at a time, each byte of a
            // row's word spread to eight bytes.
            for (; x <= x1 && (x & 7) != 0; ++x) out[x] = static_cast<std::uint8_t>(at(x, y));
            for (; x + 7 <= x1; x += 8) {
                const std::uint64_t eight = spread_bits[(pixels[word_index(x, y)] >> (x & 63)) & 0xFFu];
                std::memcpy(out + x, &eight, sizeof eight);
            }
            // Fewer than eight are left.
            const int left = x1 - x + 1;
            for (int i = 0; i < left && i < 8; ++i) out[x + i] = static_cast<std::uint8_t>(at(x + i, y));
        } else {
            for (; x <= x1; ++x) out[x] = static_cast<std::uint8_t>(at(x, y));
        }
    }
    // The character recorded for the cell of row 1-25, column 1-80 (0: none).
    [[nodiscard]] char text_at(int row, int column) const {
        return text[static_cast<std::size_t>((row - 1) * TextColumns + (column - 1))];
    }
};

// The eight bits of b in the opposite order: a row of eight pixels with its leftmost pixel in
// the highest bit (as the font and stored images keep them) in the surface's order, and back.
[[nodiscard]] constexpr std::uint8_t reversed_bits(std::uint8_t b) {
    b = static_cast<std::uint8_t>((b & 0xF0u) >> 4 | (b & 0x0Fu) << 4);
    b = static_cast<std::uint8_t>((b & 0xCCu) >> 2 | (b & 0x33u) << 2);
    return static_cast<std::uint8_t>((b & 0xAAu) >> 1 | (b & 0x55u) << 1);
}

// The part of r on the 640 x 200 surface; empty when none of it is.
[[nodiscard]] inline SurfaceRect on_surface_part(const SurfaceRect& r) {
    if (r.empty()) return {};
    const SurfaceRect c{r.x0 > 0 ? r.x0 : 0, r.y0 > 0 ? r.y0 : 0, r.x1 < ScreenWidth - 1 ? r.x1 : ScreenWidth - 1,
                        r.y1 < ScreenHeight - 1 ? r.y1 : ScreenHeight - 1};
    return c.empty() ? SurfaceRect{} : c;
}

// A 640 x 200 picture of a byte a pixel, 0 or 1, row after row: what the backends that scale
// or show a byte a pixel keep of the surface.
using SurfacePixels = std::array<std::uint8_t, static_cast<std::size_t>(ScreenWidth) * ScreenHeight>;

// The pixels of rect (its part on the surface) as a byte each, 0 or 1, into a 640 x 200
// picture of bytes at the same places: for the backends that scale or show a byte a pixel,
// which keep such a picture up to date from each frame's `touched`. The rows are taken in
// whole bytes of the surface (columns 8k to 8k + 7), so that the pixels beside the
// rectangle in those columns are written too, as the surface has them. Here in the header, as
// the window modules carry it themselves.
inline void unpack_pixels(const Surface& surface, const SurfaceRect& rect, std::uint8_t* picture) {
    SurfaceRect r = on_surface_part(rect);
    if (r.empty()) return;
    r.x0 &= ~7;
    r.x1 |= 7;
    for (int y = r.y0; y <= r.y1; ++y)
        surface.row_bytes(y, r.x0, r.x1, picture + static_cast<std::size_t>(y) * ScreenWidth);
}

// One key as read_key returns it: nothing, one character, or the character 0 followed by a
// scan code. Small and fixed, so reading keys never allocates.
struct KeyText {
    std::array<char, 2> chars{};
    int length = 0;

    [[nodiscard]] static constexpr KeyText none() { return {}; }
    [[nodiscard]] static constexpr KeyText character(char c) { return {{c, 0}, 1}; }
    [[nodiscard]] static constexpr KeyText scan(std::uint8_t code) {
        return {{'\0', static_cast<char>(code)}, 2};
    }
    [[nodiscard]] constexpr bool empty() const { return length == 0; }
    [[nodiscard]] constexpr std::string_view view() const {
        return {chars.data(), static_cast<std::size_t>(length)};
    }
    // True when this is exactly the one character c.
    [[nodiscard]] constexpr bool is(char c) const { return length == 1 && chars[0] == c; }
    friend constexpr bool operator==(const KeyText& a, const KeyText& b) { return a.view() == b.view(); }
};

// Character codes and PC scan codes used by the backends.
namespace keys {
inline constexpr char Escape = 27;
inline constexpr char Enter = 13;
inline constexpr char Backspace = 8;
inline constexpr char Tab = 9;
inline constexpr std::uint8_t F1 = 59, F10 = 68, F11 = 133, F12 = 134;
inline constexpr std::uint8_t Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77, End = 79,
                              Down = 80, PageDown = 81, Insert = 82, Delete = 83;
}  // namespace keys

// The keyboard's type-ahead buffer: a fixed ring, oldest first. When it is full the newest
// key is dropped and every stored key is kept.
class KeyBuffer {
public:
    static constexpr std::size_t Capacity = 16;

    bool push(KeyText key);          // false when the key was dropped (buffer full or empty key)
    KeyText pop();                   // the oldest key, or none
    [[nodiscard]] bool empty() const { return count_ == 0; }
    [[nodiscard]] std::size_t size() const { return count_; }
    [[nodiscard]] std::size_t dropped() const { return dropped_; }
    void clear() { head_ = count_ = 0; }

private:
    std::array<KeyText, Capacity> slots_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::size_t dropped_ = 0;
};

// The machine's local time of day, with the instant on the platform's clock at which it was
// read, so that the screen can tell when the rounded second will next change.
struct LocalTime {
    int hour = 0;          // 0-23
    int minute = 0;        // 0-59
    int second = 0;        // 0-59 (a leap second may read 60; read_time folds it)
    int hundredths = 0;    // 0-99
    std::int32_t nanosecond = 0;  // 0-999,999,999 within the second; hundredths = nanosecond / 10^7
    std::int64_t instant = 0;     // the platform clock in nanoseconds when this was read
    // A clock that nobody sets and that runs on while the program cannot run (a suspend
    // included), in nanoseconds when this was read; 0 throughout where the platform has none.
    std::int64_t steady = 0;
};

// An instant on the platform's clock, in nanoseconds (the clock of LocalTime::instant).
struct Deadline {
    std::int64_t instant = 0;
};

// Ends the run the way "yes" at the quit prompt does (window closed, SIGINT, SIGTERM, SIGHUP).
// Thrown by a platform from pump_input or a wait; run_program catches it and finishes.
struct EndRequest {
    const char* reason = "";
};

// The seam to the machine. One implementation per way of showing the surface.
class Platform {
public:
    virtual ~Platform() = default;
    // Enter the display mode, or throw std::runtime_error with a clear reason. Keys read from
    // now on go into typeAhead, which outlives the platform's use of it.
    virtual void open(KeyBuffer& typeAhead) = 0;
    // Restore what open() changed; safe to call twice and without open().
    virtual void close() = 0;
    // Show the surface as it is now.
    virtual void present(const Surface& surface) = 0;
    // Move pending input into the type-ahead buffer; never waits.
    virtual void pump_input() = 0;
    // The machine's local time of day.
    virtual LocalTime now() = 0;
    // Wait until the deadline, or (when wakeOnInput) until a key arrives; may return early
    // when the system clock is set. The only way the program waits for time to pass.
    virtual void wait_until(Deadline deadline, bool wakeOnInput) = 0;
    // Wait for a fixed real duration that input does not end (keys typed meanwhile still go
    // into the buffer): the colon's hold.
    virtual void pause_for(std::int64_t nanoseconds) = 0;
    // The same pause, ending when the platform's clock reaches `end`: the length is fixed when
    // the pause begins, so a setting of the clock meanwhile neither lengthens nor shortens it.
    // A hold aimed at an instant thus ends there however late it began.
    virtual void pause_until(Deadline end) { pause_for(end.instant - now().instant); }
    // Called after each frame of the start-up build has been presented; real displays wait
    // for their next refresh here, tests and snapshots return at once.
    virtual void pace_frame() {}
    // True once after the program was stopped and continued (job control): the time of day
    // went on while nothing ran, so what the clock last drew may be minutes old. A wait in
    // progress returns when it happens. Never waits.
    virtual bool take_time_jump() { return false; }
    // What the platform chose, as words "backend=... route=... wait=... charset=...
    // colours=..." for the line that CHRONOLUMINAX_DEBUG=1 asks for. A platform that chooses
    // only when it opens gives them after open(); before, it gives an empty text.
    [[nodiscard]] virtual std::string choices() const { return {}; }
};

// The time text of read_time: "hh:mm:ss" and a terminating zero, fixed size.
struct TimeText {
    std::array<char, 9> chars{};
    [[nodiscard]] std::string_view view() const { return {chars.data(), 8}; }
    [[nodiscard]] int digit(int position) const { return chars[static_cast<std::size_t>(position - 1)] - '0'; }
};

// What a drawing repeated on a small region did the last few times: the region's pixels before
// and after, so that the same drawing on the same pixels is given its pixels again without
// being worked out (the colon, lit and put out every second, costs a comparison and a copy).
// Kept with the screen, filled and read by the drawing that owns the key (clock/colon.cpp).
struct DrawingMemo {
    static constexpr int MaxWidth = 64;  // a row of the region in two words at most
    static constexpr int MaxHeight = 48;
    struct Entry {
        int key = -1;  // -1: empty
        float aspect = 0;  // the default aspect the drawing was made with
        SurfaceRect region;
        SurfaceRect wrote;  // what the drawing recorded as written
        // The region's words of each row (two at most), the bits outside it 0.
        std::array<Surface::Word, 2 * MaxHeight> before{};
        std::array<Surface::Word, 2 * MaxHeight> after{};
        std::uint32_t lastUse = 0;
    };
    std::array<Entry, 4> entries{};
    std::uint32_t uses = 0;
};

// The screen: the surface, the text cursor, the default colour and aspect, the type-ahead
// buffer, and the platform that shows them.
struct Screen {
    explicit Screen(Platform& p) : platform(p) {}
    Platform& platform;
    Surface surface;
    int cursorRow = 1;
    int cursorColumn = 1;
    int defaultColour = 1;
    float defaultAspect = DefaultAspect;
    KeyBuffer typeAhead;
    DrawingMemo memo;
    bool isOpen = false;
    // When the time was last read (read_time, or a wait between polls): the polling loops
    // decide on that reading, so a wait must not pass a second that changed since.
    std::int64_t lastTimeReadAt = 0;
    bool hasTimeRead = false;
    // The last reading of read_time itself, as the platform gave it.
    LocalTime lastReading{};
    // The instant of the change of the rounded second that the last wait between polls was
    // for (valid when hasAwaitedChange): a colon lit at the first poll of that second is lit
    // from that instant on, and its hold is counted from there.
    std::int64_t awaitedChange = 0;
    bool hasAwaitedChange = false;
    // A freeze seen in the readings themselves. A program that is frozen (a machine
    // suspended, a virtual machine paused, a cgroup freezer) gets no word of it; what it sees
    // is a reading later, on the steady clock, than the wait or hold before it was to end, by
    // more than a second: at least one second went by without a poll. `readingDue` is the
    // steady instant by which the next reading is expected (the last reading, or the end of
    // the wait or hold since); `timeMoved` is set until time_jumped tells it. A setting of the
    // clock moves no steady clock and is not a freeze.
    LocalTime lastSeen{};
    std::int64_t readingDue = 0;
    bool timeMoved = false;
};

// ---- the screen services ----
void open_screen(Screen& screen);
void close_screen(Screen& screen);
void clear_screen(Screen& screen);
void move_cursor(Screen& screen, int row, int column);
void print_text(Screen& screen, std::string_view text);
KeyText read_key(Screen& screen);
TimeText read_time(Screen& screen);

// Rounds a local time to the nearest second as read_time does, as "hh:mm:ss".
TimeText format_rounded_time(const LocalTime& time);

// Presentation and the waits between polls: frame/waits.h.

// The 8 x 8 character set: row r of character ch (32-126), bit 7 the leftmost pixel.
// Characters outside 32-126 draw as a blank cell.
std::uint8_t font_row(char ch, int row);

}  // namespace clx
