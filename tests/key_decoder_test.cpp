/*
 * Feeds raw terminal bytes, stamped with made-up nanosecond times, to a KeyDecoder and compares
 * the keys that come out, so no test sleeps or reads a clock. Two tables carry most of the checks:
 * plain byte strings go through decode() at two spacings, and timed chunks go through
 * decode_timed() with and without flushing at deadlines. Both helpers gather the keys of every
 * feed and of the flushes, and show() turns them to text so that a mismatch prints as key codes.
 * The other tests drive a decoder by hand to pin the exact gap boundaries and the recovery from
 * cut, overlong or random input. Times given to one decoder never go backwards.
 */
#include "platform/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace clx {
namespace {

using Keys = std::vector<KeyText>;
// Nanoseconds in a millisecond: the decoder counts in nanoseconds, so a 30 ms pause is written 30
// * Ms.
constexpr std::int64_t Ms = 1'000'000;

// Short forms for the expected keys: ch(13) shows as <13>, sc(59) as <0,59>.
KeyText ch(char c) { return KeyText::character(c); }
KeyText sc(std::uint8_t code) { return KeyText::scan(code); }

// A key of two bytes is printed as 0 and its second byte; the first byte is not looked at here,
// and the random-bytes test is what checks that it is 0.
std::string show(const Keys& keys) {
    std::string s;
    for (const KeyText& k : keys) {
        if (k.length == 2) {
            // The cast matters for codes above 127: where char is signed, F11's 133 would print as
            // -123.
            s += "<0," + std::to_string(static_cast<unsigned char>(k.chars[1])) + ">";
        } else {
            s += "<" + std::to_string(static_cast<unsigned char>(k.chars[0])) + ">";
        }
    }
    return s;
}

// Makes input readable in failure messages: ESC [ 1 becomes <27>[1.
std::string show_bytes(std::string_view bytes) {
    std::string s;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        s += (b >= 32 && b < 127) ? std::string(1, c) : "<" + std::to_string(b) + ">";
    }
    return s;
}

// Feeds bytes spaced stepNs apart starting at t, then lets the gap pass and flushes.
Keys decode(std::string_view bytes, std::int64_t stepNs, std::int64_t t = 1'000 * Ms) {
    // A new decoder for each call, so nothing pending in one row can leak into the next.
    KeyDecoder d;
    Keys out;
    for (char c : bytes) {
        for (const KeyText& k : d.feed(static_cast<std::uint8_t>(c), t)) out.push_back(k);
        // Moved on after the byte is fed, so the first byte arrives at t itself and the loop ends
        // one step past the last byte.
        t += stepNs;
    }
    // The paste gap is longer than the escape gap, so one flush at this distance ends either kind
    // of pending input: a lone ESC comes out as a key here, a cut sequence is dropped.
    for (const KeyText& k : d.flush_if_stale(t + KeyDecoder::PasteGapNs)) out.push_back(k);
    EXPECT_FALSE(d.pending()) << "still pending after the flush";
    return out;
}

// One row of input with the keys it must give at either spacing.
struct Case {
    const char* name;
    // A std::string, not a C string, so that a row can hold a zero byte: the row of control bytes
    // passes its length, 7, to keep the final \x00.
    std::string bytes;
    Keys expected;
};

