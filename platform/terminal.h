// The terminal backend: the surface drawn with Unicode block characters on a text terminal
// (over SSH too), raw keyboard input decoded into keys, the system's local time.
#pragma once

#include <memory>

#include "frame/screen.h"

namespace clx {

// How each terminal cell divides into sub-pixels.
enum class BlockSet {
    HalfBlocks,  // 1 x 2 per cell: ▀ ▄ █
    Quadrants,   // 2 x 2 per cell: ▖ ▗ ▘ ▝ ...
    Sextants,    // 2 x 3 per cell: the sextants of U+1FB00
    Braille,     // 2 x 4 per cell: U+2800 braille patterns
};

// The block set the terminal uses when none is asked for.
inline constexpr BlockSet DefaultBlockSet = BlockSet::Sextants;

struct TerminalOptions {
    BlockSet blocks = DefaultBlockSet;
    int inputFd = 0;   // the terminal's keyboard (standard input)
    int outputFd = 1;  // the terminal's screen (standard output)
};

// A platform on the terminal of inputFd/outputFd. open() throws std::runtime_error
// ("standard input/output is not a terminal") when either is not a terminal.
std::unique_ptr<Platform> make_terminal_platform(const TerminalOptions& options = {});

// Puts any terminal that a terminal platform left in raw mode back as it was found: for the
// program's last-resort paths (a fatal signal or std::terminate). Safe to call at any time.
void restore_terminal_now() noexcept;

}  // namespace clx
