// Input floods: keys far faster than the clock reads them, a key held down for a minute, and a
// megabyte pasted into (or thrown at) the terminal's key decoder. The type-ahead buffer stays
// within its capacity and counts what it drops, the colon keeps its flash every second, the
// face stays right, nothing is allocated while the clock runs, and the keyboard works as
// before once the flood is over. Allocations are counted by replacing the global operator new
// of this test program.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "program/driver.h"
#include "platform/posix/key_decoder.h"
#include "platform/simulated/simulated.h"
#include "support/allocation_counter.h"
#include "support/case_names.h"
#include "support/clock_checks.h"

namespace clx {
namespace {

using namespace testing::sim_time;
using testing::CaseName;
using testing::PrintTo;

// Watches a flooded run: counts allocations from the first face on, checks the buffer at
// every frame, notes every flash (the frame presented just before a hold), and holds the face
// to the time read at every minute update.
class FloodWatch : public RunObserver {
public:
    explicit FloodWatch(Sim& platform) : platform_(platform) {}

    void at(RunMoment what, const Screen& screen, const ClockRecords& records) override {
        screen_ = &screen;
        records_ = &records;
        if (what == RunMoment::ClockStarted) {
            ++starts;
            testing::count_allocations(true);
        }
        if (what == RunMoment::QuitAsked) {
            ++prompts;
            lastFlash_ = -1;  // no flashes at the prompt: the gaps are counted within the clock
        }
        if (what == RunMoment::Finished) {
            testing::count_allocations(false);
            solidAtEnd = records.blinker.solid;
            holdAtEnd = records.blinker.holdCount;
        }
        if (what == RunMoment::MinuteUpdated || what == RunMoment::ClockStarted) {
            if (!(records.face.digits == testing::digits_read(platform_.local_time()))) ++wrongFaces;
            if (what == RunMoment::MinuteUpdated) ++updates;
        }
    }

    void frame(std::int64_t elapsed) {
        if (screen_ == nullptr) return;
        maxBuffered = std::max(maxBuffered, screen_->typeAhead.size());
        // A solid colon flashes without a sign: the cycle sleeps through its seconds. The gaps
        // are counted while the colon flashes.
        if (quiet_) {
            lastFlash_ = -1;
        } else if (platform_.pauses() > pauses_ && starts > 0) {
            if (lastFlash_ >= 0) longestFlashGap = std::max(longestFlashGap, lastFrame_ - lastFlash_);
            lastFlash_ = lastFrame_;
            ++flashes;
        }
        pauses_ = platform_.pauses();
        lastFrame_ = elapsed;
        const bool wasQuiet = quiet_;
        quiet_ = records_ != nullptr && records_->blinker.solid;
        if (wasQuiet && !quiet_) ++quietStretches;
    }

