// What a key pressed in the Wayland window means to the program, from the key's symbol and
// character as the keyboard's own layout (xkbcommon) gives them: a key for the type-ahead
// buffer, a toggle of full screen, or nothing. Plain code over the symbol values, so that it
// can be checked without a compositor.
#pragma once

#include <cstdint>

#include "frame/screen.h"

namespace clx::wayland {

enum class KeyAction {
    None,              // no key of the program (Shift, a dead key, Ctrl+C, ...)
    Key,               // `key` goes into the type-ahead buffer
    ToggleFullscreen,  // F11, Alt+Enter: never a key of the program
};

struct KeyMeaning {
    KeyAction action = KeyAction::None;
    KeyText key;
    friend bool operator==(const KeyMeaning&, const KeyMeaning&) = default;
};

// keysym: the key's symbol after the layout and modifiers (xkb_state_key_get_one_sym);
// character: the Unicode character it types, 0 when none (xkb_state_key_get_utf32); alt:
// Alt is held. Printable ASCII types itself; ESC, Enter, Backspace and Tab their control
// characters; the function, cursor and editing keys their PC scan codes. The keypad's keys
// follow Num Lock as the layout applies it: with it on they type digits, with it off they are
// the cursor keys.
KeyMeaning key_meaning(std::uint32_t keysym, std::uint32_t character, bool alt);

}  // namespace clx::wayland
