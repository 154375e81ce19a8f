/*
 * Looks up what a key that went down gives the program and carries keys to and from a web page as
 * plain numbers. One constant table serves both sides: key_meaning reads it by WindowKey,
 * window_key_named by browser name. browser_key_table runs key_meaning over the named rows, so the
 * page's answers and a native window's come from the same rules. key_code_of and key_of_code are
 * inverses over characters and scan codes. Nothing here keeps state between calls, so Alt, Num
 * Lock and repeat have to come in with each key.
 */
#include "platform/window/keys.h"

#include <array>

namespace clx {

namespace {

using Kind = KeyMeaning::Kind;

// One row a key: its name, what it gives, and the name a browser gives it. A keypad key gives
// its scan code only while Num Lock is off.
struct KeyRow {
    WindowKey key;
    char character;      // a character, or 0
    std::uint8_t scan;   // a PC scan code, or 0
    bool keypad;         // a keypad key: nothing while Num Lock is on
    std::string_view browserName;
};

// The size must match the rows: one more row without raising it does not compile. F11 gives
// neither character nor scan code, and has a row only so that its browser name can be found and
// sent to the page.
constexpr std::array<KeyRow, 37> KeyTable = {{
    {WindowKey::Escape, keys::Escape, 0, false, "Escape"},
    {WindowKey::Enter, keys::Enter, 0, false, "Enter"},
    {WindowKey::Backspace, keys::Backspace, 0, false, "Backspace"},
    {WindowKey::Tab, keys::Tab, 0, false, "Tab"},
    {WindowKey::F1, 0, keys::F1, false, "F1"},
    {WindowKey::F2, 0, keys::F1 + 1, false, "F2"},
    {WindowKey::F3, 0, keys::F1 + 2, false, "F3"},
    {WindowKey::F4, 0, keys::F1 + 3, false, "F4"},
    {WindowKey::F5, 0, keys::F1 + 4, false, "F5"},
    {WindowKey::F6, 0, keys::F1 + 5, false, "F6"},
    {WindowKey::F7, 0, keys::F1 + 6, false, "F7"},
    {WindowKey::F8, 0, keys::F1 + 7, false, "F8"},
    {WindowKey::F9, 0, keys::F1 + 8, false, "F9"},
    {WindowKey::F10, 0, keys::F10, false, "F10"},
    {WindowKey::F11, 0, 0, false, "F11"},  // full screen, below
    {WindowKey::F12, 0, keys::F12, false, "F12"},
    {WindowKey::Home, 0, keys::Home, false, "Home"},
    {WindowKey::Up, 0, keys::Up, false, "ArrowUp"},
    {WindowKey::PageUp, 0, keys::PageUp, false, "PageUp"},
    {WindowKey::Left, 0, keys::Left, false, "ArrowLeft"},
    {WindowKey::Right, 0, keys::Right, false, "ArrowRight"},
    {WindowKey::End, 0, keys::End, false, "End"},
    {WindowKey::Down, 0, keys::Down, false, "ArrowDown"},
    {WindowKey::PageDown, 0, keys::PageDown, false, "PageDown"},
    {WindowKey::Insert, 0, keys::Insert, false, "Insert"},
    {WindowKey::Delete, 0, keys::Delete, false, "Delete"},
    {WindowKey::Keypad7, 0, keys::Home, true, {}},
    {WindowKey::Keypad8, 0, keys::Up, true, {}},
    {WindowKey::Keypad9, 0, keys::PageUp, true, {}},
    {WindowKey::Keypad4, 0, keys::Left, true, {}},
    {WindowKey::Keypad5, 0, 0, true, {}},  // no cursor meaning
    {WindowKey::Keypad6, 0, keys::Right, true, {}},
    {WindowKey::Keypad1, 0, keys::End, true, {}},
    {WindowKey::Keypad2, 0, keys::Down, true, {}},
    {WindowKey::Keypad3, 0, keys::PageDown, true, {}},
    {WindowKey::Keypad0, 0, keys::Insert, true, {}},
    {WindowKey::KeypadPeriod, 0, keys::Delete, true, {}},
}};

// Null for Other, which has no row, so callers must check before reading the row.
const KeyRow* row_of(WindowKey key) {
    for (const KeyRow& row : KeyTable)
        if (row.key == key) return &row;
    return nullptr;
}

}  // namespace

// The toggles are tested before the table, because Enter's row would otherwise give its character
// with Alt held too. Keypad7 gives Home with Num Lock off and nothing with it on, as its digit
// arrives as text input.
KeyMeaning key_meaning(WindowKey key, KeyState state) {
    // The toggles of full screen are never keys of the program, and a held key toggles once.
    if (key == WindowKey::F11 || (key == WindowKey::Enter && state.alt))
        return state.repeat ? KeyMeaning{} : KeyMeaning{Kind::ToggleFullscreen, {}};
    const KeyRow* row = row_of(key);
    if (row == nullptr || (row->keypad && state.numLock)) return {};
    if (row->character != 0) return {Kind::Key, KeyText::character(row->character)};
    if (row->scan != 0) return {Kind::Key, KeyText::scan(row->scan)};
    return {};
}

// The keypad rows have an empty browser name, so without this test an empty name would match the
// first of them, Keypad7.
WindowKey window_key_named(std::string_view name) {
    if (name.empty()) return WindowKey::Other;
    for (const KeyRow& row : KeyTable)
        if (row.browserName == name) return row.key;
    return WindowKey::Other;
}

// F11 comes out as "F11:-2:-2,". The format has no escaping, so a browser name in the table must
// not contain a colon or a comma.
std::string browser_key_table() {
    const auto code = [](const KeyMeaning& m) {
        switch (m.kind) {
            case Kind::Key: return key_code_of(m.key);
            case Kind::ToggleFullscreen: return BrowserToggleCode;
            case Kind::Nothing: break;
        }
        return -1;
    };
    std::string out;
    for (const KeyRow& row : KeyTable) {
        if (row.browserName.empty()) continue;
        // The first code is for the key alone, the second with only Alt held; the two differ for
        // Enter, whose second code is the toggle.
        out += std::string(row.browserName) + ":" + std::to_string(code(key_meaning(row.key, {}))) + ":" +
               std::to_string(code(key_meaning(row.key, KeyState{true, false, false}))) + ",";
    }
    return out;
}

// The cast to unsigned char keeps bytes above 127 from turning negative where char is signed. In a
// two-character key the scan code is the second one: scan code 59 gives 256 + 59 = 315.
int key_code_of(const KeyText& key) {
    if (key.length == 1) return static_cast<unsigned char>(key.chars[0]);
    if (key.length == 2) return ScanKeyCode + static_cast<unsigned char>(key.chars[1]);
    return -1;
}

// Codes 0 to 255 are characters and 256 to 511 scan codes, so 315 gives scan code 59 again.
// Anything else, the toggle's -2 included, gives no key.
KeyText key_of_code(int code) {
    if (code < 0 || code >= ScanKeyCode + 256) return KeyText::none();
    if (code >= ScanKeyCode) return KeyText::scan(static_cast<std::uint8_t>(code - ScanKeyCode));
    return KeyText::character(static_cast<char>(code));
}

}  // namespace clx
