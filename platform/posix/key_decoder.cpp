#include "platform/posix/key_decoder.h"

namespace clx {

namespace {
constexpr std::uint8_t Esc = 0x1b;
constexpr std::uint8_t Cr = 0x0d;
constexpr std::uint8_t Lf = 0x0a;
constexpr std::uint8_t Del = 0x7f;
// What a terminal sends at the end of a bracketed paste: ESC [ 2 0 1 ~.
constexpr std::array<std::uint8_t, 6> PasteEnd = {Esc, '[', '2', '0', '1', '~'};
// The PC scan code of Shift+Tab.
constexpr std::uint8_t BackTab = 15;

bool is_final(std::uint8_t b) { return b >= 0x40 && b <= 0x7e; }
bool is_parameter_or_intermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x3f; }
}  // namespace

void KeyDecoder::emit(Keys& out, KeyText key) {
    if (key.empty() || out.count >= static_cast<int>(out.key.size())) return;
    out.key[static_cast<std::size_t>(out.count++)] = key;
}

void KeyDecoder::reset() {
    state_ = State::Ground;
    seqLength_ = 0;
    skipRemaining_ = 0;
    utf8Remaining_ = 0;
    pasteMatch_ = 0;
    lastWasCr_ = false;
}

std::optional<std::int64_t> KeyDecoder::next_deadline() const {
    if (state_ == State::Ground) return std::nullopt;
    return lastByteNs_ + (state_ == State::Paste ? PasteGapNs : EscapeGapNs);
}

int KeyDecoder::keys_held() const {
    switch (state_) {
    case State::Escape: return 1;
    case State::Csi:
    case State::Ss3: return seqLength_ == 0 ? 2 : 0;
    default: return 0;
    }
}

void KeyDecoder::release_introducer(Keys& out) const {
    emit(out, KeyText::character(keys::Escape));
    emit(out, KeyText::character(state_ == State::Csi ? '[' : 'O'));
}

KeyDecoder::Keys KeyDecoder::flush_if_stale(std::int64_t nowNs) {
    Keys out;
    const std::optional<std::int64_t> due = next_deadline();
    if (!due || nowNs < *due) return out;
    if (state_ == State::Escape) {
        emit(out, KeyText::character(keys::Escape));
    } else if (keys_held() == 2) {
        release_introducer(out);
    }
    state_ = State::Ground;
    seqLength_ = 0;
    return out;
}

KeyDecoder::Keys KeyDecoder::feed(std::uint8_t byte, std::int64_t nowNs) {
    // A byte after the gap cannot belong to what was pending: end that first.
    Keys out = flush_if_stale(nowNs);

    if (state_ != State::Ground) lastByteNs_ = nowNs;
    switch (state_) {
    case State::Ground:
        ground(byte, nowNs, out);
        break;

    case State::Escape:
        if (byte == '[') {
            state_ = State::Csi;
            seqLength_ = 0;
        } else if (byte == 'O') {
            state_ = State::Ss3;
            seqLength_ = 0;
        } else {
            // No sequence starts this way: the ESC key, then this byte as a key of its own
            // (another ESC waits for its own gap).
            emit(out, KeyText::character(keys::Escape));
            state_ = State::Ground;
            ground(byte, nowNs, out);
        }
        break;

    case State::Csi:
    case State::Ss3:
        if (is_parameter_or_intermediate(byte)) {
            if (seqLength_ < seq_.size()) {
                seq_[seqLength_++] = byte;
            } else {
                state_ = State::Discard;
            }
        } else if (is_final(byte)) {
            if (state_ == State::Csi) {
                finish_csi(byte, out);
            } else {
                finish_ss3(byte, out);
            }
        } else {
            // ESC, a control or a non-ASCII byte: no sequence goes on like this. A bare
            // introducer was typed as keys; a sequence that went further is dropped.
            if (seqLength_ == 0) release_introducer(out);
            state_ = State::Ground;
            ground(byte, nowNs, out);
        }
        break;

    case State::LinuxFn:
        state_ = State::Ground;
        if (byte >= 'A' && byte <= 'E') {
            emit(out, KeyText::scan(static_cast<std::uint8_t>(keys::F1 + (byte - 'A'))));
        } else if (byte == Esc) {
            state_ = State::Escape;
        } else if (byte < 0x20 || byte >= 0x7f) {
            ground(byte, nowNs, out);
        }
        break;

    case State::Discard:
        if (is_final(byte)) {
            state_ = State::Ground;
        } else if (byte == Esc) {
            state_ = State::Escape;
        } else if (!is_parameter_or_intermediate(byte)) {
            state_ = State::Ground;
            ground(byte, nowNs, out);
        }
        break;

    case State::Skip:
        if (--skipRemaining_ <= 0) state_ = State::Ground;
        break;

    case State::Paste:
        paste_byte(byte);
        break;
    }
    return out;
}

