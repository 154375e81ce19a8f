#include "platform/fit.h"

#include <algorithm>
#include <cstdint>

#include "frame/screen.h"

namespace clx {

namespace {
constexpr int MinWindowWidth = 320;
constexpr int MinWindowHeight = 240;

// a * num / den rounded to the nearest whole number (halves up), for non-negative values.
int scale_rounded(int a, int num, int den) {
    const std::int64_t v = (static_cast<std::int64_t>(a) * num * 2 + den) / (2 * den);
    return static_cast<int>(v);
}

int nine_tenths(int v) { return static_cast<int>(static_cast<std::int64_t>(v) * 9 / 10); }

int ceil_div(int a, int b) { return a / b + (a % b != 0 ? 1 : 0); }

// The largest factor f <= wanted with size * f <= limit (at least 1); no limit when limit <= 0.
int limited_factor(int wanted, int size, int limit) {
    if (limit <= 0) return wanted;
    return std::max(1, std::min(wanted, limit / size));
}
}  // namespace

FitBox fit_box(int outputWidth, int outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) return {};
    FitBox box;
    // Width-limited when w / h <= 4 / 3, else height-limited.
    if (static_cast<std::int64_t>(outputWidth) * BoxAspectHeight <=
        static_cast<std::int64_t>(outputHeight) * BoxAspectWidth) {
        box.width = outputWidth;
        box.height = std::min(outputHeight, scale_rounded(outputWidth, BoxAspectHeight, BoxAspectWidth));
    } else {
        box.height = outputHeight;
        box.width = std::min(outputWidth, scale_rounded(outputHeight, BoxAspectWidth, BoxAspectHeight));
    }
    box.x = (outputWidth - box.width) / 2;
    box.y = (outputHeight - box.height) / 2;
    return box;
}

Prescale prescale_factors(int boxWidth, int boxHeight, int maxWidth, int maxHeight) {
    Prescale f;
    f.x = std::max(1, ceil_div(std::max(boxWidth, 0), ScreenWidth));
    f.y = std::max(1, ceil_div(std::max(boxHeight, 0), ScreenHeight));
    f.x = limited_factor(f.x, ScreenWidth, maxWidth);
    f.y = limited_factor(f.y, ScreenHeight, maxHeight);
    return f;
}

WindowSize first_window_size(int preferredWidth, int preferredHeight, int usableWidth,
                             int usableHeight) {
    WindowSize size{preferredWidth, preferredHeight};
    if (size.width <= 0 || size.height <= 0) size = {640, 480};
    if (usableWidth > 0 && usableHeight > 0 &&
        (size.width > usableWidth || size.height > usableHeight)) {
        const FitBox box = fit_box(nine_tenths(usableWidth), nine_tenths(usableHeight));
        size = {box.width, box.height};
    }
    size.width = std::max(size.width, MinWindowWidth);
    size.height = std::max(size.height, MinWindowHeight);
    return size;
}

}  // namespace clx
