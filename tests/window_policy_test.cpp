// How a window behaves, whichever system draws it: what the keys give, full screen and what it
// saves, the still pointer, the first size, the pace of the build, and the picture drawn in
// part after a change exactly as a fresh drawing of the whole window.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/screen.h"
#include "frame/timing.h"
#include "platform/end_reasons.h"
#include "platform/window/keys.h"
#include "platform/window/picture.h"
#include "platform/window/window_options.h"
#include "platform/window/window_policy.h"

namespace clx {
namespace {

using Kind = KeyMeaning::Kind;

KeyMeaning key(KeyText k) { return {Kind::Key, k}; }
KeyMeaning ch(char c) { return key(KeyText::character(c)); }
// Scan codes are kept apart from characters: scan 59 is F1, while the character with code 59 is a
// semicolon. The page's numbers keep the same split by adding 256 to a scan code.
KeyMeaning scan(std::uint8_t code) { return key(KeyText::scan(code)); }
constexpr KeyMeaning Toggle{Kind::ToggleFullscreen, {}};
// The default meaning carries no key. The table test compares the key as well as the kind, so a
// row expecting this also proves that no stray key is left in the answer.
constexpr KeyMeaning Nothing{};

struct KeyCase {
    const char* what;
    WindowKey key;
    // The three flags are, in order, Alt held, Num Lock on, and repeat of a held key. {true,
    // false, true} is therefore a repeat with Alt down.
    KeyState state;
    KeyMeaning meaning;
};

// Repeats are treated by meaning, not by key: plain Enter held down goes on giving Enter, while
// Alt+Enter and F11 give nothing on a repeat, or full screen would flicker on and off. Num Lock
// matters to the keypad rows alone.
const KeyCase KeyCases[] = {
    {"escape", WindowKey::Escape, {}, ch(keys::Escape)},
    {"enter", WindowKey::Enter, {}, ch(keys::Enter)},
    {"enter held repeats", WindowKey::Enter, {false, false, true}, ch(keys::Enter)},
    {"backspace", WindowKey::Backspace, {}, ch(keys::Backspace)},
    {"tab", WindowKey::Tab, {}, ch(keys::Tab)},
    {"F1", WindowKey::F1, {}, scan(59)},
    {"F5", WindowKey::F5, {}, scan(63)},
    {"F9", WindowKey::F9, {}, scan(67)},
    {"F10", WindowKey::F10, {}, scan(68)},
    {"F12", WindowKey::F12, {}, scan(134)},
    {"home", WindowKey::Home, {}, scan(71)},
    {"up", WindowKey::Up, {}, scan(72)},
    {"page up", WindowKey::PageUp, {}, scan(73)},
    {"left", WindowKey::Left, {}, scan(75)},
    {"right", WindowKey::Right, {}, scan(77)},
    {"end", WindowKey::End, {}, scan(79)},
    {"down", WindowKey::Down, {}, scan(80)},
    {"page down", WindowKey::PageDown, {}, scan(81)},
    {"insert", WindowKey::Insert, {}, scan(82)},
    {"delete", WindowKey::Delete, {}, scan(83)},
    {"cursor keys ignore Num Lock", WindowKey::Left, {false, true, false}, scan(75)},
    // the keypad: cursor and editing keys with Num Lock off, digits (text input) with it on
    {"keypad 7 is home", WindowKey::Keypad7, {}, scan(71)},
    {"keypad 8 is up", WindowKey::Keypad8, {}, scan(72)},
    {"keypad 9 is page up", WindowKey::Keypad9, {}, scan(73)},
    {"keypad 4 is left", WindowKey::Keypad4, {}, scan(75)},
    {"keypad 5 is nothing", WindowKey::Keypad5, {}, Nothing},
    {"keypad 6 is right", WindowKey::Keypad6, {}, scan(77)},
    {"keypad 1 is end", WindowKey::Keypad1, {}, scan(79)},
    {"keypad 2 is down", WindowKey::Keypad2, {}, scan(80)},
    {"keypad 3 is page down", WindowKey::Keypad3, {}, scan(81)},
    {"keypad 0 is insert", WindowKey::Keypad0, {}, scan(82)},
    {"keypad point is delete", WindowKey::KeypadPeriod, {}, scan(83)},
    {"keypad 7 with Num Lock", WindowKey::Keypad7, {false, true, false}, Nothing},
    {"keypad 0 with Num Lock", WindowKey::Keypad0, {false, true, false}, Nothing},
    {"keypad point with Num Lock", WindowKey::KeypadPeriod, {false, true, false}, Nothing},
    // full screen: F11 and Alt+Enter, once however long they are held
    {"F11", WindowKey::F11, {}, Toggle},
    {"F11 with Alt", WindowKey::F11, {true, false, false}, Toggle},
    {"F11 held", WindowKey::F11, {false, false, true}, Nothing},
    {"alt enter", WindowKey::Enter, {true, false, false}, Toggle},
    {"alt enter held", WindowKey::Enter, {true, false, true}, Nothing},
    {"alt escape is escape", WindowKey::Escape, {true, false, false}, ch(keys::Escape)},
    // printable keys come as text input
    {"another key", WindowKey::Other, {}, Nothing},
};

TEST(KeyMeaning, TableOfKeys) {
    for (const KeyCase& c : KeyCases) {
        SCOPED_TRACE(c.what);
        const KeyMeaning got = key_meaning(c.key, c.state);
        // Compared as integers so that a failure prints readable numbers.
        EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(c.meaning.kind));
        EXPECT_EQ(got.key, c.meaning.key) << "got code " << key_code_of(got.key);
    }
}

TEST(KeyMeaning, TextInputGivesPrintableCharactersOnly) {
    struct Case {
        std::string text;
        std::string keys;
    };
    // The texts are UTF-8. Each byte outside the printable ASCII range is dropped by itself, so
    // the three bytes of the euro sign vanish and the x and y around them survive in order.
    const Case cases[] = {
        {"a", "a"},
        {"Y", "Y"},
        {" ~!09", " ~!09"},
        {"\xc3\xa9", ""},          // é: two bytes, neither a key of the clock
        {"x\xe2\x82\xacy", "xy"},  // € between two letters
        {"\t\r\x1b\x7f", ""},      // control characters and DEL come as keys, never as text
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string got;
        text_keys(c.text, [&got](KeyText k) {
            // An ASSERT in a lambda returns from the lambda only, which must give void for that.
            // The character is then not added, and the comparison after the call still runs.
            ASSERT_EQ(k.length, 1);
            got += k.chars[0];
        });
        EXPECT_EQ(got, c.keys);
    }
}

TEST(KeyMeaning, BrowserNamesGiveTheSameKeys) {
    struct Case {
        const char* name;
        WindowKey key;
    };
    // Names match exactly and with their case: "escape" and "Up" are no keys here, though "Escape"
    // and "ArrowUp" are. Unknown names and the empty one give Other instead of failing.
    const Case cases[] = {
        {"Escape", WindowKey::Escape},   {"Enter", WindowKey::Enter},       {"Backspace", WindowKey::Backspace},
        {"Tab", WindowKey::Tab},         {"F1", WindowKey::F1},             {"F10", WindowKey::F10},
        {"F11", WindowKey::F11},         {"F12", WindowKey::F12},           {"Home", WindowKey::Home},
        {"ArrowUp", WindowKey::Up},      {"PageUp", WindowKey::PageUp},     {"ArrowLeft", WindowKey::Left},
        {"ArrowRight", WindowKey::Right}, {"End", WindowKey::End},          {"ArrowDown", WindowKey::Down},
        {"PageDown", WindowKey::PageDown}, {"Insert", WindowKey::Insert},   {"Delete", WindowKey::Delete},
        // names that are no key of the table
        {"a", WindowKey::Other},         {"Up", WindowKey::Other},          {"escape", WindowKey::Other},
        {"F13", WindowKey::Other},       {"", WindowKey::Other},            {"Shift", WindowKey::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(window_key_named(c.name)), static_cast<int>(c.key));
    }
}

// The page reads keys by this table alone: each name gives, without and with Alt, what the
// window gives for the same key.
TEST(KeyMeaning, TheBrowsersTableIsTheWindowsTable) {
    // The table is one string of rows, each written as name:code:code with Alt and closed by a
    // comma, the last one too. The loop relies on that closing comma to end exactly at the table's
    // size.
    const std::string table = browser_key_table();
    for (std::size_t at = 0; at < table.size();) {
        const std::size_t end = table.find(',', at);
        ASSERT_NE(end, std::string::npos) << "every row ends in a comma";
        const std::string row = table.substr(at, end - at);
        at = end + 1;
        const std::size_t c1 = row.find(':');
        // If the first colon is absent, c1 is npos and c1 + 1 wraps to 0, so this search finds
        // nothing either. The one check on c2 thus covers both colons.
        const std::size_t c2 = row.find(':', c1 + 1);
        ASSERT_NE(c2, std::string::npos) << row;
        const std::string name = row.substr(0, c1);
        const WindowKey key = window_key_named(name);
        // A name the window does not know would come back as Other and give -1 twice. Stopping
        // here keeps a misspelt row from passing as a key without meaning.
        ASSERT_NE(static_cast<int>(key), static_cast<int>(WindowKey::Other)) << name;
        // Folds a meaning into the single number a row holds: the toggle code for full screen, the
        // key's code for a key, and -1 for nothing.
        const auto code = [](const KeyMeaning& m) {
            return m.kind == Kind::ToggleFullscreen ? BrowserToggleCode
                   : m.kind == Kind::Key            ? key_code_of(m.key)
                                                    : -1;
        };
        // For "Enter:13:-2," the text between the colons is 13, the code of plain Enter, and the
        // text after the second colon is -2, the toggle that Alt+Enter gives.
        EXPECT_EQ(std::stoi(row.substr(c1 + 1, c2 - c1 - 1)), code(key_meaning(key, {}))) << row;
        EXPECT_EQ(std::stoi(row.substr(c2 + 1)), code(key_meaning(key, KeyState{true, false, false}))) << row;
    }
    // A few rows as the page sees them.
    for (const char* row : {"Escape:27:27,", "Enter:13:-2,", "F11:-2:-2,", "F5:319:319,", "ArrowUp:328:328,"})
        EXPECT_NE(table.find(row), std::string::npos) << row;
    EXPECT_EQ(table.find("Keypad"), std::string::npos) << "a browser names the keypad's keys by their meaning";
}

TEST(KeyMeaning, CodesOfThePageRoundTrip) {
    const KeyText keysToCode[] = {KeyText::character(' '), KeyText::character('~'), KeyText::character(keys::Escape),
                                  KeyText::scan(59), KeyText::scan(134), KeyText::scan(0)};
    // A character keeps its own code, and a scan code is moved up by 256, so 59 becomes 315. Scan
    // code 0 becomes 256 and so stays distinct from having no key at all.
    const int codes[] = {32, 126, 27, 256 + 59, 256 + 134, 256};
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(key_code_of(keysToCode[i]), codes[i]);
        EXPECT_EQ(key_of_code(codes[i]), keysToCode[i]);
    }
    EXPECT_EQ(key_code_of(KeyText::none()), -1);
    // The codes that name a key end at 256 + 255 = 511, so 512 is the first one past them. -1, the
    // code of no key, leads back to an empty key.
    for (const int bad : {-1, -256, 512, INT_MAX}) EXPECT_TRUE(key_of_code(bad).empty()) << bad;
}

