// Turns the bytes a terminal sends for the keyboard into keys as read_key returns them:
// characters for printable ASCII, ESC, Enter, Backspace and Tab, and the character 0 with a
// PC scan code for cursor and function keys sent as escape sequences.
//
// A pure function of the bytes and of the times at which they arrived: no terminal, no clock
// of its own. A lone ESC cannot be told from the start of a sequence by its bytes alone; it
// is told by the gap that follows it. The caller feeds each byte with its arrival time, and
// when nothing more arrives calls flush_if_stale() at or after next_deadline().
//
// Keys as typed: only ESC [ and ESC O start a sequence. ESC followed by any other byte is the
// ESC key and then that byte's key (Alt+y is sent as ESC y, and the clock has no use for Alt),
// so a fast ESC y, or one that a terminal multiplexer held back and sent with the y, still
// reaches the quit prompt with its answer. The introducer with nothing of a sequence after it
// (ESC [ or ESC O, then the gap, another ESC or a control byte) is two keys too: no terminal
// sends it alone for a key. A sequence that went further is a terminal's: a known one is its
// key, an unknown one and one broken off are dropped whole, as keys the clock does not know.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "frame/screen.h"

namespace clx {

class KeyDecoder {
public:
    // An ESC with nothing after it for this long is the ESC key. Sequences sent for one key
    // arrive in one write, far closer together than this.
    static constexpr std::int64_t EscapeGapNs = 40'000'000;
    // A bracketed paste whose end marker never comes ends after this long without a byte, so
    // that a lost marker cannot swallow the keyboard for good.
    static constexpr std::int64_t PasteGapNs = 2'000'000'000;
    // The longest escape sequence kept; anything longer is read to its end and dropped.
    static constexpr std::size_t MaxSequence = 32;

    // The keys that one byte or one flush completes: what was held (an ESC, or an ESC and
    // the [ or O after it), then the byte's own key.
    struct Keys {
        std::array<KeyText, 3> key{};
        int count = 0;
        [[nodiscard]] const KeyText* begin() const { return key.data(); }
        [[nodiscard]] const KeyText* end() const { return key.data() + count; }
    };

    // Feeds one byte that arrived at nowNs (any monotonic clock, in nanoseconds).
    Keys feed(std::uint8_t byte, std::int64_t nowNs);
    // When the gap after a pending ESC (or paste) has passed by nowNs: ends what was pending,
    // returning the ESC key for a lone ESC, ESC and [ (or O) for a lone introducer, and
    // nothing for a broken-off sequence.
    Keys flush_if_stale(std::int64_t nowNs);
    // The instant at which flush_if_stale() would end what is pending; none when idle.
    [[nodiscard]] std::optional<std::int64_t> next_deadline() const;
    // True while an ESC, an unfinished sequence or a paste is held.
    [[nodiscard]] bool pending() const { return state_ != State::Ground; }
    // The keys the bytes held now may still give (0 to 2). Every other byte gives at most one
    // key, so n more bytes give at most n + keys_held() keys: a reader with room for that
    // many keys loses none.
    [[nodiscard]] int keys_held() const;
    // Forgets everything pending.
    void reset();

private:
    enum class State {
        Ground,     // between keys
        Escape,     // after ESC
        Csi,        // after ESC [
        Ss3,        // after ESC O
        LinuxFn,    // after ESC [ [ (the Linux console's F1-F5)
        Discard,    // inside a sequence too long to keep: read to its final byte
        Skip,       // skipping a fixed number of raw bytes (an old-style mouse report)
        Paste,      // inside a bracketed paste
    };

    void ground(std::uint8_t byte, std::int64_t nowNs, Keys& out);
    void finish_csi(std::uint8_t final, Keys& out);
    void finish_ss3(std::uint8_t final, Keys& out);
    void paste_byte(std::uint8_t byte);
    // The held ESC and the [ or O after it, as the two keys typed.
    void release_introducer(Keys& out) const;
    [[nodiscard]] int first_parameter() const;  // -1 when absent or not a plain number
    static void emit(Keys& out, KeyText key);

    State state_ = State::Ground;
    std::int64_t lastByteNs_ = 0;
    std::array<std::uint8_t, MaxSequence> seq_{};
    std::size_t seqLength_ = 0;
    int skipRemaining_ = 0;
    int utf8Remaining_ = 0;
    std::size_t pasteMatch_ = 0;  // bytes of the paste's end marker matched so far
    bool lastWasCr_ = false;
    std::int64_t lastCrNs_ = 0;
};

}  // namespace clx
