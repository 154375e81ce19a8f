// What a terminal's terminfo entry says about its alternate screen, read from the compiled
// entry itself (the files tic writes), so that the clock asks for that screen only where the
// terminal has one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace clx {

// From the bytes of a compiled terminfo entry (either the 16-bit or the 32-bit number
// format): true when it has a non-empty enter_ca_mode (smcup), false when it has none or
// cancels it, nullopt when the bytes are not a terminfo entry (too short, another magic
// number, sizes that run past the end).
std::optional<bool> terminfo_has_alternate_screen(std::span<const std::uint8_t> entry);

// Where the terminfo entry of terminal `term` may be, in the order the terminfo library looks:
// $TERMINFO, ~/.terminfo, each folder of $TERMINFO_DIRS (an empty one is the system's), then
// /etc/terminfo, /lib/terminfo and /usr/share/terminfo; in each folder under the name's first
// character and under its hexadecimal code. None for a name that is empty, starts with a dot
// or holds a '/' (a TERM must not reach outside those folders). Empty strings are unset.
std::vector<std::string> terminfo_candidates(std::string_view term, std::string_view terminfoVar,
                                             std::string_view home, std::string_view terminfoDirs);

// The first candidate entry of TERM that can be read, as terminfo_has_alternate_screen sees
// it; nullopt when TERM is unset or no entry is found or readable.
std::optional<bool> read_terminfo_alternate_screen();

}  // namespace clx
