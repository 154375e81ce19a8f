/*
 * Reads clock faces back from surfaces and judges them against faces and colons drawn afresh with
 * the clock's own drawing code. Comparisons go through row spans of up to 64 pixels a read, while
 * numerals are recognised pixel by pixel against the digit images. FreshFaces and ColonCheck
 * prepare their references at construction, so one object can serve many frames. LateFace carries
 * an open stretch from frame to frame and needs finish to count one that has not ended.
 */
#include "support/clock_checks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <array>

#include "glyphs/glyphs.h"

namespace clx::testing {

namespace {

// Whether pixels x0 to x1 of row y are the same on a and b (and, without b, all 0).
bool same_span(const Surface& a, const Surface* b, int y, int x0, int x1) {
    for (int x = x0; x <= x1; x += 64) {
        // The last read is cut to what remains: columns 240 to 260 are one read of 21 pixels. With
        // x1 below x0 the loop never runs and the span counts as the same.
        const int n = std::min(64, x1 - x + 1);
        if (a.row_bits(x, y, n) != (b != nullptr ? b->row_bits(x, y, n) : 0)) return false;
    }
    return true;
}


bool blank(const Surface& s, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            if (s.at(x, y) != 0) return false;
        }
    }
    return true;
}

// The numeral stamped with its top-left corner at (left, 61), or -1.
int numeral_at(const Surface& s, const DigitImageSet& numerals, int left) {
    // Background pixels must match too, so a numeral with a stray pixel reads as -1.
    for (int d = 0; d <= 9; ++d) {
        const DigitImage image = digit_image(numerals, d);
        bool same = true;
        for (int y = 0; y < image.height() && same; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (s.at(left + x, 61 + y) != static_cast<int>(image.pixel(x, y))) {
                    same = false;
                    break;
                }
            }
        }
        if (same) return d;
    }
    return -1;
}

}  // namespace

ClockDigits digits_read(const LocalTime& time, HourDial dial) {
    // Hour and minute both come from the rounded text, so a rounding that carries into the next
    // hour shows in both.
    const TimeText text = format_rounded_time(time);
    return digits_of(dial_hour(text.digit(1) * 10 + text.digit(2), dial), text.digit(4) * 10 + text.digit(5));
}

bool same_face_box(const Surface& a, const Surface& b) {
    for (int y = FaceTop; y <= FaceBottom; ++y)
        if (!same_span(a, &b, y, 0, ScreenWidth - 1)) return false;
    return true;
}

bool same_face_outside_colon(const Surface& shown, const Surface& fresh, int colonX) {
    // right is the first column past the colon: for colonX 250, columns 240 to 260 are left out in
    // rows 77 to 121.
    const int left = colonX - ColonHalfWidth, right = colonX + ColonHalfWidth + 1;
    for (int y = FaceTop; y <= FaceBottom; ++y) {
        bool same = true;
        if (y < ColonTop || y > ColonBottom) {
            same = same_span(shown, &fresh, y, 0, ScreenWidth - 1);
        } else {
            same = same_span(shown, &fresh, y, 0, left - 1) && same_span(shown, &fresh, y, right, ScreenWidth - 1);
        }
        if (!same) return false;
    }
    return true;
}

FreshFaces::FreshFaces() : images_(std::make_unique<DigitImageSet>()) {
    DigitXTable xTable;
    build_digit_images(ts_.screen, *images_, xTable);
}

const Surface& FreshFaces::draw(const ClockDigits& digits) {
    // Draws share one surface, so the previous face has to go first.
    clear_screen(ts_.screen);
    ClockFace face;
    face.digits = digits;
    DigitXTable xTable;
    layout_face(face.digits, face, xTable);
    redraw_positions(ts_.screen, 1, face, xTable, *images_);
    colonX_ = face.colonX;
    return ts_.screen.surface;
}

const Surface& FreshFaces::draw(int hour24, int minute, HourDial dial) {
    return draw(digits_of(dial_hour(hour24, dial), minute));
}

ColonCheck::ColonCheck() {
    TestScreen ts;
    for (int x : {250, 319}) {
        // The surface is copied at the end of each pass, before this clears it for the other
        // colon.
        clear_screen(ts.screen);
        draw_colon(ts.screen, x);
        (x == 250 ? colon250_ : colon319_) = std::make_unique<Surface>(ts.screen.surface);
    }
}

ColonArea ColonCheck::area(const Surface& s, int colonX) const {
    const Surface& colon = colonX == 250 ? *colon250_ : *colon319_;
    const int left = colonX - ColonHalfWidth;
    const int right = colonX + ColonHalfWidth;
    bool isColon = true, isBackground = true;
    for (int y = ColonTop; y <= ColonBottom; ++y) {
        isColon = isColon && same_span(s, &colon, y, left, right);
        isBackground = isBackground && same_span(s, nullptr, y, left, right);
    }
    // A colon with one dot missing matches neither reference and comes out as HalfDrawn.
    if (isColon) return ColonArea::Colon;
    return isBackground ? ColonArea::Background : ColonArea::HalfDrawn;
}

void LateFace::frame(bool onTime, std::int64_t elapsed) {
    // A since_ of -1 means no open stretch. Late at 100 and 150, then on time at 180, counts 80.
    if (onTime && since_ >= 0) {
        longest_ = std::max(longest_, elapsed - since_);
        since_ = -1;
    } else if (!onTime && since_ < 0) {
        since_ = elapsed;
    }
}

bool LateFace::finish(std::int64_t lastFrame) {
    if (since_ < 0) return false;
    longest_ = std::max(longest_, lastFrame - since_);
    return true;
}

// The face on a surface read back from the stamps of either layout: "3:47", "11:05", or ""
// when the surface shows no face. colonX is set to the layout's colon.
std::string read_face(const Surface& s, const DigitImageSet& numerals, int& colonX) {
    constexpr std::array<int, 4> two{91, 228, 411, 548};
    std::array<int, 4> d{};
    bool ok = true;
    for (std::size_t i = 0; i < 4 && ok; ++i) {
        d[i] = numeral_at(s, numerals, two[i] - 50);
        ok = d[i] >= 0;
    }
    // A two-digit hour: 10-12 on the 12-hour dial, 10-23 on the 24-hour dial.
    if (ok && d[0] != 0) {
        colonX = 319;
        return std::to_string(10 * d[0] + d[1]) + ":" + std::to_string(d[2]) + std::to_string(d[3]);
    }
    // Reached when the first numeral is 0 or some numeral is unreadable. For 3:47 the numerals are
    // sought at columns 109, 292 and 429; colonX stays untouched when no face is found.
    constexpr std::array<int, 4> one{22, 159, 342, 479};
    if (!blank(s, 0, 55, 80, 142)) return "";
    for (std::size_t i = 1; i < 4; ++i) {
        d[i] = numeral_at(s, numerals, one[i] - 50);
        if (d[i] < 0) return "";
    }
    colonX = 250;
    return std::to_string(d[1]) + ":" + std::to_string(d[2]) + std::to_string(d[3]);
}

}  // namespace clx::testing
