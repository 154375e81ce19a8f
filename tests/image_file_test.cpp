// Image files: the surface and DigitImages as PNG and PBM, back again, and the errors.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/screen.h"
#include "app/image_file.h"
#include "support/null_platform.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

// Writes small one-bit and ARGB pictures to disk or to an open stream, reads them back and
// compares them pixel by pixel or byte by byte. Pictures come from patterned_surface or from
// HandImage, pass through to_bitmap into a Bitmap, go out through a writer, and meet expect_same
// after the matching reader. Each fixture test works in its own directory, which SetUp empties and
// TearDown removes, so tests may check which names are left in it. Failure tests compare the whole
// message, and FileSizeLimit makes a write fail partway through.
class ImageFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test processes that run at the same time apart, and the test's name
        // keeps the tests of one process apart.
        dir = fs::temp_directory_path() /
              ("clx_image_" + std::to_string(::getpid()) + "_" + info->name());
        // An earlier process with the same id may have died before its TearDown. The directory
        // must start empty, or the checks on names_in would count old files.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // A file that cannot be opened gives an empty vector, not an error, so a missing file shows up
    // as a wrong size or as unequal bytes.
    static std::vector<std::uint8_t> file_bytes(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
};

// A surface with text and a pattern that reaches every edge, so that an off-by-one in a row
// length or a bit order shows.
Surface patterned_surface() {
    testing::TestScreen t;
    move_cursor(t.screen, 3, 2);
    print_text(t.screen, "Quit program? (Y/N) 0123456789");
    for (int x = 0; x < ScreenWidth; ++x) {
        t.screen.surface.set(x, 0, 1);
        t.screen.surface.set(x, ScreenHeight - 1, x % 3 == 0);
    }
    // Runs after the row loop and so decides the left corners: at y 0 it clears (0,0), which the
    // row loop had lit.
    for (int y = 0; y < ScreenHeight; ++y) {
        t.screen.surface.set(0, y, y % 2);
        t.screen.surface.set(ScreenWidth - 1, y, 1);
        // A slanted line, 5 columns further right on each row, wrapping at the edge: row 127 gives
        // x 635, row 128 gives 640 % 640 = 0. Row 0 gives x 0, which lights the corner again, so
        // the whole top row is lit; the colour round trip relies on that.
        t.screen.surface.set((y * 5) % ScreenWidth, y, 1);
    }
    return t.screen.surface;
}

// A DigitImage of 11 x 3 pixels, built by hand in the capture layout: two bytes per row, the
// five unused low bits of each row's last byte zero.
//   row 0: X.........X   row 1: .XXXXXXXXX.   row 2: X.X.X.X.X.X
constexpr std::array<std::uint8_t, 4 + 3 * 2> HandImage{
    11, 0, 3, 0,
    0b1000'0000, 0b0010'0000,
    0b0111'1111, 0b1100'0000,
    0b1010'1010, 0b1010'0000,
};
// The same picture written independently of the bit layout, as the expected value for the decoder.
// In row 0 the second byte, 0b0010'0000, starts at column 8, so its set bit is column 10, the last
// X.
const std::array<const char*, 3> HandImageRows{"X.........X", ".XXXXXXXXX.", "X.X.X.X.X.X"};

// The sizes are asserted first, so the pixel loop never runs over two pictures of different shape.
// A failed ASSERT leaves only this helper: the test is marked failed, but the calling test goes
// on.
void expect_same(const Bitmap& a, const Bitmap& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) ASSERT_EQ(a.at(x, y), b.at(x, y)) << "pixel " << x << "," << y;
}

TEST(ImageBitmap, DigitImageBecomesItsPixels) {
    const Bitmap b = to_bitmap(DigitImage{HandImage});
    ASSERT_EQ(b.width, 11);
    ASSERT_EQ(b.height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 11; ++x)
            EXPECT_EQ(b.at(x, y), HandImageRows[static_cast<std::size_t>(y)][x] == 'X' ? 1 : 0) << x << "," << y;
}

