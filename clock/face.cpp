// The clock face: where the four numerals and the colon stand, and how a new time reaches the
// screen by clearing cells and stamping the numeral images built at start-up.
#include "clock/clock.h"

#include "frame/draw.h"

namespace clx {

namespace {
// The x references of positions 1-4 and the colon, for a two-digit hour. A one-digit hour uses
// the same layout moved 69 pixels left so that the face stays centred.
constexpr std::array<int, 4> TwoDigitX{91, 228, 411, 548};
constexpr int TwoDigitColonX = 319;
constexpr int OneDigitShift = 69;

// The cell of a position with reference x spans (x - 57, 55) to (x + 58, 142); the numeral's
// image is stamped with its top-left corner at (x - 50, 61).
constexpr int CellLeft = 57, CellRight = 58, CellTop = 55, CellBottom = 142;
constexpr int StampLeft = 50, StampTop = 61;

// The face box holds every cell and the colon of both layouts.
constexpr int FaceLeft = 0, FaceTop = 15, FaceRight = 639, FaceBottom = 184;

bool one_digit_hour(const ClockDigits& digits) { return digits.at(1) == 0; }

// The first position whose digit differs between a and b, or 5 when none does.
int first_difference(const ClockDigits& a, const ClockDigits& b) {
    for (int position = 1; position <= 4; ++position) {
        if (a.at(position) != b.at(position)) return position;
    }
    return 5;
}
}  // namespace

void layout_face(const ClockDigits& digits, ClockFace& face, DigitXTable& xTable) {
    face.digits = digits;
    const int shift = one_digit_hour(digits) ? OneDigitShift : 0;
    for (int position = 1; position <= 4; ++position) {
        xTable.x[static_cast<std::size_t>(position)] =
            static_cast<float>(TwoDigitX[static_cast<std::size_t>(position - 1)] - shift);
    }
    face.colonX = TwoDigitColonX - shift;
}

void redraw_positions(Screen& screen, int first, const ClockFace& face, DigitXTable& xTable,
                      const DigitImageSet& images) {
    for (xTable.positionIndex = first; xTable.positionIndex <= 4; ++xTable.positionIndex) {
        const int position = xTable.positionIndex;
        const double x = xTable.x[static_cast<std::size_t>(position)];
        fill_box(screen, x - CellLeft, CellTop, x + CellRight, CellBottom, 0);
        const int digit = face.digits.at(position);
        if (position == 1 && digit == 0) continue;  // a one-digit hour leaves position 1 blank
        draw_colon(screen, face.colonX);
        stamp_image(screen, x - StampLeft, StampTop, digit_image(images, digit));
    }
}

int first_changed_position(const ClockDigits& digits) {
    int p = 4;
    if (digits.at(4) == 0) {
        p = 3;
        if (digits.at(3) == 0) {
            p = 2;
            if (digits.at(2) == 0) p = 1;
        }
    }
    return p;
}

// A one-minute step changes only the positions from first_changed_position on, and moves the
// layout only where the hour gains or loses its tens digit: at 10:00 and 1:00 on the 12-hour
// dial, at 10:00 and 0:00 on the 24-hour dial. The time can also jump (the system clock set, a machine
// resumed, a new time zone), so the face is compared with what it shows as well: it redraws
// from the first digit that differs when that comes earlier, and clears the whole face box
// whenever the layout moves, so that nothing of the old layout stays on the screen.
void update_face(Screen& screen, const ClockDigits& newDigits, ClockFace& face,
                 DigitXTable& xTable, const DigitImageSet& images) {
    int p = first_changed_position(newDigits);
    const int differs = first_difference(face.digits, newDigits);
    if (differs < p) p = differs;
    if (one_digit_hour(face.digits) != one_digit_hour(newDigits)) {
        fill_box(screen, FaceLeft, FaceTop, FaceRight, FaceBottom, 0);
        p = 1;  // a blank position 1 is only cleared, and the box is clear already
    }
    layout_face(newDigits, face, xTable);
    redraw_positions(screen, p, face, xTable, images);
}

}  // namespace clx
