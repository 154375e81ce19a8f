// A platform that shows nothing and never waits: for unit tests of the core on a Screen in
// memory. Keys can be queued with type(); the time is whatever the test sets.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/screen.h"

namespace clx::testing {

class NullPlatform : public Platform {
public:
    void open(KeyBuffer& typeAhead) override { buffer = &typeAhead; opened = true; }
    void close() override { closed = true; }
    void present(const Surface&) override { ++presents; }
    void pump_input() override {
        if (buffer == nullptr) return;
        for (const KeyText& k : pending) buffer->push(k);
        pending.clear();
    }
    LocalTime now() override { return time; }
    void wait_until(Deadline, bool) override { ++waits; }
    void pause_for(std::int64_t) override { ++pauses; }

    void type(KeyText k) { pending.push_back(k); }

    KeyBuffer* buffer = nullptr;
    std::vector<KeyText> pending;
    LocalTime time{};
    bool opened = false;
    bool closed = false;
    int presents = 0;
    int waits = 0;
    int pauses = 0;
};

// A screen opened on a NullPlatform, cleared and ready to draw on.
struct TestScreen {
    NullPlatform platform;
    Screen screen{platform};
    TestScreen();
};

}  // namespace clx::testing
