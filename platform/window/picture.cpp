#include "platform/window/picture.h"

#include "platform/window/drift.h"

#include <algorithm>

namespace clx {

namespace {
// Everything that differs lies in `rects`: copying them makes `shown` the new picture.
void copy_rects(SurfacePixels& shown, const SurfacePixels& pixels, const ChangedRects& changed) {
    for (int i = 0; i < changed.count; ++i) {
        const SurfaceRect& r = changed.rects[static_cast<std::size_t>(i)];
        for (int y = r.y0; y <= r.y1; ++y) {
            const auto at = static_cast<std::ptrdiff_t>(y * ScreenWidth + r.x0);
            std::copy_n(pixels.begin() + at, r.x1 - r.x0 + 1, shown.begin() + at);
        }
    }
}
}  // namespace

RedrawStep WindowPicture::take(const SurfacePixels& pixels, const SurfaceRect& written) {
    if (havePicture_ && !dirty_) {
        changed_ = changed_rects(shown_.data(), pixels.data(), written);
        if (changed_.count == 0) return RedrawStep::Nothing;
        copy_rects(shown_, pixels, changed_);
        return RedrawStep::Changed;
    }
    if (havePicture_) {
        // Drawn whole, but only the part written can have changed.
        copy_rects(shown_, pixels, changed_rects(shown_.data(), pixels.data(), written));
    } else {
        shown_ = pixels;
    }
    havePicture_ = true;
    return RedrawStep::Whole;
}

bool WindowPicture::replace(const SurfacePixels& pixels, const SurfaceRect& written) {
    if (!havePicture_) {
        shown_ = pixels;
        havePicture_ = true;
        return true;
    }
    const ChangedRects changed = changed_rects(shown_.data(), pixels.data(), written);
    if (changed.count == 0) return false;
    copy_rects(shown_, pixels, changed);
    return true;
}

FitBox WindowPicture::box_for(int outputWidth, int outputHeight) const {
    return drift_ ? drifted_box(outputWidth, outputHeight, *drift_) : fit_box(outputWidth, outputHeight);
}

bool WindowPicture::laid_out_for(const OutputImage& image) const {
    return havePalette_ && image.pixels != nullptr && image.width == laidOutWidth_ &&
           image.height == laidOutHeight_ && image.format == paletteFormat_;
}

int WindowPicture::draw_changed(const OutputImage& image, std::array<FitBox, MaxChangedRects>& drawn) const {
    int count = 0;
    for (int i = 0; i < changed_.count; ++i) {
        const FitBox box = scaler_.draw_changed(shown_.data(), changed_.rects[static_cast<std::size_t>(i)],
                                                image.pixels, image.pitch);
        if (box.width > 0 && box.height > 0) drawn[static_cast<std::size_t>(count++)] = box;
    }
    return count;
}

void WindowPicture::draw_whole_laid_out(const OutputImage& image) {
    dirty_ = false;
    laidOutWidth_ = image.width;
    laidOutHeight_ = image.height;
    scaler_.lay_out(image.width, image.height, box_for(image.width, image.height));
    if (image.pixels != nullptr) scaler_.draw_all(shown_.data(), image.pixels, image.pitch);
}

}  // namespace clx
