// Images out (and back in, for tests): the surface or any DigitImage as PNG or PBM.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/draw.h"
#include "frame/screen.h"
#include "platform/phosphor.h"

namespace clx {

// A one-bit picture in memory, row-major, one byte (0 or 1) per pixel.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    [[nodiscard]] int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Bitmap to_bitmap(const Surface& surface);
Bitmap to_bitmap(DigitImage image);
// Each pixel becomes a block of sx by sy pixels. to_bitmap then scaled(b, 5, 12) gives the
// 4:3 look of the screen (a pixel 2.4 times as tall as wide).
Bitmap scaled(const Bitmap& bitmap, int sx, int sy);

enum class ImageFormat { Png, Pbm };

// The format a file name asks for by its ending, ".png" or ".pbm" in any case; none for any
// other name.
std::optional<ImageFormat> image_format_of(std::string_view path);
// "png" or "pbm", as the user types it.
std::string_view image_format_name(ImageFormat format);

// Each throws std::runtime_error naming the file and the reason when it cannot be written.
// The picture is written under a temporary name beside the file (made new, no link followed)
// and renamed to the file's name once complete, so a failure leaves no partial file (and no
// temporary one) behind; a device or pipe already under the name (/dev/stdout) is written in
// place, opened without waiting: a FIFO that nobody reads is refused, not waited for.
void write_png(const std::string& path, const Bitmap& bitmap, Rgb ink = {255, 255, 255},
               Rgb paper = {0, 0, 0});
void write_pbm(const std::string& path, const Bitmap& bitmap);
// A PNG in `ink` on black; a PBM in its one bit a pixel.
void write_bitmap(const std::string& path, const Bitmap& bitmap, ImageFormat format,
                  Rgb ink = {255, 255, 255});
// The same into a stream that is already open (standard output), left open and flushed; name
// is what messages call it ("standard output").
void write_bitmap(std::FILE* file, const std::string& name, const Bitmap& bitmap, ImageFormat format,
                  Rgb ink = {255, 255, 255});

// How a name that holds something other than a regular file is met (app/image_file.cpp).
enum class Existing { Follow, RegularOnly };

// A folder that pictures are written into by name, held open for its life: what is written
// goes into this folder even when its name is later moved, or replaced by a link.
class ImageFolder {
public:
    // Throws std::runtime_error with the reason (strerror) when it cannot be opened.
    explicit ImageFolder(const std::string& path);
    ~ImageFolder();
    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;
    [[nodiscard]] int fd() const { return fd_; }
    // The name of a file in it, as messages show it.
    [[nodiscard]] std::string path_of(const std::string& name) const;

private:
    std::string path_;
    int fd_ = -1;
};

// write_png for a name the program made in a folder that others may write to (--record):
// anything but a regular file already under the name (a link, a FIFO, a device) is refused,
// and nothing is followed or written in place.
void write_png_into(const ImageFolder& folder, const std::string& name, const Bitmap& bitmap,
                    Rgb ink = {255, 255, 255}, Rgb paper = {0, 0, 0});


// A colour picture with transparency: width x height pixels, row by row, each 0xAARRGGBB with
// straight alpha, as an RGBA PNG. Throws like write_png.
void write_argb_png(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb);
// Reads any PNG as such a picture, setting width and height.
std::vector<std::uint32_t> read_argb_png(const std::string& path, int& width, int& height);

// Reads a file written by write_png (any pixel brighter than mid-grey is 1) or write_pbm.
Bitmap read_png(const std::string& path);
Bitmap read_pbm(const std::string& path);

}  // namespace clx
