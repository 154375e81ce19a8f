// What the page's address asks for: ?at=HH:MM[:SS] for the face at one moment,
// ?color=white|green|amber for the ink, and ?24-hour for the hour of the day. Plain C++ with no browser in it, so that every rule
// can be checked natively.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/screen.h"
#include "platform/phosphor.h"
#include "program/driver.h"  // HourDial

namespace clx {

struct PageOptions {
    Phosphor ink = Phosphor::White;  // the same three phosphors as the window, same shades
    std::optional<LocalTime> at;  // ?at: the face as the clock starts at that time, and no run
    HourDial dial = HourDial::Twelve;  // ?24-hour: the hour of the day, as --24-hour
    std::string error;            // one line naming a bad value; empty when all is well
};

// The decoded values of the query's parameters, as the page found them (nullopt: absent).
// "at" takes what --at takes: HH:MM or HH:MM:SS, 24-hour, a one-digit hour allowed
// ("9:56"). "color" (or "colour") takes white, green or amber, in any case. "24-hour" takes no
// value. A value is taken whole: one with a NUL in it is as bad as any other wrong text.
// `repeated` names a parameter that the address gives more than once (an empty name: none),
// which is a fault of its own: which of its values was meant cannot be told. A bad value sets
// `error` (a repeated parameter first, then the colour, the dial, the time) and leaves every
// other field at its default.
PageOptions page_options(std::optional<std::string_view> at, std::optional<std::string_view> color,
                         std::optional<std::string_view> twentyFourHour = std::nullopt,
                         std::string_view repeated = {});

}  // namespace clx
