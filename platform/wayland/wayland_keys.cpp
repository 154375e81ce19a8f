#include "platform/wayland/wayland_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace clx::wayland {

namespace {

KeyMeaning key(KeyText k) { return {KeyAction::Key, k}; }

// The PC scan code of a key without a character, or 0.
std::uint8_t scan_code_of(std::uint32_t keysym) {
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F10) return static_cast<std::uint8_t>(keys::F1 + (keysym - XKB_KEY_F1));
    switch (keysym) {
        case XKB_KEY_F12: return keys::F12;
        case XKB_KEY_Home: case XKB_KEY_KP_Home: return keys::Home;
        case XKB_KEY_Up: case XKB_KEY_KP_Up: return keys::Up;
        case XKB_KEY_Prior: case XKB_KEY_KP_Prior: return keys::PageUp;
        case XKB_KEY_Left: case XKB_KEY_KP_Left: return keys::Left;
        case XKB_KEY_Right: case XKB_KEY_KP_Right: return keys::Right;
        case XKB_KEY_End: case XKB_KEY_KP_End: return keys::End;
        case XKB_KEY_Down: case XKB_KEY_KP_Down: return keys::Down;
        case XKB_KEY_Next: case XKB_KEY_KP_Next: return keys::PageDown;
        case XKB_KEY_Insert: case XKB_KEY_KP_Insert: return keys::Insert;
        case XKB_KEY_Delete: case XKB_KEY_KP_Delete: return keys::Delete;
        default: return 0;
    }
}

}  // namespace

KeyMeaning key_meaning(std::uint32_t keysym, std::uint32_t character, bool alt) {
    const bool enter = keysym == XKB_KEY_Return || keysym == XKB_KEY_KP_Enter || keysym == XKB_KEY_ISO_Enter;
    if (keysym == XKB_KEY_F11 || (enter && alt)) return {KeyAction::ToggleFullscreen, {}};
    if (keysym == XKB_KEY_Escape) return key(KeyText::character(keys::Escape));
    if (enter) return key(KeyText::character(keys::Enter));
    if (keysym == XKB_KEY_BackSpace) return key(KeyText::character(keys::Backspace));
    if (keysym == XKB_KEY_Tab || keysym == XKB_KEY_ISO_Left_Tab || keysym == XKB_KEY_KP_Tab)
        return key(KeyText::character(keys::Tab));
    if (const std::uint8_t code = scan_code_of(keysym); code != 0) return key(KeyText::scan(code));
    if (character >= 32 && character <= 126) return key(KeyText::character(static_cast<char>(character)));
    return {};
}

}  // namespace clx::wayland
