// Writing to a descriptor that may stop taking bytes (a terminal nobody reads, a stopped
// terminal program) without holding off an ending signal: the descriptor is one of the
// program's own that does not block, and a write that meets a full queue waits for room
// beside the signal pipe (platform/posix/signals.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace clx::posix {

// The terminal (or other device) behind fd opened again, for writing, as a description of
// the program's own that does not block: the flag changes nothing for the shell that shares
// fd. -1 where it cannot be opened (then fd is written as it is).
int reopen_for_writing(int fd);

struct Written {
    enum class Outcome { All, Ending, Failed, OutOfTime };
    Outcome outcome = Outcome::All;
    int signal = 0;  // Ending: the ending signal that came (taken from pending_termination)
    int error = 0;   // Failed: errno of the write or the wait
};

// Writes all of bytes to fd, waiting for room when fd does not block; what is written is
// removed from bytes. Ends early on an ending signal (Ending), an error (Failed), or, given a
// monotonic deadline, when it passes (OutOfTime). Other signals that come meanwhile stay
// recorded for their takers.
Written write_waiting(int fd, std::string_view& bytes, std::optional<std::int64_t> deadlineNs = std::nullopt);

}  // namespace clx::posix
