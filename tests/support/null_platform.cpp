/*
 * Opens the screen at construction, so a test can draw immediately.
 */
#include "support/null_platform.h"

namespace clx::testing {

TestScreen::TestScreen() { open_screen(screen); }

}  // namespace clx::testing
