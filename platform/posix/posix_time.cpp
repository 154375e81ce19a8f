#include "platform/posix/posix_time.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "frame/timing.h"
#include "platform/posix/signals.h"

namespace clx::posix {

namespace {
// Without a timer that reports a change of the clock, even a deadline far away is looked at
// again after WaitCap (frame/timing.h), so that such a change is seen within a second.
// Where the zone file cannot be watched (no inotify), it is looked at again at most this
// often: a change of zone then shows at the first minute update after it.
constexpr std::int64_t ZoneCheckInterval = 60 * NanosPerSecond;

std::int64_t read_clock(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * NanosPerSecond + ts.tv_nsec;
}

timespec to_timespec(std::int64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / NanosPerSecond);
    ts.tv_nsec = static_cast<long>(ns % NanosPerSecond);
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += NanosPerSecond;
        --ts.tv_sec;
    }
    return ts;
}
}  // namespace

std::int64_t realtime_ns() { return read_clock(CLOCK_REALTIME); }
std::int64_t monotonic_ns() { return read_clock(CLOCK_MONOTONIC); }

Stretch::Stretch(std::int64_t length) : last_(monotonic_ns()), end_(last_ + std::max<std::int64_t>(0, length)) {}

std::int64_t Stretch::left() {
    const std::int64_t now = monotonic_ns();
    if (now < last_) end_ -= last_ - now;
    last_ = now;
    return end_ - now;
}

