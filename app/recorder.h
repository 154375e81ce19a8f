// --record DIR: a platform in front of any other that writes the presented frames to a
// directory as PNG files, for a record of a run or a video made from it.
//
// A frame is written when it is presented and differs from the last frame written (the first
// presented frame is always written). The clock presents the same picture many times while it
// waits; only the changes are kept, and the time in each name says when the change was shown,
// so a frame stays on screen until the time of the next one.
//
// Names: frame-NNNNNN-HH.MM.SS.mmm.png, the frame's number from 000001 (six digits or more)
// and the local time of day, to the millisecond, at which it was presented. Files at 1:1
// (640 x 200), lit pixels in the ink colour on black.
#pragma once

#include <memory>
#include <string>

#include "frame/screen.h"
#include "app/image_file.h"

namespace clx {

struct RecorderOptions {
    std::string directory;                // created, with its parents, when missing
    Rgb ink{255, 255, 255};               // colour 1
    Rgb paper{0, 0, 0};                   // colour 0
};

// Wraps inner. Creates the directory where it is missing and makes sure a file can be made
// in it, before anything is opened, or throws std::runtime_error "cannot record into 'DIR':
// REASON" (an empty name, a file, a read-only file system, a name too long). A frame that
// cannot be written throws std::runtime_error naming the file and the reason; frames are
// written whole or not at all (see write_png), and never through a link, a FIFO or a device
// found under a frame's name: that is refused in one line (see write_png_into).
std::unique_ptr<Platform> make_recording_platform(std::unique_ptr<Platform> inner,
                                                  const RecorderOptions& options);

// The file name of frame `number` presented at `time`: "frame-000123-13.45.07.250.png".
std::string frame_file_name(long number, const LocalTime& time);

}  // namespace clx
