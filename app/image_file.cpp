// Images out and back in: one-bit pictures as PNG (a two-colour palette, one bit per pixel)
// or as binary PBM (P4).
#include "app/image_file.h"

#include <fcntl.h>
#ifndef CLX_PNG_WITHOUT_LIBPNG
#include <png.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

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

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/png_encoder.h"

#ifndef O_CLOEXEC
#define O_CLOEXEC 0  // Windows: no descriptor is handed to another program anyway
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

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

// A picture on its way to a file. A new file, or one that replaces a regular file, is written
// under a temporary name in the same folder and renamed to its own name once it is complete:
// nobody ever sees half a picture under the name, and a failure (a full disk) leaves nothing
// behind. Anything else already there under the name (a device such as /dev/full, a pipe)
// cannot be replaced and keeps no half file, so it is written in place.
class OutputFile {
public:
    explicit OutputFile(const std::string& path) : path_(path) {
        struct stat st {};
        const bool inPlace = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
        if (inPlace) {
            errno = 0;
            file_.reset(std::fopen(path.c_str(), "wb"));
            if (!file_) fail_errno(CannotWrite, path_, errno != 0 ? errno : EIO);
            return;
        }
        open_temporary();
    }
    ~OutputFile() {
        if (file_) std::fclose(file_.release());
        if (!temp_.empty()) ::unlink(temp_.c_str());
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    [[nodiscard]] std::FILE* get() const { return file_.get(); }

    // Flushes and closes, so that a full disk is reported instead of a short file, then gives
    // the file its name.
    void finish() {
        errno = 0;
        const bool bad = std::ferror(file_.get()) != 0 || std::fflush(file_.get()) != 0;
        const int flushError = errno;
        errno = 0;
        const int closed = std::fclose(file_.release());
        if (bad) fail_errno(CannotWrite, path_, flushError != 0 ? flushError : EIO);
        if (closed != 0) fail_errno(CannotWrite, path_, errno != 0 ? errno : EIO);
        if (temp_.empty()) return;
#ifdef _WIN32
        // Windows' rename does not replace a file that is there; this does, in one step.
        if (MoveFileExA(temp_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING) == 0)
            fail_errno(CannotWrite, path_, EACCES);
#else
        if (::rename(temp_.c_str(), path_.c_str()) != 0) fail_errno(CannotWrite, path_, errno);
#endif
        temp_.clear();
    }

private:
    // ".NAME.tmp-PID-N" beside the file; the name is cut short where it would make the
    // temporary name too long for the folder.
    void open_temporary() {
        #ifdef _WIN32
        const std::size_t slash = path_.find_last_of("/\\");
#else
        const std::size_t slash = path_.rfind('/');
#endif
        const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        constexpr std::size_t KeptName = 200;
        const std::string stem = path_.substr(0, nameStart) + "." +
                                 path_.substr(nameStart, KeptName) + ".tmp-" + std::to_string(::getpid()) + "-";
        for (int attempt = 0;; ++attempt) {
            temp_ = stem + std::to_string(attempt);
            const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_BINARY, 0666);
            if (fd >= 0) {
                file_.reset(::fdopen(fd, "wb"));
                if (file_) return;
                const int error = errno;
                ::close(fd);
                discard_and_fail(error);
            }
            const int error = errno;
            if (error == EEXIST && attempt < 100) continue;
            temp_.clear();  // nothing was created
            fail_errno(CannotWrite, path_, error);
        }
    }
    [[noreturn]] void discard_and_fail(int error) {
        ::unlink(temp_.c_str());
        temp_.clear();
        fail_errno(CannotWrite, path_, error);
    }

    const std::string& path_;
    std::string temp_;  // the temporary name while it holds the picture; empty when in place
    File file_;
};

// Flushes, so that a full disk is reported instead of a short stream; the stream stays open.
void flush_written(std::FILE* file, const std::string& name) {
    errno = 0;
    const bool bad = std::ferror(file) != 0 || std::fflush(file) != 0;
    if (bad) fail_errno(CannotWrite, name, errno != 0 ? errno : EIO);
}

File open_for_reading(const std::string& path) {
    errno = 0;
    File file{std::fopen(path.c_str(), "rb")};
    if (!file) fail_errno(CannotRead, path, errno != 0 ? errno : EIO);
    return file;
}

// Whether text ends with suffix (lower case), in any case.
bool ends_with_any_case(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view end = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
        if (c != suffix[i]) return false;
    }
    return true;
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

namespace {

// The writers proper, into an open stream; name is what messages call it.
#ifdef CLX_PNG_WITHOUT_LIBPNG
// Without libpng: the same bytes, laid out around zlib (app/png_encoder.h).
void put_png(std::FILE* file, const std::string& name, const Bitmap& bitmap, Rgb ink, Rgb paper) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encode_indexed_png(bitmap, ink, paper);
    } catch (const std::exception& e) {
        fail(CannotWrite, name, e.what());
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        fail_errno(CannotWrite, name, errno != 0 ? errno : EIO);
}
#else
void put_png(std::FILE* file, const std::string& name, const Bitmap& bitmap, Rgb ink, Rgb paper) {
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

    errno = 0;
    const int ok = png_image_write_to_stdio(&image, file, 0, indices.data(), bitmap.width,
                                            colourMap.data());
    if (ok == 0) {
        // A failed write to the file (a full disk) is told by errno; libpng only says "write".
        const int error = errno;
        const std::string reason = image.message;
        png_image_free(&image);
        if (error != 0) fail_errno(CannotWrite, name, error);
        fail(CannotWrite, name, reason);
    }
}
#endif