TEST(ImageBitmap, AShortImageIsRefusedInsteadOfReadPastItsEnd) {
    const std::span<const std::uint8_t> all{HandImage};
    // 11 columns need 2 bytes a row, so the image needs 4 + 3 * 2 = 10 bytes. Nine bytes cut off
    // the end of the last row; the three on the next line do not even hold the 4 bytes of width
    // and height.
    EXPECT_THROW(to_bitmap(DigitImage{all.first(HandImage.size() - 1)}), std::invalid_argument);
    EXPECT_THROW(to_bitmap(DigitImage{all.first(3)}), std::invalid_argument);
}

TEST(ImageBitmap, ScaledRepeatsEachPixelAsABlock) {
    const Bitmap b = to_bitmap(DigitImage{HandImage});
    // Different factors across and down, so that swapping them shows: 11 * 5 = 55 columns and 3 *
    // 12 = 36 rows. The last pixel, (54,35), comes from (10,2).
    const Bitmap s = scaled(b, 5, 12);
    ASSERT_EQ(s.width, 55);
    ASSERT_EQ(s.height, 36);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) ASSERT_EQ(s.at(x, y), b.at(x / 5, y / 12)) << x << "," << y;
    EXPECT_THROW(scaled(b, 0, 1), std::invalid_argument);
    EXPECT_THROW(scaled(b, 1, -2), std::invalid_argument);
}

TEST_F(ImageFile, SurfaceRoundTripsThroughPng) {
    const Bitmap original = to_bitmap(patterned_surface());
    write_png(path("screen.png"), original);
    expect_same(read_png(path("screen.png")), original);
}

TEST_F(ImageFile, PngWithOtherColoursStillReadsInkAsOne) {
    const Bitmap original = scaled(to_bitmap(DigitImage{HandImage}), 2, 3);
    // Neither colour is black or white, yet the pixels must come back as the same 0 and 1.
    write_png(path("amber.png"), original, Rgb{255, 176, 0}, Rgb{40, 20, 0});
    expect_same(read_png(path("amber.png")), original);
}

TEST_F(ImageFile, SurfaceRoundTripsThroughPbm) {
    const Bitmap original = to_bitmap(patterned_surface());
    write_pbm(path("screen.pbm"), original);
    const std::vector<std::uint8_t> bytes = file_bytes(path("screen.pbm"));
    const std::string header = "P4\n640 200\n";
    // 640 pixels at 8 to a byte are 80 bytes a row. With the 11 bytes of the header the file is 11
    // + 16000 = 16011 bytes, and nothing may follow the pixels.
    ASSERT_EQ(bytes.size(), header.size() + 80u * 200u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
    expect_same(read_pbm(path("screen.pbm")), original);
}

TEST_F(ImageFile, DigitImagePbmRowsAreTheImageRows) {
    write_pbm(path("digit.pbm"), to_bitmap(DigitImage{HandImage}));
    const std::vector<std::uint8_t> bytes = file_bytes(path("digit.pbm"));
    const std::string header = "P4\n11 3\n";
    // Each row starts on a new byte: 11 pixels take 2 bytes, so 3 rows take 6. Packing the 33
    // pixels without a break would take only 5.
    ASSERT_EQ(bytes.size(), header.size() + 6);
    // Set pixels are 1 bits, most significant first, padding bits 0: the capture layout.
    EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(header.size()), bytes.end(), HandImage.begin() + 4));
    expect_same(read_pbm(path("digit.pbm")), to_bitmap(DigitImage{HandImage}));
    write_png(path("digit.png"), to_bitmap(DigitImage{HandImage}));
    expect_same(read_png(path("digit.png")), to_bitmap(DigitImage{HandImage}));
}

