// Images out and back in: one-bit pictures as PNG (a two-colour palette, one bit per pixel)
// or as binary PBM (P4).
#include "app/image_file.h"

#include "platform/values.h"

#include <fcntl.h>
#ifndef CLX_PNG_WITHOUT_LIBPNG
#include <dlfcn.h>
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
#include <type_traits>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#endif

#include "app/png_encoder.h"

namespace clx {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void fail(std::string_view what, const std::string& path, std::string_view reason) {
    throw std::runtime_error(std::string(what) + " " + escape_controls(path) + ": " + std::string(reason));
}

[[noreturn]] void fail_errno(std::string_view what, const std::string& path, int error) {
    fail(what, path, std::strerror(error));
}

constexpr std::string_view CannotWrite = "cannot write";
constexpr std::string_view CannotRead = "cannot read";

#ifndef CLX_PNG_WITHOUT_LIBPNG
// libpng, loaded when the first picture is read or written: a clock that writes no picture maps
// none of it (nor zlib, which it brings), for the whole of its run.
#define CLX_NUMBER_TEXT(n) #n
#define CLX_NUMBER(n) CLX_NUMBER_TEXT(n)
constexpr const char* LibpngName = "libpng" CLX_NUMBER(PNG_LIBPNG_VER_DLLNUM) ".so." CLX_NUMBER(PNG_LIBPNG_VER_SONUM);
#undef CLX_NUMBER
#undef CLX_NUMBER_TEXT

struct Libpng {
    decltype(&png_image_begin_read_from_stdio) begin_read_from_stdio = nullptr;
    decltype(&png_image_finish_read) finish_read = nullptr;
    decltype(&png_image_free) free = nullptr;
    decltype(&png_image_write_to_stdio) write_to_stdio = nullptr;
};

// The library's calls, or a refusal naming `path` and why the library could not be had.
const Libpng& libpng(std::string_view what, const std::string& path) {
    static Libpng lib;
    if (lib.free != nullptr) return lib;
    void* handle = ::dlopen(LibpngName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        fail(what, path, std::string("libpng could not be loaded: ") + (why != nullptr ? why : LibpngName));
    }
    Libpng found;
    const auto take = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(handle, name));
        if (call == nullptr) {
            ::dlclose(handle);
            fail(what, path, std::string("libpng could not be loaded: ") + LibpngName + " has no " + name);
        }
    };
    take(found.begin_read_from_stdio, "png_image_begin_read_from_stdio");
    take(found.finish_read, "png_image_finish_read");
    take(found.write_to_stdio, "png_image_write_to_stdio");
    take(found.free, "png_image_free");
    lib = found;  // kept loaded for the rest of the run
    return lib;
}
#endif

// Flushes and closes a written file, so that a full disk is reported (naming path) instead of
// leaving a short file.
void close_checked(std::FILE* file, const std::string& path) {
    errno = 0;
    const bool bad = std::ferror(file) != 0 || std::fflush(file) != 0;
    const int flushError = errno;
    errno = 0;
    const int closed = std::fclose(file);
    if (bad) fail_errno(CannotWrite, path, flushError != 0 ? flushError : EIO);
    if (closed != 0) fail_errno(CannotWrite, path, errno != 0 ? errno : EIO);
}

void check_bitmap(const Bitmap& bitmap, const std::string& path) {
    if (bitmap.width < 1 || bitmap.height < 1) fail(CannotWrite, path, "the picture is empty");
    if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height))
        fail(CannotWrite, path, "the picture's pixels do not match its size");
}

