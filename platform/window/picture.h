// The picture in a window's own image in memory: the ink and its blend levels in the image's
// pixel format, and the loop that draws, after a change of the surface, only the output pixels
// that the changed surface pixels reach (SharpScaler, platform/fit.h), whole again where the
// image was resized, uncovered or took another format. The backend locks its image, hands it
// over as an OutputImage and sends the rectangles drawn to its display.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>
#include <optional>

#include "frame/screen.h"
#include "platform/fit.h"
#include "platform/phosphor.h"

namespace clx {

// Opaque black and the ink as 0xAARRGGBB words.
inline constexpr std::uint32_t ArgbBlack = 0xFF000000u;
constexpr std::uint32_t argb_of(Rgb c) {
    return 0xFF000000u | static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

// The ink blended with black at `level` (0: black, BlendLevels - 1: the ink), each channel
// rounded to the nearest.
constexpr Rgb ink_at_level(Rgb ink, int level) {
    const auto channel = [level](std::uint8_t v) {
        return static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(level) + 128u) / 256u);
    };
    return {channel(ink.r), channel(ink.g), channel(ink.b)};
}

// A window's image of 32-bit pixels: its top-left pixel, the pixels from one row to the next,
// its size, and its pixel format in the backend's own numbering (a change of format maps the
// palette again).
struct OutputImage {
    std::uint32_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    int width = 0;
    int height = 0;
    std::uint32_t format = 0;
};

// What a backend must draw of a new surface.
enum class RedrawStep : std::uint8_t {
    Nothing,  // the picture on show is this surface already
    Changed,  // draw_changed, then send the rectangles it gives
    Whole,    // draw_whole, then send all of the image
};

class WindowPicture {
public:
    explicit WindowPicture(Rgb ink = {0xFF, 0xFF, 0xFF}) : ink_(ink) {
        // Reserved once, filled as the colon is first drawn at a size: nothing is allocated
        // while the clock runs.
        for (Scaled& k : scaled_) {
            k.surface.reserve(ScaledSurfacePixels);
            k.output.reserve(ScaledOutputPixels);
        }
        for (Change& c : changes_) {
            c.before.reserve(ChangePixels);
            c.after.reserve(ChangePixels);
        }
    }

    // The next drawing is whole (the window was uncovered, resized, switched full screen).
    void invalidate() { dirty_ = true; }
    [[nodiscard]] bool dirty() const { return dirty_; }
    // Forgets the picture on show: the next present draws whole.
    void forget() {
        havePicture_ = false;
        dirty_ = true;
    }

    // Takes `pixels` as the picture to show and says what must be drawn of it. `written` is
    // the part of the surface written since the last picture taken (Surface::touched, gathered
    // over the frames between): only it is compared, and only its changes are copied.
    RedrawStep take(const SurfacePixels& pixels, const SurfaceRect& written = SurfaceRect::whole());
    // Takes `pixels` as the picture to show; true when it differs from the one on show (or
    // none was). For a backend that uploads the whole surface on a change.
    bool replace(const SurfacePixels& pixels, const SurfaceRect& written = SurfaceRect::whole());
    [[nodiscard]] const SurfacePixels& shown() const { return shown_; }

    // True when `image` has the size and format of the last whole drawing, so that a change can
    // be drawn into it; else the backend draws whole instead.
    [[nodiscard]] bool laid_out_for(const OutputImage& image) const;
    // Draws again the output pixels of the last change (take gave Changed) into `image`; gives
    // the rectangles of the output drawn, which never overlap, and their count (0: none). A
    // part drawn before from the same surface pixels (the colon's dots, lit and put out) is
    // copied as it was drawn then, until the next whole drawing lays the output out afresh.
    int draw_changed(const OutputImage& image, std::array<FitBox, MaxChangedRects>& drawn);
    // Draws all of `image`: black bars and the box, laid out for the image's size. mapRgb(Rgb)
    // gives a pixel of the image's format; it is asked for the blend levels again only when
    // the format changed.
    template <class MapRgb>
    void draw_whole(const OutputImage& image, MapRgb&& mapRgb) {
        if (!havePalette_ || image.format != paletteFormat_) {
            auto& palette = scaler_.palette();
            for (int level = 0; level < BlendLevels; ++level)
                palette[static_cast<std::size_t>(level)] = mapRgb(ink_at_level(ink_, level));
            paletteFormat_ = image.format;
            havePalette_ = true;
        }
        draw_whole_laid_out(image);
    }
    // The format is to be mapped again at the next whole drawing (the window was closed).
    void forget_format() { havePalette_ = false; }
    // A backend that draws whole by other means (a renderer) has drawn the picture on show.
    void drawn_whole() { dirty_ = false; }

    [[nodiscard]] const SharpScaler& scaler() const { return scaler_; }

    // The drift (platform/window/drift.h): the picture at drift step `step`, or, with none,
    // where it fits. A new step makes the next drawing whole, at the new place.
    void set_drift(std::optional<std::int64_t> step) {
        if (step == drift_) return;
        drift_ = step;
        dirty_ = true;
    }
    // Where the picture goes in an output of this size: drifted_box at the step, or fit_box.
    [[nodiscard]] FitBox box_for(int outputWidth, int outputHeight) const;

private:
    void draw_whole_laid_out(const OutputImage& image);

    // An output rectangle drawn before, with the surface pixels its samples read then.
    struct Scaled {
        std::uint64_t layout = 0;  // 0: empty
        SurfaceRect changed;
        SurfaceRect read;
        FitBox box;
        std::vector<std::uint8_t> surface;
        std::vector<std::uint32_t> output;
        std::uint64_t lastUse = 0;
    };
    static constexpr std::size_t ScaledCount = 8;  // the colon's two dots lit and put out, at two places
    // The largest rectangle kept, in output pixels (a dot at 8K is 40,000), and in surface
    // pixels read.
    static constexpr std::size_t ScaledOutputPixels = 64 * 1024;
    static constexpr std::size_t ScaledSurfacePixels = 8 * 1024;
    bool copy_scaled(const SurfaceRect& changed, const OutputImage& image, FitBox& box);
    void keep_scaled(const SurfaceRect& changed, const OutputImage& image, const FitBox& box);
    std::array<Scaled, ScaledCount> scaled_{};

    // A change of the written part seen before (the colon lit and put out): the part's pixels
    // before and after it, and the rectangles it gave. The same pixels before and after give
    // the same rectangles, so they are not worked out again.
    struct Change {
        SurfaceRect written;
        std::vector<std::uint8_t> before;
        std::vector<std::uint8_t> after;
        ChangedRects rects;
        std::uint64_t lastUse = 0;  // 0: empty
    };
    static constexpr std::size_t ChangeCount = 4;      // the colon lit and put out, at two places
    static constexpr std::size_t ChangePixels = 4096;  // the largest part kept (the colon's is ~2,000)
    bool known_change(const SurfacePixels& pixels, const SurfaceRect& written);
    void keep_change(const SurfacePixels& pixels, const SurfaceRect& written);
    std::array<Change, ChangeCount> changes_{};
    std::uint64_t layout_ = 1;  // a new whole drawing (size, place, format) makes the kept stale
    std::uint64_t uses_ = 0;

    Rgb ink_;
    SurfacePixels shown_{};
    bool havePicture_ = false;
    bool dirty_ = true;
    ChangedRects changed_{};
    SharpScaler scaler_;
    int laidOutWidth_ = 0;
    int laidOutHeight_ = 0;
    bool havePalette_ = false;
    std::uint32_t paletteFormat_ = 0;
    std::optional<std::int64_t> drift_;
};

}  // namespace clx
