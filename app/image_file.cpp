// Images out and back in: one-bit pictures as PNG (a two-colour palette, one bit per pixel)
// or as binary PBM (P4).
#include "app/image_file.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace clx {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void fail(std::string_view what, const std::string& path, std::string_view reason) {
    throw std::runtime_error(std::string(what) + " " + path + ": " + std::string(reason));
}

[[noreturn]] void fail_errno(std::string_view what, const std::string& path, int error) {
    fail(what, path, std::strerror(error));
}

constexpr std::string_view CannotWrite = "cannot write";
constexpr std::string_view CannotRead = "cannot read";

void check_bitmap(const Bitmap& bitmap, const std::string& path) {
    if (bitmap.width < 1 || bitmap.height < 1) fail(CannotWrite, path, "the picture is empty");
    if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height))
        fail(CannotWrite, path, "the picture's pixels do not match its size");
}

File open_for_writing(const std::string& path) {
    errno = 0;
    File file{std::fopen(path.c_str(), "wb")};
    if (!file) fail_errno(CannotWrite, path, errno != 0 ? errno : EIO);
    return file;
}

// Flushes and closes, so that a full disk is reported instead of a short file.
void finish_writing(File file, const std::string& path) {
    errno = 0;
    const bool bad = std::ferror(file.get()) != 0 || std::fflush(file.get()) != 0;
    const int flushError = errno;
    errno = 0;
    const int closed = std::fclose(file.release());
    if (bad) fail_errno(CannotWrite, path, flushError != 0 ? flushError : EIO);
    if (closed != 0) fail_errno(CannotWrite, path, errno != 0 ? errno : EIO);
}

File open_for_reading(const std::string& path) {
    errno = 0;
    File file{std::fopen(path.c_str(), "rb")};
    if (!file) fail_errno(CannotRead, path, errno != 0 ? errno : EIO);
    return file;
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// ---- PBM header parsing ----
int skip_space_and_comments(std::FILE* f) {
    int c = std::fgetc(f);
    for (;;) {
        if (c == '#') {
            while (c != '\n' && c != EOF) c = std::fgetc(f);
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            c = std::fgetc(f);
        } else {
            return c;
        }
    }
}

// A positive header number of at most `limit`; -1 when there is none or it is too large.
int read_header_number(std::FILE* f, int limit) {
    int c = skip_space_and_comments(f);
    if (c < '0' || c > '9') return -1;
    long value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > limit) return -1;
        c = std::fgetc(f);
    }
    // Exactly one whitespace character ends the number (the last one before the raster).
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return -1;
    return static_cast<int>(value);
}

// Largest side accepted when reading, far beyond anything this program writes.
constexpr int MaxReadSide = 1 << 15;

// A width x height bitmap whose pixel (x, y) is lit(x, y).
template <class Lit>
Bitmap bitmap_of(int width, int height, Lit lit) {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.pixels[static_cast<std::size_t>(y * width + x)] = lit(x, y) ? 1 : 0;
    return b;
}

}  // namespace

Bitmap to_bitmap(const Surface& surface) {
    Bitmap b;
    b.width = ScreenWidth;
    b.height = ScreenHeight;
    b.pixels.assign(surface.pixels.begin(), surface.pixels.end());
    for (std::uint8_t& p : b.pixels) p &= 1;
    return b;
}

Bitmap to_bitmap(DigitImage image) {
    if (image.bytes.size() < 4) throw std::invalid_argument("image shorter than its header");
    const int width = image.width();
    const int height = image.height();
    if (image.bytes.size() < image_size(width, height))
        throw std::invalid_argument("image shorter than its width and height need");
    return bitmap_of(width, height, [&](int x, int y) { return image.pixel(x, y); });
}

Bitmap scaled(const Bitmap& bitmap, int sx, int sy) {
    if (sx < 1 || sy < 1) throw std::invalid_argument("scale factors must be at least 1");
    if (bitmap.width > std::numeric_limits<int>::max() / sx || bitmap.height > std::numeric_limits<int>::max() / sy)
        throw std::invalid_argument("scaled picture too large");
    Bitmap out;
    out.width = bitmap.width * sx;
    out.height = bitmap.height * sy;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    const std::size_t outWidth = static_cast<std::size_t>(out.width);
    for (int y = 0; y < bitmap.height; ++y) {
        std::uint8_t* first = &out.pixels[static_cast<std::size_t>(y * sy) * outWidth];
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint8_t p = static_cast<std::uint8_t>(bitmap.at(x, y) & 1);
            for (int k = 0; k < sx; ++k) first[x * sx + k] = p;
        }
        for (int k = 1; k < sy; ++k) std::memcpy(first + static_cast<std::size_t>(k) * outWidth, first, outWidth);
    }
    return out;
}

void write_png(const std::string& path, const Bitmap& bitmap, Rgb ink, Rgb paper) {
    check_bitmap(bitmap, path);
    // A two-entry palette: libpng then writes one bit per pixel, index 0 paper, 1 ink.
    const std::array<std::uint8_t, 6> colourMap{paper.r, paper.g, paper.b, ink.r, ink.g, ink.b};
    std::vector<std::uint8_t> indices(bitmap.pixels.size());
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = bitmap.pixels[i] & 1;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.width);
    image.height = static_cast<png_uint_32>(bitmap.height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 2;

    File file = open_for_writing(path);
    errno = 0;
    const int ok = png_image_write_to_stdio(&image, file.get(), 0, indices.data(), bitmap.width,
                                            colourMap.data());
    if (ok == 0) {
        // A failed write to the file (a full disk) is told by errno; libpng only says "write".
        const int error = errno;
        const std::string reason = image.message;
        png_image_free(&image);
        if (error != 0) fail_errno(CannotWrite, path, error);
        fail(CannotWrite, path, reason);
    }
    finish_writing(std::move(file), path);
}