// ---- full screen ----

TEST(FullscreenState, SavesThePlaceAndSizeAndGivesThemBack) {
    struct Case {
        const char* what;
        WindowRect windowed;
        bool byHand;
        WindowRect back;
    };
    // A negative x is an ordinary place, as on a display to the left, and is given back as it was.
    // A width of 0 means the size was not known, and then even a known position is dropped:
    // leaving gives the empty rectangle.
    const Case cases[] = {
        {"with a window manager", {100, 50, 960, 720}, false, {100, 50, 960, 720}},
        {"by hand", {-20, 0, 640, 480}, true, {-20, 0, 640, 480}},
        {"size not known", {5, 5, 0, 0}, false, {}},
        {"width not known", {5, 5, 0, 300}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FullscreenState f;
        EXPECT_FALSE(f.on());
        EXPECT_FALSE(f.holds_screensaver());
        EXPECT_FALSE(f.hides_still_pointer());
        f.enter(c.windowed, c.byHand);
        EXPECT_TRUE(f.on());
        EXPECT_EQ(f.by_hand(), c.byHand);
        EXPECT_TRUE(f.holds_screensaver());
        EXPECT_TRUE(f.hides_still_pointer());
        // A second enter while on keeps the first place: the window covers the display by now.
        f.enter({0, 0, 3840, 2160}, !c.byHand);
        // The second enter passed the opposite flag as well as another rectangle, so this shows
        // that neither replaced what the first one saved.
        EXPECT_EQ(f.by_hand(), c.byHand);
        // Leaving hands over the saved rectangle and clears the state in the same call, so the
        // caller has to use the result at once.
        EXPECT_EQ(f.leave(), c.back);
        EXPECT_FALSE(f.on());
        EXPECT_FALSE(f.by_hand());
        EXPECT_FALSE(f.holds_screensaver());
        // Leaving twice gives nothing to go back to.
        EXPECT_EQ(f.leave(), WindowRect{});
    }
}

TEST(FullscreenState, DoubleClickTogglesAtEverySecondClick) {
    struct Case {
        bool left;
        int clicks;
        bool foreign;
        bool toggles;
    };
    // A toggle needs the left button, a positive even count and a click that is not foreign. A
    // fast run of four clicks toggles at 2 and at 4, ending where it began. The count -2 is even
    // too, but must not toggle.
    const Case cases[] = {
        {true, 1, false, false}, {true, 2, false, true},  {true, 3, false, false}, {true, 4, false, true},
        {false, 2, false, false}, {true, 2, true, false}, {true, 0, false, false}, {true, -2, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(click_toggles_fullscreen(c.left, c.clicks, c.foreign), c.toggles)
            << "left " << c.left << " clicks " << c.clicks << " foreign " << c.foreign;
    }
}

// ---- one wait ----

TEST(WaitEnds, TheDeadlineAKeyASettingOfTheClockOrAContinueEndAWait) {
    constexpr std::int64_t S = NanosPerSecond;
    constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();
    enum class Came { None, Key, ClockSet, Continued };
    struct Case {
        const char* what;
        bool capped;
        bool wakeOnInput;
        Came came;
        std::int64_t deadline;     // on the wall clock, which reads 100 s at the start
        std::int64_t elapsed;      // since the start, on both clocks
        // Nanoseconds still to wait. 0 means the wait is over, and a deadline already passed gives
        // 0 rather than a negative number.
        std::int64_t left;
    };
    // An uncapped wait is the deadline less the wall clock: 103 s - 102 s leaves 1 s. A capped one
    // takes the smaller of that and what remains of WaitCap since begin, so a quarter second in
    // leaves WaitCap - S / 4. A key ends the wait only when input may wake it; a clock setting or
    // a continue ends it regardless.
    const Case cases[] = {
        {"to the deadline", false, true, Came::None, 103 * S, 0, 3 * S},
        {"later on", false, true, Came::None, 103 * S, 2 * S, S},
        {"deadline reached", false, true, Came::None, 103 * S, 3 * S, 0},
        {"deadline passed", false, true, Came::None, 103 * S, 5 * S, 0},
        {"never, seeing the clock", false, true, Came::None, Never, 0, Never - 100 * S},
        {"never, capped", true, true, Came::None, Never, 0, WaitCap},
        {"capped, the cap counts from the start", true, true, Came::None, Never, S / 4, WaitCap - S / 4},
        {"capped, past the cap", true, true, Came::None, Never, 2 * S, 0},
        {"capped, a near deadline", true, true, Came::None, 100 * S + S / 2, 0, S / 2},
        {"a key ends it", false, true, Came::Key, 103 * S, 0, 0},
        {"a key during a wait that input does not end", false, false, Came::Key, 103 * S, 0, 3 * S},
        {"a setting of the clock", false, false, Came::ClockSet, 103 * S, 0, 0},
        {"a continue after a stop", false, false, Came::Continued, 103 * S, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitEnds ends;
        // The steady clock starts at 7 s while the wall clock reads 100 s. Keeping them apart
        // makes a mix-up of the two arguments show as a wrong result.
        const std::int64_t mono = 7 * S;
        // begin has to come before the event is noted, because it clears whatever was noted
        // earlier.
        ends.begin(mono, c.capped);
        switch (c.came) {
            case Came::Key: ends.key_arrived(); break;
            case Came::ClockSet: ends.clock_set(); break;
            case Came::Continued: ends.continued(); break;
            case Came::None: break;
        }
        EXPECT_EQ(ends.left(c.deadline, c.wakeOnInput, 100 * S + c.elapsed, mono + c.elapsed), c.left);
    }
    // A pause takes note of a setting of the clock and goes on; a new wait starts clear.
    WaitEnds ends;
    ends.begin(0, false);
    ends.clock_set();
    // Taking the note also clears it. The second call therefore gives false, and the wait below
    // runs its full second, 10 s - 9 s, instead of ending at once.
    EXPECT_TRUE(ends.take_clock_set());
    EXPECT_FALSE(ends.take_clock_set());
    EXPECT_EQ(ends.left(10 * S, true, 9 * S, 0), S);
    ends.key_arrived();
    ends.continued();
    // Both events above would each end the old wait. Beginning again drops them, so the new wait
    // has its full second.
    ends.begin(0, false);
    EXPECT_EQ(ends.left(10 * S, true, 9 * S, 0), S);
}

// ---- the still pointer ----

TEST(PointerStillness, HidesOnceAfterTwoStillSecondsAndShowsOnMotion) {
    constexpr std::int64_t S = NanosPerSecond;
    PointerStillness p;
    EXPECT_FALSE(p.watching());
    // Without a motion there is no moment to hide at, so even a late clock hides nothing.
    EXPECT_FALSE(p.take_hide(100 * S));
    EXPECT_EQ(p.sleep_limit(0, 5 * S), 5 * S) << "nothing to wake for";

    EXPECT_TRUE(p.moved(10 * S)) << "the first motion shows the pointer";
    EXPECT_FALSE(p.moved(11 * S)) << "motion of a shown pointer";
    // the hiding moment is two seconds after the last motion
    EXPECT_EQ(p.sleep_limit(11 * S, 60 * S), 2 * S);
    EXPECT_EQ(p.sleep_limit(12 * S, 60 * S), S);
    EXPECT_EQ(p.sleep_limit(12 * S, S / 2), S / 2) << "a shorter sleep is kept";
    EXPECT_EQ(p.sleep_limit(14 * S, 60 * S), 0) << "overdue: no sleep";
    // One nanosecond before the moment the pointer stays. At exactly 13 s it hides.
    EXPECT_FALSE(p.take_hide(13 * S - 1));
    EXPECT_TRUE(p.take_hide(13 * S));
    EXPECT_FALSE(p.take_hide(14 * S)) << "hidden once";
    // Hiding ends the watch, so the sleep asked for next passes through uncut and the loop is not
    // woken for a pointer already hidden.
    EXPECT_FALSE(p.watching());
    EXPECT_EQ(p.sleep_limit(14 * S, 60 * S), 60 * S);
    EXPECT_TRUE(p.moved(20 * S)) << "motion shows the hidden pointer";
    p.stop();
    EXPECT_FALSE(p.take_hide(30 * S)) << "out of full screen it never hides";
}

TEST(PointerStillness, ClockAtItsEndsStillHides) {
    PointerStillness p;
    // Two seconds added to this time would overflow a signed 64-bit integer. The hiding moment has
    // to stop at the largest value instead, which the clock can still reach one nanosecond later.
    p.moved(std::numeric_limits<std::int64_t>::max() - 1);
    EXPECT_FALSE(p.take_hide(std::numeric_limits<std::int64_t>::max() - 1));
    EXPECT_TRUE(p.take_hide(std::numeric_limits<std::int64_t>::max()));
    // Here the hiding moment works out as exactly 0. It must count as a real moment and not as a
    // sign that nothing is being watched.
    p.moved(-PointerStillness::Stillness);
    EXPECT_TRUE(p.watching());
    EXPECT_TRUE(p.take_hide(1));
}

// ---- sizes ----

TEST(WindowSizes, FirstRectIsCentredOnTheUsableArea) {
    struct Case {
        int preferredW, preferredH;
        WindowRect usable;
        WindowRect rect;
    };
    // The rectangle is the area's origin plus half the space left over. For 1920 x 1080 and a 1056
    // x 792 window that is 864 / 2 = 432 and 288 / 2 = 144. Under the panel, 285 / 2 rounds down
    // to 142, and adding 27 gives 169. With no usable area the default size is placed at 0,0.
    const Case cases[] = {
        {0, 0, {0, 0, 1920, 1080}, {432, 144, 1056, 792}},
        {0, 0, {0, 27, 1920, 1053}, {448, 169, 1024, 768}},     // under a panel on top
        {0, 0, {1920, 0, 1280, 1024}, {2080, 152, 960, 720}},   // the second display
        {800, 600, {0, 0, 1920, 1080}, {560, 240, 800, 600}},
        {0, 0, {}, {0, 0, 960, 720}},          // area unknown
        {0, 0, {10, 10, 0, 900}, {0, 0, 960, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.usable.x << "," << c.usable.y << " " << c.usable.width << "x"
                                        << c.usable.height);
        const WindowSize size = first_window_size(c.preferredW, c.preferredH, c.usable.width, c.usable.height);
        const WindowRect r = first_window_rect(c.preferredW, c.preferredH, c.usable);
        // The size function never sees the origin, so both must agree on the size wherever the
        // display lies.
        EXPECT_EQ(r.width, size.width);
        EXPECT_EQ(r.height, size.height);
        EXPECT_EQ(r, c.rect) << "got " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    // No first size is below the smallest a user may make the window.
    const WindowSize tiny = first_window_size(0, 0, 100, 100);
    EXPECT_GE(tiny.width, MinimumWindowSize.width);
    EXPECT_GE(tiny.height, MinimumWindowSize.height);
}

TEST(WindowSizes, DisplayIsNamedByEitherVariable) {
    struct Case {
        const char* display;
        const char* wayland;
        bool named;
    };
    // A variable set to the empty string counts the same as one that is not set. One non-empty
    // variable of the two is enough.
    const Case cases[] = {
        {nullptr, nullptr, false}, {"", "", false},      {":0", nullptr, true},
        {nullptr, "wayland-0", true}, {"", "wayland-0", true}, {":1", "", true},
    };
    const char* savedDisplay = std::getenv("DISPLAY");
    const char* savedWayland = std::getenv("WAYLAND_DISPLAY");
    // The values are copied before the loop because setenv and unsetenv may invalidate what getenv
    // returned. From here on the old pointers are merely tested for null, to tell unset from
    // empty.
    const std::string keepDisplay = savedDisplay != nullptr ? savedDisplay : "";
    const std::string keepWayland = savedWayland != nullptr ? savedWayland : "";
    // A null value removes the variable, while an empty string sets it to nothing. The table needs
    // both states.
    const auto put = [](const char* name, const char* value) {
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    };
    for (const Case& c : cases) {
        put("DISPLAY", c.display);
        put("WAYLAND_DISPLAY", c.wayland);
        // An EXPECT, so that a failing row does not leave the test before the environment is put
        // back below.
        EXPECT_EQ(display_named(), c.named) << (c.display ? c.display : "(unset)") << " "
                                            << (c.wayland ? c.wayland : "(unset)");
    }
    put("DISPLAY", savedDisplay != nullptr ? keepDisplay.c_str() : nullptr);
    put("WAYLAND_DISPLAY", savedWayland != nullptr ? keepWayland.c_str() : nullptr);
}

// ---- ends of a run ----

TEST(EndReasons, SignalsAreNamedAlikeInEveryBackend) {
    struct Case {
        int signal;
        const char* reason;
    };
    // Three signals have a text of their own. Any other number, even 0, which is no signal, falls
    // back to the general text.
    const Case cases[] = {
        {SIGINT, "interrupted (SIGINT)"},
        {SIGTERM, "terminated (SIGTERM)"},
        {SIGHUP, "hung up (SIGHUP)"},
        {SIGUSR1, "ended by a signal"},
        {0, "ended by a signal"},
    };
    for (const Case& c : cases) EXPECT_STREQ(end_reasons::of_signal(c.signal), c.reason) << c.signal;
}

// ---- the picture ----

TEST(InkPalette, BlendsFromBlackToTheInk) {
    struct Case {
        Rgb ink;
        int level;
        Rgb rgb;
    };
    // Level 0 is black and level 256 the full ink, each channel being ink x level / 256 rounded to
    // the nearest. At level 64 the channels of 33 FF 66 come to 12.75, 63.75 and 25.5, so 13, 64
    // and 26. A channel of 0 stays 0 at every level.
    const Case cases[] = {
        {{0xFF, 0xFF, 0xFF}, 0, {0, 0, 0}},
        {{0xFF, 0xFF, 0xFF}, BlendLevels - 1, {0xFF, 0xFF, 0xFF}},
        {{0xFF, 0xFF, 0xFF}, 128, {0x80, 0x80, 0x80}},
        {{0x33, 0xFF, 0x66}, 256, {0x33, 0xFF, 0x66}},
        {{0x33, 0xFF, 0x66}, 64, {0x0D, 0x40, 0x1A}},  // 12.75, 63.75, 25.5: to the nearest
        {{0xFF, 0xB0, 0x00}, 1, {1, 1, 0}},            // 0.996, 0.69 round up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        EXPECT_EQ(ink_at_level(c.ink, c.level), c.rgb);
    }
    // The alpha byte is set to FF at the top, so black is not the word 0.
    EXPECT_EQ(argb_of({0x12, 0x34, 0x56}), 0xFF123456u);
    EXPECT_EQ(argb_of({0, 0, 0}), ArgbBlack);
}

// An image of the window with a border around it that nothing may touch.
struct Image {
    // Its top byte is DE, while argb_of puts FF there, so no mapped colour can be mistaken for an
    // untouched guard word.
    static constexpr std::uint32_t Guard = 0xDEADBEEFu;
    // The pitch counts the border on both sides: a width of 640 with a border of 3 gives rows of
    // 646 words. Drawing code that steps by width instead of pitch would run into the guard.
    Image(int w, int h, int border) : width(w), height(h), pitch(w + 2 * border), pad(border) {
        words.assign(static_cast<std::size_t>(pitch * (h + 2 * border)), Guard);
    }
    // Points at the first pixel inside the border and not at the start of the words. The result
    // borrows this image's memory, so the image must outlive it.
    OutputImage output(std::uint32_t format) {
        return {words.data() + pad * pitch + pad, pitch, width, height, format};
    }
    std::uint32_t at(int x, int y) const { return words[static_cast<std::size_t>((y + pad) * pitch + x + pad)]; }
    bool guard_intact() const {
        for (int y = 0; y < height + 2 * pad; ++y)
            for (int x = 0; x < pitch; ++x) {
                // Inside is half open: the pixel at pad + width already belongs to the border.
                const bool inside = x >= pad && x < pad + width && y >= pad && y < pad + height;
                if (!inside && words[static_cast<std::size_t>(y * pitch + x)] != Guard) return false;
            }
        return true;
    }
    int width, height;
    std::ptrdiff_t pitch;
    int pad;
    std::vector<std::uint32_t> words;
};

std::uint32_t map_argb(Rgb c) { return argb_of(c); }

// A picture drawn in part after each of a run of changes equals a fresh picture of the last
// surface, pixel for pixel, and only the rectangles it reports changed.
TEST(WindowPicture, ChangesDrawnInPartMatchAFreshDrawing) {
    struct Case {
        int width, height;
    };
    // One size with simple proportions, one tall and narrow, and one with odd sides, where surface
    // pixels do not fall evenly on window pixels.
    const Case sizes[] = {{640, 480}, {333, 777}, {1281, 721}};
    // A fixed seed makes each run draw the same blocks, so a failure can be repeated. The
    // generator is shared by the sizes, so each of them sees different blocks.
    std::mt19937 random(7);
    for (const Case& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        WindowPicture picture({0xFF, 0xB0, 0x00});
        Image image(size.width, size.height, 3);
        SurfacePixels surface{};
        ASSERT_EQ(picture.take(surface), RedrawStep::Whole) << "the first picture is drawn whole";
        // Taking a surface does not lay the picture out. That comes with draw_whole, and until
        // then changes must not be drawn in part.
        EXPECT_FALSE(picture.laid_out_for(image.output(1)));
        picture.draw_whole(image.output(1), map_argb);
        EXPECT_FALSE(picture.dirty());
        EXPECT_TRUE(picture.laid_out_for(image.output(1)));
        EXPECT_EQ(picture.take(surface), RedrawStep::Nothing) << "the same picture again";

        for (int round = 0; round < 4; ++round) {
            // Starts from the surface last shown, so the blocks flipped below are the whole
            // difference between the two.
            SurfacePixels next = surface;
            // a few blocks: a colon's dot, a numeral's cell, a lone pixel
            for (int b = 0; b < 1 + round % 3; ++b) {
                const int x0 = static_cast<int>(random() % 600);
                const int y0 = static_cast<int>(random() % 180);
                const int w = 1 + static_cast<int>(random() % 40);
                const int h = 1 + static_cast<int>(random() % 20);
                // Pixels are flipped and not set, so a block changes lit and dark ones alike. The
                // std::min bounds keep it on the surface.
                for (int y = y0; y < std::min(ScreenHeight, y0 + h); ++y)
                    for (int x = x0; x < std::min(ScreenWidth, x0 + w); ++x)
                        next[static_cast<std::size_t>(y * ScreenWidth + x)] ^= 1;
            }
            // A deep copy, words included, taken before the partial drawing. It shows later which
            // window pixels really changed.
            const Image before = image;
            ASSERT_EQ(picture.take(next), RedrawStep::Changed);
            ASSERT_TRUE(picture.laid_out_for(image.output(1)));
            std::array<FitBox, MaxChangedRects> drawn{};
            // No colour mapping is passed here: the partial drawing works with the colours mapped
            // by draw_whole. Only the first count entries of drawn are meaningful.
            const int count = picture.draw_changed(image.output(1), drawn);
            ASSERT_GT(count, 0);
            surface = next;

            // The reference has no history: a new picture of the same ink drawn whole, so an error
            // that builds up over the rounds in the partly drawn image shows up.
            WindowPicture fresh({0xFF, 0xB0, 0x00});
            Image whole(size.width, size.height, 0);
            fresh.take(surface);
            fresh.draw_whole(whole.output(1), map_argb);
            ASSERT_TRUE(image.guard_intact());
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < size.width; ++x) {
                    ASSERT_EQ(image.at(x, y), whole.at(x, y)) << "pixel " << x << "," << y << " round " << round;
                    // The check runs one way. A changed pixel must lie in a reported rectangle,
                    // but a rectangle may also cover pixels that stayed the same.
                    if (image.at(x, y) == before.at(x, y)) continue;
                    bool reported = false;
                    for (int i = 0; i < count; ++i) {
                        const FitBox& r = drawn[static_cast<std::size_t>(i)];
                        reported = reported || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
                    }
                    ASSERT_TRUE(reported) << "pixel " << x << "," << y << " changed outside the reported rectangles";
                }
            }
        }
    }
}

// A change of the written part seen before is not worked out again; one that only looks like
// it (the same part written, the same pixels before or the same after, but not both) must be.
// After every step the picture equals a fresh drawing of the surface.
TEST(WindowPicture, AChangeSeenBeforeIsDrawnAsAFreshOne) {
    const SurfaceRect written{300, 70, 339, 129};  // the colon's box and a numeral's edge beside it
    // Takes the surface by value and returns the changed copy, so face stays as it is. It sets
    // pixels inside the written rectangle only, whose bounds are inclusive, unlike those of a
    // FitBox.
    const auto with = [&written](SurfacePixels p, bool dots, bool edge) {
        for (int y = written.y0; y <= written.y1; ++y) {
            for (int x = written.x0; x <= written.x1; ++x) {
                const bool dot = x >= 309 && x <= 329 && ((y >= 77 && y <= 85) || (y >= 113 && y <= 121));
                const bool numeral = x >= 335 && y >= 95 && y <= 100;
                if ((dots && dot) || (edge && numeral)) p[static_cast<std::size_t>(y * ScreenWidth + x)] = 1;
            }
        }
        return p;
    };
    SurfacePixels face{};
    // A dotted row below the written part, the same in all four surfaces, so the drawing has
    // content there that must stay untouched.
    for (int x = 0; x < ScreenWidth; x += 3) face[static_cast<std::size_t>(150 * ScreenWidth + x)] = 1;
    const SurfacePixels lit = with(face, true, false);
    const SurfacePixels dark = face;
    const SurfacePixels litAndEdge = with(face, true, true);
    const SurfacePixels darkAndEdge = with(face, false, true);
    struct Step {
        const char* what;
        const SurfacePixels* next;
    };
    // The order matters. Step three repeats the change of step one and may reuse its work. Step
    // six ends in the same surface as step two but starts with the edge lit: reusing step two
    // there would leave the edge standing. Step eight starts like step two but must end with the
    // edge lit.
    const Step steps[] = {
        {"lit", &lit},
        {"put out", &dark},
        {"lit again (seen before)", &lit},
        {"put out again (seen before)", &dark},
        {"lit, with the numeral's edge", &litAndEdge},
        {"put out from there (the same after, not the same before)", &dark},
        {"lit", &lit},
        {"put out, leaving the edge (the same before, not the same after)", &darkAndEdge},
        {"lit from there", &litAndEdge},
        {"put out, the edge gone", &dark},
    };
    WindowPicture picture;
    Image image(800, 600, 2);
    // Taken without a written part, since there is no earlier picture to differ from. The steps
    // then start from dark.
    picture.take(dark);
    picture.draw_whole(image.output(1), map_argb);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Each step differs from the one before it only inside the written rectangle passed along,
        // so the comparison can be limited to that part.
        ASSERT_EQ(picture.take(*step.next, written), RedrawStep::Changed);
        std::array<FitBox, MaxChangedRects> drawn{};
        picture.draw_changed(image.output(1), drawn);
        WindowPicture fresh;
        Image whole(800, 600, 0);
        fresh.take(*step.next);
        fresh.draw_whole(whole.output(1), map_argb);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) ASSERT_EQ(image.at(x, y), whole.at(x, y)) << "pixel " << x << "," << y;
        // After the drawing the picture counts this surface as shown, so offering it again asks
        // for no work.
        EXPECT_EQ(picture.take(*step.next, written), RedrawStep::Nothing) << "the same picture again";
    }
    ASSERT_TRUE(image.guard_intact());
}

TEST(WindowPicture, NewSizeOrFormatOrUncoveringDrawsWhole) {
    WindowPicture picture({0x33, 0xFF, 0x66});
    Image image(800, 600, 0);
    SurfacePixels surface{};
    surface[100 * ScreenWidth + 320] = 1;
    picture.take(surface);
    int mapped = 0;
    // Counts how often a colour is mapped, which tells a fresh mapping from colours kept from
    // before.
    const auto counting = [&mapped](Rgb c) {
        ++mapped;
        return argb_of(c);
    };
    picture.draw_whole(image.output(7), counting);
    EXPECT_EQ(mapped, BlendLevels) << "every level mapped once";
    // The place where the lit surface pixel lands in the window, kept to compare with the same
    // place in another format below.
    const std::uint32_t lit = image.at(400, 301);

    // The same format: the levels are not asked again.
    picture.invalidate();
    EXPECT_TRUE(picture.dirty());
    EXPECT_EQ(picture.take(surface), RedrawStep::Whole) << "uncovered: whole, even unchanged";
    picture.draw_whole(image.output(7), counting);
    // The count has not moved, so a whole drawing in a known format reuses its colours.
    EXPECT_EQ(mapped, BlendLevels);

    surface[0] = 1;
    EXPECT_EQ(picture.take(surface), RedrawStep::Changed);
    Image bigger(1024, 768, 0);
    // Changed alone does not permit a partial drawing. The size, the format and the presence of
    // pixels must also match the last whole one, and each of these checks breaks one of them.
    EXPECT_FALSE(picture.laid_out_for(bigger.output(7))) << "resized";
    EXPECT_FALSE(picture.laid_out_for(image.output(8))) << "another format";
    EXPECT_TRUE(picture.laid_out_for(image.output(7)));
    OutputImage none = image.output(7);
    none.pixels = nullptr;
    EXPECT_FALSE(picture.laid_out_for(none)) << "no pixels";

    // Another format maps the ink again, in that format.
    picture.draw_whole(image.output(8), [](Rgb c) { return argb_of({c.b, c.g, c.r}); });
    // The new mapping swaps red and blue, so the low byte of the old word is now expected as red.
    // Full ink, FF33FF66, would become FF66FF33.
    EXPECT_EQ(image.at(400, 301), argb_of({static_cast<std::uint8_t>(lit & 0xFF),
                                           static_cast<std::uint8_t>(lit >> 8 & 0xFF),
                                           static_cast<std::uint8_t>(lit >> 16 & 0xFF)}));
    // Black looks the same with red and blue swapped, so the comparison above proves something
    // only if this pixel is lit.
    EXPECT_NE(image.at(400, 301), ArgbBlack);

    // A picture forgotten (the window made again) draws whole and maps its format afresh.
    picture.forget();
    // The picture and the colours of its format are dropped by separate calls. A window made again
    // needs both, as its pixel format may differ.
    picture.forget_format();
    EXPECT_EQ(picture.take(surface), RedrawStep::Whole);
    EXPECT_FALSE(picture.laid_out_for(image.output(8)));
}

TEST(WindowPicture, ReplaceSaysWhetherThePictureChanged) {
    WindowPicture picture;
    SurfacePixels a{};
    SurfacePixels b{};
    // The two surfaces differ in the very last pixel, so a comparison that stops early would call
    // them equal.
    b[ScreenWidth * ScreenHeight - 1] = 1;
    EXPECT_TRUE(picture.replace(a)) << "the first picture";
    EXPECT_FALSE(picture.replace(a));
    EXPECT_TRUE(picture.replace(b));
    EXPECT_EQ(picture.shown(), b);
    picture.forget();
    // The same surface was shown just before, but once forgotten it counts as new, so a window
    // made again gets its picture.
    EXPECT_TRUE(picture.replace(b)) << "forgotten: shown again";
}

}  // namespace
}  // namespace clx