    int starts = 0;
    int prompts = 0;
    int updates = 0;
    int wrongFaces = 0;
    long flashes = 0;
    long quietStretches = 0;  // stretches with a solid colon, which flashes without a sign
    std::int64_t longestFlashGap = 0;
    std::size_t maxBuffered = 0;
    bool solidAtEnd = false;
    std::int64_t holdAtEnd = 0;

private:
    Sim& platform_;
    const Screen* screen_ = nullptr;
    const ClockRecords* records_ = nullptr;
    bool quiet_ = false;  // the frame before had a solid colon
    std::int64_t pauses_ = 0;
    std::int64_t lastFrame_ = 0;
    std::int64_t lastFlash_ = -1;
};

struct FloodRun {
    explicit FloodRun(std::int64_t startOfDay) : platform(std::make_unique<Sim>(startOfDay, 16)) {
        watch = std::make_unique<FloodWatch>(*platform);
        platform->set_observer([w = watch.get()](const Surface&, std::int64_t t) { w->frame(t); });
        platform->type_at(0, KeyText::character(' '));
    }
    void go(std::int64_t end) {
        platform->end_at(end);
        testing::reset_allocation_count();
        run_program(*platform, watch.get());
        testing::count_allocations(false);
    }
    std::unique_ptr<Sim> platform;
    std::unique_ptr<FloodWatch> watch;
};

// Any key but ESC: a printable character, or a scan code.
KeyText random_key(std::mt19937& rng) {
    if (rng() % 4 == 0) return KeyText::scan(static_cast<std::uint8_t>(1 + rng() % 254));
    return KeyText::character(static_cast<char>(32 + rng() % 95));
}

// The counting is this program's operator new: an allocation made while it counts is seen.
TEST(FloodTest, TheCountingIsInPlace) {
    testing::reset_allocation_count();
    testing::count_allocations(true);
    std::vector<long> probe(1000, 3);
    testing::count_allocations(false);
    EXPECT_EQ(probe.back(), 3);
    EXPECT_EQ(testing::allocations_counted(), 1);
}

TEST(FloodTest, AThousandKeysASecondForAMinute) {
    // 9:59:20 to 10:02: the flood spans the change of layout at 10:00.
    FloodRun run(Sim::time_of_day(9, 59, 20));
    std::mt19937 rng(20240601);
    constexpr std::int64_t from = 5 * S, until = from + Minute;
    long typed = 0;
    for (std::int64_t t = from; t < until; t += MS) {
        run.platform->type_at(t, random_key(rng));
        ++typed;
    }
    // After the flood the keys work as before: the hold is set, ESC and n restart the clock.
    run.platform->type_at(until + 3 * S, KeyText::character('3'));
    run.platform->type_at(until + 5 * S, KeyText::character(keys::Escape));
    run.platform->type_at(until + 6 * S, KeyText::character('n'));
    run.go(until + 40 * S);
    const FloodWatch& w = *run.watch;

    EXPECT_TRUE(run.platform->ended_by_request());
    EXPECT_EQ(testing::allocations_counted(), 0);
    EXPECT_LE(w.maxBuffered, KeyBuffer::Capacity);
    // Every hold of the colon lets hundreds of keys arrive; all but the buffer's worth drop.
    EXPECT_GT(run.platform->keys_dropped(), static_cast<std::size_t>(typed / 3));
    EXPECT_LT(run.platform->keys_dropped(), static_cast<std::size_t>(typed));
    // A flash at every second, the flood or not (the buffer never empties, so even a solid
    // colon holds in sight each second).
    EXPECT_LE(w.longestFlashGap, S);
    EXPECT_GE(w.flashes, (until + 40 * S) / S - 4 - w.quietStretches);
    EXPECT_EQ(w.wrongFaces, 0);
    EXPECT_EQ(w.updates, 2);  // 10:00 in the flood, 10:01 after the restart
    EXPECT_EQ(w.prompts, 1);
    EXPECT_EQ(w.starts, 2);
    EXPECT_FALSE(w.solidAtEnd);
    EXPECT_EQ(w.holdAtEnd, 3 * 240'000);
}

struct HeldKey {
    const char* name;
    KeyText key;
    bool drops;  // whether 30 keys a second outrun the buffer during the holds
};

class HeldKeyTest : public ::testing::TestWithParam<HeldKey> {};

TEST_P(HeldKeyTest, AKeyHeldDownForAMinute) {
    const HeldKey& c = GetParam();
    FloodRun run(Sim::time_of_day(12, 59, 40));
    constexpr std::int64_t from = 2 * S, until = from + Minute;
    // A terminal's auto-repeat: 30 a second, not in step with the clock's seconds.
    for (std::int64_t t = from; t < until; t += 33'333'333) run.platform->type_at(t, c.key);
    run.platform->type_at(until + 2 * S, KeyText::character('5'));
    run.go(until + 10 * S);
    const FloodWatch& w = *run.watch;

    EXPECT_TRUE(run.platform->ended_by_request());
    EXPECT_EQ(testing::allocations_counted(), 0);
    EXPECT_LE(w.maxBuffered, KeyBuffer::Capacity);
    EXPECT_EQ(run.platform->keys_dropped() > 0, c.drops);
    EXPECT_LE(w.longestFlashGap, S);
    EXPECT_EQ(w.wrongFaces, 0);
    EXPECT_GE(w.updates, 1);
    EXPECT_FALSE(w.solidAtEnd);
    EXPECT_EQ(w.holdAtEnd, 5 * 240'000);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HeldKeyTest,
    ::testing::Values(HeldKey{"Letter", KeyText::character('k'), false},
                      HeldKey{"RightArrow", KeyText::scan(keys::Right), false},
                      HeldKey{"Space", KeyText::character(' '), false},
                      // 9 holds the colon 0.9 s: 27 repeats arrive meanwhile, more than the buffer keeps.
                      HeldKey{"Nine", KeyText::character('9'), true},
                      HeldKey{"Zero", KeyText::character('0'), false}),
    CaseName{});

// ---- the terminal's key decoder ----

std::vector<KeyText> feed_all(KeyDecoder& d, std::string_view bytes, std::int64_t& now,
                              std::int64_t step = 1'000) {
    std::vector<KeyText> out;
    for (char b : bytes) {
        now += step;
        for (const KeyText& k : d.feed(static_cast<std::uint8_t>(b), now)) out.push_back(k);
    }
    return out;
}

// The decoder still turns keys into keys: a letter, Enter, an arrow, a function key, ESC.
void expect_decoder_works(KeyDecoder& d, std::int64_t& now) {
    now += 10 * S;  // well past any gap
    d.flush_if_stale(now);
    EXPECT_FALSE(d.pending());
    const std::vector<KeyText> keysOut = feed_all(d, "a\r\x1b[A\x1bOP", now);
    const std::vector<KeyText> expected = {KeyText::character('a'), KeyText::character(keys::Enter),
                                           KeyText::scan(keys::Up), KeyText::scan(keys::F1)};
    EXPECT_EQ(keysOut, expected);
    feed_all(d, "\x1b", now);
    EXPECT_TRUE(d.pending());
    const KeyDecoder::Keys lone = d.flush_if_stale(now + KeyDecoder::EscapeGapNs);
    ASSERT_EQ(lone.count, 1);
    EXPECT_TRUE(lone.key[0].is(keys::Escape));
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoderFlood, AMegabytePastedEmitsNothingAndTheKeysWorkAfterwards) {
    std::mt19937 rng(7);
    std::string paste;
    paste.reserve(1 << 20);
    // Text with newlines, tabs, UTF-8, and escape sequences of its own (pasted terminal
    // output), including pieces of the end marker that do not complete it.
    const std::vector<std::string> pieces = {"\x1b[A", "\x1b[201!", "\x1b[20~", "\x1b[2", "\x1b\x1b[201x",
                                             "\xc3\xa9", "\r\n", "\t", "\x1b[200~"};
    while (paste.size() < (1u << 20)) {
        if (rng() % 50 == 0) {
            paste += pieces[rng() % pieces.size()];
        } else {
            paste += static_cast<char>(32 + rng() % 95);
        }
    }
    KeyDecoder d;
    std::int64_t now = S;
    std::int64_t longestDeadline = 0;
    std::vector<KeyText> inside;
    for (const KeyText& k : feed_all(d, "\x1b[200~", now)) inside.push_back(k);
    for (char b : paste) {
        now += 1'000;
        for (const KeyText& k : d.feed(static_cast<std::uint8_t>(b), now)) inside.push_back(k);
        ASSERT_TRUE(d.pending());
        longestDeadline = std::max(longestDeadline, *d.next_deadline() - now);
    }
    EXPECT_TRUE(inside.empty()) << inside.size() << " keys came out of the paste";
    // The paste's own gap is the longest wait the decoder ever asks for.
    EXPECT_LE(longestDeadline, KeyDecoder::PasteGapNs);
    // The end marker ends it; what follows is keys again.
    const std::vector<KeyText> after = feed_all(d, "\x1b[201~z", now);
    ASSERT_EQ(after.size(), 1U);
    EXPECT_TRUE(after[0].is('z'));
    expect_decoder_works(d, now);
}

TEST(KeyDecoderFlood, APasteWithoutItsEndMarkerEndsAfterItsGap) {
    KeyDecoder d;
    std::int64_t now = S;
    std::string text(100'000, 'x');
    EXPECT_TRUE(feed_all(d, "\x1b[200~" + text, now).empty());
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(d.flush_if_stale(now + KeyDecoder::PasteGapNs - 1).count, 0);
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(d.flush_if_stale(now + KeyDecoder::PasteGapNs).count, 0);
    EXPECT_FALSE(d.pending());
    expect_decoder_works(d, now);
}

TEST(KeyDecoderFlood, AMegabyteOfRandomBytes) {
    for (const std::int64_t step : {std::int64_t{0}, std::int64_t{1'000}, 30 * MS}) {
        SCOPED_TRACE("bytes " + std::to_string(step) + " ns apart");
        std::mt19937 rng(static_cast<unsigned>(step) + 99);
        KeyDecoder d;
        std::int64_t now = S;
        long keysOut = 0;
        for (int i = 0; i < (1 << 20); ++i) {
            now += step;
            const KeyDecoder::Keys out = d.feed(static_cast<std::uint8_t>(rng()), now);
            ASSERT_LE(out.count, 3);
            for (const KeyText& k : out) {
                ++keysOut;
                // Only keys read_key can give: one character the clock may see, or 0 and a code.
                if (k.length == 2) {
                    ASSERT_EQ(k.chars[0], '\0');
                } else {
                    ASSERT_EQ(k.length, 1);
                    const char c = k.chars[0];
                    ASSERT_TRUE((c >= 32 && c <= 126) || c == keys::Escape || c == keys::Enter ||
                                c == keys::Backspace || c == keys::Tab)
                        << static_cast<int>(c);
                }
            }
            if (const auto due = d.next_deadline()) {
                ASSERT_LE(*due - now, KeyDecoder::PasteGapNs);
            }
        }
        // Random bytes are mostly keys (unless a paste start swallowed the rest).
        EXPECT_GT(keysOut, 0);
        expect_decoder_works(d, now);
    }
}

}  // namespace
}  // namespace clx
