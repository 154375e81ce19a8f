// The instructions screen shown once before the clock starts.
#include "screens/screens.h"

#include <array>
#include <string_view>

#include "frame/waits.h"

namespace clx {

namespace {
// Puts a fixed table of text on a cleared screen, then loops until a key arrives and turns it into
// the caller's choice.
struct TitleLine {
    int row;
    int column;
    std::string_view text;
};

// A count larger than the lines given would compile and leave zeroed entries, which the loop would
// visit at row 0, column 0 with no text.
constexpr std::array<TitleLine, 9> TitleLines{{
    {4, 31, "CHRONOLUMINAX 2.51"},
    {9, 10, "This program generates a running chronoluminax which displays"},
    {10, 12, "your computer's system time in bold, cleverly handcrafted"},
    {11, 22, "numerals on the center of your screen."},
    {13, 10, "The colon can be made solid at any time by pressing 0, whereas"},
    {14, 9, "if you prefer a flashing colon, the keys 1 through 9 can be used"},
    {15, 10, "to customize its duration on each second from shortest (1) to"},
    {16, 10, "longest (9).  Pressing ESC at any time will abort the program."},
    {21, 34, "Press any key"},
}};
}  // namespace

TitleChoice show_title_screen(Screen& screen) {
    clear_screen(screen);
    for (const TitleLine& line : TitleLines) {
        move_cursor(screen, line.row, line.column);
        print_text(screen, line.text);
    }
    for (;;) {
        const KeyText key = read_key(screen);
        // ESC has to be tested first, because the next test takes any key at all as a start.
        if (key.is(keys::Escape)) return TitleChoice::EndAtTitle;
        if (!key.empty()) return TitleChoice::StartClock;
        wait_for_key(screen);  // nothing typed yet: sleep until a key arrives
    }
}

}  // namespace clx