#ifndef _WIN32
// What a file type is called in a message.
const char* kind_of(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// The folder of path, opened ("." for a bare name), and the name within it. The folder is
// the user's to name, links and all; what happens in it is relative to the descriptor.
int open_folder_of(const std::string& path, std::string& name) {
    const std::size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail_errno(CannotWrite, path, errno);
    return fd;
}

// A picture on its way to a file, in a folder held open. A new file, or one that replaces a
// regular file, is written under a temporary name in the same folder and renamed to its own
// name once it is complete: nobody ever sees half a picture under the name, and a failure (a
// full disk) leaves nothing behind. The temporary file is made new (O_EXCL, O_NOFOLLOW), so
// no link planted under its name is followed.
//
// What else is already under the name depends on who chose it:
//  - Existing::Follow (a name the user gave, --snapshot): a device such as /dev/full or a pipe,
//    links followed, cannot be replaced and keeps no half file, so it is written in place. It
//    is opened without waiting (a FIFO that nobody reads is refused at once, never a hang).
//  - Existing::RegularOnly (a name the program made, in a folder others may write to): a
//    link, a FIFO, a device or a directory there is refused, never followed or written.
class OutputFile {
public:
    OutputFile(int folderFd, std::string name, const std::string& shownPath, Existing existing)
        : folder_(folderFd), name_(std::move(name)), path_(shownPath) {
        struct stat st {};
        const int flags = existing == Existing::Follow ? 0 : AT_SYMLINK_NOFOLLOW;
        if (::fstatat(folder_, name_.c_str(), &st, flags) == 0 && !S_ISREG(st.st_mode)) {
            if (existing == Existing::RegularOnly) fail(CannotWrite, path_, std::string(kind_of(st.st_mode)) + " is in its place");
            if (open_in_place()) return;
        }
        open_temporary();
    }
    ~OutputFile() {
        if (file_) std::fclose(file_.release());
        if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    [[nodiscard]] std::FILE* get() const { return file_.get(); }

    // Flushes and closes, so that a full disk is reported instead of a short file, then gives
    // the file its name.
    void finish() {
        close_checked(file_.release(), path_);
        if (temp_.empty()) return;
        if (::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0) fail_errno(CannotWrite, path_, errno);
        temp_.clear();
    }

private:
    // Opens what is under the name (not a regular file when looked at) to write into it;
    // false when it has become a regular file meanwhile, which is then replaced as one.
    bool open_in_place() {
        const int fd = ::openat(folder_, name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == ENXIO) fail(CannotWrite, path_, "no process is reading it");
            fail_errno(CannotWrite, path_, error);
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) {
            ::close(fd);
            return false;
        }
        // Opened; the writing itself waits for a reader that is slow, as a pipe's writer does.
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
        adopt(fd);
        return true;
    }

    void adopt(int fd) {
        file_.reset(::fdopen(fd, "wb"));
        if (file_) return;
        const int error = errno;
        ::close(fd);
        discard_and_fail(error);
    }

    // ".NAME.tmp-PID-N" beside the file; the name is cut short where it would make the
    // temporary name too long for the folder.
    void open_temporary() {
        constexpr std::size_t KeptName = 200;
        const std::string stem = "." + name_.substr(0, KeptName) + ".tmp-" + std::to_string(::getpid()) + "-";
        for (int attempt = 0;; ++attempt) {
            temp_ = stem + std::to_string(attempt);
            const int fd = ::openat(folder_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                adopt(fd);
                return;
            }
            const int error = errno;
            if (error == EEXIST && attempt < 100) continue;
            temp_.clear();  // nothing was created
            fail_errno(CannotWrite, path_, error);
        }
    }
    [[noreturn]] void discard_and_fail(int error) {
        if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
        temp_.clear();
        fail_errno(CannotWrite, path_, error);
    }

    int folder_;
    std::string name_;
    const std::string& path_;
    std::string temp_;  // the temporary name while it holds the picture; empty when in place
    File file_;
};

// A folder descriptor closed on every way out.
struct FolderFd {
    int fd;
    ~FolderFd() { ::close(fd); }
};

template <typename Put>
void write_named(const std::string& path, Put put) {
    std::string name;
    const FolderFd folder{open_folder_of(path, name)};
    OutputFile file(folder.fd, name, path, Existing::Follow);
    put(file.get());
    file.finish();
}
#else
// On Windows: the same promises by the means Windows has. A picture goes under a temporary name
// beside the file (made new, CREATE_NEW) and is moved onto the name once complete, replacing
// what was there in one step; a folder or (for a name the program made) a link already under
// the name is refused.
class OutputFile {
public:
    OutputFile(int, std::string name, const std::string& shownPath, Existing existing)
        : name_(std::move(name)), path_(shownPath) {
        const DWORD attributes = GetFileAttributesA(path_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) fail(CannotWrite, path_, "a directory is in its place");
            if (existing == Existing::RegularOnly && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                fail(CannotWrite, path_, "a link is in its place");
        }
        open_temporary();
    }
    ~OutputFile() {
        if (file_) std::fclose(file_.release());
        if (!temp_.empty()) DeleteFileA(temp_.c_str());
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    [[nodiscard]] std::FILE* get() const { return file_.get(); }

    void finish() {
        close_checked(file_.release(), path_);
        if (MoveFileExA(temp_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING) == 0)
            fail(CannotWrite, path_, "cannot put the picture under its name (Windows error " +
                                         std::to_string(GetLastError()) + ")");
        temp_.clear();
    }

private:
    void open_temporary() {
        const std::size_t slash = path_.find_last_of("/\\");
        const std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
        constexpr std::size_t KeptName = 200;
        const std::string stem = folder + "." + name_.substr(0, KeptName) + ".tmp-" + std::to_string(_getpid()) + "-";
        for (int attempt = 0;; ++attempt) {
            temp_ = stem + std::to_string(attempt);
            HANDLE h = CreateFileA(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), 0);
                if (fd >= 0) file_.reset(_fdopen(fd, "wb"));
                if (file_) return;
                if (fd >= 0) _close(fd); else CloseHandle(h);
                DeleteFileA(temp_.c_str());
                temp_.clear();
                fail(CannotWrite, path_, "cannot open the picture's file");
            }
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS && attempt < 100) continue;
            temp_.clear();
            fail(CannotWrite, path_, error == ERROR_PATH_NOT_FOUND ? std::strerror(ENOENT)
                                     : error == ERROR_ACCESS_DENIED ? std::strerror(EACCES)
                                     : "Windows error " + std::to_string(error));
        }
    }

    std::string name_;
    const std::string& path_;
    std::string temp_;
    File file_;
};

