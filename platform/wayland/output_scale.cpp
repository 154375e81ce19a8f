/*
 * Turns a logical window size into buffer pixels with integer arithmetic, and picks the largest
 * whole output scale.
 */
#include "platform/wayland/output_scale.h"

#include <algorithm>
#include <cstdint>

namespace clx::wayland {

namespace {

int scaled(int logical, int scale120) {
    const std::int64_t n = static_cast<std::int64_t>(logical) * scale120;
    // Adding half the denominator rounds to nearest: 101 at 180 is 18180, plus 60 is 18240, giving
    // 152.
    return static_cast<int>(std::max<std::int64_t>(1, (n + ScaleDenominator / 2) / ScaleDenominator));
}

}  // namespace

BufferSize buffer_size(int logicalWidth, int logicalHeight, int scale120) {
    if (logicalWidth <= 0 || logicalHeight <= 0) return {};
    const int s = scale120 > 0 ? scale120 : ScaleDenominator;
    return {scaled(logicalWidth, s), scaled(logicalHeight, s)};
}

int whole_buffer_scale(const int* outputScales, int count) {
    int best = 1;
    for (int i = 0; i < count; ++i) best = std::max(best, outputScales[i]);
    return best;
}

}  // namespace clx::wayland
