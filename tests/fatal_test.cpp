// Fatal run-time errors: the report line and the stable place numbers.
#include <gtest/gtest.h>

#include <vector>

#include "frame/fatal.h"

namespace clx {
namespace {

// Each row drives all three tests: two compare every field with what FatalError holds or reports,
// the last compares only the places.
struct PlaceCase {
    FailPlace place;
    int code;
    // Spelled out apart from the enum, so renumbering a FailPlace fails a test.
    int number;
    const char* report;
};

const std::vector<PlaceCase> Places{
    {FailPlace::OpenScreen, 5, 1001, "Error 5 at pgm-ctr: 1001"},
    {FailPlace::MoveCursorRow, 5, 1002, "Error 5 at pgm-ctr: 1002"},
    {FailPlace::MoveCursorColumn, 5, 1003, "Error 5 at pgm-ctr: 1003"},
    {FailPlace::CaptureCorner, 5, 1301, "Error 5 at pgm-ctr: 1301"},
    {FailPlace::CaptureStore, 5, 1302, "Error 5 at pgm-ctr: 1302"},
    {FailPlace::StampCorner, 5, 1303, "Error 5 at pgm-ctr: 1303"},
    {FailPlace::FloodFillStack, 201, 1304, "Error 201 at pgm-ctr: 1304"},
};

TEST(Fatal, ReportNamesTheErrorAndItsPlace) {
    for (const PlaceCase& c : Places) {
        SCOPED_TRACE(c.report);
        // The numbers are part of what users see and quote; they must not move.
        EXPECT_EQ(static_cast<int>(c.place), c.number);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((FatalError{c.code, c.place}.report()), c.report);
    }
}

TEST(Fatal, FatalErrorThrowsTheCodeAndPlace) {
    for (const PlaceCase& c : Places) {
        try {
            fatal_error(c.code, c.place);
            // Reached only when nothing is thrown; without it such a row would pass, since the
            // checks sit in the catch.
            ADD_FAILURE() << "fatal_error returned";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.code, c.code);
            EXPECT_EQ(e.place, c.place);
            EXPECT_EQ(e.report(), c.report);
        }
    }
}

// Starting j at i + 1 meets each pair once, 21 for seven rows; a place without a row is not
// compared.
TEST(Fatal, PlaceNumbersAreDistinct) {
    for (std::size_t i = 0; i < Places.size(); ++i)
        for (std::size_t j = i + 1; j < Places.size(); ++j)
            EXPECT_NE(static_cast<int>(Places[i].place), static_cast<int>(Places[j].place));
}

}  // namespace
}  // namespace clx