template <typename Put>
void write_named(const std::string& path, Put put) {
    const std::size_t slash = path.find_last_of("/\\");
    OutputFile file(-1, slash == std::string::npos ? path : path.substr(slash + 1), path, Existing::Follow);
    put(file.get());
    file.finish();
}

#endif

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
    b.pixels.resize(static_cast<std::size_t>(ScreenWidth) * ScreenHeight);
    unpack_pixels(surface, SurfaceRect::whole(), b.pixels.data());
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

    const Libpng& png = libpng(CannotWrite, name);
    errno = 0;
    const int ok = png.write_to_stdio(&image, file, 0, indices.data(), bitmap.width, colourMap.data());
    if (ok == 0) {
        // A failed write to the file (a full disk) is told by errno; libpng only says "write".
        const int error = errno;
        const std::string reason = image.message;
        png.free(&image);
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
    const Libpng& png = libpng(CannotRead, path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png.begin_read_from_stdio(&image, file.get()) == 0) fail(CannotRead, path, image.message);
    if (image.width < 1 || image.height < 1 || image.width > static_cast<png_uint_32>(MaxReadSide) ||
        image.height > static_cast<png_uint_32>(MaxReadSide)) {
        png.free(&image);
        fail(CannotRead, path, "unsupported picture size");
    }
    image.format = format;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png.finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        const std::string reason = image.message;
        png.free(&image);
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
    const Libpng& png = libpng(CannotWrite, path);
    write_named(path, [&](std::FILE* f) {
        errno = 0;
        if (png.write_to_stdio(&image, f, 0, rgba.data(), width * 4, nullptr) == 0) {
            const int error = errno;
            const std::string reason = image.message;
            png.free(&image);
            if (error != 0) fail_errno(CannotWrite, path, error);
            fail(CannotWrite, path, reason);
        }
    });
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
    write_named(path, [&](std::FILE* f) { put_png(f, path, bitmap, ink, paper); });
}

void write_pbm(const std::string& path, const Bitmap& bitmap) {
    check_bitmap(bitmap, path);
    write_named(path, [&](std::FILE* f) { put_pbm(f, path, bitmap); });
}

#ifndef _WIN32
ImageFolder::ImageFolder(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(std::strerror(errno));
}

ImageFolder::~ImageFolder() { ::close(fd_); }
#else
// Windows has no folder descriptors: the folder is held by its name.
ImageFolder::ImageFolder(const std::string& path) : path_(path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw std::runtime_error(std::strerror(ENOENT));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) throw std::runtime_error(std::strerror(ENOTDIR));
}

ImageFolder::~ImageFolder() = default;
#endif

std::string ImageFolder::path_of(const std::string& name) const {
    return path_.empty() || path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

void write_png_into(const ImageFolder& folder, const std::string& name, const Bitmap& bitmap, Rgb ink, Rgb paper) {
    const std::string path = folder.path_of(name);
    check_bitmap(bitmap, path);
    OutputFile file(folder.fd(), name, path, Existing::RegularOnly);
    put_png(file.get(), path, bitmap, ink, paper);
    file.finish();
}

void write_bitmap(const std::string& path, const Bitmap& bitmap, ImageFormat format, Rgb ink) {
    if (format == ImageFormat::Pbm)
        write_pbm(path, bitmap);
    else
        write_png(path, bitmap, ink);
}

void write_bitmap(std::FILE* file, const std::string& name, const Bitmap& bitmap, ImageFormat format, Rgb ink) {
    check_bitmap(bitmap, name);
    if (format == ImageFormat::Pbm)
        put_pbm(file, name, bitmap);
    else
        put_png(file, name, bitmap, ink, {0, 0, 0});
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