TEST_F(ImageFile, TheFormatComesFromTheEndingOfTheName) {
    // Only the last ending counts, in upper or lower case, and it needs its dot: "png" alone is a
    // name without an ending. An unknown ending gives nullopt, not a default format.
    const std::vector<std::pair<std::string, std::optional<ImageFormat>>> cases{
        {"a.png", ImageFormat::Png},  {"dir/a.PNG", ImageFormat::Png}, {"a.pbm", ImageFormat::Pbm},
        {"x.Pbm", ImageFormat::Pbm},  {"a.pbm.png", ImageFormat::Png}, {"a.png.pbm", ImageFormat::Pbm},
        {"a.jpg", std::nullopt},      {"face", std::nullopt},          {"png", std::nullopt},
        {"a.png.txt", std::nullopt},  {"a.pn", std::nullopt},          {"", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& [name, format] : cases) EXPECT_EQ(image_format_of(name), format) << name;
    EXPECT_EQ(image_format_name(ImageFormat::Png), "png");
    EXPECT_EQ(image_format_name(ImageFormat::Pbm), "pbm");
}

TEST_F(ImageFile, WriteBitmapWritesTheFormatAskedFor) {
    const Bitmap b = to_bitmap(DigitImage{HandImage});
    write_bitmap(path("a.pbm"), b, ImageFormat::Pbm);
    write_bitmap(path("a.png"), b, ImageFormat::Png);
    EXPECT_EQ(file_bytes(path("a.pbm"))[0], 'P');
    EXPECT_EQ(file_bytes(path("a.png"))[1], 'P');  // "\x89PNG"
    // The bytes are unsigned, so 0x89 compares as 137; held in a signed char it would be negative
    // and never match.
    EXPECT_EQ(file_bytes(path("a.png"))[0], 0x89);
    expect_same(read_pbm(path("a.pbm")), b);
    expect_same(read_png(path("a.png")), b);
}

// An open stream (standard output) gets exactly the bytes of the file, and stays open.
TEST_F(ImageFile, WritingToAnOpenStreamGivesTheBytesOfTheFile) {
    const Bitmap b = to_bitmap(patterned_surface());
    write_png(path("file.png"), b);
    write_pbm(path("file.pbm"), b);
    for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Pbm}) {
        SCOPED_TRACE(std::string(image_format_name(format)));
        const std::string streamed = path("streamed");
        // Both formats use the same name; "wb" empties the file, so the second round does not see
        // bytes of the first.
        std::FILE* f = std::fopen(streamed.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        write_bitmap(f, "standard output", b, format);
        // Flushed already: the bytes are in the file before it is closed.
        EXPECT_EQ(file_bytes(streamed), file_bytes(path(format == ImageFormat::Png ? "file.png" : "file.pbm")));
        // The stream still belongs to the caller, who can write to it after the picture and closes
        // it himself.
        EXPECT_EQ(std::fputc('!', f), '!') << "the stream was closed";
        std::fclose(f);
    }
}

TEST_F(ImageFile, AStreamThatCannotBeWrittenIsNamedInTheMessage) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Pbm}) {
        // /dev/full opens normally and fails each write with ENOSPC. Small output may sit in the
        // stream's buffer until it is flushed, so the error is only certain to be seen if the
        // flush is checked too.
        std::FILE* f = std::fopen("/dev/full", "wb");
        ASSERT_NE(f, nullptr);
        try {
            write_bitmap(f, "standard output", to_bitmap(patterned_surface()), format);
            // Reached only when nothing was thrown; without it a write that wrongly succeeds would
            // pass the test.
            ADD_FAILURE() << "a full disk was reported as success";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot write standard output: No space left on device");
        }
        std::fclose(f);
    }
}

TEST_F(ImageFile, UnwritablePathNamesTheFileAndTheReason) {
    const Bitmap b = to_bitmap(DigitImage{HandImage});
    struct Case {
        std::string file;
        std::string reason;
    };
    const std::vector<Case> cases{
        {path("missing/dir/x.png"), "No such file or directory"},
        {path("missing/dir/x.pbm"), "No such file or directory"},
        {dir.string(), "Is a directory"},
    };
    for (const Case& c : cases) {
        // Both writers run on each name, whatever its ending: write_png and write_pbm do not
        // choose by the name.
        for (int format = 0; format < 2; ++format) {
            SCOPED_TRACE(c.file + (format == 0 ? " png" : " pbm"));
            try {
                if (format == 0)
                    write_png(c.file, b);
                else
                    write_pbm(c.file, b);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "cannot write " + c.file + ": " + c.reason);
            }
        }
    }
    if (fs::exists("/dev/full")) {
        try {
            write_pbm("/dev/full", to_bitmap(patterned_surface()));
            ADD_FAILURE() << "a full disk was reported as success";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot write /dev/full: No space left on device");
        }
        try {
            write_png("/dev/full", to_bitmap(patterned_surface()));
            ADD_FAILURE() << "a full disk was reported as success";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot write /dev/full: No space left on device");
        }
    }
}

