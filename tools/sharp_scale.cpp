// What a window of W x H pixels shows of a face: the 640 x 200 picture of a PNG file written by
// the program (--snapshot), laid into the window's 4:3 box by the shared sharp scaler, lit pixels
// in the ink's colour blended with black as the window backends blend them. For tests that hold
// a window's picture against --snapshot.
//   sharp_scale FACE.png W H OUT.ppm [white|green|amber]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/image_file.h"
#include "platform/fit.h"
#include "platform/values.h"

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: sharp_scale FACE.png W H OUT.ppm [white|green|amber]\n");
        return 2;
    }
    try {
        const clx::Bitmap face = clx::read_png(argv[1]);
        if (face.width != clx::ScreenWidth || face.height != clx::ScreenHeight) {
            std::fprintf(stderr, "sharp_scale: %s is not 640 x 200\n", argv[1]);
            return 1;
        }
        const int w = std::atoi(argv[2]);
        const int h = std::atoi(argv[3]);
        if (w < 1 || h < 1 || w > 8192 || h > 8192) {
            std::fprintf(stderr, "sharp_scale: bad size %s x %s\n", argv[2], argv[3]);
            return 2;
        }
        clx::Phosphor colour = clx::Phosphor::White;
        if (argc == 6) {
            const std::string name = argv[5];
            colour = name == "green" ? clx::Phosphor::Green : name == "amber" ? clx::Phosphor::Amber : clx::Phosphor::White;
        }
        const clx::Rgb ink = clx::phosphor_rgb(colour);
        clx::SharpScaler scaler;
        const auto channel = [](std::uint8_t c, int level) {
            return (static_cast<std::uint32_t>(c) * static_cast<std::uint32_t>(level) + 128u) / 256u;
        };
        for (int level = 0; level < clx::BlendLevels; ++level) {
            scaler.palette()[static_cast<std::size_t>(level)] =
                (channel(ink.r, level) << 16) | (channel(ink.g, level) << 8) | channel(ink.b, level);
        }
        scaler.lay_out(w, h);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        scaler.draw_all(face.pixels.data(), out.data(), w);
        std::FILE* f = std::fopen(argv[4], "wb");
        if (f == nullptr) {
            std::perror(argv[4]);
            return 1;
        }
        std::fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (const std::uint32_t p : out) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                          static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, f);
        }
        if (std::fclose(f) != 0) {
            std::perror(argv[4]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sharp_scale: %s\n", e.what());
        return 1;
    }
    return 0;
}
