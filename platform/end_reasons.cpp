/*
 * Maps a signal number to a string literal, so the result stays valid and is never freed.
 */
#include "platform/end_reasons.h"

#include <csignal>

namespace clx::end_reasons {

const char* of_signal(int signal) {
    switch (signal) {
        case SIGINT: return "interrupted (SIGINT)";
        case SIGTERM: return "terminated (SIGTERM)";
#ifdef SIGHUP
        // Standard C++ does not require SIGHUP, hence the guard.
        case SIGHUP: return "hung up (SIGHUP)";
#endif
        default: return "ended by a signal";
    }
}

}  // namespace clx::end_reasons
