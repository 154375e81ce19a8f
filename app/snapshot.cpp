/*
 * Renders a single clock face in memory and turns it into an image, reporting the outcome as an
 * exit status. One ProgramState carries the screen and the clock records through every step: the
 * numerals are built first, the face is drawn from them, and the finished surface becomes a
 * bitmap.
 */
#include "app/snapshot.h"

#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "program/driver.h"
#include "app/image_file.h"
#include "platform/values.h"
#ifdef _WIN32
#include "platform/win32/win_time.h"
#else
#include "platform/posix/posix_time.h"
#endif
#include "platform/quiet_platform.h"

namespace clx {

int run_snapshot(const SnapshotRequest& request, std::FILE* out, std::FILE* err) {
    const bool toOutput = request.path == StandardOutputName;
    // Tested before any screen is opened, so this early return has nothing to close.
    if (toOutput && ::isatty(::fileno(out)) == 1) {
        std::fputs("chronoluminax: standard output is a terminal; not writing an image there "
                   "(redirect it, or give a file name)\n",
                   err);
        return 1;
    }
    #ifdef _WIN32
    const LocalTime now = win32::local_now();
#else
    const LocalTime now = posix::local_now();
#endif
    QuietPlatform platform(request.at ? *request.at : now);
    // Declared after the platform it is given, so it is destroyed first.
    const auto state = std::make_unique<ProgramState>(platform, request.settings);
    Screen& screen = state->screen;
    ClockRecords& records = state->records;
    open_screen(screen);
    clear_screen(screen);
    // Fills the images and xTable in records, which draw_clock_start is then handed.
    build_digit_images(screen, records.images, records.xTable);
    draw_clock_start(screen, records);
    try {
        const Bitmap bitmap = to_bitmap(screen.surface);
        if (toOutput) {
            write_bitmap(out, "standard output", bitmap, request.format, phosphor_rgb(request.colour));
        } else {
            write_bitmap(request.path, bitmap, request.format, phosphor_rgb(request.colour));
        }
    } catch (const std::exception& e) {
        // The success path has its own close_screen; a failed conversion or write skips that one.
        close_screen(screen);
        std::fprintf(err, "chronoluminax: %s\n", one_line(e.what()).c_str());
        return 1;
    }
    close_screen(screen);
    return 0;
}


}  // namespace clx
