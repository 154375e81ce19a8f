// The keys of the Windows window as the program reads them: the same codes the other backends
// give (the characters, Enter, ESC, and 0 + the PC scan code for a key without a character).
#pragma once

#include <cstdint>

#include "frame/screen.h"

namespace clx::win32 {

// A WM_CHAR character: the printable ASCII ones, ESC, Enter, Backspace and Tab; none for any
// other (control characters, and characters beyond ASCII, which the program has no use for).
KeyText key_of_character(std::uint32_t character);

// A WM_KEYDOWN or WM_SYSKEYDOWN virtual key without a character: the function keys F1 to F10
// and F12 and the cursor block (the keypad's too, which sends these while Num Lock is off), as
// 0 and the PC scan code; none for any other key (those with a character come as WM_CHAR).
// F11 is not a key of the program: it switches full screen.
KeyText key_of_virtual_key(unsigned virtualKey);

// What a key down does to the window itself.
enum class WindowKey { None, ToggleFullscreen };
// F11, or Enter with Alt held; not repeated while the key is held (`repeat`).
WindowKey window_key(unsigned virtualKey, bool altDown, bool repeat);

}  // namespace clx::win32
