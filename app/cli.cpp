/*
 * Turns the program's arguments into an Options value or a single UsageError, and supplies the
 * help and error texts. parse_command_line makes one pass over the arguments: a long name is
 * completed from the option table, its value is taken and checked, and the result goes into
 * Options. Seen keeps the resolved option names beside it, so that the rules between options can
 * run after the loop, whatever order the options came in, and still name the one at fault. The
 * first fault found ends the parse. Nothing here prints; texts and results go back to the caller.
 */
#include "app/cli.h"

#include "app/snapshot.h"

namespace clx {

namespace {

// A template, not the finished text: usage_text replaces {colours} with the colour names and wraps
// that line again. The slot has to stay on a line indented by 22 spaces, because the continuation
// lines get that indent.
constexpr std::string_view Usage =
    "Usage: chronoluminax [--window | --terminal | --headless] [OPTION]...\n"
    "       chronoluminax --snapshot FILE [--at HH:MM[:SS]] [--24-hour]\n"
    "                     [--format FORMAT] [--color COLOUR]\n"
    "\n"
    "A full-screen desk clock with large hand-drawn numerals.\n"
    "Without a backend option it opens a window where a desktop display is\n"
    "available, otherwise it runs in the terminal when standard input and output\n"
    "are terminals. The window is a native Wayland one where WAYLAND_DISPLAY is\n"
    "set, else X11; CHRONOLUMINAX_WINDOW=x11 or =wayland picks one.\n"
    "\n"
    "Backends:\n"
    "  --window            a desktop window (F11 or Alt+Enter: full screen)\n"
    "  --terminal          the terminal, drawn with block characters (or ASCII)\n"
    "  --headless          no display at all; keys are read from standard input\n"
    "\n"
    "Options:\n"
    "  --24-hour           show the hour of the day, 0-23, not the 12-hour dial\n"
    "  --fullscreen        start the window in full screen\n"
    "  --drift             move the window's picture a little every minute, as in\n"
    "                      a screensaver's window, so no pixel stays lit for hours\n"
    "  --window-id ID      draw into the existing X11 window ID (a screensaver's)\n"
    "                      instead of a window of its own; XSCREENSAVER_WINDOW\n"
    "                      does the same\n"
    "  --color COLOUR      the colour of lit pixels (window, terminal, recorded\n"
    "                      frames, PNG snapshot): {colours}\n"
    "  --blocks SET        the terminal's characters: half, quadrants, sextants,\n"
    "                      braille or ascii (default: quadrants, half blocks on\n"
    "                      the Linux console, ascii where the locale is not UTF-8)\n"
    "  --record DIR        write every changed frame to DIR as\n"
    "                      frame-NUMBER-HH.MM.SS.mmm.png (any backend)\n"
    "  --snapshot FILE     write the clock face to FILE and exit, without opening a\n"
    "                      display; FILE ends in .png or .pbm, or is - for\n"
    "                      standard output\n"
    "  --format FORMAT     with --snapshot: png or pbm, the format of - (PNG when\n"
    "                      not given); with a FILE it must match the FILE's ending\n"
    "  --at HH:MM[:SS]     with --snapshot: the time of day to show, 00:00 to\n"
    "                      23:59:59, instead of now (9:56 is taken for 09:56)\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "  --                  end of the options\n"
    "Long options may be shortened to any start that no other option shares\n"
    "(as getopt_long allows); values are taken in any case.\n"
    "\n"
    "Keys:\n"
    "  title screen        ESC ends the program, any other key starts the clock\n"
    "  clock               ESC asks \"Quit program? (Y/N)\"; 0 makes the colon solid;\n"
    "                      1-9 flash it for 1-9 tenths of a second each second\n"
    "  quit prompt         Y, y or Enter quit; N, n or ESC return to the clock\n"
    "\n"
    "Exit status: 0 when the run ended as asked (by the user, the window or the\n"
    "terminal closing, or a signal such as SIGINT, SIGTERM or SIGHUP); 1 on a\n"
    "failure, said in one line (no display, a --record directory or a file that\n"
    "cannot be used or written); 2 on a usage error; 5 or 201 on a fatal run-time\n"
    "error of the screen services.\n";

constexpr std::string_view TryHelp = "Try 'chronoluminax --help' for more information.\n";

// What the parse has seen so far, beyond the options themselves.
struct Seen {
    bool at = false;
    // The first option that tied the run to a backend, for the message about a conflict.
    std::string_view backendOption;
    // Options that make sense only on one backend, for the conflict messages.
    std::string_view fullscreenOption, blocksOption, colourOption, recordOption, windowIdOption, driftOption;
    // --format, when given.
    std::optional<ImageFormat> format;
};

// Every long option, by its full name. An option may be given by any start of its name that
// is the start of no other option's (--hel for --help), as GNU getopt_long allows; --color
// and --colour are one option, so their common start (--col) is no ambiguity.
struct LongOption {
    std::string_view name;
    std::string_view same;  // the option this one is another name of, if any
};
// An option needs an entry here to be found by a shortened name and a branch in parse_command_line
// to take effect. The order of entries sets the order of the possibilities in the message about an
// ambiguous name.
constexpr LongOption LongOptions[] = {
    {"--help", {}},       {"--version", {}},   {"--window", {}},   {"--terminal", {}},
    {"--headless", {}},   {"--24-hour", {}},   {"--fullscreen", {}}, {"--drift", {}},
    {"--window-id", {}},  {"--color", {}},     {"--colour", "--color"}, {"--blocks", {}},
    {"--record", {}},     {"--snapshot", {}},  {"--format", {}},   {"--at", {}},
};

// The full name of the long option that `typed` names, exactly or by a start of it that no
// other option shares; an empty name when there is none, and a message when it names more
// than one.
std::variant<std::string_view, UsageError> long_option_named(std::string_view typed) {
    std::string_view found;
    // The canonical name behind the first match, so that a later alias of the same option is not
    // counted as a rival.
    std::string found_same;
    std::string choices;
    // Counts the first match and every later one that differs from it. Two different rivals with
    // one canonical name would count twice, which does no harm as only "more than one" is asked.
    int distinct = 0;
    for (const LongOption& o : LongOptions) {
        // Exact names are tried over the whole table first: --window is also a start of
        // --window-id and would otherwise be ambiguous.
        if (o.name == typed) return o.name;
    }
    for (const LongOption& o : LongOptions) {
        // At least one character must follow the dashes. The argument "--=x" arrives here as "--",
        // which would otherwise match the whole table.
        if (typed.size() < 3 || !o.name.starts_with(typed)) continue;
        const std::string_view canonical = o.same.empty() ? o.name : o.same;
        // Aliases are listed too, though they do not add to the count: --colo matches --color and
        // --colour, leaves distinct at 1 and yields --color.
        choices += (choices.empty() ? "" : ", ") + std::string(o.name);
        if (found.empty()) {
            found = o.name;
            found_same = std::string(canonical);
            distinct = 1;
        } else if (canonical != found_same) {
            ++distinct;
        }
    }
    // For --he the matches are --help and --headless, so distinct is 2 and both are listed; --hel
    // leaves only --help.
    if (distinct > 1) return UsageError{"option " + quoted(typed) + " is ambiguous; possibilities: " + choices};
    return found;
}

// A value as the user typed it, in any case: the names the program takes are lower case.
std::string lower_case(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        // Only ASCII letters change, whatever the locale; other bytes pass through, so a mistyped
        // value simply fails to match.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

}  // namespace

// Compares field by field, and of the settings only the dial. A field added to Options must be
// added here too, or values that differ only in it would compare equal.
bool operator==(const Options& a, const Options& b) {
    const auto sameTime = [](const std::optional<LocalTime>& x, const std::optional<LocalTime>& y) {
        if (x.has_value() != y.has_value()) return false;
        // Both are empty at this point, which counts as equal; reading through x or y would be
        // invalid.
        if (!x) return true;
        return x->hour == y->hour && x->minute == y->minute && x->second == y->second &&
               x->hundredths == y->hundredths && x->nanosecond == y->nanosecond;
    };
    return a.action == b.action && a.backend == b.backend &&
           a.settings.hourDial == b.settings.hourDial && a.fullscreen == b.fullscreen &&
           a.windowId == b.windowId && a.drift == b.drift &&
           a.colour == b.colour && a.blocks == b.blocks && a.recordDir == b.recordDir &&
           a.snapshotPath == b.snapshotPath && a.snapshotFormat == b.snapshotFormat &&
           sameTime(a.snapshotTime, b.snapshotTime);
}

std::string_view usage_text() {
    // The colours' names come from the table of phosphors.
    static const std::string text = [] {
        std::string t(Usage);
        constexpr std::string_view Slot = "{colours}";
        const std::size_t at = t.find(Slot);
        // The start of the slot's line is needed because the text before the slot counts towards
        // the line's width. Were there no earlier line end, rfind's npos plus 1 would give 0, the
        // start of the text.
        const std::size_t lineStart = t.rfind('\n', at) + 1;
        // The line of the slot, filled and wrapped at the width of the usage (under 80
        // columns), the lines after the first indented as the option's text is.
        const std::string indent(22, ' ');
        std::string filled = t.substr(lineStart, at - lineStart) + colour_choices(true);
        std::string wrapped;
        while (filled.size() >= 80) {
            // Looks for the last space at index 79 or before, so the piece cut off has at most 79
            // characters.
            std::size_t cut = filled.rfind(' ', 79);
            // Without a space beyond the indent, a cut would take off only blanks and the indent
            // would put them back, so the loop would never end. A word that long stays on an
            // overlong line instead.
            if (cut == std::string::npos || cut <= indent.size()) break;
            wrapped += filled.substr(0, cut) + "\n";
            // The space at the cut is dropped, as the line end takes its place.
            filled = indent + filled.substr(cut + 1);
        }
        wrapped += filled;
        // Replaces from the start of the line, not just the slot, since the wrapped text already
        // contains what stood before the slot.
        t.replace(lineStart, at + Slot.size() - lineStart, wrapped);
        return t;
    }();
    return text;
}

std::string usage_error_text(const UsageError& error) {
    return "chronoluminax: " + error.message + "\n" + std::string(TryHelp);
}

std::optional<std::uint32_t> parse_window_id(std::string_view text) {
    constexpr std::uint64_t Largest = 0x1fffffff;
    unsigned base = 10;
    // Asking for more than two characters leaves a bare "0x" to the decimal branch, where the x is
    // refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Ten digits at most, leading zeros included, keep the sum below 2^40 even in hexadecimal, so
    // the 64-bit value cannot overflow before the range check.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // For 0x1a00007 the digits build up 1, 26, 416 and so on to 27262983, the same id as the
        // decimal form.
        value = value * base + digit;
    }
    // Zero is refused because Options uses windowId 0 for "no window given".
    if (value == 0 || value > Largest) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::variant<Options, UsageError> parse_command_line(std::span<const std::string_view> args) {
    Options o;
    // Its names are views into the arguments or the option table, not copies, so they are good
    // only while the caller's arguments last; messages copy them into strings.
    Seen p;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--") {
            // The end of the options. The program takes no other arguments.
            if (i + 1 < args.size()) return UsageError{"unexpected argument " + quoted(args[i + 1])};
            break;
        }
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (arg.starts_with("--")) {
            // Splits at the first '=', so a value may itself contain one: --record=a=b gives the
            // directory a=b. Short options are not split, and -h=1 ends up as an unknown option.
            const std::size_t eq = arg.find('=');
            if (eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
            // An abbreviation stands for its option's full name, in every message too.
            auto named = long_option_named(name);
            if (auto* e = std::get_if<UsageError>(&named)) return *e;
            // An empty result means that no option matched. The name then stays as typed, falls
            // through the chain below and is reported as unknown.
            if (const std::string_view full = std::get<std::string_view>(named); !full.empty()) name = full;
        }

        // The value of an option that takes one: after '=' or the next argument.
        const auto value = [&]() -> std::optional<std::string_view> {
            // An empty value after '=' counts as missing and does not fall back to the next
            // argument.
            if (inlineValue) return inlineValue->empty() ? std::nullopt : inlineValue;
            // Steps the loop's index past the value, so it must be called once per option. The
            // next argument is taken whatever it looks like: that lets "--snapshot -" work, but
            // "--record --drift" also records into a directory named --drift.
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        const auto missing = [&](std::string_view what) {
            return UsageError{"option " + std::string(name) + " needs " + std::string(what)};
        };
        const auto takesNoValue = [&]() -> std::optional<UsageError> {
            if (inlineValue) return UsageError{"option " + std::string(name) + " takes no value"};
            return std::nullopt;
        };
        const auto chooseBackend = [&](Backend b) -> std::optional<UsageError> {
            // Repeating a backend is fine, only a different one is a conflict. As --window-id also
            // chooses the window, it clashes with --terminal but not with --window.
            if (o.backend != Backend::Auto && o.backend != b) {
                return UsageError{"options " + std::string(p.backendOption) + " and " +
                                  std::string(name) + " choose different backends; give one"};
            }
            o.backend = b;
            p.backendOption = name;
            return std::nullopt;
        };

        if (name == "--help" || name == "-h") {
            if (auto e = takesNoValue()) return *e;
            // Drops whatever earlier options set, and the return skips the remaining arguments and
            // the rules between options. A fault in an earlier argument has already been returned
            // by then.
            o = Options{};
            o.action = Action::Help;
            return o;
        }
        if (name == "--version" || name == "-V") {
            if (auto e = takesNoValue()) return *e;
            o = Options{};
            o.action = Action::Version;
            return o;
        }
        if (name == "--window" || name == "--terminal" || name == "--headless") {
            if (auto e = takesNoValue()) return *e;
            const Backend b = name == "--window"     ? Backend::Window
                              : name == "--terminal" ? Backend::Terminal
                                                     : Backend::Headless;
            if (auto e = chooseBackend(b)) return *e;
        } else if (name == "--24-hour") {
            if (auto e = takesNoValue()) return *e;
            o.settings.hourDial = HourDial::TwentyFour;
        } else if (name == "--fullscreen") {
            if (auto e = takesNoValue()) return *e;
            o.fullscreen = true;
            p.fullscreenOption = name;
        } else if (name == "--drift") {
            if (auto e = takesNoValue()) return *e;
            o.drift = true;
            p.driftOption = name;
        } else if (name == "--window-id") {
            const auto v = value();
            if (!v) return missing("an X11 window id");
            const auto id = parse_window_id(*v);
            if (!id) {
                return UsageError{"bad window id " + quoted(*v) +
                                  " for --window-id; use a number such as 0x1a00007 or 27262983"};
            }
            // Comes after the id has been checked, so a bad id is reported before a clash of
            // backends.
            if (auto e = chooseBackend(Backend::Window)) return *e;
            o.windowId = *id;
            p.windowIdOption = name;
        } else if (name == "--color" || name == "--colour") {
            const auto v = value();
            if (!v) return missing("a colour: " + colour_choices());
            const std::optional<Phosphor> colour = phosphor_named(*v);
            if (!colour) {
                return UsageError{"unknown colour " + quoted(*v) + " for " + std::string(name) +
                                  "; use " + colour_choices()};
            }
            o.colour = *colour;
            // Keeps the spelling for later messages: --colour stays --colour, while the shortened
            // --colo has become --color.
            p.colourOption = name;
        } else if (name == "--blocks") {
            const auto v = value();
            if (!v) return missing("a block set: half, quadrants, sextants, braille or ascii");
            const std::string set = lower_case(*v);
            if (set == "half") {
                o.blocks = BlockSet::HalfBlocks;
            } else if (set == "quadrants") {
                o.blocks = BlockSet::Quadrants;
            } else if (set == "sextants") {
                o.blocks = BlockSet::Sextants;
            } else if (set == "braille") {
                o.blocks = BlockSet::Braille;
            } else if (set == "ascii") {
                o.blocks = BlockSet::Ascii;
            } else {
                return UsageError{"unknown block set " + quoted(*v) +
                                  " for --blocks; use half, quadrants, sextants, braille or ascii"};
            }
            p.blocksOption = name;
        } else if (name == "--record") {
            const auto v = value();
            if (!v) return missing("a directory");
            o.recordDir = std::string(*v);
            p.recordOption = name;
        } else if (name == "--snapshot") {
            const auto v = value();
            if (!v) return missing("a file name");
            o.action = Action::Snapshot;
            // When --snapshot is repeated, the last file name wins. Its ending is judged only
            // after the loop, together with --format.
            o.snapshotPath = std::string(*v);
        } else if (name == "--format") {
            const auto v = value();
            if (!v) return missing("a format: png or pbm");
            const std::string format = lower_case(*v);
            if (format == "png") {
                // Held in Seen rather than in Options, because whether it applies or must agree
                // with a file name is known only once --snapshot has been seen.
                p.format = ImageFormat::Png;
            } else if (format == "pbm") {
                p.format = ImageFormat::Pbm;
            } else {
                return UsageError{"unknown format " + quoted(*v) + " for --format; use png or pbm"};
            }
        } else if (name == "--at") {
            const auto v = value();
            if (!v) return missing("a time HH:MM or HH:MM:SS");
            // May leave the time empty on a bad value, but then the error is returned and the
            // options are discarded.
            o.snapshotTime = parse_clock_time(*v);
            if (!o.snapshotTime) {
                return UsageError{"bad time " + quoted(*v) +
                                  " for --at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"};
            }
            p.at = true;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            // Reports the name without its value, so --foo=1 is named as --foo. A lone "-" is not
            // an option and goes to the branch below; as a value of --snapshot it never reaches
            // this chain.
            return UsageError{"unknown option " + quoted(name)};
        } else {
            return UsageError{"unexpected argument " + quoted(arg)};
        }
    }

    // Rules between options, checked once every option is known.
    if (p.at && o.action != Action::Snapshot) {
        return UsageError{"option --at is only for --snapshot"};
    }
    if (p.format && o.action != Action::Snapshot) {
        return UsageError{"option --format is only for --snapshot"};
    }
    if (o.action == Action::Snapshot) {
        // The format is the file name's; only standard output, which has no name, takes it
        // from --format. A name with any other ending would hold data its name belies.
        if (o.snapshotPath == StandardOutputName) {
            // Without --format, standard output gets a PNG.
            o.snapshotFormat = p.format.value_or(ImageFormat::Png);
        } else {
            const std::optional<ImageFormat> named = image_format_of(o.snapshotPath);
            if (!named) {
                return UsageError{"file name " + quoted(o.snapshotPath) +
                                  " for --snapshot does not end in .png or .pbm (or give - for "
                                  "standard output)"};
            }
            // A matching --format is redundant but accepted: "--snapshot a.png --format png"
            // passes, with pbm it fails.
            if (p.format && *p.format != *named) {
                return UsageError{"option --format " + std::string(image_format_name(*p.format)) +
                                  " does not match the file name " + quoted(o.snapshotPath)};
            }
            o.snapshotFormat = *named;
        }
        // A snapshot opens no display, so options for one would silently do nothing.
        for (const std::string_view other :
             {p.backendOption, p.fullscreenOption, p.blocksOption, p.recordOption, p.windowIdOption,
              p.driftOption}) {
            // The first option given in the order of this list is the one named. --24-hour and the
            // colour are absent from it because they affect the picture itself.
            if (!other.empty()) {
                return UsageError{"option --snapshot writes one image without a display; it "
                                  "cannot be combined with " +
                                  std::string(other)};
            }
        }
    }
    // A snapshot's colour is its PNG's ink; a PBM has one bit a pixel and no colour.
    if (o.action == Action::Snapshot && !p.colourOption.empty() && o.snapshotFormat == ImageFormat::Pbm) {
        return UsageError{"option " + std::string(p.colourOption) +
                          " colours a PNG snapshot; a PBM has one bit a pixel and no colour"};
    }
    // With no backend chosen, --drift passes, since Auto may still become the window. Where the
    // test does hit, a backend option was given, so backendOption is not empty in the message.
    if (!p.driftOption.empty() && (o.backend == Backend::Terminal || o.backend == Backend::Headless)) {
        return UsageError{"option --drift is only for the window, not for " + std::string(p.backendOption)};
    }
    if (!p.fullscreenOption.empty() && !p.windowIdOption.empty()) {
        return UsageError{"option --fullscreen cannot change another program's window (--window-id)"};
    }
    if (!p.fullscreenOption.empty() &&
        (o.backend == Backend::Terminal || o.backend == Backend::Headless)) {
        return UsageError{"option --fullscreen is only for the window, not for " +
                          std::string(p.backendOption)};
    }
    // The mirror of the window-only rules: Auto passes, as it may become the terminal. --record
    // has no such rule because it works with any backend.
    if (!p.blocksOption.empty() && (o.backend == Backend::Window || o.backend == Backend::Headless)) {
        return UsageError{"option --blocks is only for the terminal, not for " +
                          std::string(p.backendOption)};
    }
    return o;
}

}  // namespace clx
