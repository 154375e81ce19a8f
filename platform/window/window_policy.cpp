/*
 * Decides window placement, full-screen changes, wait lengths and pointer hiding from values the
 * caller passes in; only the display check reads the system, through the environment. Each small
 * state machine keeps its own state and shares none. A wait starts with begin, after which left is
 * asked again as events set its flags. For the pointer, moved arms the hiding moment, sleep_limit
 * shortens the sleep to meet it, and take_hide consumes it.
 */
#include "platform/window/window_policy.h"

#include <algorithm>
#include <cstdlib>

#include "platform/window/window_options.h"

namespace clx {

bool display_named() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

WindowRect first_window_rect(int preferredWidth, int preferredHeight, WindowRect usable) {
    const bool known = usable.width > 0 && usable.height > 0;
    const WindowSize size =
        first_window_size(preferredWidth, preferredHeight, known ? usable.width : 0, known ? usable.height : 0);
    if (!known) return {0, 0, size.width, size.height};
    return {usable.x + (usable.width - size.width) / 2, usable.y + (usable.height - size.height) / 2, size.width,
            size.height};
}

void FullscreenState::enter(WindowRect windowed, bool byHand) {
    // A repeated enter must not replace the saved window rectangle with the full-screen one.
    if (on_) return;
    on_ = true;
    byHand_ = byHand;
    windowed_ = windowed;
}

WindowRect FullscreenState::leave() {
    if (!on_) return {};
    // Copied before reset, which wipes windowed_.
    const WindowRect back = windowed_.width > 0 && windowed_.height > 0 ? windowed_ : WindowRect{};
    reset();
    return back;
}

bool click_toggles_fullscreen(bool leftButton, int clicks, bool foreignWindow) {
    // Clicks 2 and 4 toggle but 3 does not, so a quick triple click toggles once.
    return !foreignWindow && leftButton && clicks >= 2 && clicks % 2 == 0;
}

void WaitEnds::begin(std::int64_t monotonicNow, bool capped) {
    keyArrived_ = clockSet_ = continued_ = false;
    capped_ = capped;
    capAt_ = saturating_add(monotonicNow, WaitCap);
}

std::int64_t WaitEnds::left(std::int64_t deadline, bool wakeOnInput, std::int64_t realNow,
                            std::int64_t monotonicNow) const {
    if ((wakeOnInput && keyArrived_) || clockSet_ || continued_) return 0;
    std::int64_t left = deadline > realNow ? saturating_add(deadline, -realNow) : 0;
    // The cap runs on the monotonic clock, so setting the wall clock cannot stretch it.
    if (capped_) left = std::min(left, capAt_ > monotonicNow ? capAt_ - monotonicNow : 0);
    return left;
}

bool PointerStillness::moved(std::int64_t now) {
    // Read before the next line re-arms hideAt_.
    const bool show = hideAt_ == 0;
    hideAt_ = saturating_add(now, Stillness);
    // 0 means "none": a clock that reads exactly -Stillness still hides.
    if (hideAt_ == 0) hideAt_ = 1;
    return show;
}

bool PointerStillness::take_hide(std::int64_t now) {
    if (hideAt_ == 0 || now < hideAt_) return false;
    hideAt_ = 0;
    return true;
}

std::int64_t PointerStillness::sleep_limit(std::int64_t now, std::int64_t longest) const {
    if (hideAt_ == 0) return longest;
    const std::int64_t left = hideAt_ > now ? hideAt_ - now : 0;
    // Raising a negative longest to 0 keeps the bounds in order, as std::clamp requires.
    return std::clamp<std::int64_t>(left, 0, std::max<std::int64_t>(longest, 0));
}

}  // namespace clx