// The names in the test's directory, hidden ones included.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

// Writes fail with EFBIG past `bytes` while it lives, as on a disk that is full.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        // The default action of SIGXFSZ ends the process, so it must be ignored before the limit
        // is lowered.
        previousSignal_ = ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
        rlimit small = before_;
        // Only the soft limit goes down. The hard limit stays, so the destructor can raise the
        // soft one again without special rights. The limit holds for the whole process, so an
        // object of this class should live only around the write under test.
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // The limit is lifted before the signal's old action returns, so no write can meet the low
    // limit while the signal would end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        ::signal(SIGXFSZ, previousSignal_);
    }
    // A copy would put the old limit and signal action back a second time, perhaps while another
    // limit is in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*previousSignal_)(int) = SIG_DFL;
};

TEST_F(ImageFile, AFailedWriteLeavesNoFileAndAnOldFileWhole) {
    const Bitmap first = to_bitmap(patterned_surface());
    Bitmap second = first;
    // Each pixel is flipped, so the two pictures have the same size but differ everywhere, and a
    // file holding part of each could not pass for either.
    for (std::uint8_t& p : second.pixels) p ^= 1;
    for (const char* name : {"face.png", "face.pbm"}) {
        SCOPED_TRACE(name);
        const std::string file = path(name);
        const ImageFormat format = *image_format_of(file);
        // Nothing there yet: nothing is left behind.
        {
            // Far below what the picture needs: the PBM alone is 16011 bytes.
            FileSizeLimit full(100);
            try {
                write_bitmap(file, first, format);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "cannot write " + file + ": File too large");
            }
        }
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list. On failure it names the leftover, such as a partly written temporary
        // file.
        EXPECT_TRUE(names_in(dir).empty()) << names_in(dir).front();
        // A picture there already: it stays whole when its replacement fails.
        write_bitmap(file, first, format);
        const std::vector<std::uint8_t> before = file_bytes(file);
        {
            // Half the size of the old file: for the PBM 16011 / 2 = 8005 bytes, so the new
            // picture of equal size fails midway.
            FileSizeLimit full(before.size() / 2);
            EXPECT_THROW(write_bitmap(file, second, format), std::runtime_error);
        }
        EXPECT_EQ(file_bytes(file), before);
        EXPECT_EQ(names_in(dir), std::vector<std::string>{name});
        // And it is replaced when the write succeeds.
        write_bitmap(file, second, format);
        expect_same(std::string(name).ends_with(".pbm") ? read_pbm(file) : read_png(file), second);
        EXPECT_EQ(names_in(dir), std::vector<std::string>{name});
        // The next round again expects an empty directory before its first write.
        fs::remove(file);
    }
}

TEST_F(ImageFile, ADeviceIsWrittenInPlaceNotReplaced) {
    if (!fs::is_character_file("/dev/null")) GTEST_SKIP() << "no /dev/null";
    write_png("/dev/null", to_bitmap(patterned_surface()));
    write_pbm("/dev/null", to_bitmap(patterned_surface()));
    // A writer that builds a new file and renames it over the target would, given rights to /dev,
    // turn the device into a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(ImageFile, AnEmptyPictureIsNotWritten) {
    Bitmap empty;
    EXPECT_THROW(write_png(path("e.png"), empty), std::runtime_error);
    // A 4 x 4 picture needs 16 pixels and this one has 3; the size and the pixel count must agree
    // before anything is written.
    Bitmap wrong{4, 4, std::vector<std::uint8_t>(3, 0)};
    EXPECT_THROW(write_pbm(path("w.pbm"), wrong), std::runtime_error);
}