const std::vector<Case>& cases() {
    // Built on the first call and shared by both tests. Some literals are split, as in "\xc3\xa9"
    // "a", because a hex escape takes every hex digit that follows it: unsplit, the a would become
    // part of the escape.
    static const std::vector<Case> table = {
        {"printable", "a Z~0 9", {ch('a'), ch(' '), ch('Z'), ch('~'), ch('0'), ch(' '), ch('9')}},
        {"enter CR", "\r", {ch(13)}},
        {"enter LF", "\n", {ch(13)}},
        {"CR LF is one enter", "\r\n", {ch(13)}},
        {"two CRs are two enters", "\r\r", {ch(13), ch(13)}},
        {"LF CR", "\n\r", {ch(13), ch(13)}},
        {"backspace DEL", "\x7f", {ch(8)}},
        {"backspace BS", "\x08", {ch(8)}},
        {"tab", "\t", {ch(9)}},
        {"control bytes ignored", std::string("\x01\x02\x03\x04\x1a\x1c\x00", 7), {}},
        {"lone ESC at the end", "\x1b", {ch(27)}},
        {"ESC ESC", "\x1b\x1b", {ch(27), ch(27)}},
        {"ESC x is two keys", "\x1bx", {ch(27), ch('x')}},
        {"ESC then Enter, space, backspace", "\x1b\r\x1b \x1b\x7f", {ch(27), ch(13), ch(27), ch(' '), ch(27), ch(8)}},
        {"ESC then a control byte", "\x1b\x01", {ch(27)}},
        {"CSI up down right left", "\x1b[A\x1b[B\x1b[C\x1b[D",
         {sc(keys::Up), sc(keys::Down), sc(keys::Right), sc(keys::Left)}},
        {"CSI home end", "\x1b[H\x1b[F", {sc(keys::Home), sc(keys::End)}},
        {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF",
         {sc(keys::Up), sc(keys::Down), sc(keys::Right), sc(keys::Left), sc(keys::Home),
          sc(keys::End)}},
        {"modified arrows", "\x1b[1;5A\x1b[1;2D\x1b[1;3H",
         {sc(keys::Up), sc(keys::Left), sc(keys::Home)}},
        {"SS3 F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {sc(59), sc(60), sc(61), sc(62)}},
        {"modified F1-F4", "\x1b[1;2P\x1b[1;5S", {sc(59), sc(62)}},
        {"CSI tilde F1-F5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
         {sc(59), sc(60), sc(61), sc(62), sc(63)}},
        {"CSI tilde F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {sc(64), sc(65), sc(66), sc(67), sc(68)}},
        {"F11 F12", "\x1b[23~\x1b[24~\x1b[24;5~", {sc(133), sc(134), sc(134)}},
        {"gaps in the F numbers", "\x1b[16~\x1b[22~\x1b[25~", {}},
        {"editing keys", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
         {sc(keys::Home), sc(keys::Insert), sc(keys::Delete), sc(keys::End), sc(keys::PageUp),
          sc(keys::PageDown), sc(keys::Home), sc(keys::End)}},
        {"modified delete", "\x1b[3;5~", {sc(keys::Delete)}},
        {"linux console F1-F5", "\x1b[[A\x1b[[E", {sc(59), sc(63)}},
        {"keypad enter", "\x1bOM", {ch(13)}},
        {"keypad digits", "\x1bOp\x1bOy\x1bOk", {ch('0'), ch('9'), ch('+')}},
        {"shift tab", "\x1b[Z", {sc(15)}},
        {"unknown CSI swallowed", "a\x1b[?1;2c\x1b[5n\x1b[12;40R\x1b[>0;95;0cb", {ch('a'), ch('b')}},
        {"unknown final swallowed", "\x1b[99X\x1b[u\x1b[97;5u", {}},
        {"intermediate byte", "\x1b[1 q\x1b[ A", {}},
        {"unknown SS3 swallowed", "\x1bOz\x1bO?A", {}},
        {"mouse report skipped", "\x1b[M !!x", {ch('x')}},
        {"CSI broken by a control byte", "\x1b[1\r", {ch(13)}},
        {"CSI broken by ESC", "\x1b[1\x1b[B", {sc(keys::Down)}},
        {"bare introducer broken by a control byte", "\x1b[\r\x1bO\t", {ch(27), ch('['), ch(13), ch(27), ch('O'), ch(9)}},
        {"bare introducer broken by ESC", "\x1b[\x1b[A\x1bO\x1b", {ch(27), ch('['), sc(keys::Up), ch(27), ch('O'), ch(27)}},
        {"bare introducer at the end", "\x1b[", {ch(27), ch('[')}},
        {"utf-8 ignored", "\xc3\xa9" "a\xe2\x82\xac" "b\xf0\x9f\x95\x90" "c", {ch('a'), ch('b'), ch('c')}},
        {"malformed utf-8 ignored", "\x80\xbf" "a\xc3" "b\xe2\x82" "c\xff\xfe\xc0\xaf\xf8" "d",
         {ch('a'), ch('b'), ch('c'), ch('d')}},
        {"ESC before utf-8", "\x1b\xc3\xa9z", {ch(27), ch('z')}},
        {"bare introducer before utf-8", "\x1b[\xc3\xa9z", {ch(27), ch('['), ch('z')}},
        {"bracketed paste ignored", "x\x1b[200~hello\r\x1b[A\x1b[201~y", {ch('x'), ch('y')}},
        {"paste with a false end", "\x1b[200~\x1b[20\x1b\x1b[201~1", {ch('1')}},
        {"stray paste end", "\x1b[201~z", {ch('z')}},
    };
    return table;
}

TEST(KeyDecoder, TableAllAtOnce) {
    for (const Case& c : cases()) {
        // With a step of 0 all bytes carry the same time, so no gap can pass between them and the
        // result rests on the bytes alone until the final flush.
        EXPECT_EQ(show(decode(c.bytes, 0)), show(c.expected)) << c.name;
    }
}

TEST(KeyDecoder, TableOneByteAtATime) {
    // Bytes a millisecond apart, as a slow link may deliver them: well inside the ESC gap.
    for (const Case& c : cases()) {
        // The gap is counted from the latest byte, not from the ESC, so the length of a row does
        // not matter here, just the spacing of its bytes.
        EXPECT_EQ(show(decode(c.bytes, 1 * Ms)), show(c.expected)) << c.name;
    }
}

// Bytes as they arrive: each chunk is read at once, a pause after the chunk before it.
struct Arrival {
    // Nanoseconds since the chunk before, or since the start time for the first chunk. All bytes
    // of one chunk share one arrival time.
    std::int64_t after;
    std::string bytes;
};

struct TimedCase {
    const char* name;
    std::vector<Arrival> arrivals;
    // One list for both ways of reading: when the keys come out may differ, which keys and in what
    // order may not.
    Keys expected;
};

// Feeds the chunks at their arrival times, then ends the input. A reader that waits between
// reads (flushAtDeadlines) also ends what is pending at its deadline when that comes before
// the next chunk; one that does not leaves it to the next byte. Both must read the same keys.
Keys decode_timed(const std::vector<Arrival>& arrivals, bool flushAtDeadlines) {
    KeyDecoder d;
    Keys out;
    std::int64_t t = 1'000 * Ms;
    for (const Arrival& a : arrivals) {
        // A deadline equal to the arrival time counts as passed, as it does in the decoder. For
        // ESC, 0.3 s, y the deadline falls before the y, so ESC is flushed first; for ESC, 30 ms,
        // [A it falls after the chunk, so nothing is flushed and the sequence completes.
        if (const auto due = d.next_deadline(); flushAtDeadlines && due && *due <= t + a.after) {
            for (const KeyText& k : d.flush_if_stale(*due)) out.push_back(k);
        }
        // Advanced after the flush, so that the decoder sees the deadline first and the chunk's
        // bytes second.
        t += a.after;
        for (char c : a.bytes) {
            for (const KeyText& k : d.feed(static_cast<std::uint8_t>(c), t)) out.push_back(k);
        }
    }
    // Asks the decoder for its own deadline instead of waiting a fixed time, so this also checks
    // that the deadline it announces is late enough to end what is pending.
    if (const auto due = d.next_deadline()) {
        for (const KeyText& k : d.flush_if_stale(*due)) out.push_back(k);
    }
    EXPECT_FALSE(d.pending()) << "still pending at the end of the input";
    return out;
}

const std::vector<TimedCase>& timed_cases() {
    const KeyText esc = ch(27);
    static const std::vector<TimedCase> table = {
        // ESC and a key that starts no sequence: two keys, however close together.
        {"ESC y in one read (fast typing, tmux send-keys, GNU screen)", {{0, "\x1by"}}, {esc, ch('y')}},
        {"ESC, 30 ms, y", {{0, "\x1b"}, {30 * Ms, "y"}}, {esc, ch('y')}},
        {"ESC, 0.3 s, y", {{0, "\x1b"}, {300 * Ms, "y"}}, {esc, ch('y')}},
        {"y, ESC, n typed 30 ms apart", {{0, "y"}, {30 * Ms, "\x1b"}, {30 * Ms, "n"}},
         {ch('y'), esc, ch('n')}},
        {"ESC, 0.3 s, ESC y", {{0, "\x1b"}, {300 * Ms, "\x1by"}}, {esc, esc, ch('y')}},
        {"F1, then ESC y in the same read", {{0, "\x1bOP\x1by"}}, {sc(keys::F1), esc, ch('y')}},
        // Sequences: their bytes within the gap of one another.
        {"ESC [ A in one read", {{0, "\x1b[A"}}, {sc(keys::Up)}},
        {"ESC, 30 ms, [A", {{0, "\x1b"}, {30 * Ms, "[A"}}, {sc(keys::Up)}},
        {"ESC O P in one read", {{0, "\x1bOP"}}, {sc(keys::F1)}},
        {"ESC [ 1 5 ~ a byte at a time, 30 ms apart",
         {{0, "\x1b"}, {30 * Ms, "["}, {30 * Ms, "1"}, {30 * Ms, "5"}, {30 * Ms, "~"}}, {sc(63)}},
        // The gap splits: what came before it is keys as typed.
        {"ESC, 0.3 s, [A", {{0, "\x1b"}, {300 * Ms, "[A"}}, {esc, ch('['), ch('A')}},
        {"ESC, 0.3 s, OP", {{0, "\x1b"}, {300 * Ms, "OP"}}, {esc, ch('O'), ch('P')}},
        {"ESC ESC in one read", {{0, "\x1b\x1b"}}, {esc, esc}},
        {"ESC, 0.3 s, ESC", {{0, "\x1b"}, {300 * Ms, "\x1b"}}, {esc, esc}},
        {"ESC alone at the end of input", {{0, "\x1b"}}, {esc}},
        {"ESC [ alone at the end of input", {{0, "\x1b["}}, {esc, ch('[')}},
        {"ESC O alone at the end of input", {{0, "\x1bO"}}, {esc, ch('O')}},
        {"ESC [, 0.3 s, y", {{0, "\x1b["}, {300 * Ms, "y"}}, {esc, ch('['), ch('y')}},
        {"ESC [, 50 ms, A", {{0, "\x1b["}, {50 * Ms, "A"}}, {esc, ch('['), ch('A')}},
        // A sequence that went past its introducer is a terminal's: unknown or cut, it is
        // dropped, and what follows is read on its own.
        {"ESC [ y in one read: an unknown sequence", {{0, "\x1b[y"}}, {}},
        {"ESC O y in one read: keypad 9 in application mode", {{0, "\x1bOy"}}, {ch('9')}},
        {"a cut sequence, 0.3 s, y", {{0, "\x1b[1;"}, {300 * Ms, "y"}}, {ch('y')}},
        {"a cut sequence, 0.3 s, ESC y", {{0, "\x1b[1;5"}, {300 * Ms, "\x1by"}}, {esc, ch('y')}},
        {"an unknown sequence, then ESC y", {{0, "\x1b[99X\x1by"}}, {esc, ch('y')}},
        // A paste is text, not keys, whatever it holds.
        {"ESC y inside a paste", {{0, "\x1b[200~\x1by\x1b[201~"}, {300 * Ms, "n"}}, {ch('n')}},
    };
    return table;
}

TEST(KeyDecoder, TimedTable) {
    for (const TimedCase& c : timed_cases()) {
        // Here the late byte has to end the pending input itself: in ESC, 0.3 s, y the single feed
        // of y must return both keys.
        EXPECT_EQ(show(decode_timed(c.arrivals, false)), show(c.expected)) << c.name;
        // Here the same ESC comes from the flush at its deadline and the y alone from the feed.
        EXPECT_EQ(show(decode_timed(c.arrivals, true)), show(c.expected)) << c.name << " (flushed at deadlines)";
    }
}

// A lone ESC holds one key and a bare introducer two, ESC and its second character; one byte
// further the sequence can no longer turn back into typed keys and holds none. In ESC ESC the
// first was already given when the second arrived, which leaves one.
TEST(KeyDecoder, KeysHeldAreWhatAFlushCanStillGive) {
    const struct {
        std::string_view bytes;
        int held;
    } cases[] = {
        {"", 0}, {"a", 0}, {"\x1b", 1}, {"\x1b[", 2}, {"\x1bO", 2}, {"\x1b[1", 0},
        {"\x1b[1;5", 0}, {"\x1b[[", 0}, {"\x1b[200~ab", 0}, {"\x1b\x1b", 1}, {"\x1b[\x1b", 1},
    };
    for (const auto& c : cases) {
        KeyDecoder d;
        // One shared time, so no gap passes while feeding. Keys returned on the way are ignored:
        // the test is about what remains.
        for (char b : c.bytes) d.feed(static_cast<std::uint8_t>(b), 1'000 * Ms);
        // Read before the flush below, which empties the decoder.
        EXPECT_EQ(d.keys_held(), c.held) << show_bytes(c.bytes);
        // The paste gap is used so that the row with an open paste is ended too; it gives no keys.
        EXPECT_EQ(d.flush_if_stale(1'000 * Ms + KeyDecoder::PasteGapNs).count, c.held) << show_bytes(c.bytes);
        EXPECT_EQ(d.keys_held(), 0);
    }
}

TEST(KeyDecoder, LoneEscapeIsToldByTheGap) {
    KeyDecoder d;
    const std::int64_t t0 = 5'000 * Ms;
    EXPECT_EQ(d.feed(0x1b, t0).count, 0);
    // ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(d.next_deadline().has_value());
    EXPECT_EQ(*d.next_deadline(), t0 + KeyDecoder::EscapeGapNs);
    // Not yet: the gap has not passed.
    EXPECT_EQ(d.flush_if_stale(t0 + KeyDecoder::EscapeGapNs - 1).count, 0);
    EXPECT_TRUE(d.pending());
    // Exactly at the deadline the ESC is given, one nanosecond earlier it was not: the boundary
    // belongs to the passed side.
    const KeyDecoder::Keys k = d.flush_if_stale(t0 + KeyDecoder::EscapeGapNs);
    ASSERT_EQ(k.count, 1);
    EXPECT_EQ(k.key[0], ch(27));
    EXPECT_FALSE(d.pending());
    EXPECT_FALSE(d.next_deadline().has_value());
    // A later flush must not give the same ESC twice.
    EXPECT_EQ(d.flush_if_stale(t0 + 10 * KeyDecoder::EscapeGapNs).count, 0);
}

TEST(KeyDecoder, EscapeFollowedQuicklyIsASequence) {
    KeyDecoder d;
    const std::int64_t t0 = 5'000 * Ms;
    EXPECT_EQ(d.feed(0x1b, t0).count, 0);
    EXPECT_EQ(d.feed('[', t0 + 5 * Ms).count, 0);
    // Each byte comes 5 ms after the last, inside the gap, so ESC [ A collapses into one key on
    // its final byte.
    const KeyDecoder::Keys k = d.feed('A', t0 + 10 * Ms);
    ASSERT_EQ(k.count, 1);
    EXPECT_EQ(k.key[0], sc(keys::Up));
    // Nothing is left to flush: the ESC was used up by the sequence and is not also a key.
    EXPECT_EQ(d.flush_if_stale(t0 + 1'000 * Ms).count, 0);
}

TEST(KeyDecoder, ByteAfterTheGapEndsTheEscapeFirst) {
    KeyDecoder d;
    const std::int64_t t0 = 5'000 * Ms;
    d.feed(0x1b, t0);
    // One feed can return two keys, the older first: the ESC that the gap ended, then the byte
    // itself.
    const KeyDecoder::Keys k = d.feed('x', t0 + KeyDecoder::EscapeGapNs + 1 * Ms);
    ASSERT_EQ(k.count, 2);
    EXPECT_EQ(k.key[0], ch(27));
    EXPECT_EQ(k.key[1], ch('x'));
    // ESC, then the [ of what would have been a sequence arriving too late: ESC, then [.
    KeyDecoder e;
    e.feed(0x1b, t0);
    // At 100 ms the gap is over, so the [ is a typed character and must not open a sequence.
    const KeyDecoder::Keys k2 = e.feed('[', t0 + 100 * Ms);
    ASSERT_EQ(k2.count, 2);
    EXPECT_EQ(k2.key[0], ch(27));
    EXPECT_EQ(k2.key[1], ch('['));
}

TEST(KeyDecoder, StalledSequenceIsDroppedNotReplayed) {
    KeyDecoder d;
    const std::int64_t t0 = 5'000 * Ms;
    d.feed(0x1b, t0);
    d.feed('[', t0 + 1 * Ms);
    d.feed('1', t0 + 2 * Ms);
    // Each byte restarts the gap: the deadline runs from the 1 at 2 ms, not from the ESC at 0.
    EXPECT_EQ(*d.next_deadline(), t0 + 2 * Ms + KeyDecoder::EscapeGapNs);
    // No keys, unlike a bare ESC [, which would give two: the 1 took the sequence past its
    // introducer.
    EXPECT_EQ(d.flush_if_stale(t0 + 2 * Ms + KeyDecoder::EscapeGapNs).count, 0);
    // If the sequence were still open, the A fed below would be taken as its final byte.
    EXPECT_FALSE(d.pending());
    // The next key is read on its own, not as the end of the broken sequence.
    const KeyDecoder::Keys k = d.feed('A', t0 + 200 * Ms);
    ASSERT_EQ(k.count, 1);
    EXPECT_EQ(k.key[0], ch('A'));
}

TEST(KeyDecoder, CrThenLfMuchLaterIsTwoEnters) {
    // The step is exactly the gap, the shortest pause at which the LF is no longer absorbed by the
    // CR before it.
    EXPECT_EQ(show(decode("\r\n", KeyDecoder::EscapeGapNs)), show({ch(13), ch(13)}));
}

TEST(KeyDecoder, PasteWithoutItsEndGivesTheKeyboardBackAfterAPause) {
    KeyDecoder d;
    std::int64_t t = 1'000 * Ms;
    // The string_view leaves out the literal's closing zero byte, which a loop over the array
    // would feed as well. t is advanced before each feed, so after the loop it is the time of the
    // last byte.
    for (char c : std::string_view("\x1b[200~12345")) d.feed(static_cast<std::uint8_t>(c), t += Ms);
    EXPECT_TRUE(d.pending());
    // Within the paste, even a long way apart, bytes are still swallowed.
    EXPECT_EQ(d.feed('7', t + KeyDecoder::EscapeGapNs * 5).count, 0);
    // Brings t to the time of the 7, since swallowed bytes restart the paste gap too.
    t += KeyDecoder::EscapeGapNs * 5;
    const KeyDecoder::Keys k = d.feed('8', t + KeyDecoder::PasteGapNs);
    ASSERT_EQ(k.count, 1);
    EXPECT_EQ(k.key[0], ch('8'));
}

TEST(KeyDecoder, GarbageIsSafeAndBounded) {
    // Random bytes with plenty of ESC, [ and digits; then the decoder must still work and must
    // never emit anything but well-formed keys.
    std::mt19937 rng(12345);
    // The 36 counts each escape as one byte and has to follow any change to the literal: too small
    // drops the tail, too large reads past it.
    const std::string_view alphabet("\x1b[O0123456789;~?ABCDPQRSHFMZ \r\n\x7f\x80\xc3\xe2\xff", 36);
    // The generator is seeded once outside the loop, so rounds differ from one another but every
    // run repeats the same bytes.
    for (int round = 0; round < 200; ++round) {
        KeyDecoder d;
        std::int64_t t = 1'000 * Ms;
        for (int i = 0; i < 500; ++i) {
            // One byte in four is drawn from all 256 values; the rest come from the alphabet, so
            // that sequences start and finish far more often than pure noise would allow.
            const auto b = static_cast<std::uint8_t>(
                rng() % 4 == 0 ? rng() % 256 : static_cast<unsigned char>(alphabet[rng() % alphabet.size()]));
            // About one byte in eight comes after 60 ms, longer than the escape gap, so sequences
            // are also cut by time.
            t += (rng() % 8 == 0) ? 60 * Ms : 0;
            for (const KeyText& k : d.feed(b, t)) {
                ASSERT_TRUE(k.length == 1 || k.length == 2);
                if (k.length == 1) {
                    const auto c = static_cast<unsigned char>(k.chars[0]);
                    // Printable ASCII plus Esc, Enter, Backspace and Tab. LF and DEL are absent
                    // because they come out as 13 and 8.
                    ASSERT_TRUE((c >= 32 && c <= 126) || c == 27 || c == 13 || c == 8 || c == 9) << int(c);
                } else {
                    ASSERT_EQ(k.chars[0], 0);
                }
            }
        }
        d.flush_if_stale(t + KeyDecoder::PasteGapNs);
        EXPECT_FALSE(d.pending());
        // A plain letter must come through as itself, whatever state the random bytes left before
        // the flush.
        const KeyDecoder::Keys k = d.feed('q', t + 2 * KeyDecoder::PasteGapNs);
        ASSERT_EQ(k.count, 1) << "round " << round;
        EXPECT_EQ(k.key[0], ch('q'));
    }
}

TEST(KeyDecoder, OverlongSequenceIsReadToItsEndAndDropped) {
    std::string bytes = "\x1b[";
    // Builds 1;1;1; and so on for 10,000 bytes, so the sequence goes on long after the decoder has
    // stopped keeping it.
    for (int i = 0; i < 10'000; ++i) bytes += (i % 2 == 0) ? '1' : ';';
    bytes += "Ax";
    // The A would mean Up in a short sequence; here it just marks the end, and x is the first byte
    // read as a key again.
    EXPECT_EQ(show(decode(bytes, 0)), show({ch('x')}));
    // A sequence of exactly the longest kept length still decodes.
    const std::string longest = "\x1b[1;" + std::string(KeyDecoder::MaxSequence - 2, '5') + "A";
    // The 1; and the MaxSequence - 2 fives make exactly MaxSequence bytes between ESC [ and the
    // final A.
    EXPECT_EQ(show(decode(longest, 0)), show({sc(keys::Up)}));
}

}  // namespace
}  // namespace clx
