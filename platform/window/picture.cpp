/*
 * Keeps a copy of the surface on show, finds what a new surface changes in it, and redraws just
 * the output pixels those changes reach. A backend calls take first; it updates shown_ and leaves
 * the changed rectangles in changed_, which draw_changed then scales into the image. A whole
 * drawing lays the scaler out afresh and clears dirty_. Two small caches save repeated work:
 * changes_ remembers comparisons of surface pixels, scaled_ remembers finished output pixels. Both
 * replace their least recently used entry, by the shared counter uses_.
 */
#include "platform/window/picture.h"

#include "platform/window/drift.h"

#include <algorithm>
#include <cstring>

namespace clx {

namespace {
// Everything that differs lies in `rects`: copying them makes `shown` the new picture.
void copy_rects(SurfacePixels& shown, const SurfacePixels& pixels, const ChangedRects& changed) {
    for (int i = 0; i < changed.count; ++i) {
        const SurfaceRect& r = changed.rects[static_cast<std::size_t>(i)];
        for (int y = r.y0; y <= r.y1; ++y) {
            const auto at = static_cast<std::ptrdiff_t>(y * ScreenWidth + r.x0);
            // Both ends of a rectangle are inside it, hence the + 1: x0 = 8 and x1 = 15 copy 8
            // pixels.
            std::copy_n(pixels.begin() + at, r.x1 - r.x0 + 1, shown.begin() + at);
        }
    }
}
}  // namespace

// Must run while shown_ still holds the old picture, as that is what `before` is compared with. On
// a match it sets changed_ just as a fresh comparison would.
bool WindowPicture::known_change(const SurfacePixels& pixels, const SurfaceRect& written) {
    for (Change& c : changes_) {
        if (c.lastUse == 0 || !(c.written == written)) continue;
        if (!part_holds(shown_.data(), ScreenWidth, written, c.before) || !part_holds(pixels.data(), ScreenWidth, written, c.after))
            continue;
        changed_ = c.rects;
        c.lastUse = ++uses_;
        return true;
    }
    return false;
}

void WindowPicture::keep_change(const SurfacePixels& pixels, const SurfaceRect& written) {
    // Only a part that is not empty and lies wholly on the surface is kept, so known_change, which
    // compares the rectangles first, never reads pixels outside it.
    if (written.empty() || !(on_surface_part(written) == written)) return;
    const auto area = static_cast<std::size_t>(written.x1 - written.x0 + 1) * static_cast<std::size_t>(written.y1 - written.y0 + 1);
    // The limit equals the room reserved in the constructor. A part of 128 x 32 pixels (4096) is
    // still kept, one of 128 x 33 is not.
    if (area > ChangePixels) return;
    // Empty entries have lastUse 0 and so are filled before a used one is replaced.
    Change* k = &changes_[0];
    for (Change& c : changes_) {
        if (c.lastUse < k->lastUse) k = &c;
    }
    k->written = written;
    copy_part(shown_.data(), ScreenWidth, written, k->before);
    copy_part(pixels.data(), ScreenWidth, written, k->after);
    k->rects = changed_;
    k->lastUse = ++uses_;
}

// While dirty_ is set the answer stays Whole, even for an unchanged surface, until a whole drawing
// clears it. That path leaves changed_ as it was, so draw_changed belongs only after Changed.
RedrawStep WindowPicture::take(const SurfacePixels& pixels, const SurfaceRect& written) {
    if (havePicture_ && !dirty_) {
        if (!known_change(pixels, written)) {
            changed_ = changed_rects(shown_.data(), pixels.data(), written);
            keep_change(pixels, written);
        }
        if (changed_.count == 0) return RedrawStep::Nothing;
        // Comes after known_change and keep_change, which both need the old pixels in shown_.
        copy_rects(shown_, pixels, changed_);
        return RedrawStep::Changed;
    }
    if (havePicture_) {
        // Drawn whole, but only the part written can have changed.
        copy_rects(shown_, pixels, changed_rects(shown_.data(), pixels.data(), written));
    } else {
        // With no earlier picture `written` says nothing about the rest of the surface, so all of
        // it is taken.
        shown_ = pixels;
    }
    havePicture_ = true;
    return RedrawStep::Whole;
}

// Leaves dirty_ alone: false means only that the surface is the same, and a window to be drawn
// again for another reason shows in dirty().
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

// Pitch and address are not compared, since each drawing takes them from the image it is given. A
// new drift step is not seen here either; it sets dirty_, which makes take answer Whole.
bool WindowPicture::laid_out_for(const OutputImage& image) const {
    return havePalette_ && image.pixels != nullptr && image.width == laidOutWidth_ &&
           image.height == laidOutHeight_ && image.format == paletteFormat_;
}


bool WindowPicture::copy_scaled(const SurfaceRect& changed, const OutputImage& image, FitBox& box) {
    for (Scaled& k : scaled_) {
        // The whole area the samples read is compared, not just the changed rectangle, because its
        // neighbours also affect the output. Empty entries have layout 0 and never match, as
        // layout_ starts at 1 and only grows.
        if (k.layout != layout_ || !(k.changed == changed) || !part_holds(shown_.data(), ScreenWidth, k.read, k.surface)) continue;
        const auto width = static_cast<std::size_t>(k.box.width);
        const std::uint32_t* from = k.output.data();
        for (int y = 0; y < k.box.height; ++y, from += width) {
            // Kept rows are packed without gaps while the image's rows are `pitch` apart: with a
            // box 40 wide, row 2 starts at 80 in the copy.
            std::memcpy(image.pixels + static_cast<std::ptrdiff_t>(k.box.y + y) * image.pitch + k.box.x, from,
                        width * sizeof(std::uint32_t));
        }
        k.lastUse = ++uses_;
        box = k.box;
        return true;
    }
    return false;
}

// Reads the pixels back from the image, so it must follow the drawing of `box` into that same
// image.
void WindowPicture::keep_scaled(const SurfaceRect& changed, const OutputImage& image, const FitBox& box) {
    SurfaceRect read;
    (void)scaler_.reach(changed, read);
    const auto outputPixels = static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height);
    const auto surfacePixels = static_cast<std::size_t>(read.x1 - read.x0 + 1) * static_cast<std::size_t>(read.y1 - read.y0 + 1);
    if (read.empty() || outputPixels > ScaledOutputPixels || surfacePixels > ScaledSurfacePixels) return;
    Scaled* k = &scaled_[0];
    for (Scaled& c : scaled_) {
        // An entry of an older layout can never match again, so it is reused before any current
        // one is given up.
        if (c.layout != layout_) {
            k = &c;
            break;
        }
        if (c.lastUse < k->lastUse) k = &c;
    }
    k->layout = layout_;
    k->changed = changed;
    k->read = read;
    k->box = box;
    copy_part(shown_.data(), ScreenWidth, read, k->surface);
    // Clearing keeps the reserved memory, and the size test above keeps the new rows within it.
    k->output.clear();
    for (int y = 0; y < box.height; ++y) {
        const std::uint32_t* row = image.pixels + static_cast<std::ptrdiff_t>(box.y + y) * image.pitch + box.x;
        k->output.insert(k->output.end(), row, row + box.width);
    }
    k->lastUse = ++uses_;
}

