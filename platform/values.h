// The user's values as the program reads them and repeats them in its messages: a time of day,
// a phosphor's name, and any value quoted in a line of its own. Plain C++ with no file,
// display or terminal in it, shared by the command line and the web page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/screen.h"
#include "platform/phosphor.h"

namespace clx {

// A time of day "HH:MM" or "HH:MM:SS", 24-hour, two digits a field, from 00:00 to 23:59:59;
// a one-digit hour is how people write the morning and is taken too ("9:56" is 09:56).
// Nothing for any other text.
std::optional<LocalTime> parse_clock_time(std::string_view text);

// The phosphor of that name in PhosphorTable (platform/phosphor.h), in any case, and the name
// of a phosphor.
std::optional<Phosphor> phosphor_named(std::string_view name);
std::string_view colour_name(Phosphor colour);
// The names of the table for a message: "white, green or amber"; with `markDefault`,
// "white (default), green or amber".
std::string colour_choices(bool markDefault = false);

// A name as a message shows it: control characters (ESC, BEL, line ends) as \xHH, so that
// no name can move the cursor, retitle the terminal or break the line; a text longer than
// `limit` characters is cut there and ends in "...".
std::string escape_controls(std::string_view text, std::size_t limit = std::string_view::npos);

// The text in single quotes for a message that must stay one line, escaped as above.
std::string quoted(std::string_view text, std::size_t limit = std::string_view::npos);

// A line for standard error: its line ends turned into blanks, any other control character
// escaped as above.
std::string one_line(std::string text);

}  // namespace clx
