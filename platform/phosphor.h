// The colours in which colour 1 of the surface is shown; colour 0 is always black. One table
// for every backend, for recorded frames, for the command line and the web page, so that they
// all show the same ink and take the same names.
//
// Adding a colour is one row of PhosphorTable and its name in Phosphor (the compiler checks
// that the two agree); its name then reaches the parser of --color and ?color, the help
// text, the messages and the checks of the fuzzer; the manual's list is checked against the
// table by the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace clx {

enum class Phosphor : std::uint8_t {
    White,  // the default
    Green,  // a green monochrome monitor
    Amber,  // an amber monochrome monitor
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct PhosphorInk {
    Phosphor id;
    std::string_view name;  // as the user writes it: --color NAME, ?color=NAME
    Rgb rgb;                // the ink as red, green and blue
};

// In the order of Phosphor; the first is the default.
inline constexpr std::array PhosphorTable = {
    PhosphorInk{Phosphor::White, "white", {0xFF, 0xFF, 0xFF}},
    PhosphorInk{Phosphor::Green, "green", {0x33, 0xFF, 0x66}},
    PhosphorInk{Phosphor::Amber, "amber", {0xFF, 0xB0, 0x00}},
};

namespace phosphor_detail {
constexpr bool table_in_order() {
    for (std::size_t i = 0; i < PhosphorTable.size(); ++i)
        if (static_cast<std::size_t>(PhosphorTable[i].id) != i || PhosphorTable[i].name.empty()) return false;
    return true;
}
}  // namespace phosphor_detail
static_assert(phosphor_detail::table_in_order(), "PhosphorTable: one row for each Phosphor, in its order");

// The row of a phosphor (the default's for a value outside the table).
constexpr const PhosphorInk& phosphor_ink(Phosphor p) {
    const auto i = static_cast<std::size_t>(p);
    return i < PhosphorTable.size() ? PhosphorTable[i] : PhosphorTable[0];
}

// The ink of a phosphor as red, green and blue.
constexpr Rgb phosphor_rgb(Phosphor p) { return phosphor_ink(p).rgb; }

}  // namespace clx
