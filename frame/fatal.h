// Fatal run-time errors: a misuse of the screen services ends the run with a numbered report.
#pragma once

#include <string>

namespace clx {

// The stable number of each place that can fail, reported after "pgm-ctr:".
enum class FailPlace : int {
    OpenScreen = 1001,
    MoveCursorRow = 1002,
    MoveCursorColumn = 1003,
    CaptureCorner = 1301,
    CaptureStore = 1302,
    StampCorner = 1303,
    FloodFillStack = 1304,
};

// Thrown by the screen services; run_program restores the display and lets it go on to the
// program's entry, which writes report() on standard error and exits with status code().
struct FatalError {
    int code;             // 5, or 201 for an exhausted flood-fill stack
    FailPlace place;
    std::string detail{};  // what the machine said, where it said something (a display that cannot open)
    [[nodiscard]] std::string report() const;   // "Error 5 at pgm-ctr: 1302"
};

[[noreturn]] void fatal_error(int code, FailPlace place);

}  // namespace clx
