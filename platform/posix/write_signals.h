// For a process that writes without the run's signal handlers (a snapshot): SIGPIPE and
// SIGXFSZ that the kernel sends for the process's own write to a closed pipe or past the file
// size limit do not end it; the write fails with EPIPE or EFBIG and the writer says so in one
// line and removes what it began. The same signal sent by another process still acts by its
// default, and one that was ignored when this was called stays ignored.
#pragma once

namespace clx::posix {

void fail_own_writes();

}  // namespace clx::posix
