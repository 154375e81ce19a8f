#include "app/snapshot.h"

#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "program/driver.h"
#include "app/image_file.h"
#include "platform/posix/posix_time.h"
#include "platform/quiet_platform.h"

namespace clx {

namespace {

// One line, whatever the reason text holds.
std::string one_line(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// The value of exactly two decimal digits at text[first], or -1.
int two_digits(std::string_view text, std::size_t first) {
    const char a = text[first];
    const char b = text[first + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

}  // namespace

int run_snapshot(const SnapshotRequest& request, std::FILE* out, std::ostream& err) {
    const bool toOutput = request.path == StandardOutputName;
    if (toOutput && ::isatty(::fileno(out)) == 1) {
        err << "chronoluminax: standard output is a terminal; not writing an image there "
               "(redirect it, or give a file name)\n";
        return 1;
    }
    QuietPlatform platform(request.at ? *request.at : posix::local_now());
    const auto state = std::make_unique<ProgramState>(platform, request.settings);
    Screen& screen = state->screen;
    ClockRecords& records = state->records;
    open_screen(screen);
    clear_screen(screen);
    build_digit_images(screen, records.images, records.xTable);
    draw_clock_start(screen, records);
    try {
        const Bitmap bitmap = to_bitmap(screen.surface);
        if (toOutput) {
            write_bitmap(out, "standard output", bitmap, request.format);
        } else {
            write_bitmap(request.path, bitmap, request.format);
        }
    } catch (const std::exception& e) {
        close_screen(screen);
        err << "chronoluminax: " << one_line(e.what()) << '\n';
        return 1;
    }
    close_screen(screen);
    return 0;
}

std::optional<LocalTime> parse_clock_time(std::string_view text) {
    if (text.size() != 5 && text.size() != 8) return std::nullopt;
    if (text[2] != ':' || (text.size() == 8 && text[5] != ':')) return std::nullopt;
    const int hour = two_digits(text, 0);
    const int minute = two_digits(text, 3);
    const int second = text.size() == 8 ? two_digits(text, 6) : 0;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    LocalTime t;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

}  // namespace clx
