// The terminal backend: the surface drawn with Unicode block characters on a text terminal
// (over SSH too), raw keyboard input decoded into keys, the system's local time.
#pragma once

#include <memory>

#include "frame/screen.h"
#include "platform/terminal/term_render.h"

namespace clx {

// The block set of a UTF-8 terminal when none is asked for: quadrants draw solid, unbroken
// strokes and are in nearly every monospaced font (sextants are missing from many, braille
// shows the numerals as faint dots). terminal_profile (term_profile.h) picks the set for the
// terminal at hand.
inline constexpr BlockSet DefaultBlockSet = BlockSet::Quadrants;

struct TerminalOptions {
    BlockSet blocks = DefaultBlockSet;
    Phosphor colour = Phosphor::White;            // the ink of colour 1
    ColourDepth colours = ColourDepth::Sixteen;   // what the terminal takes
    // The alternate screen, where the terminal has one. Without it the screen is cleared at
    // the start and at the end, and the shell's next line starts at the top-left.
    bool alternateScreen = true;
    int inputFd = 0;   // the terminal's keyboard (standard input)
    int outputFd = 1;  // the terminal's screen (standard output)
};

// A platform on the terminal of inputFd/outputFd. open() throws std::runtime_error
// ("standard input/output is not a terminal") when either is not a terminal.
// Job control: SIGTSTP from another process puts the terminal back as it was found and stops
// the process; when it is continued in the foreground (SIGCONT, or fg of a job that ran on in
// the background) raw mode, the alternate screen and the hidden cursor come back, every cell
// is drawn again, a wait in progress ends and take_time_jump() is true once. In the
// background the terminal is left to the shell.
std::unique_ptr<Platform> make_terminal_platform(const TerminalOptions& options = {});

// Puts any terminal that a terminal platform left in raw mode back as it was found: for the
// program's last-resort paths (a fatal signal or std::terminate). Safe to call at any time.
void restore_terminal_now() noexcept;

}  // namespace clx
