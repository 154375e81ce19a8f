// What the fuzzers found outside the drawing code, each kept as a unit test beside its input
// under fuzz/regressions/.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/cli.h"

namespace clx {
namespace {

// fuzz/regressions/cli: an argument holding a line end or an escape sequence was copied into
// the usage error as it was, so the "one line" message broke in two or restyled the terminal.
// Control characters are now shown as \xHH; other text, UTF-8 included, is kept.
TEST(CliFuzzRegression, ArgumentsInUsageErrorsCannotBreakTheLineOrDriveTheTerminal) {
    struct Case {
        std::vector<std::string_view> args;
        std::string expected;
    };
    const std::vector<Case> cases{
        {{"\n"}, "unexpected argument '\\x0a'"},
        {{"a\r\nb"}, "unexpected argument 'a\\x0d\\x0ab'"},
        {{"--colour", "\x1b[2J\x1b[31mred"},
         "unknown colour '\\x1b[2J\\x1b[31mred' for --colour; use white, green or amber"},
        {{"--blocks=\x7f\t"},
         "unknown block set '\\x7f\\x09' for --blocks; use half, quadrants, sextants, braille or ascii"},
        {{"--snapshot", "x.png", "--at", "12:34\n"},
         "bad time '12:34\\x0a' for --at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59"},
        {{"-\x07"}, "unknown option '-\\x07'"},
        {{"h\xc3\xa9"}, "unexpected argument 'h\xc3\xa9'"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_command_line(c.args);
        const auto* error = std::get_if<UsageError>(&parsed);
        ASSERT_NE(error, nullptr) << c.expected;
        EXPECT_EQ(error->message, c.expected);
    }
}

}  // namespace
}  // namespace clx