namespace {
// What decides the local zone: the TZ variable, else the system's zone file. glibc's tzset
// reads the zone again, allocating, at every call when TZ is unset; calling it only when one
// of these has changed keeps a change of zone visible without that cost. TZ is looked at in
// every reading (it costs no system call); the zone file, which only the administrator
// changes, at most once every ZoneCheckInterval.
struct ZoneVariable {
    std::array<char, 256> tz{};
    bool hasTz = false;
    bool tzTooLong = false;
};

struct ZoneFile {
    dev_t dev = 0;
    ino_t ino = 0;
    ino_t linkIno = 0;
    off_t size = 0;
    std::int64_t mtime = 0;
    std::int64_t ctime = 0;
    bool operator==(const ZoneFile&) const = default;
};

// Whether the TZ variable still reads as `z` holds it: looked at in every reading, so without
// building a copy.
bool same_zone_variable(const ZoneVariable& z, const char* tz) {
    if ((tz != nullptr) != z.hasTz) return false;
    if (tz == nullptr) return true;
    // A name too long to keep is told apart by what is kept of it (and read afresh every time).
    if (z.tzTooLong) return std::strlen(tz) >= z.tz.size() && std::strncmp(tz, z.tz.data(), z.tz.size() - 1) == 0;
    return std::strncmp(tz, z.tz.data(), z.tz.size()) == 0;
}

ZoneVariable zone_variable(const char* tz) {
    ZoneVariable z;
    if (tz != nullptr) {
        z.hasTz = true;
        const std::size_t n = std::strlen(tz);
        z.tzTooLong = n >= z.tz.size();  // a name this long is read afresh every time
        std::memcpy(z.tz.data(), tz, std::min(n, z.tz.size() - 1));
    }
    return z;
}

ZoneFile current_zone_file() {
    ZoneFile z;
    struct stat st {};
    if (::stat("/etc/localtime", &st) == 0) {
        z.dev = st.st_dev;
        z.ino = st.st_ino;
        z.size = st.st_size;
        z.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * NanosPerSecond + st.st_mtim.tv_nsec;
        z.ctime = static_cast<std::int64_t>(st.st_ctim.tv_sec) * NanosPerSecond + st.st_ctim.tv_nsec;
    }
    if (::lstat("/etc/localtime", &st) == 0) z.linkIno = st.st_ino;
    return z;
}

// The file that holds the zone: the TZ variable's file (a path, or a name under TZDIR or
// /usr/share/zoneinfo), else the system's /etc/localtime; empty for a TZ that names no file
// (a rule such as "EST5EDT" where no such file is installed).
std::string zone_file_path() {
    const char* tz = std::getenv("TZ");
    if (tz == nullptr) return "/etc/localtime";
    if (*tz == ':') ++tz;
    if (*tz == '\0') return {};
    if (*tz == '/') return tz;
    const char* dir = std::getenv("TZDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo") + "/" + tz;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

// The zone file watched with inotify, the file itself (through a link) for a change in place
// and its folder for a file put in its place: a change of zone is then seen at once, and
// costs nothing while nothing changes. The descriptor is one more in every wait's set.
struct ZoneWatch {
    int fd = -1;
    bool tried = false;
    bool changed = false;  // a change seen and not yet told (take_zone_change)
    bool reload = false;   // a change seen and the zone not yet read again
    std::string path;
    std::string name;      // the file's name in its folder
    int folderWatch = -1;
};
ZoneWatch zoneWatch;

void start_zone_watch() {
    ZoneWatch& w = zoneWatch;
    if (w.fd >= 0) ::close(w.fd);
    w.fd = -1;
    w.folderWatch = -1;
    w.tried = true;
    w.path = zone_file_path();
    if (w.path.empty()) return;
    w.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w.fd < 0) return;
    const std::size_t slash = w.path.rfind('/');
    const std::string folder = slash == 0 ? "/" : w.path.substr(0, slash);
    w.name = w.path.substr(slash + 1);
    w.folderWatch = ::inotify_add_watch(w.fd, folder.c_str(),
                                        IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE |
                                            IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
    (void)::inotify_add_watch(w.fd, w.path.c_str(),
                              IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
    if (w.folderWatch < 0) {
        ::close(w.fd);
        w.fd = -1;
    }
}

// Reads what the watch has; true when it concerns the zone file. The watches are then made
// afresh, on the file now under the name.
bool read_zone_events() {
    ZoneWatch& w = zoneWatch;
    alignas(inotify_event) std::array<char, 4096> buf{};
    bool relevant = false;
    for (;;) {
        const ssize_t n = ::read(w.fd, buf.data(), buf.size());
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf.data() + at);
            // An event of the folder names its file; the file's own and the folder's own
            // (IN_DELETE_SELF, IN_IGNORED, overflow) concern the zone.
            if (e->wd != w.folderWatch || e->len == 0 || w.name == e->name) relevant = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    if (relevant) {
        w.changed = true;
        w.reload = true;
        start_zone_watch();
    }
    return relevant;
}

// glibc reads a zone named by TZ only when the name changes, so a new file under the same
// name is read by naming another zone for a moment; without TZ, a file changed within the
// second it was read last would not be read either.
void reload_zone() {
    const char* tz = std::getenv("TZ");
    const bool hasTz = tz != nullptr;
    const std::string value = hasTz ? tz : "";
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    if (hasTz) {
        ::setenv("TZ", value.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// True when the zone was read again (the same instant may now give another time of day).
bool refresh_zone() {
    // The platform's one record of the zone it last read; the time is read on one thread.
    static ZoneVariable lastVariable;
    static ZoneFile lastFile;
    static std::int64_t fileCheckedAt = 0;
    static bool read = false;
    const char* tz = std::getenv("TZ");
    const bool variableChanged = read && !same_zone_variable(lastVariable, tz);
    if (!zoneWatch.tried || variableChanged) start_zone_watch();
    bool changed = !read || variableChanged || lastVariable.tzTooLong;
    if (zoneWatch.fd < 0) {
        const std::int64_t now = monotonic_ns();
        if (!read || now - fileCheckedAt >= ZoneCheckInterval) {
            const ZoneFile file = current_zone_file();
            changed = changed || !(file == lastFile);
            lastFile = file;
            fileCheckedAt = now;
        }
    }
    if (!read || variableChanged) lastVariable = zone_variable(tz);
    read = true;
    if (zoneWatch.reload) {
        zoneWatch.reload = false;
        reload_zone();
        return true;
    }
    if (changed) ::tzset();
    return changed;
}

// The time of day of the last second converted, while the zone has not been read again: the
// clock reads the time a few times within each second, and the same second in the same zone
// gives the same time of day.
struct SecondSeen {
    bool valid = false;
    time_t second = 0;
    int hour = 0;
    int minute = 0;
    int secondOfMinute = 0;
};
SecondSeen secondSeen;
}  // namespace

bool take_zone_change() {
    const bool c = zoneWatch.changed;
    zoneWatch.changed = false;
    return c;
}

int zone_watch_fd() { return zoneWatch.fd; }

LocalTime local_time_at(std::int64_t ns) {
    const timespec ts = to_timespec(ns);
    // Read the zone afresh when it changed; what was converted before may then differ.
    if (refresh_zone()) secondSeen.valid = false;
    LocalTime t;
    t.instant = ns;
    if (!secondSeen.valid || secondSeen.second != ts.tv_sec) {
        std::tm tm{};
        if (::localtime_r(&ts.tv_sec, &tm) == nullptr) {
            // No local time can be had: fall back to the time of day in UTC.
            const std::int64_t secs = ts.tv_sec % 86400 + (ts.tv_sec % 86400 < 0 ? 86400 : 0);
            tm.tm_hour = static_cast<int>(secs / 3600);
            tm.tm_min = static_cast<int>(secs / 60 % 60);
            tm.tm_sec = static_cast<int>(secs % 60);
        }
        secondSeen = SecondSeen{true, ts.tv_sec, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
    t.hour = secondSeen.hour;
    t.minute = secondSeen.minute;
    t.second = secondSeen.secondOfMinute;
    t.nanosecond = static_cast<std::int32_t>(ts.tv_nsec);
    t.hundredths = t.nanosecond / 10'000'000;
    return t;
}

LocalTime local_now() {
    LocalTime t = local_time_at(realtime_ns());
    // The clock that runs on through a freeze and a suspend and that no setting moves: a
    // reading later on it than a wait was to end tells the clock that it was frozen.
    t.steady = read_clock(CLOCK_BOOTTIME);
    return t;
}

Waiter::Waiter()
    : realtimeTimer_(::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK)) {}

Waiter::~Waiter() {
    if (realtimeTimer_ >= 0) ::close(realtimeTimer_);
}

bool Waiter::arm_clock_watch() {
    if (realtimeTimer_ < 0) return false;
    // Aimed far beyond any wait: it never expires in a run, and a setting of the system clock
    // cancels it, which makes it readable. Armed again only after that.
    itimerspec setting{};
    setting.it_value = to_timespec(realtime_ns() + ClockWatchReach);
    if (::timerfd_settime(realtimeTimer_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &setting, nullptr) != 0) {
        ::close(realtimeTimer_);
        realtimeTimer_ = -1;
        return false;
    }
    return true;
}

Woke Waiter::wait_until(std::int64_t deadlineNs, std::span<const int> inputFds) {
    const std::int64_t now = realtime_ns();
    if (deadlineNs <= now) return Woke::Deadline;
    if (!watchArmed_) watchArmed_ = arm_clock_watch();

    std::array<pollfd, 8> fds{};
    nfds_t n = 0;
    int watchIndex = -1;
    if (watchArmed_) {
        watchIndex = static_cast<int>(n);
        fds[n++] = {realtimeTimer_, POLLIN, 0};
    }
    // With the watch a wait lasts until its deadline however far away that is; without one it
    // is cut short, so that a setting of the clock is still seen.
    const bool capped = !watchArmed_ && deadlineNs - now > WaitCap;
    const std::int64_t target = capped ? now + WaitCap : deadlineNs;
    const int sigIndex = static_cast<int>(n);
    fds[n++] = {signal_pipe_fd(), POLLIN, 0};
    int zoneIndex = -1;
    if (zone_watch_fd() >= 0) {
        zoneIndex = static_cast<int>(n);
        fds[n++] = {zone_watch_fd(), POLLIN, 0};
    }
    const nfds_t firstInput = n;
    for (int fd : inputFds) {
        if (n < fds.size()) fds[n++] = {fd, POLLIN, 0};
    }
    // The length to the deadline, counted on the monotonic clock by ppoll itself: while the
    // system clock is not set the two clocks go together, and a setting ends the wait early.
    int r;
    for (;;) {
        const timespec timeout = to_timespec(std::max<std::int64_t>(0, target - realtime_ns()));
        r = ::ppoll(fds.data(), n, &timeout, nullptr);
        if (r < 0 && errno == EINTR) continue;
        // A change in the zone file's folder that is not the zone file's wakes the wait for
        // nothing: it goes on.
        if (r == 1 && zoneIndex >= 0 && fds[static_cast<std::size_t>(zoneIndex)].revents != 0 &&
            !read_zone_events()) {
            fds[static_cast<std::size_t>(zoneIndex)].revents = 0;
            continue;
        }
        break;
    }
    if (r <= 0) return capped ? Woke::Cap : Woke::Deadline;
    if (fds[static_cast<std::size_t>(sigIndex)].revents != 0) return Woke::Signal;
    // A new zone: the time of day moved; told as a setting of the clock is.
    if (zoneIndex >= 0 && fds[static_cast<std::size_t>(zoneIndex)].revents != 0) {
        if (r == 1 || read_zone_events() || zoneWatch.changed) return Woke::ClockSet;
    }
    for (nfds_t i = firstInput; i < n; ++i) {
        if (fds[i].revents != 0) return Woke::Input;
    }
    if (watchIndex >= 0 && fds[static_cast<std::size_t>(watchIndex)].revents != 0) {
        // Cancelled by a setting of the clock: read (ECANCELED) to clear it, and watch again.
        std::uint64_t expirations = 0;
        (void)!::read(realtimeTimer_, &expirations, sizeof expirations);
        watchArmed_ = arm_clock_watch();
        return Woke::ClockSet;
    }
    return Woke::Deadline;
}

Woke Waiter::pause_for(std::int64_t nanoseconds) {
    if (nanoseconds <= 0) return Woke::Deadline;
    std::array<pollfd, 1> fds{{{signal_pipe_fd(), POLLIN, 0}}};
    // ppoll counts the length on the monotonic clock, to the nanosecond.
    const timespec timeout = to_timespec(nanoseconds);
    int r;
    do {
        r = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
    } while (r < 0 && errno == EINTR);
    if (r > 0 && fds[0].revents != 0) return Woke::Signal;
    return Woke::Deadline;
}

}  // namespace clx::posix
