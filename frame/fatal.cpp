/*
 * Throws fatal errors and builds their report text.
 */
#include "frame/fatal.h"

namespace clx {

std::string FatalError::report() const {
    // The scoped enum converts to a number only by cast.
    return "Error " + std::to_string(code) + " at pgm-ctr: " + std::to_string(static_cast<int>(place));
}

void fatal_error(int code, FailPlace place) { throw FatalError{code, place}; }

}  // namespace clx
