// The page's address: ?at and ?color values and the one-line messages for bad ones.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/page_options.h"

namespace clx {
namespace {

using std::nullopt;

// One row of the ?at table. An empty expected marks a text that must be refused, and the loop
// picks its branch by it, so a new row needs no other change.
struct AtCase {
    std::string_view text;
    std::optional<std::array<int, 3>> expected;  // hour, minute, second; nullopt: refused
};

TEST(PageOptions, AtTakesWhatTheCommandLineTakes) {
    // The accepted rows fix the form: one or two digits for the hour, exactly two for minutes and
    // seconds, and seconds of 0 when left out. The refused ones sit just past each limit (24:00,
    // 12:60, 12:34:60) or break the form by a sign, a space, a digit too few or a field too many.
    const std::vector<AtCase> cases{
        {"00:00", std::array{0, 0, 0}},
        {"10:58", std::array{10, 58, 0}},
        {"23:59:59", std::array{23, 59, 59}},
        {"12:34:56", std::array{12, 34, 56}},
        {"9:56", std::array{9, 56, 0}},  // a one-digit hour, as people write the morning
        {"9:56:07", std::array{9, 56, 7}},
        {"24:00", nullopt},
        {"12:60", nullopt},
        {"12:34:60", nullopt},
        {"", nullopt},
        {"1234", nullopt},
        {"12:3", nullopt},
        {"12:34:5", nullopt},
        {"123:45", nullopt},
        {":12:34", nullopt},
        {"+9:56", nullopt},
        {" 9:56", nullopt},
        {"09:56 ", nullopt},
        {"12-34", nullopt},
        {"12:34:56:00", nullopt},
        {"1a:00", nullopt},
        {"12:34.5", nullopt},
    };
    for (const AtCase& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const PageOptions o = page_options(c.text, nullopt);
        // The refused texts here are short and hold no control characters, so the message quotes
        // them unchanged. Cutting and escaping are tested further down.
        if (!c.expected) {
            EXPECT_FALSE(o.at.has_value());
            EXPECT_EQ(o.error, "bad time '" + std::string(c.text) +
                                   "' for ?at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59");
            continue;
        }
        // An ASSERT, because the lines below dereference o.at. On failure it leaves the test and
        // prints the message that came back instead of a time.
        ASSERT_TRUE(o.at.has_value()) << o.error;
        EXPECT_EQ(o.error, "");
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into further macro arguments.
        EXPECT_EQ((std::array{o.at->hour, o.at->minute, o.at->second}), *c.expected);
        EXPECT_EQ(o.at->nanosecond, 0);
        EXPECT_EQ(o.at->hundredths, 0);
    }
}

TEST(PageOptions, ColorNamesThePhosphorsOfTheWindow) {
    EXPECT_EQ(phosphor_rgb(page_options(nullopt, "white").ink), (Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(phosphor_rgb(page_options(nullopt, "green").ink), (Rgb{0x33, 0xFF, 0x66}));
    EXPECT_EQ(phosphor_rgb(page_options(nullopt, "amber").ink), (Rgb{0xFF, 0xB0, 0x00}));
    // In any case, as the command line takes it.
    EXPECT_EQ(page_options(nullopt, "Amber").ink, Phosphor::Amber);
    EXPECT_EQ(page_options(nullopt, "GREEN").ink, Phosphor::Green);
    // Apart from case the name must match exactly: one more letter, a trailing space or a hex
    // value is refused. The empty string counts as a value that was given, so it is an error,
    // while nullopt is not.
    for (const std::string_view bad : {"", "Amberr", "red", "amber ", "ffb000"}) {
        SCOPED_TRACE(std::string(bad));
        const PageOptions o = page_options(nullopt, bad);
        EXPECT_EQ(o.error, "unknown colour '" + std::string(bad) + "' for ?color; use white, green or amber");
        EXPECT_EQ(o.ink, Phosphor::White);
    }
}

// ?24-hour takes no value; a parameter given twice, and a value with a NUL in it, are bad
// values named in the message; the first fault is told alone.
TEST(PageOptions, TheDialRepeatsAndNuls) {
    using namespace std::string_literals;
    // An empty string here means the parameter is present without a value, which turns the 24-hour
    // dial on. Leaving the argument out keeps twelve hours.
    EXPECT_EQ(page_options(nullopt, nullopt, ""s).dial, HourDial::TwentyFour);
    EXPECT_EQ(page_options(nullopt, nullopt).dial, HourDial::Twelve);
    const PageOptions both = page_options("13:45"s, "amber"s, ""s);
    EXPECT_EQ(both.error, "");
    EXPECT_EQ(both.dial, HourDial::TwentyFour);
    ASSERT_TRUE(both.at.has_value());
    EXPECT_EQ(both.at->hour, 13);
    // The rows own std::strings rather than plain pointers, since a length is needed to carry a
    // value past a NUL.
    struct Bad {
        std::optional<std::string> at, color, twentyFour;
        std::string repeated, error;
    };
    // The s suffix counts the bytes of the literal, so "10:58\0<x>"s keeps what follows the NUL.
    // In the expected messages the doubled backslash stands for the four visible characters \x00.
    const Bad cases[] = {
        {"10:58\0<x>"s, nullopt, nullopt, "",
         "bad time '10:58\\x00<x>' for ?at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"},
        {"\0"s, nullopt, nullopt, "", "bad time '\\x00' for ?at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"},
        {nullopt, "amber\0"s, nullopt, "", "unknown colour 'amber\\x00' for ?color; use white, green or amber"},
        {nullopt, nullopt, "yes"s, "", "?24-hour takes no value ('yes' given)"},
        {nullopt, nullopt, "\0"s, "", "?24-hour takes no value ('\\x00' given)"},
        {"10:58"s, nullopt, nullopt, "at", "?at is given more than once; give it once"},
        // A repeat is told before any bad value.
        {"25:00"s, "pink"s, nullopt, "color", "?color is given more than once; give it once"},
        {nullopt, nullopt, ""s, "24-hour", "?24-hour is given more than once; give it once"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.error);
        // Takes the optional by reference because the view returned points into the row's own
        // string. With a copy it would dangle. An absent value stays nullopt and does not turn
        // into an empty one.
        const auto view = [](const std::optional<std::string>& v) -> std::optional<std::string_view> {
            return v ? std::optional<std::string_view>(*v) : nullopt;
        };
        const PageOptions o = page_options(view(c.at), view(c.color), view(c.twentyFour), c.repeated);
        EXPECT_EQ(o.error, c.error);
        // This holds even for the row with a good 10:58 that is given twice: one fault puts every
        // option back to its default.
        EXPECT_FALSE(o.at.has_value());
        EXPECT_EQ(o.dial, HourDial::Twelve);
        EXPECT_EQ(o.ink, Phosphor::White);
    }
}

TEST(PageOptions, NothingAskedIsTheRunningClockInWhite) {
    const PageOptions o = page_options(nullopt, nullopt);
    EXPECT_EQ(o.error, "");
    EXPECT_FALSE(o.at.has_value());
    EXPECT_EQ(o.ink, Phosphor::White);
}

TEST(PageOptions, BothTogetherAndTheFirstFaultWins) {
    const PageOptions both = page_options("7:05", "green");
    EXPECT_EQ(both.error, "");
    EXPECT_EQ(both.ink, Phosphor::Green);
    ASSERT_TRUE(both.at.has_value());
    EXPECT_EQ(both.at->hour, 7);

    // A bad value leaves nothing half set: no face time, the default ink.
    const PageOptions badTime = page_options("25:00", "amber");
    EXPECT_FALSE(badTime.at.has_value());
    // Amber is a good colour, yet the bad time next to it keeps the ink white.
    EXPECT_EQ(badTime.ink, Phosphor::White);
    EXPECT_NE(badTime.error.find("'25:00'"), std::string::npos);

    // With both values bad the message names the colour, so a colour fault is told ahead of a time
    // fault.
    const PageOptions both_bad = page_options("25:00", "pink");
    EXPECT_NE(both_bad.error.find("'pink'"), std::string::npos);
}

TEST(PageOptions, MessagesStayOneShortLine) {
    // Control characters are shown, not passed on; a long value is cut.
    const PageOptions control = page_options(std::string_view("1\n:\x7f" "0", 5), nullopt);
    // The input is five bytes: 1, newline, colon, DEL, 0. Its literal is written in two pieces
    // because a hex escape would otherwise swallow the 0 as one more digit.
    EXPECT_EQ(control.error, "bad time '1\\x0a:\\x7f0' for ?at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59");

    const std::string longValue(5000, 'x');
    const PageOptions cut = page_options(nullopt, longValue);
    // Of the 5000 characters the first 40 are kept and three dots follow, so the length of the
    // message does not grow with the value.
    EXPECT_EQ(cut.error, "unknown colour '" + std::string(40, 'x') + "...' for ?color; use white, green or amber");
}

}  // namespace
}  // namespace clx
