// Whether the X server that a display name (DISPLAY) names answers at all, asked before the
// window's libraries connect to it: they would wait for its answer without end, deaf to the
// program's signals. Plain sockets: no Xlib.
#pragma once

#include <cstdint>
#include <string_view>

namespace clx::posix {

struct DisplayAnswer {
    enum class Outcome {
        Answered,     // the server answered the start of a connection (whatever it said)
        Unreachable,  // nothing listens there, or the name is not one this knows how to reach
        Silent,       // it took the connection and said nothing for the whole time
        Ending,       // an ending signal came while it was waited for
    };
    Outcome outcome = Outcome::Unreachable;
    int signal = 0;  // Ending: the signal (taken from pending_termination)
};

// Connects to the display's socket (":N" and "unix:N" by the local socket, "host:N" by TCP
// port 6000 + N) and sends the opening of a connection; waits up to timeoutNs for any answer,
// beside the signal pipe.
DisplayAnswer ask_x11_display(std::string_view display, std::int64_t timeoutNs);

// How long a display may take to answer before it counts as not answering.
inline constexpr std::int64_t DisplayAnswerTimeoutNs = 3'000'000'000;

}  // namespace clx::posix
