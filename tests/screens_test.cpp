// The title screen and the quit prompt: their text, exactly placed, and the keys they answer.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "clock/clock.h"
#include "screens/screens.h"
#include "support/null_platform.h"

namespace clx {
namespace {

// Each test types keys into a test platform, calls a screen function, then checks its return
// value, the surface and the keys left over. The expected text is a list of lines placed by row
// and column from 1; expected_cells spreads it over a grid of characters, which expect_text_screen
// compares with the surface both as recorded text and as pixels. Keys are either typed ahead,
// where no wait may happen, or come late through LateKeyPlatform, where the screen must wait and
// input must be able to end each wait.
struct Line {
    int row, column;
    std::string_view text;
};

// The spacing inside a line counts as much as its start: with one space fewer before "Pressing",
// the rest of that line would sit one column too far left and fail cell by cell.
const std::vector<Line> TitleText{
    {4, 31, "CHRONOLUMINAX 2.51"},
    {9, 10, "This program generates a running chronoluminax which displays"},
    {10, 12, "your computer's system time in bold, cleverly handcrafted"},
    {11, 22, "numerals on the center of your screen."},
    {13, 10, "The colon can be made solid at any time by pressing 0, whereas"},
    {14, 9, "if you prefer a flashing colon, the keys 1 through 9 can be used"},
    {15, 10, "to customize its duration on each second from shortest (1) to"},
    {16, 10, "longest (9).  Pressing ESC at any time will abort the program."},
    {21, 34, "Press any key"},
};
const std::vector<Line> QuitText{{12, 31, "Quit program? (Y/N)"}};

// The character each cell should hold (0: none), from a list of lines.
std::vector<char> expected_cells(const std::vector<Line>& lines) {
    // A 0 marks a cell that no line covers, while a space inside a line is stored as ' '. The
    // index is counted from 0, so row 1, column 1 is cell 0. A line has to fit in its row, or its
    // end would land at the start of the next.
    std::vector<char> cells(TextRows * TextColumns, 0);
    for (const Line& l : lines)
        for (std::size_t i = 0; i < l.text.size(); ++i)
            cells[static_cast<std::size_t>((l.row - 1) * TextColumns + l.column - 1) + i] = l.text[i];
    return cells;
}

// Every cell of the surface holds exactly its character, in the recorded text and in the
// pixels; every other cell is blank.
void expect_text_screen(const Surface& s, const std::vector<Line>& lines) {
    const std::vector<char> cells = expected_cells(lines);
    for (int row = 1; row <= TextRows; ++row) {
        for (int column = 1; column <= TextColumns; ++column) {
            const char want = cells[static_cast<std::size_t>((row - 1) * TextColumns + column - 1)];
            const char got = s.text_at(row, column);
            // A blank may be recorded as a space or as 0, and the two look alike, so either is
            // accepted for the other. The first wrong cell leaves this helper, which keeps one
            // shifted line from printing a failure for each pixel.
            ASSERT_TRUE(got == want || (want == ' ' && got == 0) || (want == 0 && got == ' '))
                << "row " << row << " column " << column << ": '" << got << "' for '" << want << "'";
            for (int r = 0; r < CellSize; ++r) {
                // The font is asked only for cells that hold a character. The others must be dark
                // in each pixel row, which is how leftovers of an earlier picture are found.
                const std::uint8_t bits = want == 0 ? 0 : font_row(want, r);
                for (int c = 0; c < CellSize; ++c) {
                    const int x = (column - 1) * CellSize + c, y = (row - 1) * CellSize + r;
                    // Bit 7 of a font row is the leftmost pixel: c = 0 shifts by 7, and c = 7
                    // shifts by 0.
                    ASSERT_EQ(s.at(x, y), (bits >> (7 - c)) & 1)
                        << "pixel " << x << "," << y << " in row " << row << " column " << column;
                }
            }
        }
    }
}

// A platform on which a key arrives only after a number of waits.
class LateKeyPlatform : public clx::testing::NullPlatform {
public:
    // The count of waits is kept by the base class, so its call comes first. With keyAfterWaits at
    // 3 the key is typed in the wait that brings the count to 3; a fourth wait means that the
    // caller did not take the key.
    void wait_until(Deadline d, bool wakeOnInput) override {
        NullPlatform::wait_until(d, wakeOnInput);
        // One wait that input could not end turns this false for good, whatever the later waits
        // ask for.
        wokeOnInput = wokeOnInput && wakeOnInput;
        if (waits == keyAfterWaits) type(key);
        ASSERT_LE(waits, keyAfterWaits) << "kept waiting after the key came";
    }
    int keyAfterWaits = 3;
    KeyText key = KeyText::character('x');
    bool wokeOnInput = true;
};

// The platform is declared before the screen because members are built in that order and the
// screen is constructed from it. open_screen runs in the body, when both exist.
struct LateKeyScreen {
    LateKeyPlatform platform;
    Screen screen{platform};
    LateKeyScreen() { open_screen(screen); }
};

TEST(TitleScreen, ShowsTheInstructionsExactlyOnAClearedScreen) {
    clx::testing::TestScreen t;
    // With each pixel lit beforehand, anything the title screen fails to clear shows up in the
    // comparison.
    t.screen.surface.pixels.fill(~Surface::Word{0});  // the last numeral built is still on the screen
    t.platform.type(KeyText::character(' '));
    EXPECT_EQ(show_title_screen(t.screen), TitleChoice::StartClock);
    expect_text_screen(t.screen.surface, TitleText);
    // The title line and the last line cover the pixels they are meant to.
    int left = ScreenWidth, right = -1, top = ScreenHeight, bottom = -1;
    // The first 40 pixel rows are text rows 1 to 5. Only the title, in row 4, has text there, so
    // the box found is the title's own.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (t.screen.surface.at(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    // The 18 characters from column 31 cover columns 31 to 48, so x runs from 30 * 8 = 240 to 48 *
    // 8 - 1 = 383; row 4 covers y from 24 to 31. These are limits, not exact values, since a glyph
    // need not touch the edges of its cell.
    EXPECT_GE(left, 240);
    EXPECT_LE(right, 383);
    EXPECT_GE(top, 24);
    EXPECT_LE(bottom, 31);
}

TEST(TitleScreen, EscEndsEveryOtherKeyStartsTheClock) {
    struct Case {
        KeyText key;
        TitleChoice choice;
    };
    const std::vector<Case> cases{
        {KeyText::character(keys::Escape), TitleChoice::EndAtTitle},
        {KeyText::character(keys::Enter), TitleChoice::StartClock},
        {KeyText::character('5'), TitleChoice::StartClock},
        {KeyText::character('0'), TitleChoice::StartClock},
        {KeyText::character('q'), TitleChoice::StartClock},
        {KeyText::character('Y'), TitleChoice::StartClock},
        {KeyText::scan(keys::Up), TitleChoice::StartClock},
        {KeyText::scan(keys::F1), TitleChoice::StartClock},
        {KeyText::scan(27), TitleChoice::StartClock},  // a scan code of 27 is not ESC
    };
    for (const Case& c : cases) {
        // The code is printed as a number because a key such as ESC has no visible character.
        SCOPED_TRACE(::testing::Message() << "key of length " << c.key.length << " code "
                                          << int(c.key.chars[c.key.length - 1]));
        clx::testing::TestScreen t;
        t.platform.type(c.key);
        // The second key shows how much was read: a call that took two keys would leave nothing
        // for the read_key below.
        t.platform.type(KeyText::character('z'));
        EXPECT_EQ(show_title_screen(t.screen), c.choice);
        EXPECT_EQ(t.platform.waits, 0) << "a key typed ahead is read at once";
        EXPECT_EQ(read_key(t.screen), KeyText::character('z')) << "exactly one key is read";
    }
}

TEST(TitleScreen, WaitsForAKeyWithoutSpinning) {
    // Both outcomes are tried, so that neither way out of the screen depends on the key being
    // there from the start.
    for (KeyText key : {KeyText::character('x'), KeyText::character(keys::Escape)}) {
        LateKeyScreen l;
        l.platform.key = key;
        const TitleChoice choice = show_title_screen(l.screen);
        EXPECT_EQ(choice, key.is(keys::Escape) ? TitleChoice::EndAtTitle : TitleChoice::StartClock);
        EXPECT_EQ(l.platform.waits, 3);
        EXPECT_TRUE(l.platform.wokeOnInput) << "every wait ends when a key arrives";
        EXPECT_GE(l.platform.presents, 1) << "the screen is shown before waiting";
        expect_text_screen(l.screen.surface, TitleText);
    }
}

TEST(QuitPrompt, AsksOnAClearedScreen) {
    clx::testing::TestScreen t;
    t.screen.surface.pixels.fill(~Surface::Word{0});  // the clock face behind it
    t.platform.type(KeyText::character('n'));
    EXPECT_EQ(ask_quit(t.screen), QuitChoice::ResumeClock);
    expect_text_screen(t.screen.surface, QuitText);
}

TEST(QuitPrompt, AnswersAndIgnoredKeys) {
    struct Case {
        std::vector<KeyText> typed;
        QuitChoice choice;
        // Counts the answer and the ignored keys before it: '5', '0', 'Y' gives 3.
        std::size_t keysRead;
    };
    const auto ch = KeyText::character;
    // Scan codes equal to 'Y', 13 and 27 must be ignored, although the characters with those
    // numbers are answers. A line feed is ignored too, while Enter confirms.
    const std::vector<Case> cases{
        {{ch('Y')}, QuitChoice::ConfirmQuit, 1},
        {{ch('y')}, QuitChoice::ConfirmQuit, 1},
        {{ch(keys::Enter)}, QuitChoice::ConfirmQuit, 1},
        {{ch('N')}, QuitChoice::ResumeClock, 1},
        {{ch('n')}, QuitChoice::ResumeClock, 1},
        {{ch(keys::Escape)}, QuitChoice::ResumeClock, 1},
        {{ch('5'), ch('0'), ch('Y')}, QuitChoice::ConfirmQuit, 3},
        {{ch('q'), ch(' '), ch('\n'), ch('n')}, QuitChoice::ResumeClock, 4},
        {{KeyText::scan(keys::F1), KeyText::scan(keys::Down), ch('y')}, QuitChoice::ConfirmQuit, 3},
        {{KeyText::scan('Y'), KeyText::scan(13), KeyText::scan(27), ch('N')}, QuitChoice::ResumeClock, 4},
        {{ch('Y'), ch('N')}, QuitChoice::ConfirmQuit, 1},
        {{ch('n'), ch('y')}, QuitChoice::ResumeClock, 1},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        clx::testing::TestScreen t;
        for (KeyText k : c.typed) t.platform.type(k);
        EXPECT_EQ(ask_quit(t.screen), c.choice);
        EXPECT_EQ(t.platform.waits, 0);
        // The keys after the answer stay in the buffer, in order.
        for (std::size_t k = c.keysRead; k < c.typed.size(); ++k) EXPECT_EQ(read_key(t.screen), c.typed[k]);
        // An empty key means that the buffer has run out, so the prompt and the loop above
        // together took exactly the keys typed.
        EXPECT_TRUE(read_key(t.screen).empty());
    }
}

TEST(QuitPrompt, WaitsForAnAnswerWithoutSpinning) {
    LateKeyScreen l;
    l.platform.key = KeyText::character('y');
    EXPECT_EQ(ask_quit(l.screen), QuitChoice::ConfirmQuit);
    EXPECT_EQ(l.platform.waits, 3);
    EXPECT_TRUE(l.platform.wokeOnInput);
}

// Keys typed quickly on the clock: the ESC is read by the clock's poll, the rest by the prompt.
TEST(QuitPrompt, KeysTypedAfterTheEscThatLeftTheClock) {
    struct Case {
        std::vector<char> typed;
        QuitChoice choice;
    };
    // Each list starts with ESC, which poll_keys must take and then stop. For ESC, 'k', 'n' the
    // prompt skips the 'k' and resumes on the 'n'; a second ESC is itself an answer.
    for (const Case& c : {Case{{'\x1b', 'y'}, QuitChoice::ConfirmQuit},
                          Case{{'\x1b', 'k', 'n'}, QuitChoice::ResumeClock},
                          Case{{'\x1b', '\x1b'}, QuitChoice::ResumeClock},
                          Case{{'\x1b', '3', '\r'}, QuitChoice::ConfirmQuit}}) {
        clx::testing::TestScreen t;
        for (char k : c.typed) t.platform.type(KeyText::character(k));
        // The blinker starts solid with a known hold count, so a '3' that reached it instead of
        // the prompt would show in the checks below.
        ColonBlinker blinker{true, 480'000};
        ASSERT_EQ(poll_keys(t.screen, blinker), KeyResult::QuitRequested);
        EXPECT_EQ(ask_quit(t.screen), c.choice);
        EXPECT_TRUE(blinker.solid) << "a digit at the prompt does not reach the colon";
        EXPECT_EQ(blinker.holdCount, 480'000);
    }
}

}  // namespace
}  // namespace clx
