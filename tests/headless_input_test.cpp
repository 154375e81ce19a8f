// The headless backend's input from a pipe, read as it arrives: in the colon's hold, in a wait
// that input does not end, and in a wait that it does; bounded by the room in the type-ahead
// buffer, never spinning on input it cannot take yet.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <string_view>
#include <thread>

#include "platform/headless/headless.h"
#include "platform/posix/posix_time.h"
#include "support/case_names.h"

namespace clx {
namespace {

using testing::CaseName;
using testing::PrintTo;
constexpr std::int64_t Ms = 1'000'000;

class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0); }
    ~Pipe() {
        close_writer();
        ::close(fds_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    [[nodiscard]] int reader() const { return fds_[0]; }
    void write(std::string_view bytes) const {
        ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void close_writer() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
    }
    // Bytes written and not yet read.
    [[nodiscard]] int unread() const {
        int n = 0;
        ::ioctl(fds_[0], FIONREAD, &n);
        return n;
    }
    // Waits until the reader has taken everything written, for at most limitNs.
    [[nodiscard]] bool drained_within(std::int64_t limitNs) const {
        const std::int64_t end = posix::monotonic_ns() + limitNs;
        while (unread() > 0) {
            if (posix::monotonic_ns() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    int fds_[2] = {-1, -1};
};

std::string drain(KeyBuffer& buffer) {
    std::string s;
    for (KeyText k = buffer.pop(); !k.empty(); k = buffer.pop()) {
        if (k.length == 2) {
            s += "<0," + std::to_string(static_cast<unsigned char>(k.chars[1])) + ">";
        } else if (k.is(keys::Escape)) {
            s += "<ESC>";
        } else {
            s += k.chars[0];
        }
    }
    return s;
}

std::int64_t thread_cpu_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The waits in which input must be read as it arrives without ending the wait.
struct QuietWait {
    const char* name;
    void (*wait)(Platform&, std::int64_t nanoseconds);
};

const QuietWait quietWaits[] = {
    {"Hold", [](Platform& p, std::int64_t ns) { p.pause_for(ns); }},
    {"WaitNotWokenByInput",
     [](Platform& p, std::int64_t ns) {
         const std::int64_t end = posix::realtime_ns() + ns;
         // May return early on a change of the clock; the time left is waited again.
         while (posix::realtime_ns() < end) p.wait_until(Deadline{end}, false);
     }},
};

class ReadDuring : public ::testing::TestWithParam<QuietWait> {};

// ESC typed during the wait, then [ and A a tenth of a second after it was read: a reader that
// takes the bytes as they come sees the ESC stand alone, so these are three keys. One that
// left them in the pipe until the wait was over would read ESC [ A at once, the Up key.
TEST_P(ReadDuring, KeysAreReadAsTheyArriveAndDoNotEndTheWait) {
    Pipe pipe;
    KeyBuffer buffer;
    auto platform = make_headless_platform(HeadlessOptions{pipe.reader()});
    platform->open(buffer);

    constexpr std::int64_t WaitNs = 800 * Ms;
    bool escRead = false;
    std::thread typist([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pipe.write("\x1b");
        escRead = pipe.drained_within(3 * WaitNs);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pipe.write("[A");
    });
    const std::int64_t start = posix::monotonic_ns();
    GetParam().wait(*platform, WaitNs);
    const std::int64_t waited = posix::monotonic_ns() - start;
    typist.join();
    platform->pump_input();

    EXPECT_TRUE(escRead) << "the ESC typed during the wait was not read until it ended";
    EXPECT_GE(waited, WaitNs) << "input ended the wait early";
    EXPECT_EQ(drain(buffer), "<ESC>[A");
    platform->close();
}

// More keys than the buffer holds, typed before the wait: it keeps what fits, leaves the rest
// in the pipe in order, and does not spin on the input it cannot take.
TEST_P(ReadDuring, AFullBufferLeavesTheRestInThePipeWithoutSpinning) {
    Pipe pipe;
    KeyBuffer buffer;
    auto platform = make_headless_platform(HeadlessOptions{pipe.reader()});
    platform->open(buffer);
    const std::string typed = "abcdefghijklmnopqrstuvwxyz";
    pipe.write(typed);

    constexpr std::int64_t WaitNs = 300 * Ms;
    const std::int64_t cpuBefore = thread_cpu_ns();
    GetParam().wait(*platform, WaitNs);
    const std::int64_t cpu = thread_cpu_ns() - cpuBefore;

    EXPECT_EQ(buffer.size(), KeyBuffer::Capacity);
    EXPECT_EQ(buffer.dropped(), 0U);
    EXPECT_LT(cpu, WaitNs / 2) << "the wait kept polling input it had no room for";
    std::string read = drain(buffer);
    platform->pump_input();
    read += drain(buffer);
    EXPECT_EQ(read, typed);
    platform->close();
}

INSTANTIATE_TEST_SUITE_P(Waits, ReadDuring, ::testing::ValuesIn(quietWaits), CaseName{});

// A wait that input ends: a lone ESC ends it once its gap has passed, as the ESC key; ESC y in
// one write (a fast typist, tmux send-keys) ends it at once as two keys.
TEST(HeadlessInput, AWaitForInputEndsWithTheKeysTyped) {
    const struct {
        std::string_view bytes;
        std::string_view keys;
    } cases[] = {{"\x1b", "<ESC>"}, {"\x1by", "<ESC>y"}, {"\x1b[A", "<0,72>"}, {"\x1bOP\x1bn", "<0,59><ESC>n"}};
    for (const auto& c : cases) {
        Pipe pipe;
        KeyBuffer buffer;
        auto platform = make_headless_platform(HeadlessOptions{pipe.reader()});
        platform->open(buffer);
        pipe.write(c.bytes);
        const std::int64_t start = posix::monotonic_ns();
        platform->wait_until(Deadline{posix::realtime_ns() + 5'000 * Ms}, true);
        EXPECT_LT(posix::monotonic_ns() - start, 4'000 * Ms) << "the wait ran to its deadline";
        EXPECT_EQ(drain(buffer), c.keys);
        platform->close();
    }
}

// The end of the input makes a held ESC the ESC key at once, without waiting for its gap.
TEST(HeadlessInput, TheEndOfTheInputEndsAHeldEscape) {
    Pipe pipe;
    KeyBuffer buffer;
    auto platform = make_headless_platform(HeadlessOptions{pipe.reader()});
    platform->open(buffer);
    pipe.write("n\x1b[");
    pipe.close_writer();
    platform->pump_input();
    EXPECT_EQ(drain(buffer), "n<ESC>[");
    platform->close();
}

}  // namespace
}  // namespace clx
