#include "app/recorder.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/posix/posix_time.h"

namespace clx {

namespace {

class RecordingPlatform : public Platform {
public:
    RecordingPlatform(std::unique_ptr<Platform> inner, const RecorderOptions& options)
        : inner_(std::move(inner)), options_(options), last_(std::make_unique<Pixels>()) {}

    void open(KeyBuffer& typeAhead) override {
        make_directory();
        inner_->open(typeAhead);
    }
    void close() override { inner_->close(); }

    void present(const Surface& surface) override {
        inner_->present(surface);
        const std::int64_t start = posix::monotonic_ns();
        owed_ = 0;
        if (number_ > 0 && surface.pixels == *last_) return;
        *last_ = surface.pixels;
        ++number_;
        const std::string path =
            (std::filesystem::path(options_.directory) / frame_file_name(number_, inner_->now())).string();
        write_png(path, to_bitmap(surface), options_.ink, options_.paper);
        owed_ = posix::monotonic_ns() - start;
    }

    void pump_input() override { inner_->pump_input(); }
    LocalTime now() override { return inner_->now(); }
    void wait_until(Deadline deadline, bool wakeOnInput) override {
        owed_ = 0;
        inner_->wait_until(deadline, wakeOnInput);
    }
    // A hold follows the present of the frame it holds. The time spent writing that frame
    // belongs to the recording, not to the hold, so the hold is shortened by it: the recorded
    // on-time is then the one that a run without --record shows.
    void pause_for(std::int64_t nanoseconds) override {
        const std::int64_t owed = owed_;
        owed_ = 0;
        inner_->pause_for(std::max<std::int64_t>(0, nanoseconds - owed));
    }
    // A hold aimed at an instant ends there, the frame's writing included.
    void pause_until(Deadline end) override {
        owed_ = 0;
        inner_->pause_until(end);
    }
    void pace_frame() override { inner_->pace_frame(); }

private:
    using Pixels = decltype(Surface::pixels);

    void make_directory() {
        const std::filesystem::path dir(options_.directory);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            throw std::runtime_error("cannot create the recording directory " + options_.directory +
                                     ": " + ec.message());
        }
        if (!std::filesystem::is_directory(dir, ec)) {
            throw std::runtime_error("cannot record into " + options_.directory +
                                     ": not a directory");
        }
        // Say so now rather than after the display has been taken over.
        if (::access(options_.directory.c_str(), W_OK | X_OK) != 0) {
            throw std::runtime_error("cannot record into " + options_.directory + ": " +
                                     std::strerror(errno));
        }
    }

    std::unique_ptr<Platform> inner_;
    RecorderOptions options_;
    std::unique_ptr<Pixels> last_;  // the last frame written; large, so not on the stack
    long number_ = 0;               // frames written so far
    std::int64_t owed_ = 0;         // ns spent writing the frame just presented
};

}  // namespace

std::string frame_file_name(long number, const LocalTime& time) {
    std::array<char, 64> name{};
    std::snprintf(name.data(), name.size(), "frame-%06ld-%02d.%02d.%02d.%03d.png", number,
                  time.hour, time.minute, time.second, time.nanosecond / 1'000'000);
    return name.data();
}

std::unique_ptr<Platform> make_recording_platform(std::unique_ptr<Platform> inner,
                                                  const RecorderOptions& options) {
    return std::make_unique<RecordingPlatform>(std::move(inner), options);
}

}  // namespace clx