void put_pbm(std::FILE* file, const std::string& name, const Bitmap& bitmap) {
    // A set pixel (colour 1) is a 1 bit, so the rows are exactly those of a DigitImage.
    const std::size_t rowBytes = static_cast<std::size_t>((bitmap.width + 7) / 8);
    std::vector<std::uint8_t> raster(rowBytes * static_cast<std::size_t>(bitmap.height), 0);
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            if (bitmap.at(x, y) & 1)
                raster[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x / 8)] |=
                    static_cast<std::uint8_t>(0x80u >> (x % 8));

    errno = 0;
    if (std::fprintf(file, "P4\n%d %d\n", bitmap.width, bitmap.height) < 0 ||
        std::fwrite(raster.data(), 1, raster.size(), file) != raster.size())
        fail_errno(CannotWrite, name, errno != 0 ? errno : EIO);
}

#ifndef CLX_PNG_WITHOUT_LIBPNG
// The pixels of a PNG file in the given libpng format, with its size.
std::vector<std::uint8_t> read_png_as(const std::string& path, png_uint_32 format, int& width, int& height) {
    File file = open_for_reading(path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_stdio(&image, file.get()) == 0) fail(CannotRead, path, image.message);
    if (image.width < 1 || image.height < 1 || image.width > static_cast<png_uint_32>(MaxReadSide) ||
        image.height > static_cast<png_uint_32>(MaxReadSide)) {
        png_image_free(&image);
        fail(CannotRead, path, "unsupported picture size");
    }
    image.format = format;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        const std::string reason = image.message;
        png_image_free(&image);
        fail(CannotRead, path, reason);
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

#endif

}  // namespace

#ifndef CLX_PNG_WITHOUT_LIBPNG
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
    OutputFile file(path);
    errno = 0;
    if (png_image_write_to_stdio(&image, file.get(), 0, rgba.data(), width * 4, nullptr) == 0) {
        const int error = errno;
        const std::string reason = image.message;
        png_image_free(&image);
        if (error != 0) fail_errno(CannotWrite, path, error);
        fail(CannotWrite, path, reason);
    }
    file.finish();
}

std::vector<std::uint32_t> read_argb_png(const std::string& path, int& width, int& height) {
    const std::vector<std::uint8_t> rgba = read_png_as(path, PNG_FORMAT_RGBA, width, height);
    std::vector<std::uint32_t> argb(rgba.size() / 4);
    for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = static_cast<std::uint32_t>(rgba[i * 4 + 3]) << 24 | static_cast<std::uint32_t>(rgba[i * 4]) << 16 |
                  static_cast<std::uint32_t>(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
    return argb;
}
#endif

std::optional<ImageFormat> image_format_of(std::string_view path) {
    if (ends_with_any_case(path, ".png")) return ImageFormat::Png;
    if (ends_with_any_case(path, ".pbm")) return ImageFormat::Pbm;
    return std::nullopt;
}

std::string_view image_format_name(ImageFormat format) { return format == ImageFormat::Pbm ? "pbm" : "png"; }

void write_png(const std::string& path, const Bitmap& bitmap, Rgb ink, Rgb paper) {
    check_bitmap(bitmap, path);
    OutputFile file(path);
    put_png(file.get(), path, bitmap, ink, paper);
    file.finish();
}

void write_pbm(const std::string& path, const Bitmap& bitmap) {
    check_bitmap(bitmap, path);
    OutputFile file(path);
    put_pbm(file.get(), path, bitmap);
    file.finish();
}

void write_bitmap(const std::string& path, const Bitmap& bitmap, ImageFormat format) {
    if (format == ImageFormat::Pbm)
        write_pbm(path, bitmap);
    else
        write_png(path, bitmap);
}

void write_bitmap(std::FILE* file, const std::string& name, const Bitmap& bitmap, ImageFormat format) {
    check_bitmap(bitmap, name);
    if (format == ImageFormat::Pbm)
        put_pbm(file, name, bitmap);
    else
        put_png(file, name, bitmap, {255, 255, 255}, {0, 0, 0});
    flush_written(file, name);
}

#ifndef CLX_PNG_WITHOUT_LIBPNG
Bitmap read_png(const std::string& path) {
    Bitmap b;
    const std::vector<std::uint8_t> grey = read_png_as(path, PNG_FORMAT_GRAY, b.width, b.height);
    b.pixels.resize(grey.size());
    for (std::size_t i = 0; i < grey.size(); ++i) b.pixels[i] = grey[i] > 127 ? 1 : 0;
    return b;
}
#endif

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
