// What the keys of a desktop keyboard mean to the clock, for every window backend and the web
// page: a backend names the key that went down (WindowKey, from its own key codes) and
// key_meaning says what it gives the program: a character (ESC, Enter, Backspace, Tab), a PC
// scan code (F1-F10, F12, the cursor and editing keys), the toggle of full screen (F11 and
// Alt+Enter, never repeated while held), or nothing. Printable characters come from the
// window's text input instead (text_keys), so that the keyboard's layout and Shift count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/screen.h"

namespace clx {

// A key that went down, named as on a PC keyboard. Backends map their own key codes to these
// (platform/sdl/window.cpp for SDL; window_key_named for a browser's key names).
enum class WindowKey : std::uint8_t {
    Other,  // any key not below: printable keys, modifiers, keys the clock does not know
    Escape, Enter, Backspace, Tab,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
    // The keypad's digit and point keys: cursor and editing keys while Num Lock is off; with
    // it on they type digits, which arrive as text input.
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod,
};

// The state that goes with a key going down.
struct KeyState {
    bool alt = false;      // an Alt key is held
    bool numLock = false;  // Num Lock is on
    bool repeat = false;   // the key is held and the keyboard repeats it
};

// What a key gives.
struct KeyMeaning {
    enum class Kind : std::uint8_t {
        Nothing,           // not a key of the program (or one that arrives as text input)
        Key,               // `key` goes into the type-ahead buffer
        ToggleFullscreen,  // full screen on or off; never a key of the program
    };
    Kind kind = Kind::Nothing;
    KeyText key{};
    friend bool operator==(const KeyMeaning&, const KeyMeaning&) = default;
};

KeyMeaning key_meaning(WindowKey key, KeyState state);

// The keys of a piece of text input (UTF-8): each printable ASCII character (32 to 126) as a
// key, in order; every other byte is dropped. Calls push(KeyText) for each.
template <class Push>
void text_keys(std::string_view text, Push&& push) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c <= 126) push(KeyText::character(ch));
    }
}

// The key of a browser's KeyboardEvent.key name ("Escape", "F5", "ArrowUp", "Home", ...);
// Other for any other name, printable characters included. With Num Lock off a browser names
// the keypad's keys by their cursor meaning, so they need no keypad entries here.
WindowKey window_key_named(std::string_view name);

// The browser's names of the keys of the table with what each gives without and with Alt, as
// the web page takes them when it opens: "name:code:altCode," for each, the codes those of
// key_code_of, BrowserToggleCode for the toggle of full screen, -1 for nothing. The page then
// needs no key table of its own.
inline constexpr int BrowserToggleCode = -2;
std::string browser_key_table();

// The code of a key as the web page passes it to the program: a character code (0-255), or
// ScanKeyCode plus a PC scan code; -1 for no key.
inline constexpr int ScanKeyCode = 256;
int key_code_of(const KeyText& key);
KeyText key_of_code(int code);

}  // namespace clx