TEST_F(ImageFile, ColourPictureWithTransparencyRoundTripsThroughPng) {
    // Every channel distinct, alpha from clear to opaque, an odd size.
    const int w = 5;
    const int h = 3;
    std::vector<std::uint32_t> argb;
    for (int i = 0; i < w * h; ++i) {
        const auto v = static_cast<std::uint32_t>(i);
        // No product passes 255, so no channel spills into its neighbour: at i 14 they are 252,
        // 241, 98 and 183. At i 0 alpha is 0 but red is 255 and blue 1, so the colour of a fully
        // clear pixel must survive too.
        argb.push_back((v * 18u) << 24 | (255u - v) << 16 | (v * 7u) << 8 | (v * 13u + 1u));
    }
    write_argb_png(path("c.png"), w, h, argb);
    int gotW = 0;
    int gotH = 0;
    const std::vector<std::uint32_t> back = read_argb_png(path("c.png"), gotW, gotH);
    EXPECT_EQ(gotW, w);
    EXPECT_EQ(gotH, h);
    EXPECT_EQ(back, argb);
    // A two-colour PNG of the surface reads as opaque black and white.
    write_png(path("s.png"), to_bitmap(patterned_surface()));
    const std::vector<std::uint32_t> surface = read_argb_png(path("s.png"), gotW, gotH);
    EXPECT_EQ(gotW, ScreenWidth);
    EXPECT_EQ(surface[0], 0xFFFFFFFFu);  // the top row is lit
    // Index ScreenWidth + 1 is pixel (1,1). Row 1 of the pattern is lit only at x 0, 5 and 639, so
    // this one is black.
    EXPECT_EQ(surface[static_cast<std::size_t>(ScreenWidth + 1)], 0xFF000000u);

    EXPECT_THROW(write_argb_png(path("e.png"), 0, 3, {}), std::runtime_error);
    // 2 x 2 needs four pixels; three are given.
    EXPECT_THROW(write_argb_png(path("m.png"), 2, 2, std::vector<std::uint32_t>(3)), std::runtime_error);
    try {
        write_argb_png(path("missing/c.png"), w, h, argb);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + path("missing/c.png") + ": No such file or directory");
    }
}

TEST_F(ImageFile, BrokenFilesAreRefusedWhenRead) {
    const auto write_text = [&](const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a reader opens it.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    };
    EXPECT_THROW(read_pbm(path("absent.pbm")), std::runtime_error);
    EXPECT_THROW(read_png(path("absent.png")), std::runtime_error);
    // P1 is the plain text form of PBM; only the packed P4 form is read.
    EXPECT_THROW(read_pbm(write_text("p1.pbm", "P1\n1 1\n1\n")), std::runtime_error);
    // 16 x 2 needs 2 bytes a row, 4 in all, and only 2 follow the header.
    EXPECT_THROW(read_pbm(write_text("short.pbm", "P4\n16 2\nab")), std::runtime_error);
    // The width does not fit in 32 bits and must be refused, not wrapped to a smaller number.
    EXPECT_THROW(read_pbm(write_text("huge.pbm", "P4\n99999999999 2\n")), std::runtime_error);
    EXPECT_THROW(read_pbm(write_text("zero.pbm", "P4\n0 2\n")), std::runtime_error);
    EXPECT_THROW(read_png(write_text("text.png", "not a png at all")), std::runtime_error);
    // A header comment is allowed.
    const Bitmap b = read_pbm(write_text("comment.pbm", std::string("P4\n# made by hand\n3 1\n") + '\xa0'));
    ASSERT_EQ(b.width, 3);
    // 0xa0 is 1010'0000, so the three pixels are 1, 0, 1 and the five low bits are padding.
    EXPECT_EQ(b.at(0, 0), 1);
    EXPECT_EQ(b.at(1, 0), 0);
    EXPECT_EQ(b.at(2, 0), 1);
}

}  // namespace
}  // namespace clx
