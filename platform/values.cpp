/*
 * Turns the user's text into checked values and builds the text that messages show. The two
 * parsers answer nullopt for what they do not accept, so a caller must test the result. Quoting
 * and single-line output both go through one escaping routine that works byte by byte.
 */
#include "platform/values.h"

namespace clx {

namespace {
// The value of exactly two decimal digits at text[first], or -1.
int two_digits(std::string_view text, std::size_t first) {
    const char a = text[first];
    const char b = text[first + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}
}  // namespace

std::optional<LocalTime> parse_clock_time(std::string_view text) {
    // Declared out here because text is pointed at it and is read until the function ends.
    std::string padded;
    if (text.size() > 1 && text[1] == ':') {
        padded = "0";
        padded += text;
        text = padded;
    }
    // Only these two lengths pass, which keeps the indexes below in range; "9:5" becomes "09:5",
    // four characters, and is refused.
    if (text.size() != 5 && text.size() != 8) return std::nullopt;
    if (text[2] != ':' || (text.size() == 8 && text[5] != ':')) return std::nullopt;
    const int hour = two_digits(text, 0);
    const int minute = two_digits(text, 3);
    const int second = text.size() == 8 ? two_digits(text, 6) : 0;
    // The tests against 0 also catch the -1 that two_digits returns for a non-digit.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    LocalTime t;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

std::optional<Phosphor> phosphor_named(std::string_view name) {
    // In any case: GREEN and Green are green.
    const auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Only a is folded, so a name in the table must be lower case to match.
            const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
            if (c != b[i]) return false;
        }
        return true;
    };
    for (const PhosphorInk& ink : PhosphorTable)
        if (same(name, ink.name)) return ink.id;
    return std::nullopt;
}

std::string_view colour_name(Phosphor colour) { return phosphor_ink(colour).name; }

std::string colour_choices(bool markDefault) {
    std::string out;
    for (std::size_t i = 0; i < PhosphorTable.size(); ++i) {
        if (i > 0) out += i + 1 == PhosphorTable.size() ? " or " : ", ";
        out += PhosphorTable[i].name;
        if (i == 0 && markDefault) out += " (default)";
    }
    return out;
}

std::string escape_controls(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(text.size());
    std::size_t shown = 0;
    for (const char c : text) {
        // The limit counts input characters, not the longer escapes. With limit 3, "abc" stays
        // whole because the loop ends first, and "abcd" becomes "abc...".
        if (shown++ == limit) {
            out += "...";
            break;
        }
        // As a signed char, a UTF-8 byte from 0x80 up would be negative and pass for a control
        // character.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            constexpr std::string_view Hex = "0123456789abcdef";
            out += "\\x";
            out += Hex[u >> 4];
            out += Hex[u & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

std::string quoted(std::string_view text, std::size_t limit) { return "'" + escape_controls(text, limit) + "'"; }

std::string one_line(std::string text) {
    for (char& c : text) {
        // Done before the escaping, which would otherwise write a line end as \x0a; "\r\n" leaves
        // two blanks.
        if (c == '\n' || c == '\r') c = ' ';
    }
    return escape_controls(text);
}

}  // namespace clx
