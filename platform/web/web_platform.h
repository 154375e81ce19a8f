// The web backend: the 640 x 200 surface in a canvas that fills the browser's page, shown at
// the 4:3 shape the drawings assume, centred on black and kept sharp as in the window (whole
// factors nearest-neighbour, then a smooth scale); keys from keyboard events with the
// window's characters and PC scan codes; the browser's local time and zone. Its waits are
// timers that suspend the program until they fire, so an idle clock costs the page nothing
// between them. Built only with Emscripten (platform/web/page_library.js is its page side).
#pragma once

#include <memory>

#include "frame/screen.h"
#include "platform/web/page_options.h"

namespace clx {

// open() throws std::runtime_error when the page has no canvas to draw on. F11, Alt+Enter
// and a double click toggle full screen; they never reach the program.
std::unique_ptr<Platform> make_web_platform(Phosphor ink);

// Shows one surface on the page and nothing more: for a face drawn elsewhere (?at).
void show_on_page(const Surface& surface, Phosphor ink);

}  // namespace clx
