#include "platform/win32/win_keys.h"

#include <windows.h>

namespace clx::win32 {

KeyText key_of_character(std::uint32_t character) {
    switch (character) {
        case 27: return KeyText::character(keys::Escape);
        case 13: return KeyText::character(keys::Enter);
        case 8: return KeyText::character(keys::Backspace);
        case 9: return KeyText::character(keys::Tab);
        default: break;
    }
    if (character >= 32 && character <= 126) return KeyText::character(static_cast<char>(character));
    return KeyText::none();
}

KeyText key_of_virtual_key(unsigned virtualKey) {
    if (virtualKey >= VK_F1 && virtualKey <= VK_F10)
        return KeyText::scan(static_cast<std::uint8_t>(keys::F1 + (virtualKey - VK_F1)));
    switch (virtualKey) {
        case VK_F12: return KeyText::scan(keys::F12);
        case VK_HOME: return KeyText::scan(keys::Home);
        case VK_UP: return KeyText::scan(keys::Up);
        case VK_PRIOR: return KeyText::scan(keys::PageUp);
        case VK_LEFT: return KeyText::scan(keys::Left);
        case VK_RIGHT: return KeyText::scan(keys::Right);
        case VK_END: return KeyText::scan(keys::End);
        case VK_DOWN: return KeyText::scan(keys::Down);
        case VK_NEXT: return KeyText::scan(keys::PageDown);
        case VK_INSERT: return KeyText::scan(keys::Insert);
        case VK_DELETE: return KeyText::scan(keys::Delete);
        default: return KeyText::none();
    }
}

WindowKey window_key(unsigned virtualKey, bool altDown, bool repeat) {
    if (repeat) return WindowKey::None;
    if (virtualKey == VK_F11 || (virtualKey == VK_RETURN && altDown)) return WindowKey::ToggleFullscreen;
    return WindowKey::None;
}

}  // namespace clx::win32
