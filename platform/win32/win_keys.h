// The keys of the Windows window, named for the key table that every window backend shares
// (platform/window/keys.h): a virtual key of WM_KEYDOWN or WM_SYSKEYDOWN as a WindowKey, and a
// WM_CHAR character as text input. key_meaning says what each gives the program.
#pragma once

#include <cstdint>

#include "platform/window/keys.h"

namespace clx::win32 {

// The key named by a virtual key code; Other for printable keys, modifiers and keys the clock
// does not know. While Num Lock is off Windows already names the keypad's keys by their cursor
// meaning (VK_HOME for keypad 7); with it on they are VK_NUMPAD0 to 9 and VK_DECIMAL.
WindowKey window_key_of(unsigned virtualKey);

// The state of a key going down, from its message: Alt held (bit 29 of a WM_SYSKEYDOWN), held
// and repeating (bit 30), and Num Lock.
KeyState key_state_of(std::uintptr_t lParam, bool numLock);

// The text of one WM_CHAR code unit as text input for text_keys: the character where it is
// ASCII, else nothing (the program has no use for others). Returns the length, 0 or 1.
int text_of_character(std::uint32_t character, char& text);

}  // namespace clx::win32
