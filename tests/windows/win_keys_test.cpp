// The keys of the Windows window: through the shared key table, the codes the other backends
// give for the same keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/win_keys.h"

namespace clx::win32 {
namespace {

constexpr std::uintptr_t AltHeld = std::uintptr_t{1} << 29;
constexpr std::uintptr_t Repeating = std::uintptr_t{1} << 30;

KeyMeaning key(KeyText k) { return {KeyMeaning::Kind::Key, k}; }
const KeyMeaning Toggle{KeyMeaning::Kind::ToggleFullscreen, {}};
const KeyMeaning Nothing{};

struct KeyDownCase {
    unsigned virtualKey;
    std::uintptr_t lParam;
    bool numLock;
    KeyMeaning want;
};

TEST(WindowsKeys, AKeyGoingDownMeansWhatItMeansInEveryWindow) {
    const KeyDownCase cases[] = {
        {VK_ESCAPE, 0, false, key(KeyText::character(keys::Escape))},
        {VK_RETURN, 0, false, key(KeyText::character(keys::Enter))},
        {VK_BACK, 0, false, key(KeyText::character(keys::Backspace))},
        {VK_TAB, 0, false, key(KeyText::character(keys::Tab))},
        {VK_F1, 0, false, key(KeyText::scan(59))},
        {VK_F5, 0, false, key(KeyText::scan(63))},
        {VK_F10, AltHeld, false, key(KeyText::scan(68))},  // F10 comes as WM_SYSKEYDOWN
        {VK_F12, 0, false, key(KeyText::scan(134))},
        {VK_HOME, 0, false, key(KeyText::scan(71))},
        {VK_UP, 0, false, key(KeyText::scan(72))},
        {VK_PRIOR, 0, false, key(KeyText::scan(73))},
        {VK_LEFT, 0, false, key(KeyText::scan(75))},
        {VK_RIGHT, 0, false, key(KeyText::scan(77))},
        {VK_END, 0, false, key(KeyText::scan(79))},
        {VK_DOWN, 0, false, key(KeyText::scan(80))},
        {VK_NEXT, 0, false, key(KeyText::scan(81))},
        {VK_INSERT, 0, false, key(KeyText::scan(82))},
        {VK_DELETE, 0, false, key(KeyText::scan(83))},
        // Full screen: F11, Alt+Enter; not again while held.
        {VK_F11, 0, false, Toggle},
        {VK_RETURN, AltHeld, false, Toggle},
        {VK_F11, Repeating, false, Nothing},
        {VK_RETURN, AltHeld | Repeating, false, Nothing},
        // The keypad's digits with Num Lock on type digits (WM_CHAR brings them).
        {VK_NUMPAD7, 0, true, Nothing},
        {VK_DECIMAL, 0, true, Nothing},
        // Printable keys and modifiers: nothing here (the characters come as WM_CHAR).
        {'A', 0, false, Nothing},
        {'Y', AltHeld, false, Nothing},
        {VK_SHIFT, 0, false, Nothing},
        {VK_CONTROL, 0, false, Nothing},
        {VK_MENU, AltHeld, false, Nothing},
    };
    for (const KeyDownCase& c : cases) {
        EXPECT_EQ(key_meaning(window_key_of(c.virtualKey), key_state_of(c.lParam, c.numLock)), c.want)
            << "virtual key " << c.virtualKey << ", lParam " << c.lParam << ", Num Lock " << c.numLock;
    }
}

TEST(WindowsKeys, CharactersArePrintableAsciiOnly) {
    // A run of WM_CHAR code units, each through text_keys as the window passes them on.
    const std::u16string typed = u"y Y~0\x1b\r\b\t\x01\x7f\u00e9\u20ac5";
    std::string got;
    for (const char16_t unit : typed) {
        char text = 0;
        const int length = text_of_character(unit, text);
        text_keys(std::string_view(&text, static_cast<std::size_t>(length)),
                  [&](KeyText k) { got += std::string(k.view()); });
    }
    // ESC, Enter, Backspace and Tab come from the key going down, never twice.
    EXPECT_EQ(got, "y Y~05");
}

}  // namespace
}  // namespace clx::win32
