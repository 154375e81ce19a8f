// The terminal's character set and colours, from the locale, TERM and COLORTERM, with --blocks
// over them: first the rule over what was read, then through the real setlocale.
#include "platform/terminal/term_profile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace clx {
namespace {

constexpr auto Half = BlockSet::HalfBlocks;
constexpr auto Quad = BlockSet::Quadrants;
constexpr auto Ascii = BlockSet::Ascii;
constexpr std::optional<BlockSet> None = std::nullopt;

TEST(TermProfile, CharactersFromTheCodesetTermAndBlocks) {
    struct Case {
        const char* codeset;
        bool accepted;
        const char* localeName;
        std::optional<std::string> term;
        std::optional<BlockSet> asked;
        bool utf8;
        BlockSet blocks;
    };
    const Case cases[] = {
        {"UTF-8", true, "C.UTF-8", "xterm-256color", None, true, Quad},
        {"UTF-8", true, "de_DE.UTF-8", "tmux-256color", None, true, Quad},
        {"utf8", true, "x.utf8", "screen", None, true, Quad},
        {"ANSI_X3.4-1968", true, "C", "xterm", None, false, Ascii},
        {"ANSI_X3.4-1968", true, "", "xterm", None, false, Ascii},  // no locale set at all
        {"ISO-8859-1", true, "de_DE", "xterm", None, false, Ascii},
        {"KOI8-R", true, "ru_RU.KOI8-R", "linux", None, false, Ascii},
        // The Linux console's font has the half blocks, not the quadrants.
        {"UTF-8", true, "C.UTF-8", "linux", None, true, Half},
        {"UTF-8", true, "C.UTF-8", "linux-16color", None, true, Half},
        {"ANSI_X3.4-1968", true, "C", "linux", None, false, Ascii},
        // A locale that is not installed leaves the C locale's codeset; its name still says
        // what the user's terminal speaks.
        {"ANSI_X3.4-1968", false, "en_GB.UTF-8", "xterm", None, true, Quad},
        {"ANSI_X3.4-1968", false, "en_GB.ISO-8859-1", "xterm", None, false, Ascii},
        // No TERM: taken as an ordinary terminal.
        {"UTF-8", true, "C.UTF-8", std::nullopt, None, true, Quad},
        // --blocks wins over everything, and ascii is there everywhere.
        {"ANSI_X3.4-1968", true, "C", "xterm", Quad, false, Quad},
        {"UTF-8", true, "C.UTF-8", "linux", BlockSet::Braille, true, BlockSet::Braille},
        {"UTF-8", true, "C.UTF-8", "xterm", Ascii, true, Ascii},
        {"UTF-8", true, "C.UTF-8", "linux", Ascii, true, Ascii},
        {"ANSI_X3.4-1968", true, "C", "xterm", Ascii, false, Ascii},
    };
    for (const Case& c : cases) {
        TerminalEnvironment e;
        e.codeset = c.codeset;
        e.localeAccepted = c.accepted;
        e.localeName = c.localeName;
        e.term = c.term;
        const TerminalProfile p = terminal_profile(e, c.asked);
        SCOPED_TRACE(std::string(c.codeset) + " " + c.localeName + " TERM=" + c.term.value_or("(unset)"));
        EXPECT_TRUE(p.addressable);
        EXPECT_EQ(p.utf8, c.utf8);
        EXPECT_EQ(p.blocks, c.blocks);
    }
}

TEST(TermProfile, ColoursFromColortermAndTerm) {
    struct Case {
        std::optional<std::string> term;
        std::optional<std::string> colorTerm;
        ColourDepth colours;
    };
    const Case cases[] = {
        {"xterm-256color", "truecolor", ColourDepth::Direct},
        {"xterm", "24bit", ColourDepth::Direct},
        {"linux", "truecolor", ColourDepth::Direct},
        {"xterm-direct", std::nullopt, ColourDepth::Direct},
        {"xterm-256color", std::nullopt, ColourDepth::Palette256},
        {"tmux-256color", "", ColourDepth::Palette256},
        {"screen-256color", "yes", ColourDepth::Palette256},  // COLORTERM that names no depth
        {"xterm", std::nullopt, ColourDepth::Sixteen},
        {"linux", std::nullopt, ColourDepth::Sixteen},
        {"vt100", std::nullopt, ColourDepth::Sixteen},
        {std::nullopt, std::nullopt, ColourDepth::Sixteen},
    };
    for (const Case& c : cases) {
        TerminalEnvironment e;
        e.codeset = "UTF-8";
        e.term = c.term;
        e.colorTerm = c.colorTerm;
        EXPECT_EQ(terminal_profile(e, None).colours, c.colours)
            << "TERM=" << c.term.value_or("(unset)") << " COLORTERM=" << c.colorTerm.value_or("(unset)");
    }
}

// The alternate screen is asked for unless TERM's terminfo entry says the terminal has none;
// a TERM without an entry is taken as an ordinary terminal, which has one.
TEST(TermProfile, AlternateScreenFromTheTerminfoEntry) {
    for (const auto& [found, want] : {std::pair{std::optional<bool>(true), true},
                                      std::pair{std::optional<bool>(false), false},
                                      std::pair{std::optional<bool>(), true}}) {
        TerminalEnvironment e;
        e.codeset = "UTF-8";
        e.term = "linux";
        e.alternateScreen = found;
        EXPECT_EQ(terminal_profile(e, std::nullopt).alternateScreen, want);
    }
}

TEST(TermProfile, ADumbTerminalIsRefusedInOneLineNamingTheWaysOut) {
    TerminalEnvironment e;
    e.codeset = "UTF-8";
    for (const std::optional<std::string>& term :
         {std::optional<std::string>("xterm"), std::optional<std::string>("linux"),
          std::optional<std::string>(std::nullopt), std::optional<std::string>("")}) {
        e.term = term;
        EXPECT_EQ(terminal_refusal(e), "") << term.value_or("(unset)");
    }
    e.term = "dumb";
    EXPECT_FALSE(terminal_profile(e, Quad).addressable);  // --blocks does not help
    const std::string refusal = terminal_refusal(e);
    EXPECT_NE(refusal.find("TERM=dumb"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("--headless"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("--snapshot"), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
}

// Sets or unsets environment variables for one test and puts them back afterwards.
class Environment : public ::testing::Test {
protected:
    void set(const char* name, const char* value) {
        if (saved_.find(name) == saved_.end()) {
            const char* old = std::getenv(name);
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(Environment, TheLocaleIsReadThroughSetlocaleAndLeftAsItWas) {
    // C, POSIX and C.UTF-8 are in every Debian installation; the xx_XX names are in none.
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        const char* term;
        std::optional<BlockSet> asked;
        BlockSet blocks;
    };
    const Case cases[] = {
        {nullptr, nullptr, "C.UTF-8", "xterm", None, Quad},
        {"C.UTF-8", nullptr, nullptr, "linux", None, Half},
        {nullptr, "C.UTF-8", "C", "xterm", None, Quad},      // LC_CTYPE before LANG
        {"C", nullptr, "C.UTF-8", "xterm", None, Ascii},     // LC_ALL before everything
        {"", "C", "C.UTF-8", "xterm", None, Ascii},          // an empty LC_ALL counts as unset
        {"POSIX", nullptr, nullptr, "xterm", None, Ascii},
        {nullptr, nullptr, nullptr, "xterm", None, Ascii},   // no locale at all: C
        {"C", nullptr, nullptr, "linux", None, Ascii},
        {"C", nullptr, nullptr, "xterm", Quad, Quad},
        {"C.UTF-8", nullptr, nullptr, "xterm", Ascii, Ascii},
        {"xx_XX.UTF-8", nullptr, nullptr, "xterm", None, Quad},       // not installed
        {"xx_XX.ISO-8859-15", nullptr, nullptr, "xterm", None, Ascii}, // not installed
    };
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    for (const Case& c : cases) {
        set("LC_ALL", c.lcAll);
        set("LC_CTYPE", c.lcCtype);
        set("LANG", c.lang);
        set("TERM", c.term);
        set("COLORTERM", nullptr);
        const TerminalEnvironment e = read_terminal_environment();
        SCOPED_TRACE(std::string("LC_ALL=") + (c.lcAll ? c.lcAll : "(unset)") + " LC_CTYPE=" +
                     (c.lcCtype ? c.lcCtype : "(unset)") + " LANG=" + (c.lang ? c.lang : "(unset)") +
                     " TERM=" + c.term + ": codeset " + e.codeset);
        EXPECT_EQ(terminal_profile(e, c.asked).blocks, c.blocks);
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
    }
    set("TERM", "dumb");
    EXPECT_FALSE(terminal_refusal(read_terminal_environment()).empty());
    set("TERM", nullptr);
    EXPECT_TRUE(terminal_refusal(read_terminal_environment()).empty());
    set("COLORTERM", "truecolor");
    EXPECT_EQ(terminal_profile(read_terminal_environment(), None).colours, ColourDepth::Direct);
}

}  // namespace
}  // namespace clx
