#include "platform/window/drift.h"

#include <algorithm>

namespace clx {

namespace {

// Where a point bouncing between 0 and `room` stands after `step` moves of `stride` (the move
// that reaches an edge stops there).
int bounce(std::int64_t step, int stride, int room) {
    if (room <= 0) return 0;
    const std::int64_t moves = (room + stride - 1) / stride;  // moves across the room
    const std::int64_t period = 2 * moves;
    std::int64_t k = step % period;
    if (k < 0) k += period;
    const std::int64_t along = k <= moves ? k : period - k;
    return static_cast<int>(std::min<std::int64_t>(room, along * stride));
}

}  // namespace

FitBox drifted_box(int outputWidth, int outputHeight, std::int64_t step) {
    const FitBox full = fit_box(outputWidth, outputHeight);
    if (full.width <= 0 || full.height <= 0) return full;
    FitBox box;
    box.width = std::max(1, full.width * DriftBoxPercent / 100);
    box.height = std::max(1, full.height * DriftBoxPercent / 100);
    const int roomX = outputWidth - box.width;
    const int roomY = outputHeight - box.height;
    // One minute's move: a crossing of the room in its number of minutes, at least a pixel.
    const int strideX = std::max(1, (roomX + DriftMinutesAcross - 1) / DriftMinutesAcross);
    const int strideY = std::max(1, (roomY + DriftMinutesDown - 1) / DriftMinutesDown);
    box.x = bounce(step, strideX, roomX);
    box.y = bounce(step, strideY, roomY);
    return box;
}

}  // namespace clx
