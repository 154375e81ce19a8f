// The keys of the Windows window: the codes the program reads, the same as the other backends'.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/win_keys.h"

namespace clx::win32 {
namespace {

struct CharacterCase {
    std::uint32_t character;
    KeyText want;
};

TEST(WindowsKeys, CharactersComeAsTheProgramReadsThem) {
    const CharacterCase cases[] = {
        {'y', KeyText::character('y')},   {'Y', KeyText::character('Y')},
        {' ', KeyText::character(' ')},   {'~', KeyText::character('~')},
        {'0', KeyText::character('0')},   {27, KeyText::character(keys::Escape)},
        {13, KeyText::character(keys::Enter)}, {8, KeyText::character(keys::Backspace)},
        {9, KeyText::character(keys::Tab)},
        // Control characters other than those, DEL and anything beyond ASCII are no keys.
        {1, KeyText::none()},             {10, KeyText::none()},
        {127, KeyText::none()},           {0xE9, KeyText::none()},
        {0x20AC, KeyText::none()},
    };
    for (const CharacterCase& c : cases) {
        EXPECT_EQ(key_of_character(c.character), c.want) << "character " << c.character;
    }
}

struct VirtualKeyCase {
    unsigned virtualKey;
    KeyText want;
};

TEST(WindowsKeys, KeysWithoutACharacterComeAsScanCodes) {
    const VirtualKeyCase cases[] = {
        {VK_F1, KeyText::scan(59)},        {VK_F5, KeyText::scan(63)},
        {VK_F10, KeyText::scan(68)},       {VK_F12, KeyText::scan(134)},
        {VK_HOME, KeyText::scan(71)},      {VK_UP, KeyText::scan(72)},
        {VK_PRIOR, KeyText::scan(73)},     {VK_LEFT, KeyText::scan(75)},
        {VK_RIGHT, KeyText::scan(77)},     {VK_END, KeyText::scan(79)},
        {VK_DOWN, KeyText::scan(80)},      {VK_NEXT, KeyText::scan(81)},
        {VK_INSERT, KeyText::scan(82)},    {VK_DELETE, KeyText::scan(83)},
        // F11 switches full screen; keys with a character come as characters; modifiers alone
        // are no keys.
        {VK_F11, KeyText::none()},         {'A', KeyText::none()},
        {VK_ESCAPE, KeyText::none()},      {VK_RETURN, KeyText::none()},
        {VK_SHIFT, KeyText::none()},       {VK_CONTROL, KeyText::none()},
        {VK_MENU, KeyText::none()},        {VK_NUMPAD7, KeyText::none()},
    };
    for (const VirtualKeyCase& c : cases) {
        EXPECT_EQ(key_of_virtual_key(c.virtualKey), c.want) << "virtual key " << c.virtualKey;
    }
}

struct WindowKeyCase {
    unsigned virtualKey;
    bool alt;
    bool repeat;
    WindowKey want;
};

TEST(WindowsKeys, FullScreenIsSwitchedByF11AndAltEnterOnly) {
    const WindowKeyCase cases[] = {
        {VK_F11, false, false, WindowKey::ToggleFullscreen},
        {VK_F11, true, false, WindowKey::ToggleFullscreen},
        {VK_RETURN, true, false, WindowKey::ToggleFullscreen},
        {VK_RETURN, false, false, WindowKey::None},
        {VK_F11, false, true, WindowKey::None},   // held: not again and again
        {VK_RETURN, true, true, WindowKey::None},
        {VK_F10, true, false, WindowKey::None},
        {'Y', true, false, WindowKey::None},
    };
    for (const WindowKeyCase& c : cases) {
        EXPECT_EQ(window_key(c.virtualKey, c.alt, c.repeat), c.want)
            << "virtual key " << c.virtualKey << " alt " << c.alt << " repeat " << c.repeat;
    }
}

}  // namespace
}  // namespace clx::win32
