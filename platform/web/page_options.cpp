#include "platform/web/page_options.h"

#include <utility>

namespace clx {

namespace {

// Longest piece of a bad value repeated in a message; an address can be very long.
constexpr std::size_t QuotedLimit = 40;

// The user's text in single quotes, control characters as \xHH, cut after QuotedLimit
// characters: the message stays one short line whatever the address held.
std::string quoted(std::string_view text) {
    std::string out = "'";
    std::size_t shown = 0;
    for (const char c : text) {
        if (shown++ == QuotedLimit) {
            out += "...";
            break;
        }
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
    out += '\'';
    return out;
}

// The value of exactly two decimal digits at text[first], or -1.
int two_digits(std::string_view text, std::size_t first) {
    const char a = text[first];
    const char b = text[first + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

// "HH:MM" or "HH:MM:SS" with two digits a field, or "H:MM[:SS]" for a one-digit hour.
std::optional<LocalTime> clock_time(std::string_view text) {
    std::string padded;
    if (text.size() > 1 && text[1] == ':') {
        padded = "0";
        padded += text;
        text = padded;
    }
    if (text.size() != 5 && text.size() != 8) return std::nullopt;
    if (text[2] != ':' || (text.size() == 8 && text[5] != ':')) return std::nullopt;
    const int hour = two_digits(text, 0);
    const int minute = two_digits(text, 3);
    const int second = text.size() == 8 ? two_digits(text, 6) : 0;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    LocalTime t;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

}  // namespace

Rgb8 ink_rgb(PageInk ink) {
    switch (ink) {
        case PageInk::Green: return {0x33, 0xFF, 0x66};
        case PageInk::Amber: return {0xFF, 0xB0, 0x00};
        case PageInk::White: break;
    }
    return {0xFF, 0xFF, 0xFF};
}

PageOptions page_options(std::optional<std::string_view> at, std::optional<std::string_view> color) {
    const auto refused = [](std::string message) {
        PageOptions bad;
        bad.error = std::move(message);
        return bad;
    };
    PageOptions o;
    if (color) {
        if (*color == "white") {
            o.ink = PageInk::White;
        } else if (*color == "green") {
            o.ink = PageInk::Green;
        } else if (*color == "amber") {
            o.ink = PageInk::Amber;
        } else {
            return refused("unknown colour " + quoted(*color) + " for ?color; use white, green or amber");
        }
    }
    if (at) {
        o.at = clock_time(*at);
        if (!o.at) {
            return refused("bad time " + quoted(*at) + " for ?at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59");
        }
    }
    return o;
}

}  // namespace clx
