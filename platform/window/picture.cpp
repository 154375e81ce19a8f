#include "platform/window/picture.h"

namespace clx {

RedrawStep WindowPicture::take(const SurfacePixels& pixels) {
    if (havePicture_ && !dirty_) {
        changed_ = changed_rects(shown_.data(), pixels.data());
        if (changed_.count == 0) return RedrawStep::Nothing;
        shown_ = pixels;
        return RedrawStep::Changed;
    }
    shown_ = pixels;
    havePicture_ = true;
    return RedrawStep::Whole;
}

bool WindowPicture::replace(const SurfacePixels& pixels) {
    if (havePicture_ && pixels == shown_) return false;
    shown_ = pixels;
    havePicture_ = true;
    return true;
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
    scaler_.lay_out(image.width, image.height);
    if (image.pixels != nullptr) scaler_.draw_all(shown_.data(), image.pixels, image.pitch);
}

}  // namespace clx