void write_argb_png(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb) {
    if (width < 1 || height < 1) fail(CannotWrite, path, "the picture is empty");
    if (argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        fail(CannotWrite, path, "the picture's pixels do not match its size");
    std::vector<std::uint8_t> rgba(argb.size() * 4);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        rgba[i * 4 + 0] = static_cast<std::uint8_t>(argb[i] >> 16);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(argb[i] >> 8);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(argb[i]);
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(argb[i] >> 24);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    File file = open_for_writing(path);
    errno = 0;
    if (png_image_write_to_stdio(&image, file.get(), 0, rgba.data(), width * 4, nullptr) == 0) {
        const int error = errno;
        const std::string reason = image.message;
        png_image_free(&image);
        if (error != 0) fail_errno(CannotWrite, path, error);
        fail(CannotWrite, path, reason);
    }
    finish_writing(std::move(file), path);
}

std::vector<std::uint32_t> read_argb_png(const std::string& path, int& width, int& height) {
    File file = open_for_reading(path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_stdio(&image, file.get()) == 0) fail(CannotRead, path, image.message);
    if (image.width < 1 || image.height < 1 || image.width > static_cast<png_uint_32>(MaxReadSide) ||
        image.height > static_cast<png_uint_32>(MaxReadSide)) {
        png_image_free(&image);
        fail(CannotRead, path, "unsupported picture size");
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        const std::string reason = image.message;
        png_image_free(&image);
        fail(CannotRead, path, reason);
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    std::vector<std::uint32_t> argb(rgba.size() / 4);
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = static_cast<std::uint32_t>(rgba[i * 4 + 3]) << 24 | static_cast<std::uint32_t>(rgba[i * 4]) << 16 |
                  static_cast<std::uint32_t>(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
    return argb;
}

void write_pbm(const std::string& path, const Bitmap& bitmap) {
    check_bitmap(bitmap, path);
    // A set pixel (colour 1) is a 1 bit, so the rows are exactly those of a DigitImage.
    const std::size_t rowBytes = static_cast<std::size_t>((bitmap.width + 7) / 8);
    std::vector<std::uint8_t> raster(rowBytes * static_cast<std::size_t>(bitmap.height), 0);
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            if (bitmap.at(x, y) & 1)
                raster[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x / 8)] |=
                    static_cast<std::uint8_t>(0x80u >> (x % 8));

    File file = open_for_writing(path);
    errno = 0;
    if (std::fprintf(file.get(), "P4\n%d %d\n", bitmap.width, bitmap.height) < 0 ||
        std::fwrite(raster.data(), 1, raster.size(), file.get()) != raster.size())
        fail_errno(CannotWrite, path, errno != 0 ? errno : EIO);
    finish_writing(std::move(file), path);
}

void write_bitmap(const std::string& path, const Bitmap& bitmap) {
    if (ends_with(path, ".pbm"))
        write_pbm(path, bitmap);
    else
        write_png(path, bitmap);
}

Bitmap read_png(const std::string& path) {
    File file = open_for_reading(path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_stdio(&image, file.get()) == 0) fail(CannotRead, path, image.message);
    if (image.width < 1 || image.height < 1 || image.width > static_cast<png_uint_32>(MaxReadSide) ||
        image.height > static_cast<png_uint_32>(MaxReadSide)) {
        png_image_free(&image);
        fail(CannotRead, path, "unsupported picture size");
    }
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr) == 0) {
        const std::string reason = image.message;
        png_image_free(&image);
        fail(CannotRead, path, reason);
    }
    Bitmap b;
    b.width = static_cast<int>(image.width);
    b.height = static_cast<int>(image.height);
    b.pixels.resize(grey.size());
    for (std::size_t i = 0; i < grey.size(); ++i) b.pixels[i] = grey[i] > 127 ? 1 : 0;
    return b;
}

Bitmap read_pbm(const std::string& path) {
    File file = open_for_reading(path);
    std::FILE* f = file.get();
    if (std::fgetc(f) != 'P' || std::fgetc(f) != '4') fail(CannotRead, path, "not a binary PBM (P4) file");
    const int width = read_header_number(f, MaxReadSide);
    const int height = width > 0 ? read_header_number(f, MaxReadSide) : -1;
    if (width < 1 || height < 1) fail(CannotRead, path, "bad PBM header");
    const std::size_t rowBytes = static_cast<std::size_t>((width + 7) / 8);
    std::vector<std::uint8_t> raster(rowBytes * static_cast<std::size_t>(height));
    if (std::fread(raster.data(), 1, raster.size(), f) != raster.size())
        fail(CannotRead, path, std::ferror(f) ? std::strerror(errno) : "the file ends before its last row");
    return bitmap_of(width, height, [&](int x, int y) {
        return (raster[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
    });
}

}  // namespace clx
