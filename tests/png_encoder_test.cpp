// The PNG files of a build without libpng (app/png_encoder) are byte for byte the files libpng
// writes of the same picture: each case is written both ways and the bytes compared.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/image_file.h"
#include "app/png_encoder.h"
#include "app/snapshot.h"
#include "platform/values.h"
#include "support/captured_file.h"

namespace clx {
namespace {

namespace fs = std::filesystem;

// Reads the whole file unchanged: binary mode and the stream buffer iterator keep every byte,
// whitespace included. A file that cannot be opened gives an empty vector, which matches no PNG.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One byte a pixel, row by row, 1 for ink and 0 for paper.
Bitmap pattern(int width, int height, int kind) {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // Seeded on each call, so the noise of a given size is the same in every run.
    std::mt19937 random(12345);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int v = 0;
            switch (kind) {
                case 0: v = 0; break;                                // all paper
                case 1: v = 1; break;                                // all ink
                case 2: v = (x + y) & 1; break;                      // a checkerboard
                case 3: v = static_cast<int>(random() & 1); break;   // noise: hardly compresses
                // Lines every 7 columns and every 5 rows: regular enough to compress, but not
                // uniform.
                case 4: v = (x % 7 == 0 || y % 5 == 0) ? 1 : 0; break;
                default: break;
            }
            b.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(v);
        }
    }
    return b;
}

// The face as --snapshot draws it, at 1:1 and at the 4:3 look.
Bitmap face_at(int hour, int minute, int scaleX, int scaleY, const fs::path& dir) {
    const fs::path file = dir / "face.pbm";
    // Only hour and minute are set; the other fields keep their defaults.
    LocalTime t;
    t.hour = hour;
    t.minute = minute;
    testing::CapturedFile err;
    EXPECT_EQ(run_snapshot({file.string(), ImageFormat::Pbm, t, {}}, stdout, err.file()), 0) << err.str();
    const Bitmap face = read_pbm(file.string());
    // Factors of 5 and 12 turn a 640 by 200 face into 3200 by 2400, which is 4:3.
    return scaleX == 1 && scaleY == 1 ? face : scaled(face, scaleX, scaleY);
}

struct Case {
    const char* name;
    Bitmap bitmap;
    Rgb ink;
    Rgb paper;
};

TEST(PngEncoder, WritesTheFilesLibpngWrites) {
    // The process id keeps test processes running at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("clx_png_encoder_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const Rgb white{255, 255, 255};
    const Rgb black{0, 0, 0};
    // Needs the directory above, since face_at writes there. The odd sizes sit at window limits,
    // at one bit a pixel plus PNG's filter byte per row: 1000 by 131 is 126 * 131 = 16506 bytes,
    // just over 16384; 1584 by 40 is 199 * 40 = 7960, which fits 8192 until deflate's 262 bytes of
    // lookahead make it 8222.
    const std::vector<Case> cases = {
        {"the face at 10:08", face_at(10, 8, 1, 1, dir), white, black},
        {"the face at 12:59, amber", face_at(12, 59, 1, 1, dir), {0xFF, 0xB0, 0x00}, black},
        {"the face at 1:05, green", face_at(1, 5, 1, 1, dir), {0x33, 0xFF, 0x66}, black},
        {"the face at 4:3 (several chunks, the whole window)", face_at(10, 8, 5, 12, dir), white, black},
        {"blank", pattern(640, 200, 0), white, black},
        {"all lit, paper not black", pattern(640, 200, 1), white, {10, 20, 30}},
        {"checkerboard", pattern(640, 200, 2), white, black},
        {"noise (IDAT chunks of 8192 bytes)", pattern(640, 200, 3), white, black},
        {"one pixel", pattern(1, 1, 1), white, black},
        {"odd width, row not a whole byte", pattern(9, 3, 2), white, black},
        {"the window narrowed to the smallest", pattern(13, 17, 4), white, black},
        {"just over the narrowed window's size", pattern(1000, 131, 4), white, black},
        {"within deflate's lookahead of a smaller window", pattern(1584, 40, 4), white, black},
        {"a tall, thin picture", pattern(3, 4000, 3), white, black},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / "libpng.png";
        write_png(file.string(), c.bitmap, c.ink, c.paper);
        // EXPECT, not ASSERT, so one differing case does not hide the others or skip the removal
        // of the directory.
        EXPECT_EQ(encode_indexed_png(c.bitmap, c.ink, c.paper), file_bytes(file)) << c.name;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace clx
