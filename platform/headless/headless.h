// The headless backend: the whole program with no display. Nothing is shown (a recorder in
// front of it can still write the frames), keys come from an input descriptor (standard
// input) decoded as a terminal's bytes are, the time is the system's local time, and the
// waits are real waits. The ending signals of platform/signals.h (SIGINT, SIGTERM, SIGHUP and
// the rest) end the run.
//
// The input is read as it is, without changing the descriptor's modes: from a pipe or a file
// every byte counts at once; from a terminal in its usual line mode keys arrive when Enter is
// pressed. It is read as it arrives, in every wait and in the colon's hold, so that the quiet
// after an ESC is measured when the bytes came; only while the type-ahead buffer is full does
// it stay in the descriptor until there is room. At the end of the input the clock goes on running and the descriptor is no longer
// watched; the run then ends only by the keys already read or by a signal.
#pragma once

#include <memory>

#include "frame/screen.h"

namespace clx {

struct HeadlessOptions {
    int inputFd = 0;  // where keys come from; -1: no keys at all
};

std::unique_ptr<Platform> make_headless_platform(const HeadlessOptions& options = {});

}  // namespace clx
