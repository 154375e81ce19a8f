/*
 * Maps an xkb key symbol to the window's shared key value, by offset for the function keys and
 * keypad digits and by a switch for the rest. It keeps no state, and a symbol it does not list
 * gives Other.
 */
#include "platform/wayland/wayland_keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace clx::wayland {

WindowKey window_key_of_keysym(std::uint32_t keysym) {
    // The offset carries over, so F1 to F12 must stay consecutive and in order in WindowKey: F5 is
    // F1 + 4 on both sides. The keypad digits below rely on the same from Keypad0.
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F12)
        return static_cast<WindowKey>(static_cast<int>(WindowKey::F1) + static_cast<int>(keysym - XKB_KEY_F1));
    if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9)
        return static_cast<WindowKey>(static_cast<int>(WindowKey::Keypad0) + static_cast<int>(keysym - XKB_KEY_KP_0));
    switch (keysym) {
        case XKB_KEY_Escape: return WindowKey::Escape;
        case XKB_KEY_Return: case XKB_KEY_KP_Enter: case XKB_KEY_ISO_Enter: return WindowKey::Enter;
        case XKB_KEY_BackSpace: return WindowKey::Backspace;
        // Shift+Tab commonly arrives as ISO_Left_Tab, so it needs its own label to count as Tab.
        case XKB_KEY_Tab: case XKB_KEY_ISO_Left_Tab: case XKB_KEY_KP_Tab: return WindowKey::Tab;
        // With Num Lock off the layout gives the keypad's keys their cursor meanings.
        case XKB_KEY_Home: case XKB_KEY_KP_Home: return WindowKey::Home;
        case XKB_KEY_Up: case XKB_KEY_KP_Up: return WindowKey::Up;
        case XKB_KEY_Prior: case XKB_KEY_KP_Prior: return WindowKey::PageUp;
        case XKB_KEY_Left: case XKB_KEY_KP_Left: return WindowKey::Left;
        case XKB_KEY_Right: case XKB_KEY_KP_Right: return WindowKey::Right;
        case XKB_KEY_End: case XKB_KEY_KP_End: return WindowKey::End;
        case XKB_KEY_Down: case XKB_KEY_KP_Down: return WindowKey::Down;
        case XKB_KEY_Next: case XKB_KEY_KP_Next: return WindowKey::PageDown;
        case XKB_KEY_Insert: case XKB_KEY_KP_Insert: return WindowKey::Insert;
        case XKB_KEY_Delete: case XKB_KEY_KP_Delete: return WindowKey::Delete;
        // Layouts differ in which of these two symbols the keypad's decimal key gives.
        case XKB_KEY_KP_Decimal: case XKB_KEY_KP_Separator: return WindowKey::KeypadPeriod;
        default: return WindowKey::Other;
    }
}

}  // namespace clx::wayland
