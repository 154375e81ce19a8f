// The terminal key decoder on arbitrary bytes arriving with arbitrary gaps.
//
// The input is a start time and then events: a gap, a flag, and a chunk of 0 to 8 bytes that
// arrive together after the gap (the way one read() returns them). The same events go to
// three decoders:
//   whole     - each chunk fed at its arrival time, flush_if_stale() only when the flag says
//               the caller polled before reading, and when a chunk is empty (nothing came);
//   bytewise  - the same times, but a flush_if_stale() before every single byte, as a reader
//               that takes one byte per poll would do;
//   reset     - like whole, with reset() at one event, compared from there on with a fresh
//               decoder that starts at that event.
// Checked: every key is one printable or control character or 0 and a known scan code; at
// every moment the keys given so far and the keys still held (keys_held) are no more than the
// bytes fed, which is what lets a reader size its reads to the room in its buffer; whole and
// bytewise agree key for key; reset() forgets everything; a decoder is pending exactly while
// it has a deadline, and a flush at the deadline ends it.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/posix/key_decoder.h"

using namespace clx;

namespace {

struct Event {
    std::int64_t at;
    bool poll;
    std::vector<std::uint8_t> bytes;
};

std::int64_t gap(fuzz::ByteReader& in) {
    const std::uint8_t kind = in.byte();
    const std::int64_t jitter = static_cast<std::int64_t>(in.byte() % 3) - 1;  // -1, 0 or +1
    switch (kind % 8) {
        case 0: return 0;
        case 1: return in.byte();
        case 2: return KeyDecoder::EscapeGapNs + jitter;
        case 3: return KeyDecoder::EscapeGapNs / 2 + jitter;
        case 4: return KeyDecoder::PasteGapNs + jitter;
        case 5: return static_cast<std::int64_t>(in.word(3)) * 1000;  // up to 16 s
        case 6: return static_cast<std::int64_t>(in.word(2)) * 1000;  // up to 65 ms
        default: return static_cast<std::int64_t>(in.word(1)) * 1'000'000;  // up to 255 ms
    }
}

struct Decoded {
    std::vector<KeyText> keys;
    std::size_t bytes = 0;  // fed since the decoder started (or was reset)
    void add(const KeyText& k) {
        if (k.empty()) return;
        CLX_FUZZ_CHECK(fuzz::well_formed_key(k));
        keys.push_back(k);
    }
    void add(const KeyDecoder::Keys& ks) {
        CLX_FUZZ_CHECK(ks.count >= 0 && ks.count <= 3);
        for (const KeyText& k : ks) {
            CLX_FUZZ_CHECK(!k.empty());
            add(k);
        }
    }
};

void check_held(const KeyDecoder& d, const Decoded& out) {
    CLX_FUZZ_CHECK(d.keys_held() >= 0 && d.keys_held() <= 2);
    CLX_FUZZ_CHECK(out.keys.size() + static_cast<std::size_t>(d.keys_held()) <= out.bytes);
}

void check_deadline(const KeyDecoder& d, std::int64_t now) {
    const auto due = d.next_deadline();
    CLX_FUZZ_CHECK(due.has_value() == d.pending());
    // A deadline lies within the longest gap after the last byte, which came no later than now.
    if (due) CLX_FUZZ_CHECK(*due <= now + KeyDecoder::PasteGapNs);
}

void feed_whole(KeyDecoder& d, Decoded& out, const Event& e) {
    if (e.poll || e.bytes.empty()) out.add(d.flush_if_stale(e.at));
    for (const std::uint8_t b : e.bytes) {
        out.add(d.feed(b, e.at));
        ++out.bytes;
        check_held(d, out);
    }
    check_deadline(d, e.at);
}

void feed_bytewise(KeyDecoder& d, Decoded& out, const Event& e) {
    if (e.poll || e.bytes.empty()) out.add(d.flush_if_stale(e.at));
    for (const std::uint8_t b : e.bytes) {
        out.add(d.flush_if_stale(e.at));
        check_held(d, out);
        out.add(d.feed(b, e.at));
        ++out.bytes;
        check_held(d, out);
        check_deadline(d, e.at);
    }
}

// Nothing more arrives: the caller flushes at the deadline, after which nothing is pending.
void finish(KeyDecoder& d, Decoded& out) {
    if (const auto due = d.next_deadline()) out.add(d.flush_if_stale(*due));
    CLX_FUZZ_CHECK(!d.pending());
    CLX_FUZZ_CHECK(!d.next_deadline());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ByteReader in(data, size);
    // Any instant a monotonic clock can show in a machine's lifetime (up to about 9 years).
    std::int64_t t = static_cast<std::int64_t>(in.word(6) % (std::int64_t{1} << 48)) * 1000;
    const std::size_t resetAt = in.byte();

    std::vector<Event> events;
    std::size_t byteCount = 0;
    while (!in.done()) {
        t += gap(in);
        const std::uint8_t head = in.byte();
        Event e{t, (head & 0x80) != 0, {}};
        for (int n = head % 9; n > 0; --n) e.bytes.push_back(in.byte());
        byteCount += e.bytes.size();
        events.push_back(std::move(e));
    }

    KeyDecoder whole, bytewise, resetting, fresh;
    Decoded wholeOut, bytewiseOut, resetOut, freshOut;
    const std::size_t resetEvent = events.empty() ? 0 : resetAt % events.size();
    for (std::size_t i = 0; i < events.size(); ++i) {
        feed_whole(whole, wholeOut, events[i]);
        feed_bytewise(bytewise, bytewiseOut, events[i]);
        if (i == resetEvent) {
            resetting.reset();
            CLX_FUZZ_CHECK(!resetting.pending());
            resetOut.keys.clear();
            resetOut.bytes = 0;
        }
        feed_whole(resetting, resetOut, events[i]);
        if (i >= resetEvent) feed_whole(fresh, freshOut, events[i]);
    }
    finish(whole, wholeOut);
    finish(bytewise, bytewiseOut);
    finish(resetting, resetOut);
    finish(fresh, freshOut);

    // Every key stands for at least one byte of its own.
    CLX_FUZZ_CHECK(wholeOut.keys.size() <= byteCount);
    CLX_FUZZ_CHECK(wholeOut.keys == bytewiseOut.keys);
    CLX_FUZZ_CHECK(resetOut.keys == freshOut.keys);
    return 0;
}
