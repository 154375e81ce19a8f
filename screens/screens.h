// The text screens before and after the clock: the instructions screen and the quit prompt.
#pragma once

#include "frame/screen.h"

namespace clx {

enum class TitleChoice { StartClock, EndAtTitle };
enum class QuitChoice { ResumeClock, ConfirmQuit };

// Shows the instructions and waits for a key: ESC ends the run, any other key starts the clock.
TitleChoice show_title_screen(Screen& screen);
// Asks "Quit program? (Y/N)": Y, y or Enter quit; N, n or ESC resume the clock.
QuitChoice ask_quit(Screen& screen);

}  // namespace clx
