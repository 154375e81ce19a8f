/*
 * Translates what Windows says about a key into the terms of the shared key table: a virtual key
 * code, the flag bits of its message, and a typed character. The functions keep no state and do
 * not depend on each other's results.
 */
#include "platform/win32/win_keys.h"

#include <windows.h>

namespace clx::win32 {

WindowKey window_key_of(unsigned virtualKey) {
    // The distance from VK_F1 carries over, so F1 to F12 must stay consecutive in WindowKey: VK_F3
    // is 2 past VK_F1 and gives F1 + 2. The keypad digits below need the same.
    if (virtualKey >= VK_F1 && virtualKey <= VK_F12)
        return static_cast<WindowKey>(static_cast<unsigned>(WindowKey::F1) + (virtualKey - VK_F1));
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return static_cast<WindowKey>(static_cast<unsigned>(WindowKey::Keypad0) + (virtualKey - VK_NUMPAD0));
    switch (virtualKey) {
        case VK_ESCAPE: return WindowKey::Escape;
        case VK_RETURN: return WindowKey::Enter;
        case VK_BACK: return WindowKey::Backspace;
        case VK_TAB: return WindowKey::Tab;
        case VK_HOME: return WindowKey::Home;
        case VK_UP: return WindowKey::Up;
        case VK_PRIOR: return WindowKey::PageUp;
        case VK_LEFT: return WindowKey::Left;
        case VK_RIGHT: return WindowKey::Right;
        case VK_END: return WindowKey::End;
        case VK_DOWN: return WindowKey::Down;
        case VK_NEXT: return WindowKey::PageDown;
        case VK_INSERT: return WindowKey::Insert;
        case VK_DELETE: return WindowKey::Delete;
        case VK_DECIMAL: return WindowKey::KeypadPeriod;
        default: return WindowKey::Other;
    }
}

KeyState key_state_of(std::uintptr_t lParam, bool numLock) {
    KeyState state;
    state.alt = (lParam & (std::uintptr_t{1} << 29)) != 0;
    state.repeat = (lParam & (std::uintptr_t{1} << 30)) != 0;
    state.numLock = numLock;
    return state;
}

int text_of_character(std::uint32_t character, char& text) {
    // text is left unwritten here, so a caller must go by the returned length.
    if (character > 127) return 0;
    text = static_cast<char>(character);
    return 1;
}

}  // namespace clx::win32
