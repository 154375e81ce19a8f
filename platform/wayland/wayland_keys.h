// The key of the shared key table (platform/window/keys.h) that a Wayland keyboard's key
// symbol names, as the keyboard's own layout gives it (xkb_state_key_get_one_sym, which has
// applied Num Lock to the keypad). Printable characters come from the key's text instead.
#pragma once

#include <cstdint>

#include "platform/window/keys.h"

namespace clx::wayland {

WindowKey window_key_of_keysym(std::uint32_t keysym);

}  // namespace clx::wayland
