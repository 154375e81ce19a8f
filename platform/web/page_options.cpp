/*
 * Checks the query values one after another and gathers them into one PageOptions, stopping at the
 * first bad one. A refusal starts from a fresh PageOptions, so a colour or dial already accepted
 * is dropped along with it.
 */
#include "platform/web/page_options.h"

#include <utility>

#include "platform/values.h"

namespace clx {

namespace {
// Longest piece of a bad value repeated in a message; an address can be very long.
constexpr std::size_t QuotedLimit = 40;
}  // namespace

PageOptions page_options(std::optional<std::string_view> at, std::optional<std::string_view> color,
                         std::optional<std::string_view> twentyFourHour, std::string_view repeated) {
    const auto refused = [](std::string message) {
        PageOptions bad;
        bad.error = std::move(message);
        return bad;
    };
    if (!repeated.empty()) {
        return refused("?" + std::string(repeated) + " is given more than once; give it once");
    }
    PageOptions o;
    if (color) {
        const std::optional<Phosphor> ink = phosphor_named(*color);
        if (!ink) {
            return refused("unknown colour " + quoted(*color, QuotedLimit) + " for ?color; use " + colour_choices());
        }
        o.ink = *ink;
    }
    if (twentyFourHour) {
        // Present but empty is the one accepted form; an absent parameter skips this block and
        // keeps the twelve-hour dial.
        if (!twentyFourHour->empty()) {
            return refused("?24-hour takes no value (" + quoted(*twentyFourHour, QuotedLimit) + " given)");
        }
        o.dial = HourDial::TwentyFour;
    }
    if (at) {
        // An empty result means refused only inside this block, since outside it an empty time
        // just means none was asked for.
        o.at = parse_clock_time(*at);
        if (!o.at) {
            return refused("bad time " + quoted(*at, QuotedLimit) +
                           " for ?at; use HH:MM or HH:MM:SS, from 00:00 to 23:59:59");
        }
    }
    return o;
}

}  // namespace clx
