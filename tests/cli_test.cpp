// The command line: argument vectors and the options or the one-line errors they give.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/recorder.h"
#include "support/null_platform.h"

namespace clx {
namespace {

// Checks the command line parser, the usage texts, the window id parser and the recorder's file
// names and start-up errors against literal expectations. A row of the two large tables holds an
// argument vector and either the Options or the error text it must give; the alternative held by
// the variant that comes back tells whether the arguments were accepted. Expected options are
// built from a default value, so a row states only what its arguments change. The recorder tests
// need no display but do touch the file system, and one of them works in a temporary directory
// that it makes and removes.
std::variant<Options, UsageError> parse(const std::vector<std::string_view>& args) {
    return parse_command_line(args);
}

// Applies the lambda to a default Options and returns the result. The defaults themselves are
// written nowhere in the table, so a changed default moves the expectation along with it and does
// not fail these rows by itself.
Options with(const std::function<void(Options&)>& change) {
    Options o;
    change(o);
    return o;
}

// Sets only the three fields given and leaves the rest of LocalTime at its defaults. The values
// are not range checked, so a caller has to pass a real time of day. The frame name test relies on
// the untouched nanoseconds being zero when it expects a name ending in .000.
LocalTime clock_time(int hour, int minute, int second) {
    LocalTime t;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// The arguments are views, not copies, which works because the rows are written with string
// literals that live as long as the program. A row built from a temporary std::string would leave
// its views dangling by the time the loop reads them.
struct GoodCase {
    std::vector<std::string_view> args;
    Options expected;
};

// Besides single options the rows fix how options combine. The same backend given twice is
// accepted, and a repeated --color replaces the earlier one, so green followed by amber gives
// amber. A value may follow its option as the next argument or after '=', and both forms must give
// the same result.
TEST(CommandLine, ValidArgumentsGiveTheirOptions) {
    const std::vector<GoodCase> cases{
        {{}, Options{}},
        {{"--window"}, with([](Options& o) { o.backend = Backend::Window; })},
        {{"--terminal"}, with([](Options& o) { o.backend = Backend::Terminal; })},
        {{"--headless"}, with([](Options& o) { o.backend = Backend::Headless; })},
        {{"--terminal", "--terminal"}, with([](Options& o) { o.backend = Backend::Terminal; })},
        {{"--window", "--fullscreen", "--color", "amber"}, with([](Options& o) {
             o.backend = Backend::Window;
             o.fullscreen = true;
             o.colour = Phosphor::Amber;
         })},
        // Without a backend option these wait for the backend that is picked.
        {{"--fullscreen", "--blocks", "braille"}, with([](Options& o) {
             o.fullscreen = true;
             o.blocks = BlockSet::Braille;
         })},
        // --window-id is the window backend on another program's window.
        {{"--window-id", "0x1a00007"}, with([](Options& o) {
             o.backend = Backend::Window;
             o.windowId = 0x1a00007;
         })},
        {{"--window", "--window-id=27262983", "--color", "green"}, with([](Options& o) {
             o.backend = Backend::Window;
             // The same window as in the row before, in decimal: 0x1a00000 is 26 times 1,048,576,
             // or 27,262,976, and the last digit adds 7.
             o.windowId = 27262983;
             o.colour = Phosphor::Green;
         })},
        {{"--color=green"}, with([](Options& o) { o.colour = Phosphor::Green; })},
        {{"--colour", "white"}, with([](Options& o) { o.colour = Phosphor::White; })},
        {{"--color", "green", "--color", "amber"}, with([](Options& o) { o.colour = Phosphor::Amber; })},
        {{"--terminal", "--blocks", "half"}, with([](Options& o) {
             o.backend = Backend::Terminal;
             o.blocks = BlockSet::HalfBlocks;
         })},
        {{"--blocks=quadrants"}, with([](Options& o) { o.blocks = BlockSet::Quadrants; })},
        {{"--blocks", "sextants"}, with([](Options& o) { o.blocks = BlockSet::Sextants; })},
        {{"--blocks", "ascii"}, with([](Options& o) { o.blocks = BlockSet::Ascii; })},
        // The terminal takes a colour too.
        {{"--terminal", "--color", "amber", "--blocks=ascii"}, with([](Options& o) {
             o.backend = Backend::Terminal;
             o.colour = Phosphor::Amber;
             o.blocks = BlockSet::Ascii;
         })},
        {{"--headless", "--record", "frames"}, with([](Options& o) {
             o.backend = Backend::Headless;
             o.recordDir = "frames";
         })},
        // A value that looks like an option is still the value the option asked for.
        {{"--record", "--odd-dir"}, with([](Options& o) { o.recordDir = "--odd-dir"; })},
        {{"--snapshot", "face.png"}, with([](Options& o) {
             // The image format is not set here because a .png name leaves it at the default of
             // Options. Rows that end up with a PBM have to state the format.
             o.action = Action::Snapshot;
             o.snapshotPath = "face.png";
         })},
        {{"--snapshot", "face.pbm", "--at", "10:58"}, with([](Options& o) {
             o.action = Action::Snapshot;
             o.snapshotPath = "face.pbm";
             o.snapshotFormat = ImageFormat::Pbm;
             o.snapshotTime = clock_time(10, 58, 0);
         })},
        {{"--snapshot", "FACE.PBM"}, with([](Options& o) {
             // The ending is recognised in capitals too, but the path has to keep the spelling it
             // was given, since file names can be case sensitive.
             o.action = Action::Snapshot;
             o.snapshotPath = "FACE.PBM";
             o.snapshotFormat = ImageFormat::Pbm;
         })},
        // "-" is standard output: PNG unless --format says otherwise.
        {{"--snapshot", "-", "--at", "10:00"}, with([](Options& o) {
             o.action = Action::Snapshot;
             o.snapshotPath = "-";
             o.snapshotTime = clock_time(10, 0, 0);
         })},
        {{"--snapshot=-", "--format", "pbm"}, with([](Options& o) {
             o.action = Action::Snapshot;
             o.snapshotPath = "-";
             o.snapshotFormat = ImageFormat::Pbm;
         })},
        {{"--format=png", "--snapshot", "-"}, with([](Options& o) {
             // Here --format comes before the --snapshot it belongs to. The parser therefore can't
             // refuse --format on sight; whether there is a snapshot is known only after the
             // remaining arguments have been read.
             o.action = Action::Snapshot;
             o.snapshotPath = "-";
         })},
        // --format may repeat what the name says.
        {{"--snapshot", "x.pbm", "--format", "pbm"}, with([](Options& o) {
             o.action = Action::Snapshot;
             o.snapshotPath = "x.pbm";
             o.snapshotFormat = ImageFormat::Pbm;
         })},
        {{"--24-hour"}, with([](Options& o) { o.settings.hourDial = HourDial::TwentyFour; })},
        {{"--terminal", "--24-hour", "--blocks", "braille"}, with([](Options& o) {
             o.backend = Backend::Terminal;
             o.settings.hourDial = HourDial::TwentyFour;
             o.blocks = BlockSet::Braille;
         })},
        {{"--snapshot", "x.png", "--24-hour", "--at", "13:45"}, with([](Options& o) {
             o.action = Action::Snapshot;
             o.snapshotPath = "x.png";
             o.settings.hourDial = HourDial::TwentyFour;
             // The time is kept as typed, hour 13, and the choice of dial is a separate setting.
             // Neither option alters the value of the other.
             o.snapshotTime = clock_time(13, 45, 0);
         })},
        // "--" ends the options; a value after an option is still that option's.
        {{"--window", "--"}, with([](Options& o) { o.backend = Backend::Window; })},
        {{"--"}, Options{}},
        {{"--record", "--", "--headless"}, with([](Options& o) {
             // The directory is named "--" here, so that argument does not end the options and the
             // --headless after it still counts.
             o.backend = Backend::Headless;
             o.recordDir = "--";
         })},
        {{"--snapshot", "x.png", "--at", "9:56:07"}, with([](Options& o) {
             // The hour may have a single digit, as in 9:56:07. The minute may not: the table of
             // faulty arguments has 9:5 refused.
             o.action = Action::Snapshot;
             o.snapshotPath = "x.png";
             o.snapshotTime = clock_time(9, 56, 7);
         })},
        {{"--at=23:59:59", "--snapshot=x.png"}, with([](Options& o) {
             // The last second of the day is the upper end of the accepted range; 25:00 and 12:60
             // are among the refused times below.
             o.action = Action::Snapshot;
             o.snapshotPath = "x.png";
             o.snapshotTime = clock_time(23, 59, 59);
         })},
        {{"--help"}, with([](Options& o) { o.action = Action::Help; })},
        {{"-h"}, with([](Options& o) { o.action = Action::Help; })},
        {{"--version"}, with([](Options& o) { o.action = Action::Version; })},
        {{"-V"}, with([](Options& o) { o.action = Action::Version; })},
        // Values in any case.
        {{"--color=GREEN"}, with([](Options& o) { o.colour = Phosphor::Green; })},
        {{"--colour", "Amber"}, with([](Options& o) { o.colour = Phosphor::Amber; })},
        {{"--blocks", "ASCII"}, with([](Options& o) { o.blocks = BlockSet::Ascii; })},
        {{"--blocks=Braille"}, with([](Options& o) { o.blocks = BlockSet::Braille; })},
        {{"--snapshot", "-", "--format", "PBM"}, with([](Options& o) {
             o.action = Action::Snapshot;
             o.snapshotPath = "-";
             o.snapshotFormat = ImageFormat::Pbm;
         })},
        {{"--window-id", "0X1A00007"}, with([](Options& o) {
             // Both the 0X prefix and the digit A may be capitals; the number is the same as in
             // the lower-case row above.
             o.backend = Backend::Window;
             o.windowId = 0x1a00007;
         })},
        // Any start of a long option that no other option shares, with its value after it or
        // after '='; --col is --color and --colour, which are one option.
        {{"--hel"}, with([](Options& o) { o.action = Action::Help; })},
        {{"--vers"}, with([](Options& o) { o.action = Action::Version; })},
        {{"--24"}, with([](Options& o) { o.settings.hourDial = HourDial::TwentyFour; })},
        {{"--te", "--bl=half"}, with([](Options& o) {
             o.backend = Backend::Terminal;
             o.blocks = BlockSet::HalfBlocks;
         })},
        {{"--col", "amber"}, with([](Options& o) { o.colour = Phosphor::Amber; })},
        {{"--colou=green"}, with([](Options& o) { o.colour = Phosphor::Green; })},
        {{"--window-", "77", "--dr"}, with([](Options& o) {
             // The trailing hyphen makes --window- a start of --window-id alone. Without it the
             // argument would be --window, which is an option in its own right: an exact name wins
             // although it is also the start of a longer one.
             o.backend = Backend::Window;
             o.windowId = 77;
             o.drift = true;
         })},
        {{"--snap", "x.png", "--a", "10:58", "--24"}, with([](Options& o) {
             // Every option in this row is abbreviated, and the values still go to the right ones:
             // x.png to --snapshot and 10:58 to --at.
             o.action = Action::Snapshot;
             o.snapshotPath = "x.png";
             o.snapshotTime = clock_time(10, 58, 0);
             o.settings.hourDial = HourDial::TwentyFour;
         })},
        // --color with a PNG snapshot: the image's ink.
        {{"--snapshot", "x.png", "--color", "amber"}, with([](Options& o) {
             o.action = Action::Snapshot;
             o.snapshotPath = "x.png";
             o.colour = Phosphor::Amber;
         })},
        {{"--snapshot=-", "--colour=GREEN"}, with([](Options& o) {
             o.action = Action::Snapshot;
             o.snapshotPath = "-";
             o.colour = Phosphor::Green;
         })},
        {{"--window", "--drift", "--fullscreen"}, with([](Options& o) {
             o.backend = Backend::Window;
             o.drift = true;
             o.fullscreen = true;
         })},
        // --help wins over whatever follows it, even nonsense.
        {{"--window", "--help", "--bogus"}, with([](Options& o) { o.action = Action::Help; })},
    };
    for (const GoodCase& c : cases) {
        // The arguments are joined into one line for the trace, so a failure shows the command
        // line and not just a row of the table.
        std::string line;
        for (std::string_view a : c.args) line += std::string(a) + " ";
        SCOPED_TRACE(line);
        const auto result = parse(c.args);
        // This has to be an ASSERT: the std::get below would throw on the wrong alternative. The
        // message after it is evaluated only on failure, when the variant holds the UsageError it
        // reads. A failure here ends the test, so the rows after it are not tried.
        ASSERT_TRUE(std::holds_alternative<Options>(result))
            << std::get<UsageError>(result).message;
        // The whole value is compared, not just the fields a row names. In the last row the
        // expected value has nothing but the help action, so the --window given before --help must
        // not show up in the result.
        EXPECT_TRUE(std::get<Options>(result) == c.expected);
    }
}

// Like the accepted rows, these hold views of string literals. The text is compared word for word,
// so a change of wording in the parser has to be made here as well.
struct BadCase {
    std::vector<std::string_view> args;
    std::string message;  // the whole one-line message
};

// The rows also settle which fault is reported when there are several. With x.jpg and --format png
// the file name is the fault, although the format is valid. An empty value, as in --color=, counts
// as a missing one. Values with extra letters, such as Greene or PBMX, are refused. Two clashing
// backends are named in the order they were given. An option with a value is named without it, so
// --bogus=1 is reported as --bogus, and the spelling --colour is kept in the message, while the
// abbreviation --col is reported as --color.
TEST(CommandLine, FaultyArgumentsGiveOneLineNamingTheFault) {
    const std::vector<BadCase> cases{
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"clock"}, "unexpected argument 'clock'"},
        {{"--color"}, "option --color needs a colour: white, green or amber"},
        {{"--color="}, "option --color needs a colour: white, green or amber"},
        {{"--color", "red"}, "unknown colour 'red' for --color; use white, green or amber"},
        {{"--color", "Greene"}, "unknown colour 'Greene' for --color; use white, green or amber"},
        {{"--blocks"}, "option --blocks needs a block set: half, quadrants, sextants, braille or ascii"},
        {{"--blocks", "ASCII7"},
         "unknown block set 'ASCII7' for --blocks; use half, quadrants, sextants, braille or ascii"},
        {{"--snapshot", "-", "--format", "PBMX"}, "unknown format 'PBMX' for --format; use png or pbm"},
        {{"--record"}, "option --record needs a directory"},
        {{"--snapshot"}, "option --snapshot needs a file name"},
        {{"--snapshot", "x.png", "--at"}, "option --at needs a time HH:MM or HH:MM:SS"},
        {{"--snapshot", "x.png", "--at", "25:00"},
         "bad time '25:00' for --at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"},
        {{"--snapshot", "x.png", "--at", "12:60"},
         "bad time '12:60' for --at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"},
        {{"--snapshot", "x.png", "--at", "ab:cd"},
         "bad time 'ab:cd' for --at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"},
        {{"--snapshot", "x.png", "--at", "1:2:3:4"},
         "bad time '1:2:3:4' for --at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"},
        {{"--snapshot", "x.png", "--at", "9:5"},
         "bad time '9:5' for --at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"},
        {{"--snapshot", "x.png", "--at", ":56"},
         "bad time ':56' for --at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"},
        {{"--snapshot", "x.png", "--at", "10:58 "},
         "bad time '10:58 ' for --at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"},
        {{"--at", "10:58"}, "option --at is only for --snapshot"},
        {{"--window", "--terminal"},
         "options --window and --terminal choose different backends; give one"},
        {{"--headless", "--window"},
         "options --headless and --window choose different backends; give one"},
        {{"--window", "--blocks", "half"}, "option --blocks is only for the terminal, not for --window"},
        {{"--blocks", "half", "--headless"},
         "option --blocks is only for the terminal, not for --headless"},
        {{"--terminal", "--fullscreen"}, "option --fullscreen is only for the window, not for --terminal"},
        {{"--snapshot", "x.png", "--headless"},
         "option --snapshot writes one image without a display; it cannot be combined with --headless"},
        {{"--record", "d", "--snapshot", "x.png"},
         "option --snapshot writes one image without a display; it cannot be combined with --record"},
        {{"--window-id"}, "option --window-id needs an X11 window id"},
        {{"--window-id", "0"},
         "bad window id '0' for --window-id; use a number such as 0x1a00007 or 27262983"},
        {{"--window-id", "root"},
         "bad window id 'root' for --window-id; use a number such as 0x1a00007 or 27262983"},
        {{"--terminal", "--window-id", "77"},
         "options --terminal and --window-id choose different backends; give one"},
        {{"--window-id", "77", "--fullscreen"},
         "option --fullscreen cannot change another program's window (--window-id)"},
        {{"--window-id", "77", "--snapshot", "x.png"},
         "option --snapshot writes one image without a display; it cannot be combined with --window-id"},
        {{"--window=yes"}, "option --window takes no value"},
        {{"--help=me"}, "option --help takes no value"},
        {{"--24-hour=yes"}, "option --24-hour takes no value"},
        // The image's format is its name's, .png or .pbm; only "-" takes it from --format.
        {{"--snapshot", "x.jpg"},
         "file name 'x.jpg' for --snapshot does not end in .png or .pbm (or give - for standard output)"},
        {{"--snapshot", "face"},
         "file name 'face' for --snapshot does not end in .png or .pbm (or give - for standard output)"},
        {{"--snapshot", "x.jpg", "--format", "png"},
         "file name 'x.jpg' for --snapshot does not end in .png or .pbm (or give - for standard output)"},
        {{"--snapshot", "x.png", "--format", "pbm"}, "option --format pbm does not match the file name 'x.png'"},
        {{"--snapshot", "-", "--format", "gif"}, "unknown format 'gif' for --format; use png or pbm"},
        {{"--snapshot", "-", "--format"}, "option --format needs a format: png or pbm"},
        {{"--format", "pbm"}, "option --format is only for --snapshot"},
        {{"--headless", "--format=png"}, "option --format is only for --snapshot"},
        // After "--" nothing is an option, and the program takes no other arguments.
        {{"--", "--help"}, "unexpected argument '--help'"},
        {{"--window", "--", "x"}, "unexpected argument 'x'"},
        {{"--", "--"}, "unexpected argument '--'"},
        {{"-"}, "unexpected argument '-'"},
        {{"--24-hours"}, "unknown option '--24-hours'"},
        {{"--helpme"}, "unknown option '--helpme'"},
        // A start that two options share names neither; the message lists them, in full. The
        // error comes before anything else is looked at, --help too.
        {{"--f"}, "option '--f' is ambiguous; possibilities: --fullscreen, --format"},
        {{"--windo"}, "option '--windo' is ambiguous; possibilities: --window, --window-id"},
        {{"--w=1"}, "option '--w' is ambiguous; possibilities: --window, --window-id"},
        {{"--h", "--help"}, "option '--h' is ambiguous; possibilities: --help, --headless"},
        // Messages name an abbreviated option in full.
        {{"--form", "pbm"}, "option --format is only for --snapshot"},
        {{"--headl", "--term"}, "options --headless and --terminal choose different backends; give one"},
        {{"--col"}, "option --color needs a colour: white, green or amber"},
        // A snapshot's colour is a PNG's; a PBM has one bit a pixel.
        {{"--snapshot", "x.pbm", "--color", "amber"},
         "option --color colours a PNG snapshot; a PBM has one bit a pixel and no colour"},
        {{"--snapshot", "-", "--format=pbm", "--colour=white"},
         "option --colour colours a PNG snapshot; a PBM has one bit a pixel and no colour"},
        // --drift is the window's.
        {{"--terminal", "--drift"}, "option --drift is only for the window, not for --terminal"},
        {{"--drift", "--headless"}, "option --drift is only for the window, not for --headless"},
        {{"--drift=1"}, "option --drift takes no value"},
        {{"--snapshot", "x.png", "--drift"},
         "option --snapshot writes one image without a display; it cannot be combined with --drift"},
    };
    for (const BadCase& c : cases) {
        std::string line;
        for (std::string_view a : c.args) line += std::string(a) + " ";
        SCOPED_TRACE(line);
        const auto result = parse(c.args);
        // The message can be read only from the error alternative, so accepted arguments must stop
        // the test here and not reach std::get, which would throw.
        ASSERT_TRUE(std::holds_alternative<UsageError>(result));
        const std::string& message = std::get<UsageError>(result).message;
        EXPECT_EQ(message, c.message);
        // The comparison above already fixes the text, so this check guards the table too: a row
        // whose expected message contained a line end could match the parser and still be refused
        // here.
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

// Searches the help text for the options by plain substring, then walks it line by line to measure
// the width.
TEST(CommandLine, UsageNamesEveryOption) {
    const std::string_view usage = usage_text();
    // The entries with a comma fix how a short option is shown beside its long form. The lone "--"
    // is searched with two spaces on each side, because the bare hyphens would be found inside any
    // long option.
    for (std::string_view option : {"--window", "--terminal", "--headless", "--fullscreen", "--window-id", "--color",
                                    "--blocks", "--record", "--snapshot", "--at", "--help",
                                    "--version", "--24-hour", "--format", "-h, --help",
                                    "-V, --version", "  --  "}) {
        EXPECT_NE(usage.find(option), std::string_view::npos) << option;
    }
    // Every line fits a terminal of 80 columns, with the cursor still on it.
    std::size_t from = 0;
    // Here from is the start of a line and end its line feed. An empty text would skip this loop,
    // but it would already have failed the searches above.
    while (from < usage.size()) {
        const std::size_t end = usage.find('\n', from);
        // Stopping here matters for the loop as well: npos is the largest size_t, so end + 1 would
        // wrap to 0 and the walk would start over without end.
        ASSERT_NE(end, std::string_view::npos) << "the usage ends without a line end";
        // The line feed is not counted. A line of 79 characters passes and one of 80 fails, as it
        // would leave no column for the cursor.
        EXPECT_LT(end - from, 80u) << usage.substr(from, end - from);
        from = end + 1;
    }
}

// UsageError carries the bare fault. The program name in front, the pointer to --help and both
// line ends are added by usage_error_text, so a message that already had them would show them
// twice.
TEST(CommandLine, AUsageErrorIsTheFaultAndAPointerToHelp) {
    EXPECT_EQ(usage_error_text(UsageError{"unknown option '--bogus'"}),
              "chronoluminax: unknown option '--bogus'\n"
              "Try 'chronoluminax --help' for more information.\n");
}

// The largest id is 0x1fffffff, which is 2 to the 29th less one, or 536,870,911, and both
// notations are tried on each side of that limit. The number of twenty nines does not fit even 64
// bits, so it must be refused and not wrapped to a small id. Zero is refused although it is a
// number, and signs, blanks and trailing letters are refused rather than skipped.
TEST(CommandLine, WindowIdsInDecimalOrHexadecimal) {
    const struct {
        std::string_view text;
        // Empty means the text must be refused. Comparing optionals lets one line check both
        // outcomes: a refusal never equals an id, whatever the id is.
        std::optional<std::uint32_t> id;
    } cases[] = {
        {"1", 1u},
        {"27262983", 27262983u},
        {"0x1a00007", 0x1a00007u},
        {"0X1A00007", 0x1a00007u},
        {"0x1fffffff", 0x1fffffffu},   // the largest id the protocol hands out
        {"536870911", 0x1fffffffu},
        {"0x20000000", std::nullopt},  // beyond it
        {"536870912", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"0", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"0x1g", std::nullopt},
        {"1a", std::nullopt},  // hexadecimal digits only after 0x
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(parse_window_id(c.text), c.id);
    }
}

TEST(Recorder, FrameNamesCarryNumberAndTimeAndSortInOrder) {
    LocalTime t = clock_time(13, 45, 7);
    // This is 250.999999 milliseconds: cutting gives 250, where rounding to the nearest would give
    // 251.
    t.nanosecond = 250'999'999;  // the milliseconds are cut, never rounded up to the next second
    EXPECT_EQ(frame_file_name(123, t), "frame-000123-13.45.07.250.png");
    // Every part is padded with zeros, which is what makes the order of the text the order of the
    // frames: without padding, frame 10 would sort before frame 9. Six digits keep this up to
    // frame 999,999.
    EXPECT_EQ(frame_file_name(1, clock_time(0, 0, 0)), "frame-000001-00.00.00.000.png");
    // The number leads, so a run across midnight still sorts in the order of its frames.
    EXPECT_LT(frame_file_name(9, clock_time(23, 59, 59)), frame_file_name(10, clock_time(0, 0, 0)));
}

// Tries directories that must be refused, comparing the complete message, and then one that must
// be created. Making the recording platform is enough to raise the error, so no frame has to be
// presented.
TEST(Recorder, ADirectoryThatCannotBeUsedIsRefusedInOneLineWhenTheRecorderIsMade) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test programs running at the same time out of each other's
    // directory.
    const fs::path root = fs::temp_directory_path() / ("clx_record_" + std::to_string(::getpid()));
    // Process ids are used again, so a directory left by an earlier run that was cut short may
    // still be there. It would spoil the checks for a fresh, empty directory.
    fs::remove_all(root);
    fs::create_directories(root);
    { std::ofstream(root / "a-file") << "x"; }
    const std::string file = (root / "a-file").string();
    // A single name of 300 characters is over the 255 bytes that common Linux file systems allow,
    // so the system itself refuses it.
    const std::string longName = (root / std::string(300, 'x')).string();
    struct Case {
        std::string directory;
        std::string message;
    };
    // The capitals tell the sources apart: "Not a directory" and "File name too long" are the
    // system's error texts, while "not a directory" and "no directory named" are the recorder's
    // own. The last row has a line feed in the name, which must appear as \x0a to keep the message
    // on one line; the x after it is the last letter of the name.
    const std::vector<Case> cases{
        {"", "cannot record into '': no directory named"},
        {file, "cannot record into '" + file + "': not a directory"},
        {file + "/frames", "cannot record into '" + file + "/frames': Not a directory"},
        {longName, "cannot record into '" + longName + "': File name too long"},
        {file + "\nx", "cannot record into '" + file + "\\x0ax': not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        // A name with a line end in it names no file here; make one to be refused as a file.
        if (c.directory.find('\n') != std::string::npos) std::ofstream(c.directory) << "x";
        // A new options value for each case, so nothing but the directory differs from the
        // defaults.
        RecorderOptions o;
        o.directory = c.directory;
        try {
            (void)make_recording_platform(std::make_unique<testing::NullPlatform>(), o);
            // ADD_FAILURE records the failure and goes on, so the remaining cases are still tried
            // and the directory is still removed at the end.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // Only std::runtime_error is caught. An exception of another type would leave the test
            // body and be reported by the test framework as a failure.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Missing directories are made, parents too, and nothing is left in them.
    const fs::path fresh = root / "new" / "frames";
    RecorderOptions o;
    o.directory = fresh.string();
    // The result is a temporary, destroyed at the end of this statement, so the two checks below
    // see the directory after the recorder has gone.
    EXPECT_NO_THROW((void)make_recording_platform(std::make_unique<testing::NullPlatform>(), o));
    EXPECT_TRUE(fs::is_directory(fresh));
    EXPECT_TRUE(fs::is_empty(fresh));
    // Takes everything with it: the plain file, the file with the line end in its name and the new
    // directories all lie under root.
    fs::remove_all(root);
}

}  // namespace
}  // namespace clx
