// --snapshot: the clock face at one moment, written to an image file without opening a display.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "frame/screen.h"

namespace clx {

// Builds the numerals (without pacing the frames), draws the clock as it starts at the given
// local time (default: the machine's local time now), face and colon, and writes the screen at
// 1:1 (640 x 200) to path: PBM when path ends in ".pbm", PNG otherwise. Returns 0; when the
// file cannot be written, writes one line naming the file and the reason on err and returns 1.
int run_snapshot(const std::string& path, std::optional<LocalTime> at, std::ostream& err);

// "HH:MM" or "HH:MM:SS" with exactly two digits per field, hours 00-23, minutes and seconds
// 00-59. Anything else (signs, blanks, other separators, extra characters): nullopt.
std::optional<LocalTime> parse_clock_time(std::string_view text);

}  // namespace clx
