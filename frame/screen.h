// Chronoluminax screen services: the 640 x 200 one-bit surface with its 80 x 25 text grid,
// the type-ahead buffer, the time of day, and the seam to the machine (Platform).
// Everything above this header draws, writes and reads through it and through draw.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace clx {

inline constexpr int ScreenWidth = 640;
inline constexpr int ScreenHeight = 200;
inline constexpr int TextRows = 25;
inline constexpr int TextColumns = 80;
inline constexpr int CellSize = 8;

// The single-precision default ellipse aspect, bit pattern 3ED55556, a hair above 5/12.
inline constexpr float DefaultAspect = 0.41666669f;

// The drawing surface: one byte per pixel, each 0 or 1. Beside the pixels it remembers which
// character print_text last wrote into each text cell (0: none), so that a backend can show
// text as text; the pixels are the truth, and a backend checks them before trusting a cell.
struct Surface {
    std::array<std::uint8_t, ScreenWidth * ScreenHeight> pixels{};
    std::array<char, TextRows * TextColumns> text{};

    [[nodiscard]] static constexpr bool on_surface(int x, int y) {
        return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
    }
    [[nodiscard]] int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * ScreenWidth + x)]; }
    void set(int x, int y, int colour) {
        pixels[static_cast<std::size_t>(y * ScreenWidth + x)] = static_cast<std::uint8_t>(colour & 1);
    }
    // The character recorded for the cell of row 1-25, column 1-80 (0: none).
    [[nodiscard]] char text_at(int row, int column) const {
        return text[static_cast<std::size_t>((row - 1) * TextColumns + (column - 1))];
    }
};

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
};

// The time text of read_time: "hh:mm:ss" and a terminating zero, fixed size.
struct TimeText {
    std::array<char, 9> chars{};
    [[nodiscard]] std::string_view view() const { return {chars.data(), 8}; }
    [[nodiscard]] int digit(int position) const { return chars[static_cast<std::size_t>(position - 1)] - '0'; }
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

// ---- presentation and waiting, used by the polling loops ----
// Show the surface now.
void present_screen(Screen& screen);
// Between two polls that found nothing: present, then wait until a key arrives or the rounded
// second can next change. Returns at once when a key is already waiting.
void wait_for_change(Screen& screen);
// Between two polls of a loop that only a key can end (the title screen, the quit prompt):
// present, then wait until a key arrives. Returns at once when a key is already waiting.
void wait_for_key(Screen& screen);
// Present, then wait until a key arrives or the platform's clock reaches `until`. Returns at
// once when a key is already waiting. The platform may return earlier (a setting of the clock).
void wait_for_key_or(Screen& screen, Deadline until);
// The colon's hold: present, then wait `passes` passes of 1/2,400,000 s; input does not end it.
// A colon lit at the first poll of a second that the loop waited for is held from the instant
// that second began, so that a late wake-up does not make a late off edge.
void hold_passes(Screen& screen, std::int64_t passes);
// The instant from which a colon lit now is held: the start of the second the loop waited
// for, when it is lit at that second's first poll; else the last reading of the time.
std::int64_t flash_onset(const Screen& screen);
// The length of `passes` passes of the hold, in nanoseconds.
std::int64_t hold_length(std::int64_t passes);
// The instant at which the second that read_time rounds to next changes after `reading`
// (the next half second of the source's own second), on the platform's clock. A fraction
// outside the second (a failing source) counts as the start of the second.
std::int64_t next_rounded_change(const LocalTime& reading);
// One frame of the start-up build: present and let the platform pace it.
void present_build_frame(Screen& screen);
// True once after the platform reported that the program was stopped and continued (or the
// zone changed), or after a reading showed a freeze (see Screen::readingDue): the clock must
// be drawn afresh for the time of day now.
bool time_jumped(Screen& screen);
// Takes a reading of the platform's clock into the watch for a freeze.
void watch_reading(Screen& screen, const LocalTime& reading);
// The next reading is expected by the platform-clock instant `instant` at the latest (the end
// of a wait or a hold that begins now).
void expect_reading_by(Screen& screen, std::int64_t instant);

// The 8 x 8 character set: row r of character ch (32-126), bit 7 the leftmost pixel.
// Characters outside 32-126 draw as a blank cell.
std::uint8_t font_row(char ch, int row);

}  // namespace clx
