// What the page's address asks for: ?at=HH:MM[:SS] for the face at one moment, and
// ?color=white|green|amber for the ink. Plain C++ with no browser in it, so that every rule
// can be checked natively.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/screen.h"
#include "platform/phosphor.h"

namespace clx {

struct PageOptions {
    Phosphor ink = Phosphor::White;  // the same three phosphors as the window, same shades
    std::optional<LocalTime> at;  // ?at: the face as the clock starts at that time, and no run
    std::string error;            // one line naming a bad value; empty when all is well
};

// The decoded values of the query's parameters, as the page found them (nullopt: absent).
// "at" takes what --at takes: HH:MM or HH:MM:SS, 24-hour, a one-digit hour allowed
// ("9:56"). "color" (or "colour") takes white, green or amber. A bad value sets `error` (a bad
// colour is told before a bad time) and leaves every other field at its default.
PageOptions page_options(std::optional<std::string_view> at, std::optional<std::string_view> color);

}  // namespace clx
