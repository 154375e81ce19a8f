// The words for the ends of a run that a platform reports (EndRequest::reason), the same in
// every backend: an ending signal, the window or the terminal gone.
#pragma once

namespace clx::end_reasons {

inline constexpr const char* WindowClosed = "window closed";
inline constexpr const char* WindowDestroyed = "window destroyed";
inline constexpr const char* TerminalClosed = "terminal closed";

// An ending signal (SIGINT, SIGTERM, SIGHUP): "interrupted (SIGINT)", "terminated (SIGTERM)",
// "hung up (SIGHUP)"; "ended by a signal" for any other.
const char* of_signal(int signal);

}  // namespace clx::end_reasons
