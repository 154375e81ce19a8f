/*
 * Works out what may be written to the terminal in two steps. read_terminal_environment gathers
 * the locale, TERM, COLORTERM and the terminfo answer as plain values; terminal_profile then
 * decides from those values alone, without touching the system. terminal_refusal puts the same
 * decision into words for the user.
 */
#include "platform/terminal/term_profile.h"

#include "platform/terminal/terminfo.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>

namespace clx {

namespace {

// Folds ASCII letters only and does not consult the locale, so the result is the same whichever
// locale is set.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when text holds word, in any case.
bool contains_folded(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; i < word.size() && same; ++i) same = lower(text[at + i]) == lower(word[i]);
        if (same) return true;
    }
    return false;
}

// "UTF-8" as glibc names it, "utf8" and "UTF8" as other systems and locale names write it.
bool names_utf8(std::string_view text) { return contains_folded(text, "utf-8") || contains_folded(text, "utf8"); }

// Copies the value, as getenv's pointer may not outlive a later change of the environment. A
// variable set to nothing gives an empty string, not nullopt.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

TerminalEnvironment read_terminal_environment() {
    TerminalEnvironment e;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            e.localeName = value;
            break;
        }
    }
    // The locale is taken only for this reading and put back as it was: nothing else in the
    // program depends on it.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied before the next setlocale call, which may overwrite the string that current points
    // to.
    const std::string saved = current != nullptr ? current : "C";
    // A refused locale leaves the current one in place, so the codeset read next is then not the
    // user's; terminal_profile goes by localeName in that case. setlocale acts on the whole
    // process, so no other thread should depend on the locale meanwhile.
    e.localeAccepted = std::setlocale(LC_CTYPE, "") != nullptr;
    const char* codeset = ::nl_langinfo(CODESET);
    // Must be copied before the locale is restored, since that can change the text nl_langinfo
    // returned.
    e.codeset = codeset != nullptr ? codeset : "";
    std::setlocale(LC_CTYPE, saved.c_str());
    e.term = variable("TERM");
    e.colorTerm = variable("COLORTERM");
    e.alternateScreen = read_terminfo_alternate_screen();
    return e;
}

TerminalProfile terminal_profile(const TerminalEnvironment& environment, std::optional<BlockSet> asked) {
    TerminalProfile p;
    // An unset TERM is treated as an empty name: addressable, not the Linux console, and 16
    // colours unless COLORTERM says more.
    const std::string_view term = environment.term ? std::string_view(*environment.term) : std::string_view();
    p.addressable = term != "dumb";
    p.utf8 = environment.localeAccepted ? names_utf8(environment.codeset) : names_utf8(environment.localeName);
    const bool linuxConsole = term == "linux" || term.starts_with("linux-");
    // A block set asked for wins even where the locale is not UTF-8.
    if (asked) {
        p.blocks = *asked;
    } else if (!p.utf8) {
        p.blocks = BlockSet::Ascii;
    } else if (linuxConsole) {
        p.blocks = BlockSet::HalfBlocks;
    } else {
        p.blocks = BlockSet::Quadrants;
    }
    const std::string_view colorTerm =
        environment.colorTerm ? std::string_view(*environment.colorTerm) : std::string_view();
    // Tested before the palette, so TERM=xterm-256color with COLORTERM=truecolor gives Direct.
    if (colorTerm == "truecolor" || colorTerm == "24bit" || term.ends_with("-direct")) {
        p.colours = ColourDepth::Direct;
    } else if (contains_folded(term, "256color")) {
        p.colours = ColourDepth::Palette256;
    } else {
        p.colours = ColourDepth::Sixteen;
    }
    p.alternateScreen = environment.alternateScreen.value_or(true);
    return p;
}

std::string terminal_refusal(const TerminalEnvironment& environment) {
    // Passing no block set is enough here, because addressable depends on TERM alone.
    if (terminal_profile(environment, std::nullopt).addressable) return {};
    return "the terminal (TERM=" + environment.term.value_or("") +
           ") cannot move its cursor, so the clock cannot be drawn on it; use --headless to run "
           "without a display, or --snapshot FILE to write the face to an image";
}

}  // namespace clx
