// What the terminal can show, from the locale and the terminal's own description (TERM,
// COLORTERM): whether it can place characters at all, which characters may be written to it,
// and how many colours it takes. The choice is a pure function of what was read, so that
// every rule can be checked on its own; reading the environment is a separate step.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/phosphor.h"
#include "platform/terminal/term_render.h"

namespace clx {

// What the program found about its terminal, as text.
struct TerminalEnvironment {
    // The locale's character set after setlocale(LC_CTYPE, ""), as nl_langinfo(CODESET)
    // names it ("UTF-8", "ANSI_X3.4-1968", "ISO-8859-1").
    std::string codeset;
    // False when the locale the user asked for is not installed (setlocale refused it), so
    // that the character set above is the C locale's, not the one the user chose.
    bool localeAccepted = true;
    // The locale the user asked for for characters: the first of LC_ALL, LC_CTYPE and LANG
    // that is set and not empty ("" when none is).
    std::string localeName;
    std::optional<std::string> term;       // TERM, when set
    std::optional<std::string> colorTerm;  // COLORTERM, when set
    // Whether TERM's terminfo entry has an alternate screen (smcup); none when no entry of
    // TERM was found.
    std::optional<bool> alternateScreen;
};

// Reads the locale (setlocale(LC_CTYPE, ""), then restored as it was) and TERM and COLORTERM.
TerminalEnvironment read_terminal_environment();

// What the terminal takes.
struct TerminalProfile {
    // False for a terminal that cannot move its cursor (TERM=dumb): the clock cannot be drawn.
    bool addressable = true;
    // The locale's characters are UTF-8; otherwise only plain ASCII may be written.
    bool utf8 = true;
    BlockSet blocks = BlockSet::Quadrants;
    ColourDepth colours = ColourDepth::Sixteen;
    // The clock asks for the alternate screen; where the terminal has none (its terminfo
    // entry has no smcup: the Linux console, a vt100) it clears the screen at its start and
    // end instead.
    bool alternateScreen = true;
};

// The profile of a terminal:
//  - TERM=dumb cannot be drawn on (addressable false);
//  - the characters are UTF-8 when the locale's character set is, or, where the locale asked
//    for is not installed, when its name says UTF-8 (LANG=en_GB.UTF-8 on a machine without
//    it); otherwise only ASCII is written;
//  - blocks: the one asked for (--blocks) if any; else ASCII where the characters are not
//    UTF-8, half blocks on the Linux console (TERM=linux: its font has only the half and full
//    blocks), quadrants everywhere else;
//  - colours: true colour where COLORTERM says truecolor or 24bit (or TERM ends in -direct),
//    the 256-colour palette where TERM names 256color, else the 16 colours;
//  - the alternate screen unless TERM's terminfo entry has none (no entry found: asked for).
TerminalProfile terminal_profile(const TerminalEnvironment& environment, std::optional<BlockSet> asked);

// The one line that says why the clock cannot be drawn on this terminal (TERM=dumb), and what
// to use instead; empty when it can.
std::string terminal_refusal(const TerminalEnvironment& environment);

}  // namespace clx
