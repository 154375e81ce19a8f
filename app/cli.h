// The command line of chronoluminax, parsed into options without touching the machine: no
// display is opened and no file is looked at here, so every rule can be checked on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/image_file.h"  // ImageFormat
#include "frame/screen.h"
#include "platform/values.h"
#include "platform/phosphor.h"
#include "program/driver.h"  // RunSettings
#include "platform/terminal/terminal.h"  // BlockSet

namespace clx {

// Where the clock is shown. Auto: the window where a desktop display is available, else the
// terminal when standard input and output are terminals.
enum class Backend { Auto, Window, Terminal, Headless };

// What the program is asked to do.
enum class Action {
    Run,       // the clock, on a backend
    Snapshot,  // the face at one moment, into an image file
    Help,      // the usage on standard output
    Version,   // "chronoluminax 2.51.0" on standard output
};

struct Options {
    Action action = Action::Run;
    Backend backend = Backend::Auto;
    RunSettings settings;                       // --24-hour: the dial, for every backend and the snapshot
    bool fullscreen = false;                    // the window starts full screen
    bool drift = false;                         // --drift: the window's picture moves a little each minute
    std::uint32_t windowId = 0;                 // --window-id: draw into this X11 window; 0: none
    Phosphor colour = Phosphor::White;          // the ink of the window, the terminal, recorded frames and a PNG snapshot
    std::optional<BlockSet> blocks;             // --blocks; none: chosen from the locale and TERM
    std::optional<std::string> recordDir;       // --record: write presented frames here
    std::string snapshotPath;                   // --snapshot FILE; "-" is standard output
    ImageFormat snapshotFormat = ImageFormat::Png;  // from FILE's ending, or --format for "-"
    std::optional<LocalTime> snapshotTime;      // --at HH:MM[:SS]; none: the time now
    friend bool operator==(const Options&, const Options&);
};

// A usage error: one line without the program's name and without a line end.
struct UsageError {
    std::string message;
};

// The arguments after the program's name. Options may be given as "--name value" or
// "--name=value"; "--" ends the options (the program takes no other arguments, so anything
// after it is refused). --help and --version win over everything after them; any other fault
// gives a UsageError naming it.
std::variant<Options, UsageError> parse_command_line(std::span<const std::string_view> args);

// An X11 window id as --window-id and XSCREENSAVER_WINDOW give it: decimal, or hexadecimal
// after 0x (as xwininfo prints it), from 1 to 0x1fffffff (the ids the X protocol hands out).
// Anything else: nullopt.
std::optional<std::uint32_t> parse_window_id(std::string_view text);

// The text of --help: a synopsis, every option, the keys and the exit statuses.
std::string_view usage_text();

// What a usage error puts on standard error: the fault on one line after the program's name,
// then a line that points to --help.
std::string usage_error_text(const UsageError& error);

}  // namespace clx
