// The colours in which colour 1 of the surface is shown; colour 0 is always black. One table
// for every backend and for recorded frames, so that they all show the same ink.
#pragma once

#include <cstdint>

namespace clx {

enum class Phosphor {
    White,  // the default
    Green,  // a green monochrome monitor
    Amber,  // an amber monochrome monitor
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The ink of a phosphor as red, green and blue.
constexpr Rgb phosphor_rgb(Phosphor p) {
    switch (p) {
        case Phosphor::Green: return {0x33, 0xFF, 0x66};
        case Phosphor::Amber: return {0xFF, 0xB0, 0x00};
        case Phosphor::White: break;
    }
    return {0xFF, 0xFF, 0xFF};
}

}  // namespace clx
