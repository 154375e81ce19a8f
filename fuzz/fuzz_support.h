// Shared pieces of the fuzz targets: the platform that shows nothing (QuietPlatform), a reader
// that turns the fuzzer's bytes into arguments, a check that aborts with a message, and the
// test of a key as read_key may return it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "frame/screen.h"
#include "platform/quiet_platform.h"

namespace clx::fuzz {

// A failed property: says which, then aborts so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
    std::abort();
}
#define CLX_FUZZ_CHECK(cond) \
    do {                     \
        if (!(cond)) ::clx::fuzz::fail(#cond, __FILE__, __LINE__); \
    } while (false)

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    [[nodiscard]] bool done() const { return pos_ >= size_; }
    [[nodiscard]] std::size_t left() const { return size_ - pos_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint64_t word(int bytes) {
        std::uint64_t w = 0;
        for (int i = 0; i < bytes; ++i) w = w << 8 | byte();
        return w;
    }
    // Any double, NaN and infinities included, or one of the values that matter most.
    double real() {
        const std::uint8_t kind = byte();
        switch (kind % 10) {
            case 0: return static_cast<double>(static_cast<std::int8_t>(byte())) * 8.0;
            case 1: return static_cast<double>(byte()) * 2.5;
            case 2: {
                double d = 0;
                const std::uint64_t raw = word(8);
                std::memcpy(&d, &raw, sizeof d);
                return d;
            }
            case 3: return static_cast<double>(static_cast<std::int16_t>(word(2)));
            case 4: return static_cast<double>(byte()) / 16.0;
            case 5: {
                constexpr double Special[] = {
                    std::numeric_limits<double>::quiet_NaN(),
                    std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::max(),
                    -std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::denorm_min(),
                    -0.0,
                    0.5,
                    -0.5,
                    1e9,
                    -1e9,
                    6553.0,
                    6553.5,
                    6554.0,
                    9.2e18,
                    -9.2e18,
                };
                return Special[byte() % (sizeof Special / sizeof Special[0])];
            }
            default: return static_cast<double>(byte() % 200) + static_cast<double>(byte()) / 256.0;
        }
    }
    int integer() { return static_cast<int>(static_cast<std::int8_t>(byte())); }
    // Any int as a colour: small ones, and the extremes of the type.
    int colour() {
        const std::uint8_t kind = byte();
        switch (kind % 4) {
            case 0: return std::numeric_limits<int>::min() + (byte() & 1);
            case 1: return std::numeric_limits<int>::max() - (byte() & 1);
            case 2: return static_cast<int>(static_cast<std::int32_t>(word(4)));
            default: return integer();
        }
    }
    std::optional<int> maybe_colour() {
        if (byte() % 4 == 0) return std::nullopt;
        return colour();
    }
    std::optional<double> maybe_real() {
        if (byte() % 3 == 0) return std::nullopt;
        return real();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The scan codes the keyboard sources send for keys without a character.
inline bool known_scan_code(std::uint8_t code) {
    return code == 15 /* Shift+Tab */ || (code >= keys::F1 && code <= keys::F10) ||
           code == keys::F11 || code == keys::F12 || code == keys::Home || code == keys::Up ||
           code == keys::PageUp || code == keys::Left || code == keys::Right || code == keys::End ||
           code == keys::Down || code == keys::PageDown || code == keys::Insert ||
           code == keys::Delete;
}

// One key as read_key returns it: a printable character, ESC, Enter, Backspace or Tab, or the
// character 0 followed by a known scan code.
inline bool well_formed_key(const KeyText& key) {
    if (key.length == 1) {
        const char c = key.chars[0];
        return (c >= 32 && c <= 126) || c == keys::Escape || c == keys::Enter ||
               c == keys::Backspace || c == keys::Tab;
    }
    if (key.length == 2) {
        return key.chars[0] == '\0' && known_scan_code(static_cast<std::uint8_t>(key.chars[1]));
    }
    return false;
}

}  // namespace clx::fuzz
