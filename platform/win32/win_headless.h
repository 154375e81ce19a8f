// The backend without a display on Windows: nothing is shown; keys are read from standard input
// as a terminal sends them (the shared decoder of terminal key bytes), without changing the
// input's modes. At the end of the input the clock keeps running; Ctrl+C or the console's
// closing end the run.
#pragma once

#include <memory>

#include "frame/screen.h"

namespace clx::win32 {

std::unique_ptr<Platform> make_headless_platform();

}  // namespace clx::win32
