// The headless backend's standard input, the whole path: arbitrary bytes written into a pipe
// that the headless platform reads as its input, pump_input() moving what it reads through the
// key decoder into the type-ahead buffer, while the program takes keys out at a pace of the
// fuzzer's choosing (so that the buffer is sometimes nearly full and reads get short).
//
// The first byte picks that pace; the rest is the input. Checked: every key is well formed;
// no key is dropped; the input is read to its end in a bounded number of polls (and of a
// flood's rests, which the loop waits out as the program does), after which no more keys
// come; and, when the whole run took less than the decoder's ESC gap (so that no gap between
// two reads can have counted), the keys are exactly those of a decoder fed the
// same bytes at one instant and flushed at the end, as the end of input does.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/headless/headless.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/posix_time.h"
#include "platform/posix/read_budget.h"

using namespace clx;

namespace {

std::vector<KeyText> reference_keys(const std::uint8_t* bytes, std::size_t size) {
    KeyDecoder d;
    std::vector<KeyText> keys;
    const std::int64_t at = 1'000'000'000;
    for (std::size_t i = 0; i < size; ++i) {
        for (const KeyText& k : d.feed(bytes[i], at)) keys.push_back(k);
    }
    if (const auto due = d.next_deadline()) {
        for (const KeyText& k : d.flush_if_stale(*due)) keys.push_back(k);
    }
    return keys;
}

int waiting_bytes(int fd) {
    int n = 0;
    CLX_FUZZ_CHECK(::ioctl(fd, FIONREAD, &n) == 0);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t takePerPoll = 1 + data[0] % KeyBuffer::Capacity;
    const std::uint8_t* input = data + 1;
    const std::size_t length = size - 1;

    int fds[2];
    CLX_FUZZ_CHECK(::pipe2(fds, O_CLOEXEC) == 0);
    // The whole input must fit in the pipe, as the reader only starts after it is written.
    if (length > 4096) (void)::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(length));
    std::size_t written = 0;
    while (written < length) {
        const ssize_t n = ::write(fds[1], input + written, length - written);
        CLX_FUZZ_CHECK(n > 0);
        written += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);

    std::vector<KeyText> keys;
    KeyBuffer typeAhead;
    const std::int64_t start = posix::monotonic_ns();
    {
        auto platform = make_headless_platform(HeadlessOptions{fds[0]});
        platform->open(typeAhead);
        const auto take = [&](std::size_t most) {
            for (std::size_t i = 0; i < most && !typeAhead.empty(); ++i) {
                const KeyText k = typeAhead.pop();
                CLX_FUZZ_CHECK(fuzz::well_formed_key(k));
                keys.push_back(k);
            }
        };
        // A poll reads at least one byte whenever the buffer has room for more keys than the
        // decoder holds (at most two), and each poll takes at least one key out: a bounded
        // number of polls reads everything. With the buffer emptied, one more poll meets the
        // end of the input. The exception is a flood's rest, after a poll that read a whole
        // share: a poll then reads nothing, and the program waits, which ends with the rest;
        // so does this loop, once for each share at most.
        std::size_t polls = 0;
        std::size_t rests = 0;
        while (waiting_bytes(fds[0]) > 0) {
            const int before = waiting_bytes(fds[0]);
            const bool empty = typeAhead.empty();
            platform->pump_input();
            if (empty && typeAhead.empty() && waiting_bytes(fds[0]) == before) {
                CLX_FUZZ_CHECK(++rests <= length / posix::ReadBudget::BytesPerPump + 1);
                platform->wait_until(Deadline{posix::realtime_ns() + 2 * posix::ReadBudget::RestNs}, true);
                continue;
            }
            take(takePerPoll);
            CLX_FUZZ_CHECK(++polls <= 3 * length + 2);
        }
        take(KeyBuffer::Capacity);
        platform->pump_input();
        take(KeyBuffer::Capacity);
        CLX_FUZZ_CHECK(typeAhead.empty());
        // Nothing more comes after the end, however often the program polls.
        for (int i = 0; i < 3; ++i) platform->pump_input();
        CLX_FUZZ_CHECK(typeAhead.empty());
        platform->close();
    }
    const std::int64_t took = posix::monotonic_ns() - start;
    ::close(fds[0]);

    CLX_FUZZ_CHECK(typeAhead.dropped() == 0);
    CLX_FUZZ_CHECK(keys.size() <= length);
    if (took < KeyDecoder::EscapeGapNs) CLX_FUZZ_CHECK(keys == reference_keys(input, length));
    return 0;
}
