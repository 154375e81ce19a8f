#include "app/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#endif

#include <algorithm>
#include <chrono>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/values.h"

namespace clx {

namespace {

#ifdef _WIN32
constexpr const char* SeparatorChars = "/\\";
#else
constexpr const char* SeparatorChars = "/";
#endif

[[noreturn]] void cannot_record(const std::string& directory, const std::string& reason) {
    throw std::runtime_error("cannot record into " + clx::quoted(directory) + ": " + reason);
}

int make_one_directory(const std::string& path) {
#ifdef _WIN32
    return ::_mkdir(path.c_str());
#else
    return ::mkdir(path.c_str(), 0777);
#endif
}

// Makes the directory and every missing one above it; false with errno when one cannot be made
// (a file where a directory should be gives "Not a directory" at the name below it).
bool make_directories(const std::string& path) {
    for (std::size_t at = 0; at != std::string::npos;) {
        at = path.find_first_of(SeparatorChars, at + 1);
        const std::string part = path.substr(0, at);
        if (part.find_first_not_of(SeparatorChars) == std::string::npos) continue;  // the root
#ifdef _WIN32
        if (part.back() == ':') continue;  // a drive
#endif
        if (make_one_directory(part) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Makes the directory where it is missing, opens it and shows that a file can be made in it,
// before the display is taken over: a directory that cannot be used is said at once, in one
// line. The frames then go into the directory so opened, by names relative to it.
std::unique_ptr<ImageFolder> prepare_directory(const std::string& directory) {
    if (directory.empty()) cannot_record(directory, "no directory named");
    struct stat st {};
    const bool exists = ::stat(directory.c_str(), &st) == 0;
    if (exists && !S_ISDIR(st.st_mode)) cannot_record(directory, "not a directory");
    if (!exists && !make_directories(directory)) cannot_record(directory, std::strerror(errno));
    std::unique_ptr<ImageFolder> folder;
    try {
        folder = std::make_unique<ImageFolder>(directory);
    } catch (const std::exception& e) {
        cannot_record(directory, e.what());
    }
    // Permissions alone do not tell (root writes anywhere but on a read-only file system):
    // a file is made and removed again.
    const std::string probe = ".chronoluminax-probe-" + std::to_string(::getpid());
#ifdef _WIN32
    // No folder descriptor on Windows: the probe goes in by the folder's name.
    const std::string probePath = folder->path_of(probe);
    const int fd = ::_open(probePath.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL, 0600);
    if (fd < 0) cannot_record(directory, std::strerror(errno));
    ::_close(fd);
    ::_unlink(probePath.c_str());
#else
    const int fd = ::openat(folder->fd(), probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) cannot_record(directory, std::strerror(errno));
    ::close(fd);
    ::unlinkat(folder->fd(), probe.c_str(), 0);
#endif
    return folder;
}

// The steady clock (CLOCK_MONOTONIC on Linux) in nanoseconds, for how long a write took.
std::int64_t monotonic_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class RecordingPlatform : public Platform {
public:
    RecordingPlatform(std::unique_ptr<Platform> inner, const RecorderOptions& options,
                      std::unique_ptr<ImageFolder> folder)
        : inner_(std::move(inner)), options_(options), folder_(std::move(folder)),
          last_(std::make_unique<Pixels>()) {}

    void open(KeyBuffer& typeAhead) override { inner_->open(typeAhead); }
    void close() override { inner_->close(); }

    void present(const Surface& surface) override {
        inner_->present(surface);
        const std::int64_t start = monotonic_now();
        owed_ = 0;
        if (number_ > 0 && surface.pixels == *last_) return;
        *last_ = surface.pixels;
        ++number_;
        write_png_into(*folder_, frame_file_name(number_, inner_->now()), to_bitmap(surface), options_.ink,
                       options_.paper);
        owed_ = monotonic_now() - start;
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
    std::string choices() const override { return inner_->choices(); }
    bool take_time_jump() override { return inner_->take_time_jump(); }

private:
    using Pixels = decltype(Surface::pixels);

    std::unique_ptr<Platform> inner_;
    RecorderOptions options_;
    std::unique_ptr<ImageFolder> folder_;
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
    std::unique_ptr<ImageFolder> folder = prepare_directory(options.directory);
    return std::make_unique<RecordingPlatform>(std::move(inner), options, std::move(folder));
}

}  // namespace clx
