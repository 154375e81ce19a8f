// A platform that shows nothing, has no keys, never waits and always reads one fixed time
// (midnight unless set): for drawing on a screen in memory at full speed, as the snapshot,
// the tools, the benchmarks and the fuzz targets do.
#pragma once

#include <cstdint>

#include "frame/screen.h"

namespace clx {

class QuietPlatform : public Platform {
public:
    QuietPlatform() = default;
    explicit QuietPlatform(const LocalTime& time) : time_(time) {}

    void open(KeyBuffer&) override {}
    void close() override {}
    void present(const Surface&) override {}
    void pump_input() override {}
    LocalTime now() override { return time_; }
    void wait_until(Deadline, bool) override {}
    void pause_for(std::int64_t) override {}

    // The time every later now() reads.
    void set_time(const LocalTime& time) { time_ = time; }

private:
    LocalTime time_{};
};

}  // namespace clx
