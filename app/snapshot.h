// --snapshot: the clock face at one moment, written to an image file without opening a display.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/image_file.h"
#include "frame/screen.h"
#include "platform/phosphor.h"
#include "program/driver.h"

namespace clx {

// The file name that means standard output.
inline constexpr std::string_view StandardOutputName = "-";

struct SnapshotRequest {
    std::string path;                    // the file, or "-" for standard output
    ImageFormat format = ImageFormat::Png;
    std::optional<LocalTime> at;         // the local time to show; none: the time now
    RunSettings settings;                // the dial
    Phosphor colour = Phosphor::White;   // the ink of a PNG (a PBM has one bit a pixel)
};

// Builds the numerals (without pacing the frames), draws the clock as it starts at the
// request's time, face and colon, and writes the screen at 1:1 (640 x 200) in the request's
// format to its file, or to `out` when the path is "-". Returns 0; when the image cannot be
// written, writes one line naming the file (or "standard output") and the reason on err and
// returns 1. An image is not written to a terminal: with `out` a terminal it says so on err
// and returns 1.
int run_snapshot(const SnapshotRequest& request, std::FILE* out, std::FILE* err);

}  // namespace clx