int WindowPicture::draw_changed(const OutputImage& image, std::array<FitBox, MaxChangedRects>& drawn) {
    int count = 0;
    for (int i = 0; i < changed_.count; ++i) {
        const SurfaceRect& changed = changed_.rects[static_cast<std::size_t>(i)];
        FitBox box;
        if (!copy_scaled(changed, image, box)) {
            box = scaler_.draw_changed(shown_.data(), changed, image.pixels, image.pitch);
            if (box.width > 0 && box.height > 0) keep_scaled(changed, image, box);
        }
        // Empty boxes are left out and the rest packed together: if the second of three changes
        // reaches no output pixel, drawn[0] and drawn[1] are filled and the count is 2.
        if (box.width > 0 && box.height > 0) drawn[static_cast<std::size_t>(count++)] = box;
    }
    return count;
}

void WindowPicture::draw_whole_laid_out(const OutputImage& image) {
    dirty_ = false;
    // The entries of changes_ stay valid, as they hold surface pixels only.
    ++layout_;  // the size, the place or the format may be new: what was kept is stale
    laidOutWidth_ = image.width;
    laidOutHeight_ = image.height;
    scaler_.lay_out(image.width, image.height, box_for(image.width, image.height));
    if (image.pixels != nullptr) scaler_.draw_all(shown_.data(), image.pixels, image.pitch);
}

}  // namespace clx
