// The signals that end a run (SIGINT, SIGTERM, SIGHUP) and the terminal's resize (SIGWINCH).
// A handler only records the signal and writes a byte to a pipe that the waits watch.
#pragma once

namespace clx::posix {

void install_signal_handlers();
void restore_signal_handlers();
// The read end of the signal pipe: readable after any watched signal.
int signal_pipe_fd();
// The terminating signal received since the last call (SIGINT, SIGTERM or SIGHUP), or 0.
int pending_termination();
// True once after each SIGWINCH.
bool take_resize();
// Empties the signal pipe.
void drain_signal_pipe();

}  // namespace clx::posix
