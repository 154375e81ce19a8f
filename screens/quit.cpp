// The quit prompt: ESC on the clock asks before the run ends.
#include "screens/screens.h"

#include "frame/waits.h"

namespace clx {

QuitChoice ask_quit(Screen& screen) {
    clear_screen(screen);
    move_cursor(screen, 12, 31);
    print_text(screen, "Quit program? (Y/N)");
    for (;;) {
        const KeyText key = read_key(screen);
        if (key.is('Y') || key.is('y') || key.is(keys::Enter)) return QuitChoice::ConfirmQuit;
        if (key.is('N') || key.is('n') || key.is(keys::Escape)) return QuitChoice::ResumeClock;
        if (key.empty()) wait_for_key(screen);  // nothing typed yet; other keys are dropped
    }
}

}  // namespace clx
