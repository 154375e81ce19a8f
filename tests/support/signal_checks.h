// What the tests of the signal handlers and of job control share: a clean slate of recorded
// signals, and the wait for a forked child to stop or end.
#pragma once

#include <sys/types.h>

namespace clx::testing {

// Forgets every signal recorded so far and empties the pipe the waits watch.
void forget_signals();

// Waits up to 30 s for a change of the child (waitpid with `options`); false when none came.
bool wait_child(pid_t pid, int& status, int options);

}  // namespace clx::testing
