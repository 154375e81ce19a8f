// The values the user gives as the command line and the web page read them: a time of day.
#include "platform/values.h"

#include <gtest/gtest.h>

namespace clx {
namespace {

// One row of the table: `name` is the very text handed to the parser, and `h`, `m`, `s` are
// compared only when `ok` is true, so the zeros in refused rows are never read.
struct ParseCase {
    const char* name;
    bool ok;
    int h, m, s;
};

class ParseClockTime : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseClockTime, AcceptsTwoDigitFieldsInRangeAndAMorningHour) {
    const ParseCase& c = GetParam();
    const auto t = parse_clock_time(c.name);
    // Stops this case on a mismatch; a text rightly refused passes here and skips the field
    // checks. The quotes make an empty text or a stray space visible in the failure message.
    ASSERT_EQ(t.has_value(), c.ok) << '"' << c.name << '"';
    if (t) {
        EXPECT_EQ(t->hour, c.h);
        EXPECT_EQ(t->minute, c.m);
        EXPECT_EQ(t->second, c.s);
        // The text carries no fraction of a second, so both finer fields must come back as zero.
        EXPECT_EQ(t->nanosecond, 0);
        EXPECT_EQ(t->hundredths, 0);
    }
}

// No name generator is given, so gtest numbers the cases by position, and a row inserted midway
// renumbers those after it. 24:00, 12:60 and 12:00:60 each sit one past a field's range; 7:42
// passes with a one-digit hour, while 07:42:5 fails on a one-digit second.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseClockTime,
    ::testing::Values(ParseCase{"07:42", true, 7, 42, 0}, ParseCase{"23:59:59", true, 23, 59, 59},
                      ParseCase{"00:00", true, 0, 0, 0}, ParseCase{"12:30:05", true, 12, 30, 5},
                      ParseCase{"24:00", false, 0, 0, 0}, ParseCase{"12:60", false, 0, 0, 0},
                      ParseCase{"12:00:60", false, 0, 0, 0}, ParseCase{"7:42", true, 7, 42, 0},
                      ParseCase{"007:42", false, 0, 0, 0}, ParseCase{"07:42:", false, 0, 0, 0},
                      ParseCase{"07:42:5", false, 0, 0, 0}, ParseCase{" 07:42", false, 0, 0, 0},
                      ParseCase{"07:42 ", false, 0, 0, 0}, ParseCase{"+7:42", false, 0, 0, 0},
                      ParseCase{"-1:42", false, 0, 0, 0}, ParseCase{"07-42", false, 0, 0, 0},
                      ParseCase{"07:4a", false, 0, 0, 0}, ParseCase{"", false, 0, 0, 0},
                      ParseCase{"07:42:00:00", false, 0, 0, 0}, ParseCase{"0742", false, 0, 0, 0}));

}  // namespace
}  // namespace clx
