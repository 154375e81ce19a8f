// CHRONOLUMINAX_DEBUG=1: one line on standard error when the display opens, naming what the
// platform chose (the backend, the drawing route, the wait mode, the terminal's character set
// and colour depth), for a report of a clock that draws or waits unlike another:
//   chronoluminax: backend=window video=x11 route=x11-image wait=x11-connection+timer ...
#pragma once

#include <memory>
#include <cstdio>

#include "frame/screen.h"

namespace clx {

// True for a value of CHRONOLUMINAX_DEBUG that asks for the line: any but unset, empty and "0".
bool debug_line_wanted(const char* value);

// The platform, writing its choices (Platform::choices) to `out` once: before it opens where
// it knows them by then (the terminal: the line must not land on its picture), else just
// after. Every other call goes straight through.
std::unique_ptr<Platform> with_debug_line(std::unique_ptr<Platform> inner, std::FILE* out);

}  // namespace clx