void KeyDecoder::ground(std::uint8_t byte, std::int64_t nowNs, Keys& out) {
    const bool afterCr = lastWasCr_ && nowNs - lastCrNs_ < EscapeGapNs;
    lastWasCr_ = false;

    // Characters beyond ASCII are read whole and ignored, malformed ones too.
    if (utf8Remaining_ > 0) {
        if (byte >= 0x80 && byte <= 0xbf) {
            --utf8Remaining_;
            return;
        }
        utf8Remaining_ = 0;  // a broken character ends here; the byte counts on its own
    }
    if (byte >= 0x80) {
        if (byte >= 0xc2 && byte <= 0xdf) {
            utf8Remaining_ = 1;
        } else if (byte >= 0xe0 && byte <= 0xef) {
            utf8Remaining_ = 2;
        } else if (byte >= 0xf0 && byte <= 0xf4) {
            utf8Remaining_ = 3;
        }
        return;  // stray continuation bytes and bytes that never start a character
    }

    if (byte >= 0x20 && byte < Del) {
        emit(out, KeyText::character(static_cast<char>(byte)));
        return;
    }
    switch (byte) {
    case Esc:
        state_ = State::Escape;
        lastByteNs_ = nowNs;
        break;
    case Cr:
        emit(out, KeyText::character(keys::Enter));
        lastWasCr_ = true;
        lastCrNs_ = nowNs;
        break;
    case Lf:
        // Enter sent as CR LF is one key.
        if (!afterCr) emit(out, KeyText::character(keys::Enter));
        break;
    case Del:
    case 0x08:
        emit(out, KeyText::character(keys::Backspace));
        break;
    case 0x09:
        emit(out, KeyText::character(keys::Tab));
        break;
    default:
        break;  // other control bytes mean nothing to the clock
    }
}

int KeyDecoder::first_parameter() const {
    int value = 0;
    for (std::size_t i = 0; i < seqLength_; ++i) {
        const std::uint8_t b = seq_[i];
        if (b == ';' || b == ':') break;
        if (b < '0' || b > '9') return -1;  // a private marker or an intermediate byte
        value = value * 10 + (b - '0');
        if (value > 9999) return -1;
    }
    // Later parameters (modifiers) are allowed, but only as plain numbers.
    for (std::size_t i = 0; i < seqLength_; ++i) {
        const std::uint8_t b = seq_[i];
        if ((b < '0' || b > '9') && b != ';' && b != ':') return -1;
    }
    return value;
}

void KeyDecoder::finish_csi(std::uint8_t final, Keys& out) {
    state_ = State::Ground;
    const int p = first_parameter();
    const bool plain = p == 0 || p == 1;  // CSI A, or CSI 1;5A with modifiers
    switch (final) {
    case 'A': if (plain) emit(out, KeyText::scan(keys::Up)); return;
    case 'B': if (plain) emit(out, KeyText::scan(keys::Down)); return;
    case 'C': if (plain) emit(out, KeyText::scan(keys::Right)); return;
    case 'D': if (plain) emit(out, KeyText::scan(keys::Left)); return;
    case 'H': if (plain) emit(out, KeyText::scan(keys::Home)); return;
    case 'F': if (plain) emit(out, KeyText::scan(keys::End)); return;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        if (plain) emit(out, KeyText::scan(static_cast<std::uint8_t>(keys::F1 + (final - 'P'))));
        return;
    case 'Z': if (plain) emit(out, KeyText::scan(BackTab)); return;
    case 'M':
        // An old-style mouse report: three raw bytes follow.
        if (seqLength_ == 0) {
            state_ = State::Skip;
            skipRemaining_ = 3;
        }
        return;
    case '[':
        if (seqLength_ == 0) state_ = State::LinuxFn;
        return;
    case '~':
        break;
    default:
        return;  // a sequence the clock does not know, dropped whole
    }

    std::uint8_t code = 0;
    switch (p) {
    case 1: case 7: code = keys::Home; break;
    case 2: code = keys::Insert; break;
    case 3: code = keys::Delete; break;
    case 4: case 8: code = keys::End; break;
    case 5: code = keys::PageUp; break;
    case 6: code = keys::PageDown; break;
    case 11: case 12: case 13: case 14: case 15:
        code = static_cast<std::uint8_t>(keys::F1 + (p - 11));
        break;
    case 17: case 18: case 19: case 20: case 21:
        code = static_cast<std::uint8_t>(keys::F1 + 5 + (p - 17));
        break;
    case 23: code = keys::F11; break;
    case 24: code = keys::F12; break;
    case 200:
        state_ = State::Paste;
        pasteMatch_ = 0;
        return;
    default:
        return;
    }
    emit(out, KeyText::scan(code));
}

void KeyDecoder::finish_ss3(std::uint8_t final, Keys& out) {
    state_ = State::Ground;
    if (first_parameter() < 0) return;
    switch (final) {
    case 'P': case 'Q': case 'R': case 'S':
        emit(out, KeyText::scan(static_cast<std::uint8_t>(keys::F1 + (final - 'P'))));
        return;
    case 'A': emit(out, KeyText::scan(keys::Up)); return;
    case 'B': emit(out, KeyText::scan(keys::Down)); return;
    case 'C': emit(out, KeyText::scan(keys::Right)); return;
    case 'D': emit(out, KeyText::scan(keys::Left)); return;
    case 'H': emit(out, KeyText::scan(keys::Home)); return;
    case 'F': emit(out, KeyText::scan(keys::End)); return;
    case 'M': emit(out, KeyText::character(keys::Enter)); return;  // keypad Enter
    default:
        break;
    }
    // The keypad in application mode: digits p-y, then * + , - . / and =.
    if (final >= 'p' && final <= 'y') {
        emit(out, KeyText::character(static_cast<char>('0' + (final - 'p'))));
        return;
    }
    constexpr std::string_view Operators = "*+,-./";
    if (final >= 'j' && final <= 'o') {
        emit(out, KeyText::character(Operators[static_cast<std::size_t>(final - 'j')]));
    } else if (final == 'X') {
        emit(out, KeyText::character('='));
    }
}

void KeyDecoder::paste_byte(std::uint8_t byte) {
    if (byte == PasteEnd[pasteMatch_]) {
        if (++pasteMatch_ == PasteEnd.size()) {
            state_ = State::Ground;
            pasteMatch_ = 0;
        }
    } else {
        pasteMatch_ = byte == Esc ? 1 : 0;
    }
}

}  // namespace clx
