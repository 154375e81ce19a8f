// The window's calls into its display libraries wait on the X server without end when it is
// stopped or does not answer, and they are deaf to the program's signals meanwhile (the
// libraries go back to waiting after each). This watch, on a thread of its own, ends the
// process in that case: when a signal came (or the run is ending) during a call, and the same
// call is still going StallNs later, it writes its one line on standard error and ends the
// process with status 1. So too when an ending signal's byte stays in the signal pipe for
// StallNs with no call under way: the main thread is stuck in a wait outside any Call. A call that returns in time changes nothing, and between calls the
// thread sleeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace clx {

class DisplayWatch {
public:
    static constexpr std::int64_t StallNs = 3'000'000'000;

    // line: what is said (without its line end) when the display gives no answer.
    explicit DisplayWatch(std::string line);
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    // One call that waits on the display, from its construction to its end. ending: the run is
    // on its way out, so the call is given StallNs at once, without waiting for a signal.
    class Call {
    public:
        Call(DisplayWatch& watch, bool ending);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        DisplayWatch& watch_;
        bool outermost_;
    };

private:
    void run();
    [[noreturn]] void say_and_end() const;

    std::string line_;
    int control_[2] = {-1, -1};
    std::atomic<std::uint64_t> inside_{0};  // the call under way, 0 for none
    std::uint64_t calls_ = 0;              // calls begun (the main thread's own)
    int depth_ = 0;                        // calls within calls (the main thread's own)
    std::thread thread_;
};

}  // namespace clx
